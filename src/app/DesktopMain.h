#pragma once

namespace quorvel {

// Runs the desktop program: the main window until it is closed. Returns the exit status.
//
// When the environment holds QUORVEL_EXIT_WHEN_SHOWN (tests set it), the program closes its
// window as soon as the window is on screen and prints one line about it; exit status 3 when the
// window did not appear within that many milliseconds (10000 when the value is not a number).
int runDesktop(int &argc, char **argv);

} // namespace quorvel
