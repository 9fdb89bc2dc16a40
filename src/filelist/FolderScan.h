#pragma once

#include "engine/FolderWalk.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace quorvel {

class Dialogs;

// Collects the files of one folder tree: the engine's CollectFolderFiles, or a stand-in.
using FolderCollector = std::function<bool(const std::string &folder, std::string_view pattern,
                                           const FileBatches &batches, const WalkHooks &hooks)>;

// The text of a list row for path, or nullopt when path is not UTF-8 that a row can hold and give
// back byte for byte (such a row would name another file, or none).
std::optional<QString> fileListText(const std::string &path);

// Folder trees collected on worker threads while the window's event loop runs. A tree's files
// reach the window's thread in walk order, a few milliseconds' worth per turn of the loop, so a
// tree of a hundred thousand files never stops the window from repainting or taking clicks. A
// failure of a walk gets the walk's own error report, in its place among the files.
class FolderScan final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderScan)

public:
    // What a scan hands over, on the window's thread.
    struct Receiver
    {
        // The next files of the tree, in walk order.
        std::function<void(const QStringList &paths)> files;
        // Called once at the end: complete is true when every file was handed over; failure is
        // what ended the walk early, if anything did.
        std::function<void(bool complete, std::exception_ptr failure)> finished;
    };

    // Scans with collect and reports the walks' failures through dialogs, owned by owner.
    FolderScan(Dialogs &dialogs, QWidget &owner, FolderCollector collect,
               QObject *parent = nullptr);
    // Stops every scan as stop() does.
    ~FolderScan() override;

    // Starts collecting the files under folder whose names match pattern, names that a list row
    // cannot hold left out. Throws when no worker thread can be started.
    void start(const QString &folder, const std::string &pattern, Receiver receiver);

    // Collects as start() does and returns once the last file was handed to files, or when the
    // scan was stopped; the event loop runs meanwhile. True when every file was handed over.
    // Rethrows what ended the walk early.
    bool run(const QString &folder, const std::string &pattern,
             const std::function<void(const QStringList &paths)> &files);

    // Stops every scan: nothing more is handed over, and each receiver's finished runs now with
    // complete false. Waits up to grace for the workers to end; a worker still held up in the
    // file system after that is left to end by itself.
    void stop(std::chrono::milliseconds grace = StopGrace);

    // True while a worker that stop() left behind has not yet ended.
    bool hasStuckWorker() const;

    // How long stopping waits for the walks to notice.
    static constexpr std::chrono::milliseconds StopGrace{400};

private:
    struct Job;

    std::shared_ptr<Job> launch(const QString &folder, const std::string &pattern,
                                Receiver receiver);
    static void queueHandOver(const std::shared_ptr<Job> &job);
    void handOver(const std::shared_ptr<Job> &job);
    void end(const std::shared_ptr<Job> &job);
    void stopJobs(std::vector<std::shared_ptr<Job>> jobs, std::chrono::milliseconds grace);

    Dialogs &m_dialogs;
    QWidget &m_owner;
    FolderCollector m_collect;
    std::vector<std::shared_ptr<Job>> m_jobs;
    // Workers that did not end in time when stopped; they end by themselves.
    std::vector<std::shared_ptr<Job>> m_leftBehind;
};

} // namespace quorvel
