#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

// The pointer shape of one window, shown over its surface and every control that has no pointer
// of its own: 0 the arrow, 11 the hourglass (the busy marker), 99 the window's own image (the
// arrow while it has none).
class WindowPointer final
{
public:
    static constexpr int Default = 0;
    static constexpr int Hourglass = 11;
    static constexpr int Custom = 99;

    // Controls the pointer of window.
    explicit WindowPointer(QWidget &window);
    Q_DISABLE_COPY_MOVE(WindowPointer)

    // The shape last set; 0 at first.
    int shape() const;

    // Shows shape (0, 11 or 99; any other value shows the arrow).
    void setShape(int shape);

    // Makes image the window's own pointer image, used by shape 99.
    void setCustomImage(const QCursor &image);

    // Shows the hourglass for as long as it lives. Long commands may overlap (a pair file still
    // loading when a run starts): the arrow returns only when the last of them has ended.
    class Busy final
    {
    public:
        explicit Busy(WindowPointer &pointer);
        ~Busy();
        Q_DISABLE_COPY_MOVE(Busy)

    private:
        WindowPointer &m_pointer;
    };

private:
    void apply();

    QWidget &m_window;
    int m_shape = Default;
    int m_busyCommands = 0;
    // The controls' own pointers, put back when the hourglass ends.
    std::vector<std::pair<QPointer<QWidget>, QCursor>> m_ownCursors;
    std::optional<QCursor> m_customImage;
};

} // namespace quorvel
