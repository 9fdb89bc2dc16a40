#include "cli/Console.h"

#include <csignal>

#include <signal.h>
#include <unistd.h>

namespace quorvel {

namespace {

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int SignalCount = sizeof(Signals) / sizeof(Signals[0]);

std::atomic<bool> g_cancel{false};
volatile std::sig_atomic_t g_signal = 0;
struct sigaction g_previous[SignalCount];
bool g_installed[SignalCount];

extern "C" void onSignal(int number)
{
    g_signal = number;
    g_cancel.store(true);
}

} // namespace

bool isTerminal(int fd)
{
    return ::isatty(fd) == 1;
}

CancelOnSignal::CancelOnSignal()
{
    g_cancel.store(false);
    g_signal = 0;
    for (int i = 0; i < SignalCount; ++i) {
        g_installed[i] = false;
        if (::sigaction(Signals[i], nullptr, &g_previous[i]) != 0 ||
            g_previous[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // The second signal finds the default action again and ends the process at once.
        action.sa_flags = SA_RESETHAND;
        g_installed[i] = ::sigaction(Signals[i], &action, nullptr) == 0;
    }
}

CancelOnSignal::~CancelOnSignal()
{
    restore();
}

const std::atomic<bool> &CancelOnSignal::flag() const
{
    return g_cancel;
}

int CancelOnSignal::signalNumber() const
{
    return g_signal;
}

void CancelOnSignal::restore()
{
    if (m_restored)
        return;
    m_restored = true;
    for (int i = 0; i < SignalCount; ++i) {
        if (g_installed[i])
            ::sigaction(Signals[i], &g_previous[i], nullptr);
    }
}

void CancelOnSignal::restoreAndReraise()
{
    restore();
    if (g_signal != 0)
        std::raise(g_signal);
}

} // namespace quorvel
