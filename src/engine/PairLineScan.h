#pragma once

#include "engine/PairPlan.h"
#include "engine/RandomColumn.h"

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
// and store whole vectors past the end of a line; the input also keeps one readable byte before
// its data.
inline constexpr std::size_t ScanPadding = 64;

// The longest delimiter the fast scan takes; longer ones go the plain way.
inline constexpr std::size_t ScanDelimiterLimit = 16;

// The fewest entries at PairScanContext::positions.
inline constexpr std::size_t ScanPositionsMin = 256;

// The most columns a random-mode line may have for the fast scan to shuffle it; the plain way
// takes the rest.
inline constexpr std::size_t ScanShuffleLimit = 1024;

// What the fast scan works with, and the rare cases it hands back to the engine.
class PairScanContext
{
public:
    // Defined with the baseline build, so that its table of virtual functions is too.
    virtual ~PairScanContext();

    // Room for size more output bytes at to: returns where to go on writing and sets limit.
    virtual char *makeRoom(char *to, std::size_t size) = 0;
    // Pair mode: sets order, moved, moves and moveCount for lines with all the columns the
    // pairs name; throws SwapError as the first such line must.
    virtual void resolveOrder() = 0;
    // Pair mode: writes, at to, a non-empty line with fewer columns than the pairs name, without
    // its line end; marks as below with found delimiters. Returns where to go on writing, with
    // room for the line end at least, and sets limit.
    virtual char *shortLine(char *to, const char *data, std::size_t found,
                            std::ptrdiff_t lineEnd) = 0;
    // Writes, at to, the line data[lineBegin, lineFeed) and its CR LF the plain way: a line that
    // holds a CR before its end, that is longer than roomLimit, or (random mode) that has more
    // columns than ScanShuffleLimit. May change the line's bytes. Returns where to go on writing
    // and sets limit.
    virtual char *plainLine(char *to, char *data, std::ptrdiff_t lineBegin,
                            std::ptrdiff_t lineFeed) = 0;

    bool randomMode = false;
    // The delimiter: 1 to ScanDelimiterLimit bytes, none of them a CR or an LF, followed by
    // zeros up to ScanDelimiterLimit bytes. overlaps: an occurrence may start inside another
    // ("aa", "aba"), so occurrences are taken left to right, each after the end of the last.
    char delimiter[ScanDelimiterLimit] = {};
    std::size_t delimiterSize = 1;
    bool overlaps = false;
    // Pair mode: how many delimiters decide a line's permutation: the largest column a pair
    // names.
    std::size_t needed = 1;
    // Offsets into the data: [0] is where the line starts less the delimiter's size, [k] its
    // k-th delimiter (or its end, for a line with just the columns found).
    std::ptrdiff_t *marks = nullptr;
    // Entries at marks: pair mode at least needed + 1, or one more than the data's size when that
    // is less; random mode ScanShuffleLimit + 1.
    std::size_t markCount = 0;
    // Pair mode: output column k comes from column order[k] for k < moved, the rest stays in
    // place; moves are the same, only the columns that change, by slot.
    const std::uint32_t *order = nullptr;
    std::size_t moved = 0;
    // The first slot whose column changes, and the slot that column moved - 1 goes to.
    std::size_t firstSlot = 0;
    std::size_t lastSlot = 0;
    const PairPlan::Move *moves = nullptr;
    std::size_t moveCount = 0;
    // The slots from firstSlot to moved as runs of columns that stay next to each other: run k
    // fills its slots with the columns from runs[k].source() up to runs[k].end(), the mark that
    // ends the last of them. Column moved - 1 ends run lastRun. Both in one word, so that a line
    // reads them with one load: the loads, not the instructions, are what its moves wait for.
    struct Run
    {
        std::uint64_t bounds;

        static constexpr Run of(std::uint32_t source, std::uint32_t end)
        {
            return {source | std::uint64_t(end) << 32};
        }
        constexpr std::uint32_t source() const { return static_cast<std::uint32_t>(bounds); }
        constexpr std::uint32_t end() const { return static_cast<std::uint32_t>(bounds >> 32); }
        void extend() { bounds += std::uint64_t(1) << 32; }
    };
    const Run *runs = nullptr;
    std::size_t runCount = 0;
    std::size_t lastRun = 0;
    // Where the scan of one-byte delimiters keeps the places of a block's delimiters and LFs,
    // positionCount entries: at least ScanPositionsMin.
    std::ptrdiff_t *positions = nullptr;
    std::size_t positionCount = 0;
    // Random mode: the generator, and room for 3 * ScanShuffleLimit entries.
    RandomColumnDrawer *drawer = nullptr;
    std::uint16_t *shuffle = nullptr;
    // Where output goes and the end of the room there.
    char *to = nullptr;
    char *limit = nullptr;
    // The most room the scan asks for; a longer line goes to plainLine.
    std::size_t roomLimit = 0;
    // Quoted fields, with a one-byte delimiter that is not a quote. The scan marks the quoted
    // parts of the data from quoteBase, a bit a byte, in the quoteRingWords words at quoteRing:
    // a power of two of them, at least roomLimit / 64 + 2. The first 64 bytes go to the word
    // quoteWord, which each scan moves on past the words it used, so that the ring wraps around
    // anywhere in the input, not only in a pass over more data than it holds. quoteStop tells
    // that the scan stopped before a record the plain way must read; lineFeeds gains the LFs of
    // the records it did.
    bool quotedFields = false;
    std::uint64_t *quoteRing = nullptr;
    std::size_t quoteRingWords = 0;
    std::size_t quoteWord = 0;
    const char *quoteBase = nullptr;
    bool quoteStop = false;
    std::uint64_t lineFeeds = 0;
};

// The builds of the scan, from none (every line through the plain path) to the widest vectors.
enum class PairScanLevel {
    Off,
    Sse2,
    Avx2,
    Avx512,
};

// The widest build this processor runs.
PairScanLevel bestPairScanLevel();
// The build the engine uses: bestPairScanLevel() unless a test or benchmark chose a lower one.
PairScanLevel pairScanLevel();
void setPairScanLevel(PairScanLevel level);

// Writes the output of every line of data that ends with an LF, each followed by CR LF: a CR
// right before an LF is part of the line end, any other CR sends its line to plainLine. With
// quoted fields a line is a record, and the scan may stop early and set quoteStop.
// ScanPadding bytes follow the data, none of them an LF or a CR, and one readable byte that is
// not a CR comes before it. Returns the bytes used up. Only when pairScanLevel() is not Off.
std::size_t scanPairLines(char *data, std::size_t size, PairScanContext &context);

} // namespace quorvel
