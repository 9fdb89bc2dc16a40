#include "engine/AtomicOutputFile.h"

#include "engine/SwapError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace quorvel {

namespace {

// The folder part of path, with its separator; "." when it has none.
std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// A hidden name beside path for mkstemp to fill in.
std::string temporaryPattern(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // Keep the temporary name within the file-name length limit.
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1, 200);
    return folder + "." + name + ".quorvel-XXXXXX";
}

mode_t plainFileMode()
{
    static const mode_t mode = [] {
        // The kernel reports the umask without changing it; setting it to read it back would
        // race with files other threads create meanwhile.
        mode_t mask = 022;
        bool known = false;
        if (std::FILE *status = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, status)) {
                unsigned value = 0;
                if (std::sscanf(line, "Umask: %o", &value) == 1) {
                    mask = static_cast<mode_t>(value);
                    known = true;
                    break;
                }
            }
            std::fclose(status);
        }
        if (!known) {
            mask = ::umask(0);
            ::umask(mask);
        }
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// Gives back the reserved room past the end of what was written.
bool releaseUnusedRoom(int fd)
{
    struct stat info
    {
    };
    return ::fstat(fd, &info) == 0 && ::ftruncate(fd, info.st_size) == 0;
}

} // namespace

AtomicOutputFile::AtomicOutputFile(std::string path)
    : m_path(std::move(path)), m_temporary(temporaryPattern(m_path)),
      m_fd(::mkstemp(m_temporary.data()))
{
    if (!m_fd.isOpen())
        throw FileAccessError("Cannot create the output file in", folderOf(m_path), errno);
}

AtomicOutputFile::~AtomicOutputFile()
{
    if (!m_committed)
        ::unlink(m_temporary.c_str());
}

void AtomicOutputFile::reserve(std::uint64_t size)
{
    // The writes then skip the page-by-page bookkeeping of delayed allocation, a good part of
    // their cost. Where the system or file system cannot, the writes reserve as they go.
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
    if (size > 0 &&
        ::fallocate(m_fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) {
        // A refusal may still have reserved a part; the writes need that room themselves.
        [[maybe_unused]] const int ignored = ::ftruncate(m_fd.get(), 0);
    }
#else
    (void)size;
#endif
}

void AtomicOutputFile::commit()
{
    if (!releaseUnusedRoom(m_fd.get()) || ::fchmod(m_fd.get(), plainFileMode()) != 0 ||
        !m_fd.close())
        throw FileAccessError("Cannot write", m_path, errno);
    if (::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        throw FileAccessError("Cannot write", m_path, errno);
    m_committed = true;
}

} // namespace quorvel
