#pragma once

#include "engine/NumberConversion.h"
#include "engine/SwapOptions.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel {

// The pair list, converted once, and the column permutation it gives for each column count.
// A pair applies to a line only when both of its columns exist, so the permutation depends on
// the count only up to the largest column a pair names; the distinct thresholds max(X, Y) split
// all counts into a few classes, one permutation each, built when a class first appears.
class PairPlan final
{
public:
    // Keeps a reference to pairs, for the texts of error descriptions.
    explicit PairPlan(const std::vector<SwapPair> &pairs);

    // Columns a line needs split to decide its permutation: the largest threshold.
    std::size_t columnsNeeded() const
    {
        return m_thresholds.empty() ? 1 : static_cast<std::size_t>(m_thresholds.back());
    }

    // The permutation for a line with this many columns (counts at or above columnsNeeded()
    // share one). Entry k is the 0-based source column of output column k; columns past its
    // size stay where they are. Throws SwapError for a pair that cannot be used on such a line.
    // Inline: the plain path asks for every line.
    const std::vector<std::uint32_t> &permutationFor(std::size_t columnCount)
    {
        if (m_saturated && columnCount >= columnsNeeded())
            return *m_saturated;
        const std::size_t cls =
            static_cast<std::size_t>(std::upper_bound(m_thresholds.begin(), m_thresholds.end(),
                                                      static_cast<std::int64_t>(columnCount)) -
                                     m_thresholds.begin());
        if (!m_built[cls]) {
            build(cls);
            m_built[cls] = true;
            if (cls == m_thresholds.size())
                m_saturated = &m_permutations[cls];
        }
        return m_permutations[cls];
    }

    // True when no line changes and no pair can fail.
    bool identityEverywhere() const { return m_thresholds.empty() && !m_hasConversionFailure; }

private:
    struct Converted
    {
        ColumnNumber x;
        ColumnNumber y;
        bool ok() const
        {
            return x.status == ConversionStatus::Ok && y.status == ConversionStatus::Ok;
        }
    };

    void build(std::size_t cls);

    const std::vector<SwapPair> &m_pairs;
    std::vector<Converted> m_numbers;
    std::vector<std::int64_t> m_thresholds;
    std::vector<std::vector<std::uint32_t>> m_permutations;
    std::vector<bool> m_built;
    const std::vector<std::uint32_t> *m_saturated = nullptr;
    bool m_hasConversionFailure = false;
};

} // namespace quorvel
