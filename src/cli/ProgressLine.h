#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>

namespace quorvel {

// One status line on standard error, redrawn in place, for runs that last over a second. Every
// other line written to the same stream during the run goes through message(), so the two never
// mix. All members may be called from several threads.
class ProgressLine
{
public:
    // When not enabled, only message() writes anything. totalBytes is the size of the inputs
    // whose size is known; nothing is drawn before quietStart has passed.
    ProgressLine(std::ostream &err, bool enabled, std::uint64_t totalBytes, std::size_t totalFiles,
                 std::chrono::milliseconds quietStart = std::chrono::seconds(1));

    // Counts bytes of input consumed; sized is false for an input of unknown size (a pipe),
    // whose bytes the percentage cannot include.
    void addBytes(std::uint64_t bytes, bool sized = true);
    // Counts one file finished, done or failed.
    void fileFinished();
    // Writes one whole line (newline added), clearing the status line first.
    void message(const std::string &line);
    // Clears the status line for good.
    void finish();

private:
    void drawIfDue();

    std::ostream &m_err;
    const bool m_enabled;
    const std::uint64_t m_totalBytes;
    const std::size_t m_totalFiles;
    std::atomic<std::uint64_t> m_doneBytes{0};
    std::atomic<std::uint64_t> m_unsizedBytes{0};
    std::atomic<std::size_t> m_doneFiles{0};
    const std::chrono::steady_clock::time_point m_start;
    const std::chrono::milliseconds m_quietStart;
    std::chrono::steady_clock::time_point m_lastDraw;
    std::mutex m_mutex;
    bool m_shown = false;
    bool m_finished = false;
};

} // namespace quorvel
