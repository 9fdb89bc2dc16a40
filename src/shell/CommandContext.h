#pragma once

#include "shell/Procedure.h"

#include <QString>
#include <QStringView>

class QWidget;

namespace quorvel {

class Dialogs;
class WindowPointer;

// What the commands of one window share: the dialogs they ask and report through, the window
// that owns those dialogs, the window's pointer (long commands show the hourglass on it) and the
// folder of the program's own files.
struct CommandContext
{
    Dialogs &dialogs;
    QWidget &window;
    WindowPointer &pointer;
    // The window's design name, quoted by the location texts of its commands.
    QString object;
    // Holds HAND-M.CUR, drag.ico, x/o.cjs and Samples.
    QString programFolder;

    // A reporting procedure of the window, quoting "in Quorvel2021/08/31.<object>.<name> ".
    Procedure procedure(QStringView name) const;

    // Shows text with an OK button under the application title.
    void showMessage(const QString &text) const;

    // True while a long command shows the hourglass on the window.
    bool isBusy() const;
};

} // namespace quorvel
