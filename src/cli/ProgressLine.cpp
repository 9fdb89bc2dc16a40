#include "cli/ProgressLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace quorvel {

namespace {

using Clock = std::chrono::steady_clock;

// Long runs are redrawn a few times a second, not once per block.
constexpr auto RedrawEvery = std::chrono::milliseconds(200);

// Back to the start of the line and erase it.
constexpr const char *ClearLine = "\r\033[K";

} // namespace

ProgressLine::ProgressLine(std::ostream &err, bool enabled, std::uint64_t totalBytes,
                           std::size_t totalFiles, std::chrono::milliseconds quietStart)
    : m_err(err), m_enabled(enabled), m_totalBytes(totalBytes), m_totalFiles(totalFiles),
      m_start(Clock::now()), m_quietStart(quietStart)
{}

void ProgressLine::addBytes(std::uint64_t bytes, bool sized)
{
    (sized ? m_doneBytes : m_unsizedBytes).fetch_add(bytes, std::memory_order_relaxed);
    drawIfDue();
}

void ProgressLine::fileFinished()
{
    m_doneFiles.fetch_add(1, std::memory_order_relaxed);
    drawIfDue();
}

void ProgressLine::drawIfDue()
{
    if (!m_enabled)
        return;
    const auto now = Clock::now();
    if (now - m_start < m_quietStart)
        return;
    // A worker that finds another one drawing skips its turn rather than wait.
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock() || m_finished || (m_shown && now - m_lastDraw < RedrawEvery))
        return;
    m_lastDraw = now;
    const std::uint64_t done = m_doneBytes.load(std::memory_order_relaxed);
    const std::size_t doneFiles = m_doneFiles.load();
    char text[160];
    if (m_totalBytes > 0) {
        // 100% means finished: a pipe still being read, or a file that grew, holds it below.
        const double most = doneFiles < m_totalFiles ? 99.0 : 100.0;
        const double percent = std::min(most, std::floor(100.0 * static_cast<double>(done) /
                                                         static_cast<double>(m_totalBytes)));
        std::snprintf(text, sizeof text, "quorvel-cli: %3.0f%%, %zu of %zu files done", percent,
                      doneFiles, m_totalFiles);
    } else {
        std::snprintf(text, sizeof text, "quorvel-cli: %.0f MB read, %zu of %zu files done",
                      static_cast<double>(done + m_unsizedBytes.load()) / 1e6, doneFiles,
                      m_totalFiles);
    }
    m_err << ClearLine << text << std::flush;
    m_shown = true;
}

void ProgressLine::message(const std::string &line)
{
    std::lock_guard lock(m_mutex);
    if (m_shown) {
        m_err << ClearLine;
        m_shown = false;
    }
    m_err << line << '\n' << std::flush;
}

void ProgressLine::finish()
{
    std::lock_guard lock(m_mutex);
    m_finished = true;
    if (m_shown) {
        m_err << ClearLine << std::flush;
        m_shown = false;
    }
}

} // namespace quorvel
