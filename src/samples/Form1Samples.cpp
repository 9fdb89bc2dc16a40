// The sample files of the main window: their record at the first start and loading them.
#include "ui/Form1.h"

namespace quorvel {

void Form1::RecordSampleFiles() {}

void Form1::PushButton8_Click() {}

} // namespace quorvel
