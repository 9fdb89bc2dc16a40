#pragma once

#include <QPushButton>

namespace quorvel {

// A push button that reports every pointer move over it, pressed or not.
class PushButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PushButton)

public:
    // A button showing caption.
    explicit PushButton(const QString &caption, QWidget *parent = nullptr);

Q_SIGNALS:
    // The pointer moved to position (in the button's coordinates).
    void mouseMoved(const QPoint &position, Qt::MouseButtons buttons);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
};

} // namespace quorvel
