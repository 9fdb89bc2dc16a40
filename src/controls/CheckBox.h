#pragma once

#include <QCheckBox>

namespace quorvel {

// A check box. Its click notification runs whenever its value changes, by the user or by code,
// and not when code sets the value it already has.
class CheckBox final : public QCheckBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckBox)

public:
    // A cleared check box showing caption.
    explicit CheckBox(const QString &caption, QWidget *parent = nullptr);

    // Checks or clears it, notifying checkClicked when that changes it.
    void setValue(bool value);
    // Whether the box is checked.
    bool value() const;

Q_SIGNALS:
    // The value changed.
    void checkClicked();
};

} // namespace quorvel
