#include "shell/CursorFile.h"

#include "shell/Failure.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

#include <optional>

namespace quorvel {

using namespace Qt::StringLiterals;

namespace {

// A cursor file (icon directory of type 2) keeps the hot spot of its first image in the fields
// that an icon file uses for planes and bit depth.
std::optional<QPoint> cursorHotSpot(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(6 + 16);
    if (head.size() < 6 + 16)
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const uchar *>(head.constData());
    const quint16 reserved = qFromLittleEndian<quint16>(bytes);
    const quint16 type = qFromLittleEndian<quint16>(bytes + 2);
    const quint16 count = qFromLittleEndian<quint16>(bytes + 4);
    if (reserved != 0 || type != 2 || count == 0)
        return std::nullopt;
    return QPoint(qFromLittleEndian<quint16>(bytes + 6 + 4),
                  qFromLittleEndian<quint16>(bytes + 6 + 6));
}

} // namespace

QCursor loadCursorFile(const QString &path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        throw Failure(u"Invalid picture: %1 (%2)"_s.arg(QDir::toNativeSeparators(path),
                                                        reader.errorString()));
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    if (const std::optional<QPoint> hotSpot = cursorHotSpot(path))
        return QCursor(pixmap, hotSpot->x(), hotSpot->y());
    return QCursor(pixmap);
}

} // namespace quorvel
