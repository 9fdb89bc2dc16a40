// The input file list and the batch run of the main window.
#include "ui/Form1.h"

#include "ui/ReportListView.h"

namespace quorvel {

void Form1::setupFileList() {}

void Form1::AppendFileEntry(const QString &path)
{
    ListView1->appendRow(path);
}

void Form1::PushButton1_Click() {}

void Form1::PushButton2_Click() {}

void Form1::PushButton9_Click() {}

void Form1::ListView1_DblClick() {}

} // namespace quorvel
