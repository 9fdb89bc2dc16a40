#pragma once

#include "ScriptedDialogs.h"

#include "controls/PushButton.h"
#include "controls/ReportListView.h"
#include "shell/SettingsStore.h"
#include "ui/Form1.h"

#include <QList>
#include <QStringList>

namespace quorvel {

using PairRows = QList<QStringList>;

// A main window after its start-up, with scripted dialogs and its own program folder, seen
// through its swap pair list.
struct PairListWindow
{
    explicit PairListWindow(const QString &programFolder)
        : form(dialogs, settings, {programFolder, QString()})
    {
        form.Form_Load();
        dialogs.clearShown();
    }

    ReportListView &pairList()
    {
        return *form.findChild<ReportListView *>(QStringLiteral("ListView2"));
    }
    PushButton &button(const QString &name) { return *form.findChild<PushButton *>(name); }

    // Every row as its X and Y texts.
    PairRows rows()
    {
        PairRows all;
        for (int row = 0; row < pairList().rowCount(); ++row)
            all.append({pairList().rowText(row), pairList().subItem(row)});
        return all;
    }

    ScriptedDialogs dialogs;
    SettingsStore settings;
    Form1 form;
};

} // namespace quorvel
