#pragma once

class QString;
class QWidget;

namespace quorvel {

class Dialogs;

// Runs the desktop program: the main window until it is closed, by its close box, by an
// interrupt, termination or hang-up signal, or by the end of the desktop session. Returns the
// exit status; a program ended by a signal ends by that signal once its shutdown has run.
//
// When the environment holds QUORVEL_EXIT_WHEN_SHOWN (tests set it), the program closes its
// window as soon as the window is on screen and prints one line about it; exit status 3 when the
// window did not appear within that many milliseconds (10000 when the value is not a number).
int runDesktop(int &argc, char **argv);

// Tells the user once that the settings file could not be read completely and where its copy is.
void tellOfDamagedSettings(Dialogs &dialogs, QWidget &owner, const QString &settingsFile,
                           const QString &copy);

} // namespace quorvel
