#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// Keeps the tests' settings away from the user's: QUORVEL_CONFIG_DIR is set by ctest; when a
// test runs by hand without it, a temporary folder takes its place.
class TestConfig final
{
public:
    TestConfig();
    Q_DISABLE_COPY_MOVE(TestConfig)

    // The settings file every SettingsStore() of this process uses.
    QString settingsFile() const;

    // Removes the settings file, so the next start is a first start.
    void clear() const;

private:
    std::unique_ptr<QTemporaryDir> m_ownFolder;
};
