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
    // Stores the record of the files in the sample folder under "Snapshot": their full paths
    // (UTF-8) joined by "|" and scrambled with the build's key (QUORVEL_SNAPSHOT_KEY), each byte
    // kept as one character U+0001..U+00FF. A path holding "|" is left out. Throws Failure when
    // the paths take more than ScrambleTextLimit bytes; "Snapshot" is then left as it was.
    void RecordSampleFiles();

    void PushButton8_Click(); // "Load Sample/Example Files"

    // True when some row of list holds exactly text.
    static bool IsInList(const ReportListView &list, const QString &text);

private:
    // Appends every recorded file that still exists and list does not hold yet, in recorded
    // order, then offers to open the sample folder.
    void LoadSampleFiles(const ReportListView &list);
    // The program folder's "Samples" folder, without a final separator.
    QString sampleFolder() const;

    const CommandContext &m_context;
    SettingsStore &m_settings;
    SampleControls m_controls;
    std::function<void(const QString &)> m_appendFileEntry;
};

} // namespace quorvel
