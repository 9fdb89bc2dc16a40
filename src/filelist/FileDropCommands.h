#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>

class QMimeData;

namespace quorvel {

class FileListCommands;
class FolderScan;
class ReportListView;

// The input file list under its design name.
struct FileDropControls
{
    ReportListView &ListView1;
};

// Files and folders dropped onto the input file list from the desktop's file manager (or any
// program that offers a list of local files). A dropped file is appended as delivered; a dropped
// folder gives every file of its tree, found with the folder commands' walk and filter but no
// extension pattern. Items are added in the order of the drop, a folder's files all before the
// next item, while the window goes on.
class FileDropCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileDropCommands)

public:
    // Lets controls take drops; the files go to fileList, a folder's files come from scan.
    FileDropCommands(FileDropControls controls, FileListCommands &fileList, FolderScan &scan,
                     QObject *parent = nullptr);
    ~FileDropCommands() override;

    // Something is dragged over the list: anything but a list of local files is refused (effect
    // Qt::IgnoreAction, and the pointer says so); files are taken as a copy when the source
    // allows it, so no source ever deletes what it dropped.
    void ListView1_OLEDragOver(const QMimeData *data, Qt::DropActions possible,
                               Qt::DropAction *effect);

    // Something was dropped on the list: its files and folders are added, in the drop's order.
    void ListView1_OLEDragDrop(const QMimeData *data);

    // True while dropped items are still being added.
    bool isAdding() const;

    // Closing the window: dropped items not yet added are forgotten.
    void stopDrops();

Q_SIGNALS:
    // Every dropped item has been added.
    void dropsAdded();

private:
    void addNext();
    void queueAddNext();

    FileDropControls m_controls;
    FileListCommands &m_fileList;
    FolderScan &m_scan;
    std::deque<QString> m_dropped;
    bool m_scanning = false;
    bool m_addQueued = false;
};

} // namespace quorvel
