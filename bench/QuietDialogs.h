#pragma once

// Dialogs for the window benchmarks: they answer at once with what the benchmark set, and keep
// the messages shown, so a run never waits for a person.

#include "shell/Dialogs.h"

#include <QString>
#include <QStringList>

class QuietDialogs final : public quorvel::Dialogs
{
public:
    QStringList messages;
    QString inputAnswer;  // the answer to every input box
    QString folderAnswer; // the folder every picker picks

    void messageBox(QWidget *, const QString &text, const QString &, Icon) override
    {
        messages += text;
    }
    bool yesNoBox(QWidget *, const QString &, const QString &) override { return false; }
    QString inputBox(QWidget *, const QString &, const QString &, const QString &) override
    {
        return inputAnswer;
    }
    QStringList openFiles(QWidget *, const QString &, const QString &) override { return {}; }
    QString pickFolder(QWidget *, const QString &, const QString &) override
    {
        return folderAnswer;
    }
    void openUrl(const QUrl &) override {}
};
