#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace quorvel {

// The per-user settings: text values under organisation "Brindlecap", section "Quorvel", one key
// each, kept in an INI file. Every write goes to the file at once. A long value (a stored pair
// list of a million rows) is kept in a file of its own in a folder beside the INI file, so that
// writing a small value never rewrites it. QUORVEL_CONFIG_DIR, when set, names the folder that
// takes the place of the user's configuration folder.
class SettingsStore final
{
public:
    // Opens the store of this user (or the one under QUORVEL_CONFIG_DIR).
    SettingsStore();
    // Opens the store kept in filePath.
    explicit SettingsStore(QString filePath);
    Q_DISABLE_COPY_MOVE(SettingsStore)

    // The INI file of this user's store, following QUORVEL_CONFIG_DIR.
    static QString defaultFilePath();

    // The file this store reads and writes.
    const QString &filePath() const;

    // The folder that holds the values too long for the INI file.
    QString longValueFolder() const;

    // Values longer than this many characters are kept in a file of their own.
    static constexpr qsizetype LongValueLength = 64 * 1024;

    // When the INI file does not read back cleanly (a line that cannot be parsed, or keys that a
    // stray quote swallowed into another value), keeps a copy of it beside it, named with the
    // date and time, and returns the copy's path. The store goes on with what could be read.
    // Returns nothing when the file is sound or missing, or when no copy could be made.
    std::optional<QString> keepDamagedCopy() const;

    // The stored text of key (also when empty), or defaultValue when the key was never written.
    // Throws Failure the first time the file cannot be read; later reads give the defaults.
    QString readText(const QString &key, const QString &defaultValue = {});

    // The stored Boolean of key; a missing key reads as defaultValue. Throws Failure when the
    // stored text is neither True nor False nor a number.
    bool readBoolean(const QString &key, bool defaultValue);

    // Replaces the text of key and writes the file. Throws Failure when it cannot be written.
    void writeText(const QString &key, const QString &text);

    // Writes value as the text True or False.
    void writeBoolean(const QString &key, bool value);

    // Writes each value as the text True or False, in one write of the file: a group of options
    // is stored together, at the cost of one write.
    void writeBooleans(const QList<std::pair<QString, bool>> &values);

    // Converts the stored text of key: True or False in any letter case, or a number (zero is
    // false). Throws Failure for any other text.
    static bool toBoolean(const QString &key, const QString &text);

    // The text a missing Boolean key reads as: "1" or "0".
    static QString booleanDefaultText(bool value);

private:
    QString longValuePath(const QString &key) const;
    void writeIniTexts(const QList<std::pair<QString, QString>> &values);
    void removeLongValue(const QString &key);
    void removeIniKey(const QString &key);

    QString m_filePath;
    bool m_readFailureReported = false;
};

} // namespace quorvel
