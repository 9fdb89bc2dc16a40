#include "shell/WindowPointer.h"

#include <QWidget>

namespace quorvel {

WindowPointer::WindowPointer(QWidget &window) : m_window(window) {}

int WindowPointer::shape() const
{
    return m_shape;
}

void WindowPointer::setShape(int shape)
{
    m_shape = shape;
    apply();
}

void WindowPointer::setCustomImage(const QCursor &image)
{
    m_customImage = image;
    apply();
}

WindowPointer::Busy::Busy(WindowPointer &pointer) : m_pointer(pointer)
{
    ++m_pointer.m_busyCommands;
    m_pointer.setShape(Hourglass);
}

WindowPointer::Busy::~Busy()
{
    if (--m_pointer.m_busyCommands == 0)
        m_pointer.setShape(Default);
    else
        m_pointer.setShape(Hourglass);
}

void WindowPointer::apply()
{
    if (m_shape == Hourglass) {
        m_window.setCursor(Qt::WaitCursor);
        // Controls with a pointer of their own (the text boxes' I-beam, a list's drag image)
        // would show it over the hourglass: they show the hourglass too while it lasts.
        for (QWidget *child : m_window.findChildren<QWidget *>()) {
            if (!child->testAttribute(Qt::WA_SetCursor) ||
                child->cursor().shape() == Qt::WaitCursor)
                continue;
            m_ownCursors.push_back({child, child->cursor()});
            child->setCursor(Qt::WaitCursor);
        }
        return;
    }
    for (const auto &[child, cursor] : m_ownCursors) {
        if (child)
            child->setCursor(cursor);
    }
    m_ownCursors.clear();
    if (m_shape == Custom && m_customImage)
        m_window.setCursor(*m_customImage);
    else
        m_window.unsetCursor();
}

} // namespace quorvel
