#include "app/DesktopMain.h"

#include "shell/QtDialogs.h"
#include "shell/SettingsStore.h"
#include "shell/Startup.h"
#include "ui/Form1.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace quorvel {

using namespace Qt::StringLiterals;

namespace {

// Closes window once it is exposed, for the start-up smoke test.
void closeWhenShown(Form1 &window, int waitMs)
{
    auto *poll = new QTimer(&window);
    const QDeadlineTimer deadline(waitMs);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, deadline] {
        const QWindow *handle = window.windowHandle();
        if (handle && handle->isExposed() && window.isVisible()) {
            poll->stop();
            std::printf("Quorvel window shown: %s, %dx%d\n", qPrintable(window.windowTitle()),
                        window.width(), window.height());
            std::fflush(stdout);
            window.close();
        } else if (deadline.hasExpired()) {
            poll->stop();
            std::fprintf(stderr, "Quorvel window was not shown in time\n");
            QCoreApplication::exit(3);
        }
    });
    poll->start(20);
}

} // namespace

int runDesktop(int &argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"quorvel"_s);
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    QGuiApplication::setDesktopFileName(u"quorvel"_s);
    QApplication::setWindowIcon(applicationIcon());

    QtDialogs dialogs;
    SettingsStore settings;
    Form1 window(dialogs, settings, {programFolder(), buildHomePage()});
    // Ends every event loop, an open dialog's included, once the window has closed.
    QObject::connect(&window, &Form1::unloaded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.Form_Load();
    window.show();

    if (qEnvironmentVariableIsSet("QUORVEL_EXIT_WHEN_SHOWN")) {
        bool isNumber = false;
        const int waitMs = qEnvironmentVariableIntValue("QUORVEL_EXIT_WHEN_SHOWN", &isNumber);
        closeWhenShown(window, isNumber && waitMs > 0 ? waitMs : 10000);
    }
    const int status = app.exec();
    if (window.hasUnfinishedWork()) {
        std::fprintf(stderr, "quorvel: a folder walk held up in the file system did not stop; "
                             "the program ends without waiting for it\n");
    }
    return status;
}

} // namespace quorvel
