#pragma once

#include <cstddef>
#include <cstdint>

// The fast scan is written for x86-64 with the GNU vector extensions.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUORVEL_PAIR_SCAN 1
#else
#define QUORVEL_PAIR_SCAN 0
#endif

namespace quorvel {

// Readable and writable bytes that both buffers keep after their data, so the scan may load
// and store whole vectors past the end of a line.
inline constexpr std::size_t ScanPadding = 64;

// What the fast pair-mode scan works with, and the rare cases it hands back to the engine.
class PairScanContext
{
public:
    // Defined with the baseline build, so that its table of virtual functions is too.
    virtual ~PairScanContext();

    // Room for size more output bytes at to: returns where to go on writing and sets limit.
    virtual char *makeRoom(char *to, std::size_t size) = 0;
    // Sets order and moved for lines with all the columns the pairs name; throws SwapError
    // as the first such line must.
    virtual void resolveOrder() = 0;
    // Writes, at to, a non-empty line with fewer columns than the pairs name, without its line
    // end; marks as below with found delimiters. Returns where to go on writing, with room for
    // the line end at least, and sets limit.
    virtual char *shortLine(char *to, const char *data, std::size_t found,
                            std::ptrdiff_t lineEnd) = 0;

    char delimiter = ',';
    // How many delimiters decide a line's permutation: the largest column a pair names.
    std::size_t needed = 1;
    // Offsets into the data: [0] is the byte before the line, [k] its k-th delimiter (or its
    // end, for a line with just the columns named).
    std::ptrdiff_t *marks = nullptr;
    // Entries at marks: at least needed + 1, or one more than the data's size when that is
    // less.
    std::size_t markCount = 0;
    // Output column k comes from column order[k] for k < moved; the rest stays in place.
    const std::uint32_t *order = nullptr;
    std::size_t moved = 0;
    // Where output goes and the end of the room there.
    char *to = nullptr;
    char *limit = nullptr;
};

// The builds of the scan, from none (every line through the plain path) to the widest vectors.
enum class PairScanLevel {
    Off,
    Sse2,
    Avx2,
};

// The widest build this processor runs.
PairScanLevel bestPairScanLevel();
// The build the engine uses: bestPairScanLevel() unless a test or benchmark chose a lower one.
PairScanLevel pairScanLevel();
void setPairScanLevel(PairScanLevel level);

// Writes the pair-mode output of every line of data that ends with an LF, each followed by
// CR LF; the data holds no CR, and ScanPadding bytes follow it, none of them an LF. Returns
// the bytes used up. Only when pairScanLevel() is not Off.
std::size_t scanPairLines(const char *data, std::size_t size, PairScanContext &context);

} // namespace quorvel
