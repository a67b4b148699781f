// Keys in the rows of the Tracking, Transducer Set-up, Factory and Pump Control screens, end to
// end: real windows (offscreen) over the model-0 memory map of the Data database, the
// simulator's model image, the real serial transport on a pty, on the virtual clock.

#include "TestPaths.h"
#include "SetupTestSupport.h"
#include "TextEntry.h"
#include "WindowInput.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "platform/windows/Colours.h"
#include "screens/setup/frmFactory.h"
#include "screens/setup/frmInfo.h"
#include "screens/setup/frmPumpCtrl.h"
#include "screens/setup/frmTrack.h"
#include "screens/setup/frmTxSetup.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vz;

namespace {

class SetupKeys : public test::ParameterLineFixture {
protected:
    SetupKeys()
    {
        SetupState::reset();
        shell().gsBaseDir = vzTestPath(VZ_TEST_DATA_DIR);
        shell().gbyAccessPriority = 4;
        shell().mainTag.clear();
        shell().gFormOpen.fill(0);
        shell().identity.oldAmpSoftVer = false;
        shell().identity.DualSensorMode = false;
    }
    ~SetupKeys() override
    {
        screen.reset();
        SetupState::reset();
        shell().gFormOpen.fill(0);
    }

    // The unit of a model (model 0 unless given) at 5.80 with its memory map; the screen opened
    // and read.
    void open(const std::function<std::unique_ptr<SetupScreenFrame>()>& make, int32_t model = 0)
    {
        QString error;
        std::optional<sim::RegisterImage> image =
            sim::RegisterImage::loadModel(sim::RegisterImage::defaultImageDir(), model, &error);
        ASSERT_TRUE(image) << error.toStdString();
        image->setValue(RegSoftVersion, 580);
        image->setValue(RegCommand, 0);
        if (!line.unit)
            openUnit(*image);
        else
            line.unit->image() = *image;
        shell().identity.ModelCode = model;
        shell().identity.SoftVersion = 580;
        ASSERT_TRUE(ParameterPropRefresh(model == 0 ? 11 : MemMapByModel(model, false)));
        screen = make();
        screen->show();
        QApplication::setActiveWindow(screen.get());
        settle();
        screen->cmdFunction_Click(0);
        settle();
        // What the read left for deletion goes, as it would before the user's next action.
        test::settleWindows();
    }
    void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    // Row r takes the focus, as a click on it would.
    QComboBox* focusRow(int r)
    {
        QComboBox* box = screen->valueBox(r);
        box->setFocus(Qt::MouseFocusReason);
        settle();
        return box;
    }
    QList<QPair<int, int>> writesSince(int before) { return line.writes().mid(before); }

    test::ScopedPrompts prompts;
    test::ScopedHooks hooks;
    std::unique_ptr<SetupScreenFrame> screen;
};

struct KeyCase {
    const char* name;
    std::function<std::unique_ptr<SetupScreenFrame>()> make;
    int row;
    Qt::Key key;          // the key that ends the entry
    const char* typed;
    int reg;              // the row's register on the new map
    int raw;              // what the unit holds afterwards
    const char* shown;    // the row's text afterwards
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class SetupKeysEndEntry : public SetupKeys, public ::testing::WithParamInterface<KeyCase> {};

// Select all, type a value, and Enter or Tab: the next row has the focus and the unit holds the
// value.
TEST_P(SetupKeysEndEntry, EnterAndTabMoveToTheNextRowAndWriteTheValue)
{
    const KeyCase& c = GetParam();
    open(c.make);
    const int before = line.writes().size();
    QComboBox* box = focusRow(c.row);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::fromLatin1(c.typed));
    QTest::keyClick(box, c.key);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), screen->valueBox(c.row + 1));
    EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{{c.reg, c.raw}}));
    EXPECT_EQ(line.unit->image().value(quint16(c.reg)), c.raw);
    EXPECT_EQ(screen->cboParameter(c.row)->Text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(screen->cboParameter(c.row)->BackColor(), kRowOk);
    EXPECT_EQ(screen->cboParameter(c.row)->Tag(), kTagFalse);
}

