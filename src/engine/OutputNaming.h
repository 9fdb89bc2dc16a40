#pragma once

#include "engine/PathHelpers.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {

// Where a batch run puts each output.
enum class SaveOption {
    None,        // no save button selected: the previous output path is used again
    ToFolder,    // "Save results to this folder:"
    BesideInput, // "Save results in folder of original file"
};

// Appends _Swap to the file name of out (before its extension), never leaving its folder.
std::string AddSwapSuffix(const std::string &out, PathStyle style = NativePathStyle);

// Identifies the files of the input list by device and inode, so that an output never replaces one.
class InputGuard
{
public:
    // Records the identity of every input that exists now, and the cleaned text of every input.
    explicit InputGuard(const std::vector<std::string> &inputs, PathStyle style = NativePathStyle);

    // True when path is the same file as a listed input, or equals one as cleaned text.
    bool namesInput(const std::string &path) const;

private:
    PathStyle m_style;
    std::set<std::pair<std::uint64_t, std::uint64_t>> m_identities; // (device, inode)
    std::set<std::string> m_texts;
};

// The cleaned output path for input in a batch run; with a guard, renamed with _Swap until it
// names no listed input.
std::string OutputPathFor(const std::string &input, SaveOption option,
                          const std::string &folderText, const std::string &previousOutput,
                          const InputGuard *guard = nullptr, PathStyle style = NativePathStyle);

} // namespace quorvel
