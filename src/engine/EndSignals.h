#pragma once

namespace quorvel {

// While alive, the signals that ask a program to end (interrupt, termination, hang-up) call
// handler instead of ending the process, once each: a second one finds the default action again
// and ends the process as usual. Signals that were ignored when it was made stay ignored. The
// handler runs in signal context: it may only do what is async-signal-safe.
class EndSignalHandlers final
{
public:
    explicit EndSignalHandlers(void (*handler)(int signal));
    // Restores the actions that were in place before.
    ~EndSignalHandlers();
    EndSignalHandlers(const EndSignalHandlers &) = delete;
    EndSignalHandlers &operator=(const EndSignalHandlers &) = delete;

    // Restores the previous actions now; later calls do nothing.
    void restore();

private:
    bool m_restored = false;
};

} // namespace quorvel
