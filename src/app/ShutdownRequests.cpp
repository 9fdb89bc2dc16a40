#include "app/ShutdownRequests.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel {

namespace {

// Written by the signal handler, read on the event loop: a pipe is all a handler may use.
int WriteEnd = -1;

extern "C" void onEndSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(WriteEnd, &byte, 1);
    errno = saved;
}

} // namespace

ShutdownRequests::ShutdownRequests(QObject *parent) : QObject(parent)
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        WriteEnd = m_pipe[1];
        m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ShutdownRequests::readSignals);
        m_handlers = new EndSignalHandlers(onEndSignal);
    }
    // The session manager asks every program to save its work before the session ends; the
    // program may not survive long enough for anything later.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager &) { Q_EMIT requested(0); });
    }
}

ShutdownRequests::~ShutdownRequests()
{
    delete m_handlers;
    WriteEnd = -1;
    for (const int fd : m_pipe) {
        if (fd >= 0)
            ::close(fd);
    }
}

void ShutdownRequests::readSignals()
{
    unsigned char byte = 0;
    while (::read(m_pipe[0], &byte, 1) == 1)
        Q_EMIT requested(byte);
}

} // namespace quorvel
