#pragma once

#include "engine/ByteStreams.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quorvel {

struct UnfinishedOutput;

// An output file that appears under its name only when complete. Where the file system allows
// it the bytes go to an unnamed file in the target's folder, which commit() links into place, so
// that even a killed process leaves nothing behind; elsewhere to a hidden temporary file beside
// the target, renamed over it. Until commit() a failure or a stop leaves neither a partial output
// nor a half-replaced old one. An output that replaces a file keeps that file's permission bits;
// a new one gets those of a plainly created file.
class AtomicOutputFile final : public ByteSink
{
public:
    enum class Temporary {
        UnnamedWherePossible, // an unnamed file where the file system has them, else a named one
        Named,                // always a hidden named file beside the target
    };

    // Creates the temporary file in the folder of path. Throws SwapError(FileAccess).
    explicit AtomicOutputFile(std::string path,
                              Temporary temporary = Temporary::UnnamedWherePossible);
    // Removes the temporary file unless commit() succeeded.
    ~AtomicOutputFile() override;
    AtomicOutputFile(const AtomicOutputFile &) = delete;
    AtomicOutputFile &operator=(const AtomicOutputFile &) = delete;

    // True when the bytes go to a named temporary file (a killed process would leave it).
    bool isNamed() const;

    // Reserves disk room for about size bytes before they are written; best effort. A write that
    // finds the disk full makes every output of the process give its unused reservation back
    // and tries again, so reserving never fails a run that would succeed without it.
    void reserve(std::uint64_t size);

    // Writes all size bytes. Throws SwapError(FileAccess).
    void write(const char *data, std::size_t size) override;

    // Gives back unused room, sets the permissions, and puts the file in place of the target.
    // Throws SwapError(FileAccess).
    void commit();

private:
    std::string m_path;
    std::unique_ptr<UnfinishedOutput> m_state;
    bool m_committed = false;
};

// Removes the named temporary file of every output of this process that is not complete yet, for
// a program that must end at once while a worker still writes one (a stalled device). The
// worker's own commit then fails. Unnamed temporaries need nothing: they go with the process.
// Safe from any thread, at any time; not from a signal handler.
void RemoveUnfinishedTemporaries() noexcept;

} // namespace quorvel
