#include "cli/RunCli.h"

#include "cli/CliOptions.h"
#include "cli/Console.h"
#include "cli/OstreamSink.h"
#include "cli/ProgressLine.h"
#include "engine/ExchangeColumns.h"
#include "engine/OutputNaming.h"
#include "engine/PathHelpers.h"
#include "engine/SwapLines.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace quorvel {

namespace {

constexpr const char *Program = "quorvel-cli";
constexpr const char *StandardInput = "-";

struct FileTask
{
    std::size_t index = 0; // position among the FILE arguments, for --seed
    std::string input;
    std::string output; // empty for standard input, which goes to standard output
};

std::string displayName(const std::string &input)
{
    return input == StandardInput ? std::string("standard input") : input;
}

// Outputs that are one file must be written one after the other, in argument order, so that the
// last one wins as in a sequential run whatever --jobs says.
std::string sameFileKey(const std::string &output)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(output, error);
    if (error)
        return output;
    const auto canonical = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.string() : canonical.string();
}

// The size of a regular file, 0 for anything else; "-" is standard input.
std::uint64_t inputSize(const std::string &input)
{
    struct stat info;
    const int status = input == StandardInput ? ::fstat(0, &info) : ::stat(input.c_str(), &info);
    if (status == 0 && S_ISREG(info.st_mode))
        return static_cast<std::uint64_t>(info.st_size);
    return 0;
}

void swapStandardStreams(std::ostream &out, const SwapOptions &options, const SwapHooks &hooks)
{
    const std::uint64_t size = inputSize(StandardInput);
    FdSource source(0, "standard input");
    if (&out == &std::cout) {
        // Whatever was already put into the stream must come before the swapped bytes.
        out.flush();
        FdSink sink(1, "standard output");
        ExchangeColumnsStream(source, sink, options, hooks, size);
    } else {
        OstreamSink sink(out);
        ExchangeColumnsStream(source, sink, options, hooks, size);
        out.flush();
    }
}

int badUsage(std::ostream &err, const std::string &message)
{
    err << Program << ": " << message << '\n' << "Try '" << Program << " --help'.\n";
    return 2;
}

// Builds the pair list from --pair and --pairs-file in command-line order; false after reporting
// a pairs file that cannot be loaded.
bool collectPairs(const CliOptions &cli, std::vector<SwapPair> &pairs, std::ostream &err)
{
    for (const PairSource &source : cli.pairSources) {
        if (!source.fromFile) {
            pairs.push_back(source.pair);
            continue;
        }
        try {
            const SwapPairFileResult loaded = LoadSwapPairs(source.path);
            pairs.insert(pairs.end(), loaded.pairs.begin(), loaded.pairs.end());
            if (loaded.skippedLines > 0 && !cli.quiet)
                err << Program << ": " << source.path << ": " << loaded.skippedLines
                    << (loaded.skippedLines == 1 ? " line" : " lines")
                    << " skipped (no two column numbers)\n";
        } catch (const std::exception &error) {
            err << Program << ": " << source.path << ": " << error.what() << '\n';
            return false;
        }
    }
    return true;
}

} // namespace

int runCli(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    const CliParseResult parsed = parseCliArgs(args);
    if (!parsed.options)
        return badUsage(err, parsed.error);
    const CliOptions &cli = *parsed.options;
    if (cli.help) {
        out << cliHelpText() << std::flush;
        return 0;
    }
    if (cli.version) {
        out << Program << ' ' << QUORVEL_VERSION << '\n' << std::flush;
        return 0;
    }
    if (cli.outDir && !DoesFolderExist(*cli.outDir)) {
        err << Program << ": output folder '" << *cli.outDir << "' does not exist\n";
        return 2;
    }

    SwapOptions options(cli.random ? SwapMode::Random : SwapMode::Pairs);
    options.delimiter = cli.delimiter;
    options.quotedFields = cli.quotes;
    if (!collectPairs(cli, options.pairs, err))
        return 2;

    // Pairs files are guarded too: an output named like one would destroy a file the user keeps.
    std::vector<std::string> guarded;
    for (const std::string &file : cli.files) {
        if (file != StandardInput)
            guarded.push_back(file);
    }
    for (const PairSource &source : cli.pairSources) {
        if (source.fromFile)
            guarded.push_back(source.path);
    }
    const InputGuard guard(guarded);

    std::vector<FileTask> tasks;
    std::vector<std::vector<std::size_t>> groups;
    std::map<std::string, std::size_t> groupOfOutput;
    std::uint64_t totalBytes = 0;
    bool hasStdin = false;
    for (std::size_t i = 0; i < cli.files.size(); ++i) {
        FileTask task;
        task.index = i;
        task.input = cli.files[i];
        totalBytes += inputSize(task.input);
        if (task.input == StandardInput) {
            hasStdin = true;
            groups.push_back({i});
        } else {
            task.output =
                cli.outDir
                    ? OutputPathFor(task.input, SaveOption::ToFolder, *cli.outDir, {}, &guard)
                    : OutputPathFor(task.input, SaveOption::BesideInput, {}, {}, &guard);
            const auto [it, added] = groupOfOutput.emplace(sameFileKey(task.output), groups.size());
            if (added)
                groups.emplace_back();
            groups[it->second].push_back(i);
        }
        tasks.push_back(std::move(task));
    }

    const bool showProgress =
        !cli.quiet && &err == &std::cerr && isTerminal(2) && !(hasStdin && isTerminal(1));
    ProgressLine progress(err, showProgress, totalBytes, tasks.size());
    CancelOnSignal cancel;
    std::atomic<bool> anyFailed{false};

    const auto processOne = [&](const FileTask &task) {
        SwapOptions fileOptions = options;
        if (cli.seed)
            fileOptions.seed = *cli.seed + task.index;
        std::uint64_t reported = 0;
        SwapHooks hooks;
        hooks.cancel = &cancel.flag();
        hooks.progress = [&](std::uint64_t done, std::uint64_t) {
            if (done > reported) {
                progress.addBytes(done - reported);
                reported = done;
            }
        };
        try {
            if (task.input == StandardInput) {
                swapStandardStreams(out, fileOptions, hooks);
            } else {
                ExchangeColumns(task.input, task.output, fileOptions, hooks);
            }
        } catch (const SwapError &error) {
            anyFailed = true;
            if (error.kind() != SwapError::Kind::Cancelled)
                progress.message(std::string(Program) + ": " + displayName(task.input) + ": " +
                                 error.what());
        } catch (const std::exception &error) {
            anyFailed = true;
            progress.message(std::string(Program) + ": " + displayName(task.input) + ": " +
                             error.what());
        }
        progress.fileFinished();
    };

    std::atomic<std::size_t> nextGroup{0};
    const auto work = [&] {
        for (;;) {
            const std::size_t group = nextGroup.fetch_add(1);
            if (group >= groups.size() || cancel.flag().load())
                return;
            for (std::size_t index : groups[group])
                processOne(tasks[index]);
        }
    };

    unsigned jobs = cli.jobs != 0 ? cli.jobs : std::max(1u, std::thread::hardware_concurrency());
    jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, groups.size()));
    if (jobs <= 1) {
        work();
    } else {
        std::vector<std::jthread> workers;
        for (unsigned i = 0; i < jobs; ++i)
            workers.emplace_back(work);
    }
    progress.finish();

    if (const int signal = cancel.signalNumber(); signal != 0) {
        progress.message(std::string(Program) + ": interrupted; unfinished outputs were not kept");
        cancel.restoreAndReraise();
        return 128 + signal;
    }
    return anyFailed ? 1 : 0;
}

} // namespace quorvel
