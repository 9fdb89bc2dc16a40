#pragma once

#include "filelist/BatchRun.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>

namespace quorvel {

class BatchRunThread;
struct CommandContext;
class ProgressBar;
class ReportListView;
class RunInputs;

// The input file list and the two progress bars, under their design names.
struct FileListControls
{
    ReportListView &ListView1;
    ProgressBar &ProgressBar1; // the whole run
    ProgressBar &ProgressBar2; // the file being swapped
};

// The input file list and its commands: adding files, removing and clearing them, moving an entry
// by dragging it, and the batch run over every listed file.
class FileListCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileListCommands)

public:
    // Commands on controls; a run reads its options and pairs from inputs as each file starts
    // and swaps each file with swap (ExchangeColumns when empty).
    FileListCommands(const CommandContext &context, FileListControls controls, RunInputs &inputs,
                     SwapFileFunction swap = {}, QObject *parent = nullptr);
    ~FileListCommands() override;

    // Appends one row holding path at the end of the input file list.
    void AppendFileEntry(const QString &path);

    void PushButton1_Click(); // "Add Text File(s)"
    void PushButton2_Click(); // "Start Swapping"
    void PushButton9_Click(); // "Clear List"
    void ListView1_DblClick();

    // Moving an entry by dragging it within the list.
    void ListView1_ItemClick(int row);
    void ListView1_MouseDown();
    void ListView1_MouseUp();
    void ListView1_MouseMove(const QPoint &position);

    // Closing the window during a run: stops the file being swapped without keeping its output,
    // waiting for it at most BatchRunThread::StopWaitMs.
    void stopRun();
    // True when a file being swapped did not stop in time (see BatchRunThread::isStuck()).
    bool isStuck() const;

private:
    const CommandContext &m_context;
    FileListControls m_controls;
    RunInputs &m_inputs;
    BatchRunThread *m_run = nullptr;

    // Moving an entry: the button went down over the list and is not yet released over it.
    bool m_isListButtonDown = false;
    // Moving an entry: the row now holding the entry carried along; invalid once removed.
    QPersistentModelIndex m_movingEntry;
};

} // namespace quorvel
