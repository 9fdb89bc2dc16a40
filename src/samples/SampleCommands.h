#pragma once

#include <QString>

#include <functional>

namespace quorvel {

struct CommandContext;
class OptionButton;
class ReportListView;
class SettingsStore;

// The controls the sample commands use, under their design names.
struct SampleControls
{
    const ReportListView &ListView1; // read to skip samples already listed
    OptionButton &Option7;           // "Tab", selected with the samples
};

// The shipped example files: recorded at the first start, loaded into the input file list on
// request.
class SampleCommands final
{
public:
    // appendFileEntry adds one row to the input file list.
    SampleCommands(const CommandContext &context, SettingsStore &settings, SampleControls controls,
                   std::function<void(const QString &)> appendFileEntry);
    SampleCommands(const SampleCommands &) = delete;
    SampleCommands &operator=(const SampleCommands &) = delete;

    // True while the setting "Snapshot" holds no record.
    bool needsRecord();
    // Stores the record of the files in the sample folder under "Snapshot".
    void RecordSampleFiles();

    void PushButton8_Click(); // "Load Sample/Example Files"

private:
    const CommandContext &m_context;
    SettingsStore &m_settings;
    SampleControls m_controls;
    std::function<void(const QString &)> m_appendFileEntry;
};

} // namespace quorvel
