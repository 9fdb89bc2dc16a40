#include "shell/CommandContext.h"

#include "shell/Dialogs.h"
#include "shell/ErrorReport.h"
#include "shell/Startup.h"
#include "shell/WindowPointer.h"

namespace quorvel {

Procedure CommandContext::procedure(QStringView name) const
{
    return Procedure(dialogs, &window, locationText(u"Quorvel", object, name));
}

void CommandContext::showMessage(const QString &text) const
{
    dialogs.messageBox(&window, text, applicationTitle());
}

bool CommandContext::isBusy() const
{
    return pointer.shape() == WindowPointer::Hourglass;
}

} // namespace quorvel
