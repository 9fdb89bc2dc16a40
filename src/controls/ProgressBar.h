#pragma once

#include <QProgressBar>

namespace quorvel {

// A progress bar taking fractional percentages (kept to a hundredth) and showing a free text.
class ProgressBar final : public QProgressBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressBar)

public:
    // The text shown while no command writes one.
    static QString idleText();

    // An empty bar showing idleText().
    explicit ProgressBar(QWidget *parent = nullptr);

    // The filled part, 0 to 100; values outside are clamped.
    void setPercent(double percent);
    // The filled part, 0 to 100, to a hundredth.
    double percent() const;

    // Shows text on the bar exactly as given.
    void setText(const QString &text);
    // The text shown on the bar.
    QString text() const override;

private:
    QString m_text;
};

} // namespace quorvel
