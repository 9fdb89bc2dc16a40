#pragma once

#include <QString>
#include <QWidget>

namespace quorvel {

// Screen pixels per the design's twips: 15 twips make one pixel (at 96 dots per inch).
inline constexpr int TwipsPerPixel = 15;

// The nearest whole pixel count of twips.
constexpr int twipsToPixels(int twips)
{
    return (twips * 2 + TwipsPerPixel) / (TwipsPerPixel * 2);
}

// Places widget at left, top with width and height, all given in twips of its parent.
void setTwipsGeometry(QWidget &widget, int left, int top, int width, int height);

// Puts control into container under its design name, at a rectangle given in twips.
template <typename Control>
Control *placeControl(QWidget *container, const QString &name, int left, int top, int width,
                      int height, Control *control)
{
    control->setParent(container);
    control->setObjectName(name);
    setTwipsGeometry(*control, left, top, width, height);
    return control;
}

} // namespace quorvel
