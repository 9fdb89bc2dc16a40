#pragma once

#include <QRadioButton>

namespace quorvel {

// An option button: the buttons with the same parent exclude each other. Its click notification
// runs when the user selects it and when code sets its value to true; setting false runs nothing.
class OptionButton final : public QRadioButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OptionButton)

public:
    // A cleared option button showing caption.
    explicit OptionButton(const QString &caption, QWidget *parent = nullptr);

    // Selects (clearing the others of the group, then notifying optionClicked) or clears it.
    void setValue(bool value);
    // Whether the button is selected.
    bool value() const;

Q_SIGNALS:
    // The user clicked the button, or code set its value to true.
    void optionClicked();
};

} // namespace quorvel
