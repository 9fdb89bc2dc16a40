#pragma once

#include "engine/FileDescriptor.h"

#include <cstdint>
#include <string>

namespace quorvel {

// An output file that appears under its name only when complete. The bytes go to a temporary
// file in the same folder, which commit() renames over the target; until then a failure or a
// stop leaves neither a partial output nor a half-replaced old one, as the temporary file is
// removed.
class AtomicOutputFile final
{
public:
    // Creates the temporary file beside path. Throws SwapError(FileAccess).
    explicit AtomicOutputFile(std::string path);
    // Removes the temporary file unless commit() succeeded.
    ~AtomicOutputFile();
    AtomicOutputFile(const AtomicOutputFile &) = delete;
    AtomicOutputFile &operator=(const AtomicOutputFile &) = delete;

    // Where to write the output.
    int fd() const { return m_fd.get(); }

    // Reserves disk room for about size bytes before they are written; best effort.
    void reserve(std::uint64_t size);

    // Gives back unused room, sets the permissions of a plainly created file, closes the file and
    // renames it over the target. Throws SwapError(FileAccess).
    void commit();

private:
    std::string m_path;
    std::string m_temporary;
    FileDescriptor m_fd;
    bool m_committed = false;
};

} // namespace quorvel
