// Times the folder commands' collection on the generated tree of GeneratedTree.h (100,000 files
// in 2,000 folders on four levels), warm cache:
//
//     cmake --build build --target FolderWalkBench && build/bench/FolderWalkBench
//
// The tree is made under the temporary folder once per run (a few seconds) and removed at the
// end; QUORVEL_BENCH_TREE=DIR makes it in DIR instead and keeps it for the next run.
#include "GeneratedTree.h"

#include "engine/FolderWalk.h"
#include "engine/WildcardMatch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quorvel;

namespace {

class Tree
{
public:
    Tree()
    {
        const char *kept = std::getenv("QUORVEL_BENCH_TREE");
        m_keep = kept && *kept;
        m_root = m_keep ? kept : (fs::temp_directory_path() / "quorvel-folder-bench").string();
        bench::makeTree(m_root);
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