std::unique_ptr<SetupScreenFrame> makeTrack() { return std::make_unique<frmTrack>(); }
std::unique_ptr<SetupScreenFrame> makeTxSetup() { return std::make_unique<frmTxSetup>(); }
std::unique_ptr<SetupScreenFrame> makeFactory() { return std::make_unique<frmFactory>(); }
std::unique_ptr<SetupScreenFrame> makePump() { return std::make_unique<frmPumpCtrl>(); }

INSTANTIATE_TEST_SUITE_P(
    Screens, SetupKeysEndEntry,
    ::testing::Values(KeyCase{"TrackingEnter", makeTrack, 4, Qt::Key_Return, "2,5", 436, 2500, "2.500"},
                      KeyCase{"TrackingTab", makeTrack, 4, Qt::Key_Tab, "1.25", 436, 1250, "1.250"},
                      KeyCase{"TxSetupEnter", makeTxSetup, 6, Qt::Key_Return, "250", 455, 250, "250"},
                      KeyCase{"TxSetupTab", makeTxSetup, 6, Qt::Key_Tab, "300", 455, 300, "300"},
                      KeyCase{"FactoryEnter", makeFactory, 7, Qt::Key_Return, "12", 425, 12, "12"},
                      KeyCase{"FactoryTab", makeFactory, 7, Qt::Key_Tab, "15", 425, 15, "15"},
                      KeyCase{"PumpEnter", makePump, 4, Qt::Key_Return, "120", 480, 120, "120"},
                      KeyCase{"PumpTab", makePump, 4, Qt::Key_Tab, "90", 480, 90, "90"}),
    [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

class SetupKeysEveryRow : public SetupKeys, public ::testing::WithParamInterface<KeyCase> {};

// Every numeric row the screen shows, keys on the focused widget as a keyboard sends them:
// Ctrl+A selects the row's text, a typed letter or "-" stays out, so that the row's value typed
// with them comes back whole, and Enter moves the focus on.
TEST_P(SetupKeysEveryRow, EveryRowTakesKeysFromTheFocusedWidget)
{
    open(GetParam().make);
    int rows = 0;
    for (int r = 0; r < screen->rowCount(); ++r) {
        QComboBox* box = screen->valueBox(r);
        if (!box->isVisible() || !box->isEnabled() || !box->lineEdit() || box->lineEdit()->isReadOnly())
            continue;
        const QString value = box->currentText();
        if (value.isEmpty() || value.contains(QRegularExpression(QStringLiteral("[^0-9.]"))))
            continue;
        SCOPED_TRACE(screen->labelWidget(r)->text().toStdString());
        ++rows;
        test::clickInto(box);
        ASSERT_EQ(QApplication::focusWidget(), box);
        test::pressKey(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(box->lineEdit()->selectedText(), value);
        test::typeKeys(QStringLiteral("x-") + value.left(1) + QStringLiteral("a") + value.mid(1));
        EXPECT_EQ(box->currentText(), value);
        test::pressKey(Qt::Key_Return);
        settle();
        EXPECT_NE(QApplication::focusWidget(), box) << "Enter moves on";
    }
    EXPECT_GE(rows, 2);
}

INSTANTIATE_TEST_SUITE_P(Screens, SetupKeysEveryRow,
                         ::testing::Values(KeyCase{"Tracking", makeTrack, 0, Qt::Key_Return, "", 0, 0, ""},
                                           KeyCase{"TxSetup", makeTxSetup, 0, Qt::Key_Return, "", 0, 0, ""},
                                           KeyCase{"Factory", makeFactory, 0, Qt::Key_Return, "", 0, 0, ""},
                                           KeyCase{"Pump", makePump, 0, Qt::Key_Return, "", 0, 0, ""}),
                         [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

// Typing over a selection, the editing keys, and a paste that passes the row's key filter.
TEST_F(SetupKeys, SelectAllAndPasteInATrackingRow)
{
    open(makeTrack);
    QComboBox* box = focusRow(4);
    QLineEdit* edit = box->lineEdit();
    ASSERT_TRUE(edit);
    const QString read = edit->text();

    // Ctrl+A selects the row's text; a digit typed replaces it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), read);
    QTest::keyClicks(box, QStringLiteral("6"));
    EXPECT_EQ(edit->text(), QStringLiteral("6"));

    // Home, Delete, End, Backspace and the arrows edit as in any field.
    QTest::keyClicks(box, QStringLiteral("78"));
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Left);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("8"));

    // Copy and cut put the selection on the clipboard.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("8"));
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("8"));

    // A paste is one entry: with a sign or a letter it is refused whole; a number is taken,
    // "," as ".", the Tab and line end around it aside.
    QGuiApplication::clipboard()->setText(QStringLiteral("\t-3,75 m\r\n"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("\t3,75\r\n"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("3.75"));
    EXPECT_EQ(QApplication::focusWidget(), box) << "a pasted line end is not Enter";
    EXPECT_EQ(screen->cboParameter(4)->Tag(), kTagTrue);

    const int before = line.writes().size();
    QTest::keyClick(box, Qt::Key_Tab);
    settle();
    EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{{436, 3750}}));
    EXPECT_EQ(line.unit->image().value(436), 3750);
}

// A double click re-reads the row; a third click within the double-click time selects the row's
// whole text, so that what is typed next replaces it. A later click does not.
TEST_F(SetupKeys, TripleClickReReadsAndSelectsTheRowsText)
{
    open(makeTrack);
    QComboBox* box = focusRow(4);
    QLineEdit* edit = box->lineEdit();
    ASSERT_TRUE(edit);
    line.unit->image().setValue(436, 4321);
    const QPoint at = edit->rect().center();
    const auto mouse = [&](QEvent::Type type, quint64 at_ms) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, edit->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        event.setTimestamp(at_ms);
        QApplication::sendEvent(edit, &event);
    };
    const auto tripleClick = [&](quint64 start, quint64 third) {
        mouse(QEvent::MouseButtonPress, start);
        mouse(QEvent::MouseButtonRelease, start + 10);
        mouse(QEvent::MouseButtonPress, start + 100);
        mouse(QEvent::MouseButtonDblClick, start + 100);
        mouse(QEvent::MouseButtonRelease, start + 110);
        mouse(QEvent::MouseButtonPress, third);
        mouse(QEvent::MouseButtonRelease, third + 10);
    };
    const quint64 interval = quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());

    tripleClick(100000, 100200);
    EXPECT_EQ(edit->text(), QStringLiteral("4.321"));  // read again
    EXPECT_EQ(edit->selectedText(), QStringLiteral("4.321"));
    QTest::keyClicks(box, QStringLiteral("2"));
    EXPECT_EQ(edit->text(), QStringLiteral("2"));

    tripleClick(200000, 200100 + interval);
    EXPECT_EQ(edit->text(), QStringLiteral("4.321"));
    EXPECT_EQ(edit->selectedText(), QString());
}

