#include "controls/ProgressBar.h"

#include <QtMath>

namespace quorvel {

namespace {
constexpr int Steps = 10000; // a hundred steps per percent
}

QString ProgressBar::idleText()
{
    return QStringLiteral("Progress Bar");
}

ProgressBar::ProgressBar(QWidget *parent) : QProgressBar(parent), m_text(idleText())
{
    setRange(0, Steps);
    setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

void ProgressBar::setPercent(double percent)
{
    setValue(qBound(0, qRound(percent * (Steps / 100)), Steps));
}

double ProgressBar::percent() const
{
    return value() / double(Steps / 100);
}

void ProgressBar::setText(const QString &text)
{
    // Kept apart from the bar's format, where "%" would start a placeholder.
    m_text = text;
    update();
}

QString ProgressBar::text() const
{
    return m_text;
}

} // namespace quorvel
