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
    m_pointer.setShape(Hourglass);
}

WindowPointer::Busy::~Busy()
{
    m_pointer.setShape(Default);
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
