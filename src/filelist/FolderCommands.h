#pragma once

namespace quorvel {

struct CommandContext;
class FileListCommands;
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
    FolderCommands(const CommandContext &context, SettingsStore &settings, FolderControls controls,
                   FileListCommands &fileList);
    FolderCommands(const FolderCommands &) = delete;
    FolderCommands &operator=(const FolderCommands &) = delete;

    void PushButton3_Click();  // "Add All File(s) In Folder"
    void PushButton10_Click(); // "..."

private:
    const CommandContext &m_context;
    SettingsStore &m_settings;
    FolderControls m_controls;
    FileListCommands &m_fileList;
};

} // namespace quorvel
