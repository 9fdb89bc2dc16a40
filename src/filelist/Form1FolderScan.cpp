// The folder commands of the main window: adding a folder's files and picking the output folder.
#include "ui/Form1.h"

namespace quorvel {

void Form1::PushButton3_Click() {}

void Form1::PushButton10_Click() {}

} // namespace quorvel
