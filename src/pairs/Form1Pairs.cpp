// The swap pair list commands of the main window.
#include "ui/Form1.h"

namespace quorvel {

void Form1::setupPairList() {}

void Form1::PushButton4_Click() {}

void Form1::PushButton5_Click() {}

void Form1::PushButton6_Click() {}

void Form1::PushButton7_Click() {}

void Form1::ListView2_DblClick() {}

} // namespace quorvel
