// Makes the generated folder tree of the folder benchmarks (GeneratedTree.h) in the folder given.
#include "GeneratedTree.h"

#include <cstdio>
#include <exception>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvel-bench-tree FOLDER\n");
        return 2;
    }
    try {
        quorvel::bench::makeTree(argv[1]);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "quorvel-bench-tree: %s\n", error.what());
        return 1;
    }
    return 0;
}
