#pragma once

// The generated folder tree of the folder benchmarks: 100,000 files in 2,000 folders on four
// levels (the root, 8 folders below it, 8 below each of those, and the rest a level further
// down), of mixed kinds: mostly .txt, some .csv and .log, a few hidden and a few "~" files.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace quorvel::bench {

constexpr int TreeFolders = 2000;
constexpr int TreeFiles = 100000;

// Folder i's path below the root.
inline std::string treeFolderPath(int i)
{
    if (i == 0)
        return {};
    if (i <= 8)
        return "group-" + std::to_string(i);
    if (i <= 72)
        return treeFolderPath(1 + (i - 9) % 8) + "/batch-" + std::to_string(i);
    return treeFolderPath(9 + (i - 73) % 64) + "/run-" + std::to_string(i);
}

// File n's name.
inline std::string treeFileName(int n)
{
    char name[40];
    const char *extension = n % 10 == 0 ? "log" : n % 3 == 0 ? "csv" : "txt";
    const char *prefix = n % 50 == 0 ? ".state-" : n % 97 == 0 ? "~draft-" : "reading-";
    std::snprintf(name, sizeof name, "%s%06d.%s", prefix, n, extension);
    return name;
}

// Makes the tree in root unless a complete one is there already (a few seconds).
inline void makeTree(const std::string &root)
{
    namespace fs = std::filesystem;
    const fs::path done = fs::path(root) / ".complete";
    if (fs::exists(done))
        return;
    fs::remove_all(root);
    for (int i = 0; i < TreeFolders; ++i)
        fs::create_directories(fs::path(root) / treeFolderPath(i));
    for (int n = 0; n < TreeFiles; ++n) {
        const fs::path path = fs::path(root) / treeFolderPath(n % TreeFolders) / treeFileName(n);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot create " + path.string());
        ::close(fd);
    }
    ::close(::open(done.c_str(), O_WRONLY | O_CREAT, 0444));
}

} // namespace quorvel::bench
