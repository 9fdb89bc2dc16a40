#include "filelist/FolderCommands.h"

namespace quorvel {

FolderCommands::FolderCommands(const CommandContext &context, SettingsStore &settings,
                               FolderControls controls, FileListCommands &fileList)
    : m_context(context), m_settings(settings), m_controls(controls), m_fileList(fileList)
{}

void FolderCommands::PushButton3_Click() {}

void FolderCommands::PushButton10_Click() {}

} // namespace quorvel
