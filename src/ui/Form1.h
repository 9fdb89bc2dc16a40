#pragma once

#include "shell/Procedure.h"
#include "shell/WindowPointer.h"

#include <QString>
#include <QStringView>
#include <QWidget>

#include <initializer_list>

class QGroupBox;

namespace quorvel {

class Dialogs;
class OptionButton;
class ProgressBar;
class PushButton;
class ReportListView;
class SettingsStore;
class TextBox;

// State of their own that the file-list and pair-list commands keep on the window: each is a
// QObject child of the window, created by setupFileList() and setupPairList().
class FileListState;
class PairListState;

// The main window: the input file list, the swap pair list, the options, the progress bars and
// every command button. It lives as long as the process and holds all working state.
class Form1 final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form1)

public:
    // What the window takes from its surroundings.
    struct Environment
    {
        QString programFolder; // holds HAND-M.CUR, drag.ico, x/o.cjs and Samples
        QString homePage;      // opened on one start in a hundred; empty opens nothing
    };

    // The window as designed; Form_Load() then restores the user's choices.
    Form1(Dialogs &dialogs, SettingsStore &settings, Environment environment,
          QWidget *parent = nullptr);
    ~Form1() override;

    // Start-up: titles, pointer image, skin, the start draw, list columns, the pair list, the
    // options and text boxes from the settings. Call once, before showing the window.
    void Form_Load();

    // Shutdown: stores the swap pair list. Runs on every close.
    void Form_QueryUnload();

    // The dialogs every command uses.
    Dialogs &dialogs() const;

    // The settings store.
    SettingsStore &settings() const;

    // The folder of the program's own files.
    const QString &programFolder() const;

    // The window's pointer shape: WindowPointer::Default (0), Hourglass (11, the busy marker)
    // or Custom (99).
    int mousePointer() const;
    void setMousePointer(int shape);

    // A reporting procedure of this window, quoting "in Quorvel2021/08/31.Form1.<name> ".
    Procedure procedure(QStringView name);

    // Shows text with an OK button under the application title.
    void showMessage(const QString &text);

    // Appends one row holding path at the end of the input file list.
    void AppendFileEntry(const QString &path);

Q_SIGNALS:
    // The window was closed and its shutdown has run; the process should end.
    void unloaded();

public Q_SLOTS:
    // Input file list and the batch run; bodies in filelist/Form1FileList.cpp.
    void PushButton1_Click(); // "Add Text File(s)"
    void PushButton2_Click(); // "Start Swapping"
    void PushButton9_Click(); // "Clear List" of the input file list
    void ListView1_DblClick();

    // Swap pair list; bodies in pairs/Form1Pairs.cpp.
    void PushButton4_Click(); // "Clear List" of the swap pair list
    void PushButton5_Click(); // "Load Numbers From File"
    void PushButton6_Click(); // "Add Numbers"
    void PushButton7_Click(); // "<- ?"
    void ListView2_DblClick();

    // Folder scan and output folder picker; bodies in filelist/Form1FolderScan.cpp.
    void PushButton3_Click();  // "Add All File(s) In Folder"
    void PushButton10_Click(); // "..."

    // Sample files; bodies in samples/Form1Samples.cpp.
    void PushButton8_Click(); // "Load Sample/Example Files"
    void RecordSampleFiles();

    // Options: each click saves its whole group; the text boxes save every change.
    void Option1_Click();
    void Option2_Click();
    void Option3_Click();
    void Option4_Click();
    void Option5_Click();
    void Option6_Click();
    void Option7_Click();
    void Option8_Click();
    void Option9_Click();
    void Text1_Change();
    void Text2_Change();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void connectControls();
    // Hooks of the file-list and pair-list commands, run at the end of construction; bodies in
    // their own source files.
    void setupFileList();
    void setupPairList();
    // Closing during a batch run: stops the file being swapped, without keeping its output.
    void stopFileListWork();

    void restorePairList(Procedure &steps);
    void saveSwapModeGroup(QStringView handler);
    void saveDelimiterGroup(QStringView handler);
    void saveOutputGroup(QStringView handler);
    void saveOptions(QStringView handler, std::initializer_list<OptionButton *> group);
    void saveText(QStringView handler, const QString &key, const QString &text);
    void reportSettingsWrite(QStringView handler, const std::function<void()> &write);

    Dialogs &m_dialogs;
    SettingsStore &m_settings;
    Environment m_environment;
    WindowPointer m_pointer;
    bool m_settingsWriteFailureShown = false;
    FileListState *m_fileListState = nullptr;
    PairListState *m_pairListState = nullptr;

    // The controls, under their design names.
    ReportListView *ListView1 = nullptr;
    PushButton *PushButton1 = nullptr;
    PushButton *PushButton3 = nullptr;
    PushButton *PushButton9 = nullptr;
    PushButton *PushButton8 = nullptr;
    QGroupBox *Frame2 = nullptr;
    OptionButton *Option2 = nullptr;
    OptionButton *Option4 = nullptr;
    OptionButton *Option5 = nullptr;
    OptionButton *Option7 = nullptr;
    OptionButton *Option6 = nullptr;
    TextBox *Text1 = nullptr;
    QGroupBox *Frame3 = nullptr;
    OptionButton *Option3 = nullptr;
    QGroupBox *Frame1 = nullptr;
    OptionButton *Option1 = nullptr;
    ReportListView *ListView2 = nullptr;
    PushButton *PushButton6 = nullptr;
    PushButton *PushButton4 = nullptr;
    PushButton *PushButton5 = nullptr;
    PushButton *PushButton7 = nullptr;
    QGroupBox *Frame5 = nullptr;
    OptionButton *Option9 = nullptr;
    QGroupBox *Frame6 = nullptr;
    TextBox *Text2 = nullptr;
    PushButton *PushButton10 = nullptr;
    OptionButton *Option8 = nullptr;
    PushButton *PushButton2 = nullptr;
    ProgressBar *ProgressBar1 = nullptr;
    ProgressBar *ProgressBar2 = nullptr;
};

} // namespace quorvel