// Text that reaches a row without a typed key (the context menu's Paste, the edit's paste slot,
// a drop) is one entry as a pasted one is: a number is taken whole, "," as ".", the blanks and
// line ends around it aside. The row is marked changed and Tab writes it.
TEST_F(SetupKeys, TextPastedByTheContextMenuTheSlotOrADropPassesTheKeyFilter)
{
    struct Path {
        const char* name;
        std::function<void(QLineEdit*, const QString&)> enter;
        const char* text;
        const char* kept;
        int raw;
    };
    const std::vector<Path> paths = {
        {"context menu",
         [](QLineEdit* edit, const QString& text) {
             QGuiApplication::clipboard()->setText(text);
             ASSERT_TRUE(test::contextMenuPaste(edit));
         },
         "\t1,25\r\n", "1.25", 1250},
        {"paste slot",
         [](QLineEdit* edit, const QString& text) {
             QGuiApplication::clipboard()->setText(text);
             ASSERT_TRUE(QMetaObject::invokeMethod(edit, "paste"));
         },
         " 2,5 ", "2.5", 2500},
        {"drop", [](QLineEdit* edit, const QString& text) { test::dropText(edit, text); },
         "3.75\n", "3.75", 3750},
    };
    open(makeTrack);
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        QComboBox* box = focusRow(4);
        QLineEdit* edit = box->lineEdit();
        ASSERT_TRUE(edit);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        screen->cboParameter(4)->setTag(kTagFalse);
        path.enter(edit, QString::fromLatin1(path.text));
        EXPECT_EQ(edit->text(), QString::fromLatin1(path.kept));
        EXPECT_EQ(screen->cboParameter(4)->Tag(), kTagTrue);
        EXPECT_EQ(QApplication::focusWidget(), box);
        const int before = line.writes().size();
        QTest::keyClick(box, Qt::Key_Tab);
        settle();
        EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{{436, path.raw}}));
    }
}

