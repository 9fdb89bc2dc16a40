#include "filelist/FileListCommands.h"

#include "controls/ProgressBar.h"
#include "controls/ReportListView.h"
#include "engine/OutputNaming.h"
#include "engine/PathHelpers.h"
#include "engine/SwapOptions.h"
#include "filelist/BatchRunThread.h"
#include "filelist/RunInputs.h"
#include "shell/CommandContext.h"
#include "shell/CursorFile.h"
#include "shell/Dialogs.h"
#include "shell/Failure.h"
#include "shell/WindowPointer.h"

#include <QCursor>
#include <QFileInfo>

#include <optional>

namespace quorvel {

using namespace Qt::StringLiterals;

namespace {

// Moving an entry scrolls when the pointer is above or below these screen rows.
constexpr int ScrollUpBelowScreenY = 305;
constexpr int ScrollDownFromScreenY = 365;

// The pointer image for moving an entry, read from path; none when it cannot be read.
std::optional<QCursor> dragCursor(const QString &path)
{
    // Read at every use, as the file may come or go; moving works without it.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    try {
        return loadCursorFile(path);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

FileListCommands::FileListCommands(const CommandContext &context, FileListControls controls,
                                   RunInputs &inputs, SwapFileFunction swap, QObject *parent)
    : QObject(parent), m_context(context), m_controls(controls), m_inputs(inputs),
      m_run(new BatchRunThread(std::move(swap), this))
{
    setObjectName(u"FileListCommands"_s);
    ReportListView &list = m_controls.ListView1;
    connect(m_run, &BatchRunThread::fileProgress, &m_controls.ProgressBar2,
            &ProgressBar::setPercent);

    // Scrolling while moving an entry follows the fixed screen rows alone.
    list.setAutoScroll(false);
    list.setDragEnabled(false);

    QAbstractItemModel *rows = list.model();
    connect(rows, &QAbstractItemModel::rowsInserted, m_run, &BatchRunThread::markInputsChanged);
    connect(rows, &QAbstractItemModel::rowsRemoved, m_run, &BatchRunThread::markInputsChanged);
    connect(rows, &QAbstractItemModel::modelReset, m_run, &BatchRunThread::markInputsChanged);
    connect(rows, &QAbstractItemModel::dataChanged, m_run, &BatchRunThread::markInputsChanged);
}

FileListCommands::~FileListCommands() = default;

void FileListCommands::AppendFileEntry(const QString &path)
{
    m_controls.ListView1.appendRow(path);
}

void FileListCommands::ListView1_ItemClick(int row)
{
    // The row pressed on carries the entry; Qt reports the row before the press itself.
    ReportListView &list = m_controls.ListView1;
    if (const auto cursor = dragCursor(m_context.programFolder + u"/drag.ico"_s))
        list.setCursor(*cursor);
    m_movingEntry = QPersistentModelIndex(list.model()->index(row, 0));
}

void FileListCommands::ListView1_MouseDown()
{
    m_isListButtonDown = true;
}

void FileListCommands::ListView1_MouseUp()
{
    m_isListButtonDown = false;
    m_controls.ListView1.unsetCursor();
}

void FileListCommands::ListView1_MouseMove(const QPoint &position)
{
    if (!m_isListButtonDown)
        return;
    ReportListView &list = m_controls.ListView1;
    const int under = list.rowAt(position);
    if (under < 0 || !m_movingEntry.isValid())
        return;
    const int from = m_movingEntry.row();
    const QString carried = list.rowText(from);
    const QString passed = list.rowText(under);
    if (carried == passed)
        return;
    list.setRowText(from, passed);
    list.setRowText(under, carried);
    list.selectRow(under);
    m_movingEntry = QPersistentModelIndex(list.model()->index(under, 0));

    const int screenY = QCursor::pos().y();
    if (screenY < ScrollUpBelowScreenY) {
        if (under > 0)
            list.ensureRowVisible(under - 1);
    } else if (screenY >= ScrollDownFromScreenY) {
        if (under + 1 < list.rowCount())
            list.ensureRowVisible(under + 1);
    }
}

void FileListCommands::stopRun()
{
    if (m_run->isRunning())
        m_run->abandonRun();
}

bool FileListCommands::isStuck() const
{
    return m_run->isStuck();
}

void FileListCommands::PushButton1_Click()
{
    Procedure steps = m_context.procedure(u"PushButton1_Click");
    QStringList files;
    QString title;
    QString filter;
    bool tooMany = false;
    // 104-106: several files, no test that a typed name exists: what Dialogs::openFiles offers.
    steps.step(108,
               [&] { title = u"Add File(s) - Hold Ctrl or Shift to select multiple files"_s; });
    steps.step(110, [&] { filter = u"All Files (*.*)|*.*|"_s; });
    steps.step(112, [&] {
        try {
            files = m_context.dialogs.openFiles(&m_context.window, title, filter);
        } catch (const FileDialogOverflow &) {
            tooMany = true;
        }
    });
    if (tooMany) {
        m_context.showMessage(u"You've selected too many files to add.\r\rPlease try adding via "
                              u"the \"Add All\" button."_s);
        return;
    }
    if (steps.lineTest(114, [&] { return files.isEmpty(); }))
        return;
    // Each chosen file keeps its full path, also when the files lie in several folders.
    if (steps.blockTest(118, [&] { return files.size() == 1; })) {
        steps.step(122, [&] { AppendFileEntry(files.front()); });
        return;
    }
    for (const QString &file : std::as_const(files)) {
        QString path = file;
        steps.step(138,
                   [&] { path = QString::fromStdString(CollapseBackslashes(path.toStdString())); });
        steps.step(140, [&] { AppendFileEntry(path); });
    }
}

void FileListCommands::PushButton2_Click()
{
    BatchRunThread &run = *m_run;
    // A second press while a run is under way is ignored: two runs would write the same outputs.
    if (run.isRunning())
        return;
    run.beginRun();
    struct EndRun
    {
        BatchRunThread &run;
        ~EndRun() { run.endRun(); }
    } endRun{run};

    ReportListView &list = m_controls.ListView1;
    ProgressBar &overall = m_controls.ProgressBar1;
    ProgressBar &current = m_controls.ProgressBar2;
    WindowPointer &pointer = m_context.pointer;
    std::optional<WindowPointer::Busy> busy;
    const auto showBusy = [&] {
        if (!busy)
            busy.emplace(pointer);
    };
    Procedure steps = m_context.procedure(u"PushButton2_Click");
    if (steps.lineTest(102, [&] { return list.rowCount() == 0; })) {
        steps.step(150, [&] { m_context.showMessage(u"No files added."_s); });
        return;
    }
    if (steps.lineTest(
            104, [&] { return !DoesFolderExist(m_inputs.outputFolderText().toStdString()); })) {
        steps.step(148, [&] {
            m_context.showMessage(u"Folder does not exist. Please select another folder."_s);
        });
        return;
    }

    int count = 0;
    QString path;
    std::string out;
    std::string delimiter; // kept when no delimiter button is selected
    steps.step(106, [&] { count = list.rowCount(); });
    for (int i = 1; i <= count; ++i) {
        steps.step(108, [&] { path = list.rowText(i - 1); });
        steps.step(110, [&] { overall.setPercent(double(i) / list.rowCount() * 100); });
        steps.step(112, [&] {
            overall.setText(u"Processing: "_s +
                            QString::fromStdString(GetFileName(path.toStdString())));
        });
        // 114: the worker thread keeps the window responsive; no yield is needed here.
        steps.step(116, showBusy);

        const std::string input = path.toStdString();
        SaveOption save = SaveOption::None;
        steps.step(118, [&] { save = m_inputs.saveOption(); });
        // Without a save button selected the previous output path is used again (label 126).
        int label = 126;
        if (save == SaveOption::ToFolder)
            label = 120;
        else if (save == SaveOption::BesideInput)
            label = 124;
        steps.step(label, [&] {
            out = OutputPathFor(input, save, m_inputs.outputFolderText().toStdString(), out,
                                &run.inputGuard(list));
        });

        if (steps.blockTest(132, [&] { return !path.isEmpty(); })) {
            steps.step(134, showBusy);
            steps.step(136, [&] {
                current.setPercent(0);
                if (out.empty()) {
                    // Only a store edited by hand selects neither save button.
                    throw Failure(
                        u"No output file for %1: choose \"Save results to this "
                        u"folder:\" or \"Save results in folder of original file\"."_s.arg(path));
                }
                // Read once as the file starts, so one output never mixes two settings.
                SwapOptions options(m_inputs.mode());
                if (std::optional<std::string> chosen = m_inputs.delimiter())
                    delimiter = std::move(*chosen);
                options.delimiter = delimiter;
                options.quotedFields = m_inputs.quotedFields();
                if (options.mode == SwapMode::Pairs)
                    options.pairs = m_inputs.pairs();
                options.seed = run.seedFor(i - 1);
                run.swapFile(input, out, options);
                if (!run.wasAbandoned())
                    current.setPercent(0);
            });
            // The window was closed: it has saved what it keeps, and nothing else may change.
            if (run.wasAbandoned())
                return;
        }
    }
    steps.step(140, [&] { busy.reset(); });
    steps.step(142, [&] { overall.setPercent(0); });
    steps.step(144, [&] { overall.setText(ProgressBar::idleText()); });
    steps.step(146, [&] { m_context.showMessage(u"Done."_s); });
}

void FileListCommands::PushButton9_Click()
{
    Procedure steps = m_context.procedure(u"PushButton9_Click");
    steps.step(100, [&] {
        if (!m_context.isBusy())
            m_controls.ListView1.removeAllRows();
    });
}

void FileListCommands::ListView1_DblClick()
{
    if (!m_context.isBusy())
        m_controls.ListView1.removeSelectedRow();
}

} // namespace quorvel
