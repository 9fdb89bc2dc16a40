#include "ui/Form1.h"

#include "engine/PairListSetting.h"
#include "engine/PathHelpers.h"
#include "shell/CursorFile.h"
#include "shell/Dialogs.h"
#include "shell/ErrorReport.h"
#include "shell/Failure.h"
#include "shell/SettingsStore.h"
#include "shell/Startup.h"
#include "shell/Twips.h"
#include "ui/FormStyle.h"
#include "ui/OptionButton.h"
#include "ui/ProgressBar.h"
#include "ui/PushButton.h"
#include "ui/ReportListView.h"
#include "ui/TextBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHash>

#include <vector>

namespace quorvel {

using namespace Qt::StringLiterals;

namespace {

const QString SwapLinesKey = u"Swap Lines"_s;
const QString OutputFolderKey = u"Output Folder"_s;

QGroupBox *frame(QWidget *container, const QString &name, const QString &caption, int left, int top,
                 int width, int height)
{
    return placeControl(container, name, left, top, width, height, new QGroupBox(caption));
}

OptionButton *option(QWidget *container, const QString &name, const QString &caption, int left,
                     int top, int width, int height)
{
    return placeControl(container, name, left, top, width, height, new OptionButton(caption));
}

PushButton *button(QWidget *container, const QString &name, const QString &caption, int left,
                   int top, int width, int height)
{
    auto *control =
        placeControl(container, name, left, top, width, height, new PushButton(caption));
    QFont font(u"Arial"_s);
    font.setPointSizeF(11.25);
    font.setBold(true);
    control->setFont(font);
    return control;
}

} // namespace

Form1::Form1(Dialogs &dialogs, SettingsStore &settings, Environment environment, QWidget *parent)
    : QWidget(parent), m_dialogs(dialogs), m_settings(settings),
      m_environment(std::move(environment)), m_pointer(*this)
{
    setObjectName(u"Form1"_s);
    createControls();
    connectControls();
    setupFileList();
    setupPairList();
}

Form1::~Form1() = default;

void Form1::createControls()
{
    QFont font(u"Arial"_s, 9);
    font.setBold(true);
    setFont(font);
    setFixedSize(twipsToPixels(8040), twipsToPixels(10155));

    ListView1 = placeControl(this, u"ListView1"_s, 120, 120, 7800, 2010, new ReportListView);
    ListView1->setToolTip(u"Drag and drop files here. Double-click item to remove it. Move | line "
                          u"to right and out of window to reveal full names."_s);
    PushButton1 = button(this, u"PushButton1"_s, u"Add Text File(s)"_s, 120, 2240, 3840, 405);
    PushButton3 =
        button(this, u"PushButton3"_s, u"Add All File(s) In Folder"_s, 4080, 2235, 3840, 405);
    PushButton9 = button(this, u"PushButton9"_s, u"Clear List"_s, 120, 2745, 3840, 405);
    PushButton8 =
        button(this, u"PushButton8"_s, u"Load Sample/Example Files"_s, 4080, 2745, 3840, 405);

    Frame2 = frame(this, u"Frame2"_s, u"Columns Divided By "_s, 120, 3210, 7800, 690);
    Option2 = option(Frame2, u"Option2"_s, u"Space"_s, 240, 270, 840, 330);
    Option4 = option(Frame2, u"Option4"_s, u"Comma-Space"_s, 1320, 270, 1560, 330);
    Option5 = option(Frame2, u"Option5"_s, u"Comma"_s, 3120, 270, 960, 330);
    Option7 = option(Frame2, u"Option7"_s, u"Tab"_s, 4320, 270, 720, 330);
    Option6 = option(Frame2, u"Option6"_s, u"Other"_s, 5160, 270, 780, 330);
    Text1 = placeControl(Frame2, u"Text1"_s, 6120, 260, 840, 330, new TextBox);

    Frame3 = frame(this, u"Frame3"_s, u"Swap Options"_s, 120, 3945, 7800, 3210);
    Option3 = option(Frame3, u"Option3"_s, u"Swap All Columns Randomly"_s, 240, 300, 2730, 270);
    Frame1 = frame(Frame3, u"Frame1"_s, QString(), 180, 650, 7440, 2385);
    // Option1 sits on Frame1's top edge as its title, so it is made after the frame (on top)
    // and paints its own background over the frame line.
    Option1 = option(Frame3, u"Option1"_s, u"Swap Column X with Column Y "_s, 240, 650, 2880, 270);
    Option1->setAutoFillBackground(true);
    ListView2 = placeControl(Frame1, u"ListView2"_s, 165, 360, 7080, 840, new ReportListView);
    ListView2->setToolTip(u"Double-click item to remove it. Move | line to right and out of "
                          u"window to reveal full names."_s);
    PushButton6 = button(Frame1, u"PushButton6"_s, u"Add Numbers"_s, 165, 1290, 3450, 405);
    PushButton4 = button(Frame1, u"PushButton4"_s, u"Clear List"_s, 3840, 1290, 3405, 405);
    PushButton5 =
        button(Frame1, u"PushButton5"_s, u"Load Numbers From File"_s, 165, 1815, 3450, 405);
    PushButton7 = button(Frame1, u"PushButton7"_s, u"<- ?"_s, 3840, 1815, 3405, 405);

    Frame5 = frame(this, u"Frame5"_s, u"Save Option"_s, 120, 7230, 7800, 1815);
    Option9 = option(Frame5, u"Option9"_s, u"Save results to this folder:"_s, 240, 300, 2655, 285);
    Frame6 = frame(Frame5, u"Frame6"_s, QString(), 480, 510, 6840, 810);
    Text2 = placeControl(Frame6, u"Text2"_s, 240, 300, 5670, 345, new TextBox);
    PushButton10 = button(Frame6, u"PushButton10"_s, u"..."_s, 6000, 300, 600, 345);
    Option8 = option(Frame5, u"Option8"_s, u"Save results in folder of original file"_s, 240, 1410,
                     4935, 285);

    PushButton2 = button(this, u"PushButton2"_s, u"Start Swapping"_s, 120, 9120, 7800, 405);
    ProgressBar1 = placeControl(this, u"ProgressBar1"_s, 120, 9645, 3840, 405, new ProgressBar);
    ProgressBar2 = placeControl(this, u"ProgressBar2"_s, 4080, 9645, 3840, 405, new ProgressBar);

    for (QGroupBox *control : findChildren<QGroupBox *>())
        control->setStyle(FormStyle::shared());
    for (OptionButton *control : findChildren<OptionButton *>())
        control->setStyle(FormStyle::shared());

    // The design-time selection, kept by a button whose stored value cannot be read.
    Option3->setChecked(true);
    Option2->setChecked(true);
    Option9->setChecked(true);
}

void Form1::connectControls()
{
    connect(PushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(PushButton3, &QPushButton::clicked, this, &Form1::PushButton3_Click);
    connect(PushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
    connect(PushButton5, &QPushButton::clicked, this, &Form1::PushButton5_Click);
    connect(PushButton6, &QPushButton::clicked, this, &Form1::PushButton6_Click);
    connect(PushButton7, &QPushButton::clicked, this, &Form1::PushButton7_Click);
    connect(PushButton8, &QPushButton::clicked, this, &Form1::PushButton8_Click);
    connect(PushButton9, &QPushButton::clicked, this, &Form1::PushButton9_Click);
    connect(PushButton10, &QPushButton::clicked, this, &Form1::PushButton10_Click);
    connect(ListView1, &ReportListView::dblClick, this, &Form1::ListView1_DblClick);
    connect(ListView2, &ReportListView::dblClick, this, &Form1::ListView2_DblClick);

    connect(Option1, &OptionButton::optionClicked, this, &Form1::Option1_Click);
    connect(Option2, &OptionButton::optionClicked, this, &Form1::Option2_Click);
    connect(Option3, &OptionButton::optionClicked, this, &Form1::Option3_Click);
    connect(Option4, &OptionButton::optionClicked, this, &Form1::Option4_Click);
    connect(Option5, &OptionButton::optionClicked, this, &Form1::Option5_Click);
    connect(Option6, &OptionButton::optionClicked, this, &Form1::Option6_Click);
    connect(Option7, &OptionButton::optionClicked, this, &Form1::Option7_Click);
    connect(Option8, &OptionButton::optionClicked, this, &Form1::Option8_Click);
    connect(Option9, &OptionButton::optionClicked, this, &Form1::Option9_Click);
    connect(Text1, &TextBox::changed, this, &Form1::Text1_Change);
    connect(Text2, &TextBox::changed, this, &Form1::Text2_Change);
}

Dialogs &Form1::dialogs() const
{
    return m_dialogs;
}

SettingsStore &Form1::settings() const
{
    return m_settings;
}

const QString &Form1::programFolder() const
{
    return m_environment.programFolder;
}

int Form1::mousePointer() const
{
    return m_pointer.shape();
}

void Form1::setMousePointer(int shape)
{
    m_pointer.setShape(shape);
}

Procedure Form1::procedure(QStringView name)
{
    return Procedure(m_dialogs, this, locationText(u"Quorvel", u"Form1", name));
}

void Form1::showMessage(const QString &text)
{
    m_dialogs.messageBox(this, text, applicationTitle());
}

void Form1::Form_Load()
{
    Procedure steps = procedure(u"Form_Load");
    steps.step(100, [&] { setWindowTitle(productTitle()); });
    steps.step(100, [&] { setWindowIcon(applicationIcon()); });
    steps.step(100, [&] { SetAppTitle(); });

    const QString handCursor = programFolder() + u"/HAND-M.CUR"_s;
    if (steps.blockTest(102, [&] { return DoesFileExist(handCursor.toStdString()); }))
        steps.step(104, [&] { m_pointer.setCustomImage(loadCursorFile(handCursor)); });

    steps.step(106, [&] { ApplySkin(*this, programFolder()); });
    steps.step(108, [&] { SeedRandomAtStartup(m_dialogs, m_environment.homePage); });
    if (steps.lineTest(110, [&] { return m_settings.readText(u"Snapshot"_s).isEmpty(); }))
        steps.step([&] { RecordSampleFiles(); });

    steps.step(130, [&] { ListView1->addColumn(u"File(s)"_s); });
    steps.step(132, [&] { ListView1->setColumnWidthTwips(0, 7000); });
    steps.step(134, [&] { ListView2->addColumn(u" X"_s); });
    steps.step(136, [&] { ListView2->addColumn(u" Y"_s); });
    steps.step(138, [&] { ListView2->setColumnWidthTwips(0, 3500); });
    steps.step(140, [&] { ListView2->setColumnWidthTwips(1, 3500); });

    restorePairList(steps);

    // Restoring a button runs its click handling, which writes its whole group back; the reads
    // use the values stored before restoring began, so within a group the button restored last
    // wins, whatever the earlier write-backs did to its key.
    const std::pair<OptionButton *, bool> firstStart[] = {
        {Option2, true}, {Option4, false}, {Option5, false}, {Option6, false}, {Option7, false},
        {Option3, true}, {Option1, false}, {Option9, true},  {Option8, false}};
    QHash<QString, QString> stored;
    const auto restore = [&](int label, OptionButton *button) {
        steps.step(label, [&] {
            const QString key = button->objectName();
            button->setValue(SettingsStore::toBoolean(key, stored.value(key)));
        });
    };
    steps.step(160, [&] {
        for (const auto &[button, value] : firstStart) {
            const QString key = button->objectName();
            stored.insert(key, SettingsStore::booleanDefaultText(value));
            stored.insert(key, m_settings.readText(key, stored.value(key)));
        }
    });
    restore(160, Option2);
    restore(162, Option4);
    restore(164, Option5);
    restore(166, Option6);
    restore(168, Option7);
    restore(170, Option3);
    restore(172, Option1);
    steps.step(174, [&] { Text1->assign(m_settings.readText(u"Text1"_s)); });
    steps.step(176, [&] {
        // The default is worked out first: without a desktop folder the box keeps its text.
        const QString desktop = GetDesktopFolder();
        Text2->assign(m_settings.readText(OutputFolderKey, desktop));
    });
    restore(178, Option9);
    restore(180, Option8);
    if (steps.blockTest(182, [&] { return Option9->value(); }))
        steps.step(184, [&] { Frame6->setEnabled(true); });
    else
        steps.step(186, [&] { Frame6->setEnabled(false); });
}

void Form1::restorePairList(Procedure &steps)
{
    QString stored;
    steps.step(142, [&] { stored = m_settings.readText(SwapLinesKey); });
    if (!steps.blockTest(144, [&] { return !stored.isEmpty(); }))
        return;
    std::vector<StoredPairRow> rows;
    // Splitting into rows, skipping empty pieces and splitting each row into X and Y.
    steps.step(146, [&] { rows = ParsePairList(stored.toStdString()); });
    for (const StoredPairRow &row : rows) {
        int added = -1;
        steps.step(154, [&] { added = ListView2->appendRow(QString::fromStdString(row.x)); });
        steps.step(156, [&] {
            if (!row.y) {
                throw Failure(u"Subscript out of range: the stored pair \"%1\" has no second "
                              u"column."_s.arg(QString::fromStdString(row.x)));
            }
            ListView2->setSubItem(added, QString::fromStdString(*row.y));
        });
    }
}

void Form1::Form_QueryUnload()
{
    Procedure steps = procedure(u"Form_QueryUnload");
    std::vector<SwapPair> pairs;
    steps.step(100, [&] { pairs.clear(); });
    for (int row = 0; row < ListView2->rowCount(); ++row) {
        steps.step(104, [&] {
            pairs.push_back(
                {ListView2->rowText(row).toStdString(), ListView2->subItem(row).toStdString()});
        });
    }
    steps.step(108, [&] {
        m_settings.writeText(SwapLinesKey, QString::fromStdString(SerialisePairList(pairs)));
    });
    steps.step(110, [] { QCoreApplication::processEvents(); });
    steps.step(112, [] { QCoreApplication::processEvents(); });
}

void Form1::closeEvent(QCloseEvent *event)
{
    stopFileListWork();
    Form_QueryUnload();
    event->accept();
    Q_EMIT unloaded();
}

void Form1::Option1_Click()
{
    saveSwapModeGroup(u"Option1_Click");
}

void Form1::Option3_Click()
{
    saveSwapModeGroup(u"Option3_Click");
}

void Form1::Option2_Click()
{
    saveDelimiterGroup(u"Option2_Click");
}

void Form1::Option4_Click()
{
    saveDelimiterGroup(u"Option4_Click");
}

void Form1::Option5_Click()
{
    saveDelimiterGroup(u"Option5_Click");
}

void Form1::Option6_Click()
{
    saveDelimiterGroup(u"Option6_Click");
}

void Form1::Option7_Click()
{
    saveDelimiterGroup(u"Option7_Click");
}

void Form1::Option8_Click()
{
    saveOutputGroup(u"Option8_Click");
}

void Form1::Option9_Click()
{
    saveOutputGroup(u"Option9_Click");
}

void Form1::Text1_Change()
{
    saveText(u"Text1_Change", u"Text1"_s, Text1->text());
}

void Form1::Text2_Change()
{
    saveText(u"Text2_Change", OutputFolderKey, Text2->text());
}

void Form1::saveSwapModeGroup(QStringView handler)
{
    saveOptions(handler, {Option1, Option3});
}

void Form1::saveDelimiterGroup(QStringView handler)
{
    saveOptions(handler, {Option2, Option4, Option5, Option6, Option7});
}

void Form1::saveOutputGroup(QStringView handler)
{
    saveOptions(handler, {Option9, Option8});
    Frame6->setEnabled(Option9->value());
}

void Form1::saveOptions(QStringView handler, std::initializer_list<OptionButton *> group)
{
    reportSettingsWrite(handler, [&] {
        for (OptionButton *button : group)
            m_settings.writeBoolean(button->objectName(), button->value());
    });
}

void Form1::saveText(QStringView handler, const QString &key, const QString &text)
{
    reportSettingsWrite(handler, [&] { m_settings.writeText(key, text); });
}

void Form1::reportSettingsWrite(QStringView handler, const std::function<void()> &write)
{
    std::exception_ptr failure;
    try {
        write();
        m_settingsWriteFailureShown = false;
        return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A store that cannot be written would otherwise report at every keystroke: the first
    // failure is shown, and the next one only after a write has worked again.
    if (m_settingsWriteFailureShown)
        return;
    m_settingsWriteFailureShown = true;
    ReportError(m_dialogs, this, describeFailure(failure),
                locationText(u"Quorvel", u"Form1", handler), 100);
}

} // namespace quorvel
