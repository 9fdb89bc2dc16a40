#pragma once

#include <cstddef>

namespace quorvel {

// Memory for the swap's blocks: mapped straight from the system in whole huge pages where the
// system has them. A fresh 4 KiB page costs a fault on first touch, and on some virtual machines
// the faults of two 1 MiB buffers cost more than a tenth of a whole file's copy; one huge page
// costs one. Growing moves the pages instead of copying them, so holding a very long line never
// needs its old and new room at once.
class LargeBuffer final
{
public:
    // Room for at least size bytes. Throws std::bad_alloc when the system refuses.
    explicit LargeBuffer(std::size_t size);
    ~LargeBuffer();
    LargeBuffer(const LargeBuffer &) = delete;
    LargeBuffer &operator=(const LargeBuffer &) = delete;

    char *data() const { return m_data; }
    std::size_t size() const { return m_size; }

    // Room for at least size bytes, the first kept bytes unchanged; data() may move. Throws
    // std::bad_alloc, keeping the buffer as it was, when the system refuses.
    void grow(std::size_t size, std::size_t kept);

    // Gives back all room past size bytes (rounded up to a huge page); the bytes before it stay.
    void shrink(std::size_t size);

private:
    char *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0;
};

} // namespace quorvel
