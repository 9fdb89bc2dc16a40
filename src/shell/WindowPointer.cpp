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
    if (m_shape == Hourglass)
        m_window.setCursor(Qt::WaitCursor);
    else if (m_shape == Custom && m_customImage)
        m_window.setCursor(*m_customImage);
    else
        m_window.unsetCursor();
}

} // namespace quorvel
