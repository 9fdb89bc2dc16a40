#pragma once

class QWidget;

namespace quorvel {

class WindowPointer;

// Shows shape on pointer whenever the mouse moves over the bare surface of control (not over one
// of its child controls), unless pointer shows the hourglass, which a long command keeps until it
// ends. Turns on mouse tracking for control; a list's rows count as its surface.
void setPointerOnHover(QWidget &control, WindowPointer &pointer, int shape);

} // namespace quorvel
