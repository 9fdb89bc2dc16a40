#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorvel {

// Bare file names numbered from 1, as a folder listing returns them. A listing that found nothing
// has highest index 0, so a loop from 1 to highestIndex() visits every name and does nothing
// for an empty one.
class FileNameList
{
public:
    FileNameList() = default;
    explicit FileNameList(std::vector<std::string> names) : m_names(std::move(names)) {}

    // The number of the last name; 0 when there is none.
    std::size_t highestIndex() const { return m_names.size(); }

    // Name number index, 1 to highestIndex(); index 0 of an empty listing is its one empty slot.
    // Throws std::out_of_range for any other index.
    const std::string &at(std::size_t index) const;

    // Every name in listing order, for range loops.
    const std::vector<std::string> &names() const { return m_names; }

private:
    std::vector<std::string> m_names;
};

} // namespace quorvel
