#pragma once

#include <QCursor>
#include <QString>

namespace quorvel {

// Loads a pointer image from a cursor or image file. A cursor file's own hot spot is kept; other
// images point at their centre. Throws Failure when the file holds no readable picture.
QCursor loadCursorFile(const QString &path);

} // namespace quorvel
