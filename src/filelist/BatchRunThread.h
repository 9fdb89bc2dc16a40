#pragma once

#include "engine/OutputNaming.h"
#include "engine/SwapOptions.h"
#include "filelist/BatchRun.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

class QEventLoop;

namespace quorvel {

class ReportListView;

// The batch run's state between events: whether a run is under way, its seeds, the identities of
// the listed inputs, and the worker thread that swaps one file at a time while the window keeps
// repainting and answering clicks.
class BatchRunThread final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BatchRunThread)

public:
    // The most time that stopping the worker waits for the file being swapped to stop.
    static constexpr int StopWaitMs = 500;

    // A worker thread swapping files with swap (ExchangeColumns when empty).
    BatchRunThread(SwapFileFunction swap, QObject *parent);
    // Stops a file still being swapped (its output is not kept) and ends the worker thread.
    ~BatchRunThread() override;

    // True from beginRun() to endRun().
    bool isRunning() const;
    // Marks a run as under way, with a fresh seed for its random draws.
    void beginRun();
    void endRun();

    // True when the window closed during the run: the run must stop without touching anything.
    bool wasAbandoned() const;
    // Stops the file being swapped (its output is not kept), waits up to StopWaitMs for the
    // worker, and lets the waiting run return.
    void abandonRun();

    // True when the worker did not stop in time: it sits in a call that does not look at the
    // cancel flag (a read from a stalled device). It is left to the end of the process, which
    // must then end without waiting for it.
    bool isStuck() const;

    // The seed for the random draws of the file at position index (0-based) of this run.
    std::uint64_t seedFor(int index) const;

    // The identities of the files in list, read again when the list has changed since.
    const InputGuard &inputGuard(const ReportListView &list);
    // The rows of the list changed: the guard is read again before the next file.
    void markInputsChanged();

    // Swaps input into output on the worker thread; returns when it is done, the event loop
    // running meanwhile, and throws the file's failure. Returns at once when the run is abandoned.
    void swapFile(const std::string &input, const std::string &output, const SwapOptions &options);

Q_SIGNALS:
    // The share of the current file done, 0 to 100.
    void fileProgress(double percent);

private:
    void fileFinished(std::exception_ptr failure);
    void stopWorker();

    // Shared with the worker, which may outlive this object when it is stuck.
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<BatchRun> m_worker;
    bool m_stuck = false;
    bool m_running = false;
    bool m_abandoned = false;
    std::uint64_t m_seedBase = 0;

    std::unique_ptr<InputGuard> m_guard;
    bool m_guardStale = true;

    QEventLoop *m_waiting = nullptr;
    bool m_fileDone = false;
    std::exception_ptr m_failure;
};

} // namespace quorvel
