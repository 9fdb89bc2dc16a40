// Times the folder commands' collection on a generated tree of 100,000 files in 2,000 folders
// (four levels), warm cache:
//
//     cmake --build build --target FolderWalkBench && build/bench/FolderWalkBench
//
// The tree is made under the temporary folder once per run (a few seconds) and removed at the
// end; QUORVEL_BENCH_TREE=DIR makes it in DIR instead and keeps it for the next run.
#include "engine/FolderWalk.h"
#include "engine/WildcardMatch.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quorvel;

namespace {

constexpr int Folders = 2000;
constexpr int Files = 100000;

// Folder i's path below the root: 8 folders at the top, 8 below each, and the rest spread over
// those 64 a level further down.
std::string folderPath(int i)
{
    if (i == 0)
        return {};
    if (i <= 8)
        return "group-" + std::to_string(i);
    if (i <= 72)
        return folderPath(1 + (i - 9) % 8) + "/batch-" + std::to_string(i);
    return folderPath(9 + (i - 73) % 64) + "/run-" + std::to_string(i);
}

// Names of mixed kinds: mostly .txt, some .csv and .log, a few hidden and a few "~" files.
std::string fileName(int n)
{
    char name[40];
    const char *extension = n % 10 == 0 ? "log" : n % 3 == 0 ? "csv" : "txt";
    const char *prefix = n % 50 == 0 ? ".state-" : n % 97 == 0 ? "~draft-" : "reading-";
    std::snprintf(name, sizeof name, "%s%06d.%s", prefix, n, extension);
    return name;
}

class Tree
{
public:
    Tree()
    {
        const char *kept = std::getenv("QUORVEL_BENCH_TREE");
        m_keep = kept && *kept;
        m_root = m_keep ? kept : (fs::temp_directory_path() / "quorvel-folder-bench").string();
        const fs::path done = fs::path(m_root) / ".complete";
        if (fs::exists(done))
            return;
        fs::remove_all(m_root);
        for (int i = 0; i < Folders; ++i)
            fs::create_directories(fs::path(m_root) / folderPath(i));
        for (int n = 0; n < Files; ++n) {
            const fs::path path = fs::path(m_root) / folderPath(n % Folders) / fileName(n);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0)
                throw std::runtime_error("cannot create " + path.string());
            ::close(fd);
        }
        ::close(::open(done.c_str(), O_WRONLY | O_CREAT, 0444));
    }
    ~Tree()
    {
        if (!m_keep)
            fs::remove_all(m_root);
    }
    const std::string &root() const { return m_root; }

private:
    std::string m_root;
    bool m_keep = false;
};

const Tree &tree()
{
    static const Tree made;
    return made;
}

void collect(benchmark::State &state, const std::string &extension)
{
    const std::string pattern = ExtensionPattern(extension);
    std::size_t found = 0;
    FileBatches batches;
    batches.deliver = [&](std::vector<std::string> &&paths) { found += paths.size(); };
    for (auto _ : state) {
        found = 0;
        if (!CollectFolderFiles(tree().root(), pattern, batches))
            state.SkipWithError("cancelled");
        benchmark::DoNotOptimize(found);
    }
    state.counters["files"] = static_cast<double>(found);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * found));
}

void BM_CollectEveryFile(benchmark::State &state)
{
    collect(state, "*");
}
BENCHMARK(BM_CollectEveryFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CollectTxtFiles(benchmark::State &state)
{
    collect(state, "txt");
}
BENCHMARK(BM_CollectTxtFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WalkFoldersOnly(benchmark::State &state)
{
    std::size_t folders = 0;
    for (auto _ : state) {
        FolderList list{tree().root() + "/"};
        GetSubDirectories2016(list, true);
        folders = list.size();
    }
    state.counters["folders"] = static_cast<double>(folders);
}
BENCHMARK(BM_WalkFoldersOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    tree(); // made before the clock runs
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
