#include "samples/SampleCommands.h"

#include "shell/SettingsStore.h"

namespace quorvel {

using namespace Qt::StringLiterals;

SampleCommands::SampleCommands(const CommandContext &context, SettingsStore &settings,
                               SampleControls controls,
                               std::function<void(const QString &)> appendFileEntry)
    : m_context(context), m_settings(settings), m_controls(controls),
      m_appendFileEntry(std::move(appendFileEntry))
{}

bool SampleCommands::needsRecord()
{
    return m_settings.readText(u"Snapshot"_s).isEmpty();
}

void SampleCommands::RecordSampleFiles() {}

void SampleCommands::PushButton8_Click() {}

} // namespace quorvel