// The middle button puts the selection in through the same filter. Only a platform with a
// selection (X11) has the path; offscreen it is skipped.
TEST_F(SetupKeys, TheMiddleButtonsSelectionPassesTheKeyFilter)
{
    if (!QGuiApplication::clipboard()->supportsSelection())
        GTEST_SKIP() << "this platform has no selection to paste";
    open(makeTrack);
    QComboBox* box = focusRow(4);
    QLineEdit* edit = box->lineEdit();
    ASSERT_TRUE(edit);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    QGuiApplication::clipboard()->setText(QStringLiteral("4,5\t"), QClipboard::Selection);
    QTest::mouseClick(edit, Qt::MiddleButton, Qt::NoModifier, edit->rect().center());
    EXPECT_EQ(edit->text(), QStringLiteral("4.5"));
    EXPECT_EQ(screen->cboParameter(4)->Tag(), kTagTrue);
    const int before = line.writes().size();
    QTest::keyClick(box, Qt::Key_Tab);
    settle();
    EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{{436, 4500}}));
}

// ---- Locked rows

// The row whose label starts with `caption`; -1 for none.
int RowCaptioned(const SetupScreenFrame& screen, const QString& caption)
{
    for (int r = 0; r < screen.rowCount(); ++r) {
        if (screen.labelWidget(r)->isVisible() && screen.labelWidget(r)->text().startsWith(caption))
            return r;
    }
    return -1;
}

// What a row's box is painted in.
QColor RowFace(const QComboBox* box)
{
    return box->palette().color(QPalette::Base);
}

// The face of a row in its state colour.
QColor StateFace(SetupScreenFrame& screen, int r)
{
    return ColourFromVb(screen.cboParameter(r)->BackColor(), screen.palette());
}

// Tries to change the focused row as a user would: a number row gets a digit typed at its end and
// a Backspace, a list row a Down arrow and a typed digit.
void TryToChangeFocusedRow()
{
    auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
    if (box && !box->lineEdit()) {
        test::pressKey(Qt::Key_Down);
        test::typeKeys(QStringLiteral("1"));
        return;
    }
    test::pressKey(Qt::Key_End);
    test::typeKeys(QStringLiteral("5"));
    test::pressKey(Qt::Key_Backspace);
}

struct LockCase {
    const char* name;
    std::function<std::unique_ptr<SetupScreenFrame>()> make;
    int32_t model;
    int level;            // the user's access level
    const char* caption;  // the row, by the start of its label
    const char* says;     // panel 1 when the user types into it
};

void PrintTo(const LockCase& c, std::ostream* os)
{
    *os << c.name;
}

class SetupLockedRows : public SetupKeys, public ::testing::WithParamInterface<LockCase> {};

