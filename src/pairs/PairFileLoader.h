#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>

namespace quorvel {

class ReportListView;

// What the pair-list commands keep on the main window: the pair file being loaded. A file is
// read on a worker thread and its rows are appended on the window's thread in small batches,
// so a file of a million lines never stops the window from repainting or taking input.
class PairFileLoader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PairFileLoader)

public:
    // State of a window, owned by window.
    explicit PairFileLoader(QObject *window);
    ~PairFileLoader() override;

    // Appends the pair of every line of the file at path that gives two numbers to list, in the
    // order of the lines, and returns how many other lines that were not blank it skipped.
    // Returns when the whole file is in the list; events are handled meanwhile. Throws Failure
    // when the file cannot be opened or read, after appending the pairs read before it failed.
    std::size_t loadPairFile(const QString &path, ReportListView &list);

    // True while loadPairFile is under way.
    bool isLoading() const;

    // The most rows appended between two turns of the event loop.
    static constexpr int RowsPerTurn = 2000;

private:
    struct Load;
    void appendPending();

    std::shared_ptr<Load> m_load;
};

} // namespace quorvel
