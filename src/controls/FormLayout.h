#pragma once

#include <QString>

class QGroupBox;
class QWidget;

namespace quorvel {

class CheckBox;
class OptionButton;
class PushButton;

// The controls of the window designs, each put into container under its design name at a
// rectangle given in twips.

// A frame showing caption (none when empty).
QGroupBox *placeFrame(QWidget *container, const QString &name, const QString &caption, int left,
                      int top, int width, int height);

// An option button showing caption.
OptionButton *placeOption(QWidget *container, const QString &name, const QString &caption, int left,
                          int top, int width, int height);

// A check box showing caption.
CheckBox *placeCheck(QWidget *container, const QString &name, const QString &caption, int left,
                     int top, int width, int height);

// A push button showing caption in the buttons' font, Arial 11.25 point bold.
PushButton *placePushButton(QWidget *container, const QString &name, const QString &caption,
                            int left, int top, int width, int height);

} // namespace quorvel