// A locked row keeps the colour of its read (the green of a row read), takes the focus from a
// click, opens no list, and keeps its value when the user types into it; panel 1 then names the
// level that unlocks it, as the Options dialog names it, or, where no level does, says that it
// is locked.
TEST_P(SetupLockedRows, ALockedRowKeepsItsColourAndTypingSaysWhatItNeeds)
{
    const LockCase& c = GetParam();
    shell().gbyAccessPriority = uint8_t(c.level);
    open(c.make, c.model);
    const int r = RowCaptioned(*screen, QString::fromLatin1(c.caption));
    ASSERT_GE(r, 0) << c.caption;
    QComboBox* box = screen->valueBox(r);
    ASSERT_EQ(screen->cboParameter(r)->BackColor(), kRowOk) << "the row was read";
    const QString value = box->currentText();
    ASSERT_FALSE(value.isEmpty());

    test::clickInto(box);
    ASSERT_EQ(QApplication::focusWidget(), box);
    EXPECT_FALSE(box->view()->isVisible()) << "a locked list opens no list";
    EXPECT_EQ(RowFace(box), ColourFromVb(kRowOk));
    if (QLineEdit* edit = box->lineEdit()) {
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(edit->palette().color(QPalette::Base), ColourFromVb(kRowOk));
    }

    status.clear();
    TryToChangeFocusedRow();
    EXPECT_EQ(box->currentText(), value);
    EXPECT_EQ(status.panelText(kPanelStatus), QString::fromLatin1(c.says));

    // Leaving the row writes nothing.
    const int before = line.writes().size();
    test::pressKey(Qt::Key_Return);
    settle();
    EXPECT_NE(QApplication::focusWidget(), box);
    EXPECT_TRUE(writesSince(before).isEmpty());
    EXPECT_EQ(screen->cboParameter(r)->Text(), value);
}

std::unique_ptr<SetupScreenFrame> makeInfo() { return std::make_unique<frmInfo>(); }

INSTANTIATE_TEST_SUITE_P(
    Screens, SetupLockedRows,
    ::testing::Values(
        LockCase{"FactorySlopeStepAtMedium", makeFactory, 0, 1, "Slope Step", "This row needs access level Advance (2)."},
        LockCase{"FactoryGainStepAtMedium", makeFactory, 0, 1, "GainStep1", "This row needs access level Factory (4)."},
        LockCase{"FactoryGainStepAtExpert", makeFactory, 0, 3, "GainStep1", "This row needs access level Factory (4)."},
        LockCase{"FactoryRadarCableListAtMedium", makeFactory, 11, 1, "Cable Type", "This row needs access level Advance (2)."},
        LockCase{"FactoryRadarTestModeAtFactory", makeFactory, 11, 4, "Test Mode", "This row needs access level 7."},
        LockCase{"FactoryRadarBiasZeroAtTheTop", makeFactory, 11, 8, "Bias Zero", "This row is locked."},
        LockCase{"FactorySwitchSpanAtFactory2", makeFactory, 22, 5, "Fact Span", "This row needs access level 6."},
        LockCase{"FactorySwitchModeListAtMedium", makeFactory, 22, 1, "Op Mode", "This row needs access level Advance (2)."},
        LockCase{"TrackingAtBasic", makeTrack, 0, 0, "", "This row needs access level Medium (1)."},
        LockCase{"TrackingSwitchGainAtExpert", makeTrack, 22, 3, "Gain Min", "This row is locked."},
        LockCase{"TxSetupAtBasic", makeTxSetup, 0, 0, "", "This row needs access level Medium (1)."},
        LockCase{"PumpAtBasic", makePump, 0, 0, "", "This row needs access level Medium (1)."},
        LockCase{"InfoDeviceIdAtMedium", makeInfo, 0, 1, "Device", "This row needs access level Advance (2)."},
        LockCase{"InfoSoftwareAtFactory", makeInfo, 0, 4, "Software", "This row needs access level 7."}),
    [](const ::testing::TestParamInfo<LockCase>& p) { return std::string(p.param.name); });

struct ScreenAtLevel {
    const char* name;
    std::function<std::unique_ptr<SetupScreenFrame>()> make;
    int32_t model;
    int level;
    int lists;  // locked list rows the screen shows
};

