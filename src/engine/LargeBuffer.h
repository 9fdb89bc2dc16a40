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
    // The size bytes at room, inside a mapping the caller keeps until this buffer is gone; so
    // small buffers can share one huge page. Growing moves to a mapping of its own, and a
    // shrink that fits moves back.
    LargeBuffer(char *room, std::size_t size);
    ~LargeBuffer();
    LargeBuffer(const LargeBuffer &) = delete;
    LargeBuffer &operator=(const LargeBuffer &) = delete;

    char *data() const { return m_data; }
    std::size_t size() const { return m_size; }

    // Room for at least size bytes, the first kept bytes unchanged; data() may move. Throws
    // std::bad_alloc, keeping the buffer as it was, when the system refuses.
    void grow(std::size_t size, std::size_t kept);

    // Gives back all room past size bytes (rounded up to a huge page, or all of the buffer's own
    // mapping when size fits the room it started in); the bytes before it stay; data() may move.
    void shrink(std::size_t size);

private:
    char *m_data = nullptr;
    std::size_t m_size = 0;
    // Zero while the buffer lives in the caller's room.
    std::size_t m_mapped = 0;
    char *m_room = nullptr;
    std::size_t m_roomSize = 0;
};

} // namespace quorvel
