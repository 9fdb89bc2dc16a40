#include "pairs/PairListCommands.h"

#include "controls/ReportListView.h"
#include "engine/PairListSetting.h"
#include "engine/PathHelpers.h"
#include "pairs/Form2.h"
#include "pairs/PairFileLoader.h"
#include "shell/CommandContext.h"
#include "shell/Dialogs.h"
#include "shell/Failure.h"
#include "shell/SettingsStore.h"
#include "shell/WindowPointer.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>

#include <optional>

namespace quorvel {

using namespace Qt::StringLiterals;

namespace {

const QString SwapLinesKey = u"Swap Lines"_s;
const QString LoadTitle = u"Load List(s) - Hold Ctrl to select multiple list files"_s;
const QString LoadFilter = u"Text Files (*.txt)|*.txt|All Files (*.*)|*.*|"_s;

std::string localPath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

PairListCommands::PairListCommands(const CommandContext &context, SettingsStore &settings,
                                   PairListControls controls, QObject *parent)
    : QObject(parent), m_context(context), m_settings(settings), m_controls(controls),
      m_loader(new PairFileLoader(this))
{
    setObjectName(u"PairListCommands"_s);
}

PairListCommands::~PairListCommands() = default;

void PairListCommands::restorePairList(Procedure &steps)
{
    ReportListView &list = m_controls.ListView2;
    QString stored;
    steps.step(142, [&] { stored = m_settings.readText(SwapLinesKey); });
    if (!steps.blockTest(144, [&] { return !stored.isEmpty(); }))
        return;
    std::vector<StoredPairRow> rows;
    // Splitting into rows, skipping empty pieces and splitting each row into X and Y.
    steps.step(146, [&] { rows = ParsePairList(stored.toStdString()); });
    for (const StoredPairRow &row : rows) {
        int added = -1;
        steps.step(154, [&] { added = list.appendRow(QString::fromStdString(row.x)); });
        steps.step(156, [&] {
            if (!row.y) {
                throw Failure(u"Subscript out of range: the stored pair \"%1\" has no second "
                              u"column."_s.arg(QString::fromStdString(row.x)));
            }
            list.setSubItem(added, QString::fromStdString(*row.y));
        });
    }
}

void PairListCommands::storePairList(Procedure &steps)
{
    const ReportListView &list = m_controls.ListView2;
    std::vector<SwapPair> pairs;
    steps.step(100, [&] { pairs.clear(); });
    for (int row = 0; row < list.rowCount(); ++row) {
        steps.step(104, [&] {
            pairs.push_back({list.rowText(row).toStdString(), list.subItem(row).toStdString()});
        });
    }
    steps.step(108, [&] {
        m_settings.writeText(SwapLinesKey, QString::fromStdString(SerialisePairList(pairs)));
    });
}

std::vector<SwapPair> PairListCommands::pairs()
{
    // A file is never swapped with part of a file's pairs: a file that starts while pairs are
    // still arriving waits for the last of them, the window answering meanwhile.
    if (m_loader->isAppending()) {
        QEventLoop waiting;
        connect(m_loader, &PairFileLoader::appended, &waiting, &QEventLoop::quit);
        if (m_loader->isAppending())
            waiting.exec();
    }
    const ReportListView &list = m_controls.ListView2;
    std::vector<SwapPair> pairs;
    pairs.reserve(std::size_t(list.rowCount()));
    for (int row = 0; row < list.rowCount(); ++row)
        pairs.push_back({list.rowText(row).toStdString(), list.subItem(row).toStdString()});
    return pairs;
}

bool PairListCommands::isStuck() const
{
    return m_loader->isStuck();
}

void PairListCommands::PushButton4_Click()
{
    Procedure steps = m_context.procedure(u"PushButton4_Click");
    steps.step(100, [&] { m_controls.ListView2.removeAllRows(); });
}

void PairListCommands::PushButton6_Click()
{
    Procedure steps = m_context.procedure(u"PushButton6_Click");
    steps.step(100, [&] {
        Form2 dialog(m_context.dialogs, m_controls.ListView2, m_context.programFolder);
        dialog.Form_Load();
        dialog.exec();
    });
}

void PairListCommands::ListView2_DblClick()
{
    if (!m_context.isBusy())
        m_controls.ListView2.removeSelectedRow();
}

void PairListCommands::PushButton5_Click()
{
    // Loading runs while the window takes input; a second load would interleave the two files.
    if (m_loader->isLoading())
        return;
    Procedure steps = m_context.procedure(u"PushButton5_Click");
    QStringList files;
    // 100-106: the dialog's settings, its title and its filter, fixed by LoadTitle and LoadFilter.
    steps.step(108, [&] {
        files = m_context.dialogs.openFiles(&m_context.window, LoadTitle, LoadFilter);
    });
    if (steps.lineTest(110, [&] { return files.isEmpty(); }))
        return;
    std::optional<WindowPointer::Busy> busy;
    steps.step(114, [&] { busy.emplace(m_context.pointer); });
    // Each chosen file keeps its full path, also when the files lie in several folders.
    if (steps.blockTest(116, [&] { return files.size() == 1; })) {
        steps.step(120, [&] { loadSwapLinesFromFile(files.front()); });
    } else {
        for (const QString &file : std::as_const(files)) {
            QString path = file;
            steps.step(132, [&] {
                path = QString::fromStdString(CollapseBackslashes(path.toStdString()));
            });
            steps.step(134, [&] { loadSwapLinesFromFile(path); });
        }
    }
    steps.step(138, [&] { busy.reset(); });
}

void PairListCommands::loadSwapLinesFromFile(const QString &path)
{
    if (!DoesFileExist(localPath(path))) {
        m_context.showMessage(u"File not found"_s);
        return;
    }
    const std::size_t skipped = m_loader->loadPairFile(path, m_controls.ListView2);
    if (skipped > 0) {
        m_context.showMessage(u"%1 line(s) in %2 gave no pair and were skipped."_s.arg(skipped).arg(
            QDir::toNativeSeparators(path)));
    }
}

void PairListCommands::PushButton7_Click()
{
    Procedure steps = m_context.procedure(u"PushButton7_Click");
    steps.step(100, [&] {
        m_context.showMessage(
            u"Load Swap Lines From File - the data in the file must be separated by \"with\" "
            u"like the following:\r\n\r\n1 with 4\r\n2 with 3\r\n100 with 101"_s);
    });
}

} // namespace quorvel
