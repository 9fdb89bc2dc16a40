#pragma once

#include <QLineEdit>

namespace quorvel {

// A one-line text box whose change notification runs on every typed change and on every
// assignment from code.
class TextBox final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextBox)

public:
    // An empty text box.
    explicit TextBox(QWidget *parent = nullptr);

    // Sets the text from code; notifies changed once, also when the text stays the same.
    void assign(const QString &text);

Q_SIGNALS:
    // The text was typed, pasted or assigned.
    void changed();
};

} // namespace quorvel
