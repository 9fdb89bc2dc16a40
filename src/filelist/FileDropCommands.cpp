#include "filelist/FileDropCommands.h"

#include "controls/ReportListView.h"
#include "engine/FileAttributes.h"
#include "filelist/FileListCommands.h"
#include "filelist/FolderScan.h"

#include <QMimeData>
#include <QUrl>

#include <optional>

namespace quorvel {

namespace {

// Dropped items added in one turn of the event loop; a drop of thousands of files leaves room
// for paints and clicks between.
constexpr int ItemsPerTurn = 2000;

// Every name a dropped folder holds.
constexpr const char *EveryFile = "*.*";

// The paths of a list of local files in the order the source gave them; nullopt when data holds
// no such list, or anything besides local files.
std::optional<QStringList> droppedPaths(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty())
        return std::nullopt;
    QStringList paths;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            return std::nullopt;
        // A row holds a name only when it gives back the very bytes dropped: a name that is not
        // UTF-8 would name another file, or none (so would a file on another host).
        const QString path = url.toLocalFile();
        if (path.toUtf8() ==
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()))
            paths += path;
    }
    return paths;
}

} // namespace

FileDropCommands::FileDropCommands(FileDropControls controls, FileListCommands &fileList,
                                   FolderScan &scan, QObject *parent)
    : QObject(parent), m_controls(controls), m_fileList(fileList), m_scan(scan)
{
    setObjectName(QStringLiteral("FileDropCommands"));
    m_controls.ListView1.setAcceptsDrops(true);
}

FileDropCommands::~FileDropCommands() = default;

void FileDropCommands::ListView1_OLEDragOver(const QMimeData *data, Qt::DropActions possible,
                                             Qt::DropAction *effect)
{
    if (!droppedPaths(data))
        *effect = Qt::IgnoreAction;
    else if (possible.testFlag(Qt::CopyAction))
        *effect = Qt::CopyAction;
}

void FileDropCommands::ListView1_OLEDragDrop(const QMimeData *data)
{
    const std::optional<QStringList> paths = droppedPaths(data);
    if (!paths || paths->isEmpty())
        return;
    m_dropped.insert(m_dropped.end(), paths->begin(), paths->end());
    // Added after the drop has been answered: the source is not kept waiting by a large folder.
    queueAddNext();
}

bool FileDropCommands::isAdding() const
{
    return m_scanning || !m_dropped.empty();
}

void FileDropCommands::stopDrops()
{
    m_dropped.clear();
}

void FileDropCommands::queueAddNext()
{
    if (m_addQueued)
        return;
    m_addQueued = true;
    QMetaObject::invokeMethod(this, &FileDropCommands::addNext, Qt::QueuedConnection);
}

void FileDropCommands::addNext()
{
    m_addQueued = false;
    for (int added = 0; !m_scanning && !m_dropped.empty(); ++added) {
        if (added == ItemsPerTurn) {
            queueAddNext();
            return;
        }
        const QString path = m_dropped.front();
        m_dropped.pop_front();
        // A step that fails passes over its item; the rest of the drop is still added.
        try {
            const std::optional<int> attribute = GetFileAttributeValue(path.toStdString());
            // Gone since the drag began.
            if (!attribute)
                continue;
            if (!(*attribute & DirectoryAttribute)) {
                m_fileList.AppendFileEntry(path);
                continue;
            }
            m_scanning = true;
            m_scan.start(path, EveryFile,
                         {[this](const QStringList &files) {
                              for (const QString &file : files) {
                                  try {
                                      m_fileList.AppendFileEntry(file);
                                  } catch (...) {
                                      // Passed over; the rest of the folder still comes.
                                  }
                              }
                          },
                          [this](bool, std::exception_ptr) {
                              m_scanning = false;
                              queueAddNext();
                          }});
        } catch (...) {
            m_scanning = false;
        }
    }
    if (!isAdding())
        Q_EMIT dropsAdded();
}

} // namespace quorvel
