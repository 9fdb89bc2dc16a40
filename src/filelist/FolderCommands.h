#pragma once

#include <QString>

namespace quorvel {

struct CommandContext;
class FileListCommands;
class FolderScan;
class SettingsStore;
class TextBox;

// The output folder box under its design name.
struct FolderControls
{
    TextBox &Text2;
};

// The folder commands: adding every file of a folder tree to the input file list, and picking
// the output folder.
class FolderCommands final
{
public:
    // Commands on controls; the files of a folder tree come from scan and go to fileList.
    FolderCommands(const CommandContext &context, SettingsStore &settings, FolderControls controls,
                   FileListCommands &fileList, FolderScan &scan);
    FolderCommands(const FolderCommands &) = delete;
    FolderCommands &operator=(const FolderCommands &) = delete;

    void PushButton3_Click();  // "Add All File(s) In Folder"
    void PushButton10_Click(); // "..."

private:
    // The folder the user picks, starting at startFolder; empty when cancelled.
    QString PickFolder(const QString &startFolder) const;

    const CommandContext &m_context;
    SettingsStore &m_settings;
    FolderControls m_controls;
    FileListCommands &m_fileList;
    FolderScan &m_scan;
};

} // namespace quorvel
