// Measures what a settings write costs the window when a large pair list is stored: the main
// window starts offscreen over a store holding PAIRS pairs, then the option buttons are clicked
// and a text box is typed into, each write going to the store at once. Prints the median and
// the longest time of an option click and of a keystroke, in milliseconds.
//
//     quorvel-bench-settings [PAIRS] [CLICKS]      (defaults: 1000000 pairs, 40 clicks)

#include "QuietDialogs.h"

#include "controls/OptionButton.h"
#include "controls/ReportListView.h"
#include "controls/TextBox.h"
#include "engine/PairListSetting.h"
#include "shell/SettingsStore.h"
#include "ui/Form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace quorvel;

namespace {

struct Times
{
    double median;
    double longest;
};

Times summary(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char **argv)
{
    const long pairCount = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int clicks = argc > 2 ? std::atoi(argv[2]) : 40;
    QTemporaryDir config;
    qputenv("QUORVEL_CONFIG_DIR", QFile::encodeName(config.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    SettingsStore settings;
    {
        std::vector<SwapPair> pairs;
        pairs.reserve(std::size_t(pairCount));
        for (long i = 0; i < pairCount; ++i)
            pairs.push_back({std::to_string(i % 97 + 1), std::to_string(i % 89 + 1)});
        settings.writeText(QStringLiteral("Swap Lines"),
                           QString::fromStdString(SerialisePairList(pairs)));
    }

    QuietDialogs dialogs;
    QElapsedTimer clock;
    clock.start();
    Form1 window(dialogs, settings, {QCoreApplication::applicationDirPath(), {}});
    window.Form_Load();
    window.show();
    const double startSeconds = clock.nsecsElapsed() / 1e9;
    const int rows = window.findChild<ReportListView *>(QStringLiteral("ListView2"))->rowCount();
    if (rows != pairCount || !dialogs.messages.isEmpty()) {
        std::fprintf(stderr, "the window restored %d of %ld pairs\n", rows, pairCount);
        return 1;
    }

    std::vector<double> clickMs;
    for (int i = 0; i < clicks; ++i) {
        auto *option = window.findChild<OptionButton *>(
            QString::fromLatin1(i % 2 == 0 ? "Option5" : "Option7"));
        clock.restart();
        option->click();
        clickMs.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::vector<double> keyMs;
    auto *other = window.findChild<TextBox *>(QStringLiteral("Text1"));
    for (int i = 0; i < clicks; ++i) {
        clock.restart();
        QTest::keyClick(other, i % 2 == 0 ? Qt::Key_A : Qt::Key_Backspace);
        keyMs.push_back(clock.nsecsElapsed() / 1e6);
    }
    if (!dialogs.messages.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(dialogs.messages.join(QLatin1Char('\n'))));
        return 1;
    }
    const Times click = summary(clickMs);
    const Times key = summary(keyMs);
    std::printf("pairs stored: %ld (start-up with them: %.2f s)\n", pairCount, startSeconds);
    std::printf("option click: median %.2f ms, longest %.2f ms (target: within 50 ms)\n",
                click.median, click.longest);
    std::printf("keystroke in a text box: median %.2f ms, longest %.2f ms\n", key.median,
                key.longest);
    return click.longest <= 50 ? 0 : 1;
}
