#pragma once

#include "engine/ByteStreams.h"

#include <iosfwd>

namespace quorvel {

// Hands the swap's blocks to a stream; used when standard output is a stream other than
// std::cout (tests capture it). The engine already writes in large blocks.
class OstreamSink final : public ByteSink
{
public:
    explicit OstreamSink(std::ostream &stream) : m_stream(stream) {}
    void write(const char *data, std::size_t size) override;

private:
    std::ostream &m_stream;
};

} // namespace quorvel
