#include "controls/OptionButton.h"

namespace quorvel {

OptionButton::OptionButton(const QString &caption, QWidget *parent) : QRadioButton(caption, parent)
{
    connect(this, &QAbstractButton::clicked, this, &OptionButton::optionClicked);
}

bool OptionButton::value() const
{
    return isChecked();
}

void OptionButton::setValue(bool value)
{
    if (value) {
        setChecked(true);
        Q_EMIT optionClicked();
        return;
    }
    if (!isChecked())
        return;
    // An exclusive group refuses to clear its selected button; stored settings may ask for it.
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(true);
}

} // namespace quorvel
