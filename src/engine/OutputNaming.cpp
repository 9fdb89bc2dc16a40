#include "engine/OutputNaming.h"

#include <sys/stat.h>

#include <optional>

namespace quorvel {

namespace {

std::optional<std::pair<std::uint64_t, std::uint64_t>> fileIdentity(const std::string &path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return std::nullopt;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return std::make_pair(static_cast<std::uint64_t>(info.st_dev),
                          static_cast<std::uint64_t>(info.st_ino));
}

} // namespace

std::string AddSwapSuffix(const std::string &out, PathStyle style)
{
    const std::size_t nameStart = GetFolderPath(out, style).size();
    const std::size_t dot = out.rfind('.');
    // Only a dot inside the file name, after its first character, starts an extension: a dot in
    // a folder name would move the output into another folder, and ".bashrc" is a name.
    if (dot == std::string::npos || dot <= nameStart)
        return out + "_Swap";
    return RemoveExtension(out) + "_Swap." + GetExtension(out);
}

InputGuard::InputGuard(const std::vector<std::string> &inputs, PathStyle style) : m_style(style)
{
    for (const std::string &input : inputs) {
        if (const auto identity = fileIdentity(input))
            m_identities.insert(*identity);
        m_texts.insert(CollapseBackslashes(input, style));
    }
}

bool InputGuard::namesInput(const std::string &path) const
{
    if (m_texts.count(CollapseBackslashes(path, m_style)) != 0)
        return true;
    const auto identity = fileIdentity(path);
    return identity && m_identities.count(*identity) != 0;
}

std::string OutputPathFor(const std::string &input, SaveOption option,
                          const std::string &folderText, const std::string &previousOutput,
                          const InputGuard *guard, PathStyle style)
{
    const char sep = PathSeparator(style);
    std::string out;
    switch (option) {
    case SaveOption::ToFolder:
        // A trailing separator in the folder text gives a doubled one, removed below.
        out = folderText + sep + GetFileName(input, style);
        break;
    case SaveOption::BesideInput: {
        // A bare file name lies in the current folder; joining it to an empty folder would put
        // the output at the root.
        const std::string folder = GetFolderPath(input, style);
        out = folder.empty() ? input : folder + sep + GetFileName(input, style);
        break;
    }
    case SaveOption::None:
        out = previousOutput;
        break;
    }
    if (CollapseBackslashes(out, style) == CollapseBackslashes(input, style))
        out = AddSwapSuffix(out, style);
    out = CollapseBackslashes(out, style);
    if (guard) {
        // Each round makes the name longer, so this ends once no listed input is met.
        while (guard->namesInput(out))
            out = AddSwapSuffix(out, style);
    }
    return out;
}

} // namespace quorvel
