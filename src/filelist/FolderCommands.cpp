#include "filelist/FolderCommands.h"

#include "controls/TextBox.h"
#include "engine/PathHelpers.h"
#include "engine/WildcardMatch.h"
#include "filelist/FileListCommands.h"
#include "filelist/FolderScan.h"
#include "shell/CommandContext.h"
#include "shell/Dialogs.h"
#include "shell/SettingsStore.h"
#include "shell/Startup.h"
#include "shell/WindowPointer.h"

#include <optional>

namespace quorvel {

using namespace Qt::StringLiterals;

namespace {

const QString ExtensionKey = u"Extension"_s;
const QString LastFolderKey = u"LastFolder"_s;
const QString LastFolderDotKey = u"LastFolderDot"_s;

} // namespace

FolderCommands::FolderCommands(const CommandContext &context, SettingsStore &settings,
                               FolderControls controls, FileListCommands &fileList,
                               FolderScan &scan)
    : m_context(context), m_settings(settings), m_controls(controls), m_fileList(fileList),
      m_scan(scan)
{}

QString FolderCommands::PickFolder(const QString &startFolder) const
{
    return m_context.dialogs.pickFolder(&m_context.window, u"Please select folder:"_s, startFolder);
}

void FolderCommands::PushButton3_Click()
{
    Procedure steps = m_context.procedure(u"PushButton3_Click");
    QString extension;
    steps.step(100, [&] {
        extension = m_context.dialogs.inputBox(
            &m_context.window,
            u"Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for "
            u"all doc files, etc.)"_s,
            applicationTitle(), m_settings.readText(ExtensionKey, u"*"_s));
    });
    // Saved before the folder is asked: a cancelled picker still keeps it as the next proposal.
    steps.step([&] {
        if (!extension.isEmpty())
            m_settings.writeText(ExtensionKey, extension);
    });
    if (steps.lineTest(102, [&] { return extension.isEmpty(); }))
        return;
    QString folder;
    steps.step(104, [&] { folder = PickFolder(m_settings.readText(LastFolderKey)); });
    if (steps.lineTest(106, [&] { return folder.isEmpty(); }))
        return;
    QString lastFolder;
    steps.step(333, [&] { lastFolder = folder; });
    steps.step(334, [&] { m_settings.writeText(LastFolderKey, lastFolder); });

    std::optional<WindowPointer::Busy> busy;
    steps.step(112, [&] { busy.emplace(m_context.pointer); });
    // 114 to 134: the walk and the listing of each folder it keeps run together on a worker
    // thread, and the files arrive in walk order while the window goes on. A failed row is
    // reported at its own line; the walk's failures carry the walk's own report.
    Procedure rows = m_context.procedure(u"PushButton3_Click");
    bool complete = true;
    steps.step(116, [&] {
        complete = m_scan.run(folder, ExtensionPattern(extension.toStdString()),
                              [&](const QStringList &paths) {
                                  for (const QString &path : paths)
                                      rows.step(132, [&] { m_fileList.AppendFileEntry(path); });
                              });
    });
    // The window was closed: it has saved what it keeps, and nothing else may change.
    if (!complete)
        return;
    steps.step(136, [&] { busy.reset(); });
}

void FolderCommands::PushButton10_Click()
{
    Procedure steps = m_context.procedure(u"PushButton10_Click");
    QString folder;
    steps.step(100, [&] { folder = PickFolder(m_settings.readText(LastFolderDotKey)); });
    if (steps.lineTest(102, [&] { return folder.isEmpty(); }))
        return;
    steps.step(104, [&] { m_settings.writeText(LastFolderDotKey, folder); });
    // Setting the text runs Text2's change handling, which stores the output folder.
    const QChar separator = QChar::fromLatin1(PathSeparator());
    if (steps.blockTest(104, [&] { return !folder.endsWith(separator); }))
        steps.step(106, [&] { m_controls.Text2.assign(folder + separator); });
    else
        steps.step(108, [&] { m_controls.Text2.assign(folder); });
}

} // namespace quorvel
