#pragma once

#include "shell/Procedure.h"
#include "shell/WindowPointer.h"

#include <QDialog>
#include <QString>
#include <QStringView>

class QLabel;

namespace quorvel {

class Dialogs;
class PushButton;
class ReportListView;
class TextBox;

// The "Add Swap Columns" dialog: X and Y boxes whose pairs "Add" appends to the main window's
// pair list. It is made afresh for every opening, so typed text never survives a close.
class Form2 final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form2)

public:
    // A dialog appending to pairList, reporting through dialogs and looking for its pointer image
    // in programFolder.
    Form2(Dialogs &dialogs, ReportListView &pairList, QString programFolder,
          QWidget *parent = nullptr);
    ~Form2() override;

    // Start-up: background, icon and the hand pointer image. Call once, before showing.
    void Form_Load();

    // The dialog's pointer shape (WindowPointer values).
    int mousePointer() const;

public Q_SLOTS:
    void PushButton1_Click(); // "Close"
    void PushButton2_Click(); // "Add"

private:
    void createControls();
    Procedure procedure(QStringView name);

    Dialogs &m_dialogs;
    ReportListView &m_pairList;
    QString m_programFolder;
    WindowPointer m_pointer;

    QLabel *Label1 = nullptr;
    TextBox *Text1 = nullptr;
    QLabel *Label2 = nullptr;
    TextBox *Text2 = nullptr;
    PushButton *PushButton2 = nullptr;
    PushButton *PushButton1 = nullptr;
};

} // namespace quorvel
