#pragma once

#include <QIcon>
#include <QString>

class QWidget;

namespace quorvel {

class Dialogs;

// The product title: caption of the main window and source of the application title.
QString productTitle();

// The application title made from title: cut at its last blank at least once, then again until
// at most 40 characters remain. Once no blank is left, the first 40 characters are kept.
QString shortenAppTitle(const QString &title);

// Sets the application title from the product title. Qt's application display name stays unset,
// so no window title gets it appended.
void SetAppTitle();

// The title of message boxes that give none of their own; the application's name until
// SetAppTitle() has run.
QString applicationTitle();

// The application icon of every window.
QIcon applicationIcon();

// The folder that holds the executable, where the cursors, the skin and the samples are looked
// for.
QString programFolder();

// The user's desktop folder followed by the separator. Throws Failure when the desktop gives no
// folder.
QString GetDesktopFolder();

// When programFolder holds the skin file x/o.cjs: gives window and its option buttons, check
// boxes, frames and labels the button-face colour, then applies the file as its style sheet.
// Throws Failure when the file cannot be read.
void ApplySkin(QWidget &window, const QString &programFolder);

// The draw of one start, 1 to 100, from a random value in [0, 1).
int startupDraw(double unit);

// The draw that opens the home page.
inline constexpr int HomePageDraw = 7;

// Opens homePage through the desktop when draw is HomePageDraw and homePage is set; true when
// asked to open it.
bool openHomePageOnDraw(Dialogs &dialogs, const QString &homePage, int draw);

// Seeds the start-up generator from the time of day, draws once, and opens homePage on one start
// in a hundred. Returns the draw.
int SeedRandomAtStartup(Dialogs &dialogs, const QString &homePage);

// The home page of the build; empty opens nothing.
QString buildHomePage();

} // namespace quorvel
