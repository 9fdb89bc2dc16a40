#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>

namespace quorvel {

class ReportListView;

// Loads pair files into the swap pair list. A file is read on a worker thread and its rows are
// appended on the window's thread in small batches, so a file of a million lines never stops the
// window from repainting or taking input.
class PairFileLoader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PairFileLoader)

public:
    // The most time that ending a load waits for its reader when the window closes.
    static constexpr int StopWaitMs = 500;

    explicit PairFileLoader(QObject *parent = nullptr);
    ~PairFileLoader() override;

    // Appends the pair of every line of the file at path that gives two numbers to list, in the
    // order of the lines, and returns how many other lines that were not blank it skipped.
    // Returns when the whole file is in the list; events are handled meanwhile. Throws Failure
    // when the file cannot be opened or read, after appending the pairs read before it failed.
    std::size_t loadPairFile(const QString &path, ReportListView &list);

    // True while loadPairFile is under way.
    bool isLoading() const;
    // True while the file being loaded still has rows to come: the list is not yet whole.
    bool isAppending() const;

    // True when a reader did not stop in time as the window closed: it sits in a read that does
    // not return (a stalled device), and the process must end without waiting for it.
    bool isStuck() const;

    // The most rows appended between two turns of the event loop.
    static constexpr int RowsPerTurn = 2000;

Q_SIGNALS:
    // The last row of the file being loaded is in the list (or reading it failed).
    void appended();

private:
    struct Load;
    void appendPending();

    std::shared_ptr<Load> m_load;
    bool m_stuck = false;
};

} // namespace quorvel