void PrintTo(const ScreenAtLevel& c, std::ostream* os)
{
    *os << c.name;
}

class SetupEveryLockedRow : public SetupKeys, public ::testing::WithParamInterface<ScreenAtLevel> {};

// Every row a screen locks, number or list, keeps its state colour, takes the focus from a click
// and nothing from the keys; typing says which level the row needs, one above the user's, or that
// the row is locked.
TEST_P(SetupEveryLockedRow, EveryLockedRowLooksAndActsTheSame)
{
    const ScreenAtLevel& c = GetParam();
    shell().gbyAccessPriority = uint8_t(c.level);
    open(c.make, c.model);
    const QRegularExpression says(
        QStringLiteral("^This row (needs access level (?:[A-Za-z0-9 ]+ \\()?([0-8])\\)?|is locked)\\.$"));
    int numbers = 0;
    int lists = 0;
    for (int r = 0; r < screen->rowCount(); ++r) {
        QComboBox* box = screen->valueBox(r);
        if (!box->isVisible() || !box->isEnabled() || !screen->isRowLocked(r))
            continue;
        SCOPED_TRACE(screen->labelWidget(r)->text().toStdString());
        ++(box->lineEdit() ? numbers : lists);
        if (screen->cboParameter(r)->BackColor() == kRowOk || screen->cboParameter(r)->BackColor() == kRowFailed) {
            EXPECT_EQ(RowFace(box), StateFace(*screen, r));
        }
        const QString value = box->currentText();
        test::clickInto(box);
        ASSERT_EQ(QApplication::focusWidget(), box);
        EXPECT_FALSE(box->view()->isVisible());
        status.clear();
        TryToChangeFocusedRow();
        EXPECT_EQ(box->currentText(), value);
        const QRegularExpressionMatch said = says.match(status.panelText(kPanelStatus));
        ASSERT_TRUE(said.hasMatch()) << status.panelText(kPanelStatus).toStdString();
        if (!said.captured(2).isEmpty()) {
            EXPECT_GT(said.captured(2).toInt(), c.level);
        }
    }
    EXPECT_GE(numbers, 2);
    EXPECT_EQ(lists, c.lists);
}

INSTANTIATE_TEST_SUITE_P(Screens, SetupEveryLockedRow,
                         ::testing::Values(ScreenAtLevel{"FactoryAtMedium", makeFactory, 0, 1, 0},
                                           ScreenAtLevel{"RadarFactoryAtMedium", makeFactory, 11, 1, 1},
                                           ScreenAtLevel{"SwitchFactoryAtMedium", makeFactory, 22, 1, 1},
                                           ScreenAtLevel{"TrackingAtBasic", makeTrack, 0, 0, 0},
                                           ScreenAtLevel{"SwitchTrackingAtBasic", makeTrack, 22, 0, 1},
                                           ScreenAtLevel{"TxSetupAtBasic", makeTxSetup, 0, 0, 0},
                                           ScreenAtLevel{"PumpAtBasic", makePump, 0, 0, 0},
                                           ScreenAtLevel{"InfoAtBasic", makeInfo, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<ScreenAtLevel>& p) { return std::string(p.param.name); });


// ---- Every input that would change a locked row

enum class Input { Click, ArrowKeys, FocusedWheel, Typing, Paste };

struct LockedInput {
    const char* name;
    std::function<std::unique_ptr<SetupScreenFrame>()> make;
    int32_t model;
    bool list;  // the first locked list row of the screen, else its first locked number row
    Input input;
};

void PrintTo(const LockedInput& c, std::ostream* os)
{
    *os << c.name;
}

class SetupLockedRowInput : public SetupKeys, public ::testing::WithParamInterface<LockedInput> {};

// At the default level (Basic) the rows of Transducer Set-up, Tracking and Pump Control are
// locked. Each input that would change such a row, read green, leaves the unit's register as it
// was after a click on the next row, keeps the row green, and puts on panel 1 the level that
// unlocks it as the Options dialog names it.
TEST_P(SetupLockedRowInput, EveryInputSaysWhatTheRowNeedsAndChangesNothing)
{
    const LockedInput& c = GetParam();
    shell().gbyAccessPriority = 0;
    open(c.make, c.model);
    int r = -1;
    int next = -1;
    for (int i = 0; i < screen->rowCount(); ++i) {
        QComboBox* b = screen->valueBox(i);
        if (!b->isVisible() || !b->isEnabled())
            continue;
        if (r < 0 && screen->isRowLocked(i) && (b->lineEdit() == nullptr) == c.list)
            r = i;
        else if (r >= 0 && next < 0)
            next = i;
    }
    ASSERT_GE(r, 0);
    ASSERT_GE(next, 0);
    SCOPED_TRACE(screen->labelWidget(r)->text().toStdString());
    QComboBox* box = screen->valueBox(r);
    ASSERT_EQ(screen->cboParameter(r)->BackColor(), kRowOk) << "the row was read";
    ASSERT_EQ(RowFace(box), ColourFromVb(kRowOk));
    const int reg = int(params().gvParamTable.at(screen->menuNo(), r, ParamColumn::AddressDecNew).toNumber());
    const quint16 held = line.unit->image().value(quint16(reg));
    const QString value = box->currentText();
    const int before = line.writes().size();

    if (c.input != Input::Click) {
        test::clickInto(box);
        ASSERT_EQ(QApplication::focusWidget(), box);
    }
    status.clear();
    switch (c.input) {
    case Input::Click:
        test::clickInto(box);
        EXPECT_FALSE(box->view()->isVisible());
        break;
    case Input::ArrowKeys:
        test::pressKey(Qt::Key_Down);
        test::pressKey(Qt::Key_Up);
        test::pressKey(Qt::Key_Down);
        break;
    case Input::FocusedWheel:
        ASSERT_TRUE(test::turnWheel(box));
        break;
    case Input::Typing:
        test::typeKeys(QStringLiteral("25"));
        break;
    case Input::Paste:
        test::pasteOverFocused(QStringLiteral("2"));
        break;
    }
    EXPECT_EQ(status.panelText(kPanelStatus), "This row needs access level Medium (1).");
    EXPECT_EQ(box->currentText(), value);

    test::clickInto(screen->valueBox(next));
    EXPECT_TRUE(writesSince(before).isEmpty());
    EXPECT_EQ(line.unit->image().value(quint16(reg)), held);
    EXPECT_EQ(box->currentText(), value);
    EXPECT_EQ(screen->cboParameter(r)->BackColor(), kRowOk);
    EXPECT_EQ(RowFace(box), ColourFromVb(kRowOk)) << "the row keeps the green of its read";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SetupLockedRowInput,
    ::testing::Values(LockedInput{"ClickOnATrackingListRow", makeTrack, 22, true, Input::Click},
                      LockedInput{"ArrowKeysOnATrackingListRow", makeTrack, 22, true, Input::ArrowKeys},
                      LockedInput{"ArrowKeysOnATxSetupNumberRow", makeTxSetup, 0, false, Input::ArrowKeys},
                      LockedInput{"FocusedWheelOnATrackingListRow", makeTrack, 22, true, Input::FocusedWheel},
                      LockedInput{"FocusedWheelOnAPumpNumberRow", makePump, 0, false, Input::FocusedWheel},
                      LockedInput{"TypingIntoATxSetupNumberRow", makeTxSetup, 0, false, Input::Typing},
                      LockedInput{"TypingOnATrackingListRow", makeTrack, 22, true, Input::Typing},
                      LockedInput{"PasteIntoAPumpNumberRow", makePump, 0, false, Input::Paste},
                      LockedInput{"PasteOnATrackingListRow", makeTrack, 22, true, Input::Paste}),
    [](const ::testing::TestParamInfo<LockedInput>& p) { return std::string(p.param.name); });

}  // namespace
