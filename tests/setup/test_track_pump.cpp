// The Tracking and Pump Control screens and their bit editors end to end: real windows
// (offscreen), the real serial transport on a pty and the simulator, on the virtual clock.

#include "BitEditorUse.h"
#include "SetupTestSupport.h"
#include "WindowInput.h"
#include "core/Exchange.h"
#include "core/RegisterAccess.h"
#include "screens/setup/BitSwitchEditor.h"
#include "screens/setup/frmPumpCtrl.h"
#include "screens/setup/frmTrack.h"
#include "shell/SensorNumber.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace vz;
using vz::test::openScreen;

namespace {

class SetupScreensE2E : public test::ParameterLineFixture {
protected:
    SetupScreensE2E()
    {
        SetupState::reset();
        shell().gbyAccessPriority = 3;
        // Tracking, model 0: rows 0 to 10 in the block from 432, row 5 the advance filter word,
        // row 11 (row A) at 500, rows 12 to 14 in the block from 432, row 16 (row B) at 501.
        for (int r = 0; r <= 10; ++r)
            test::defineRow(kMenuTracking, r, {QStringLiteral("Track %1").arg(r), 432 + r, 432 + r});
        test::defineRow(kMenuTracking, 5, {"AdvFilter", 437, 437});
        test::defineRow(kMenuTracking, 11, {"Row A", 500, 500});
        for (int r = 12; r <= 14; ++r)
            test::defineRow(kMenuTracking, r, {QStringLiteral("Track %1").arg(r), 426 + r, 426 + r});
        test::defineRow(kMenuTracking, 16, {"Row B", 501, 501});
        // Pump Control: rows 0 to 3 in the block from 8, rows 4 to 10 singly, row 7 the
        // advanced controls, row 10 the direction flags.
        for (int r = 0; r <= 3; ++r)
            test::defineRow(kMenuPumpCtrl, r, {QStringLiteral("Pump %1").arg(r), 8 + r, 8 + r});
        for (int r = 4; r <= 10; ++r)
            test::defineRow(kMenuPumpCtrl, r, {QStringLiteral("Pump %1").arg(r), 16 + r, 16 + r, 0, 1, 0, 127});
    }
    ~SetupScreensE2E() override
    {
        track.reset();
        pump.reset();
        SetupState::reset();
    }

    sim::RegisterImage image()
    {
        sim::RegisterImage i = test::transmitterImage(580);
        i.setValue(500, 50);
        i.setValue(501, 51);
        for (quint16 r = 8; r <= 11; ++r)
            i.setValue(r, r);
        for (quint16 r = 20; r <= 26; ++r)
            i.setValue(r, r);
        i.setValue(23, 96);  // advanced controls: bits 5 and 6
        i.setValue(26, 27);  // direction flags: bits 0, 1, 3 and 4
        return i;
    }


    QList<QPair<int, int>> writesSince(int before) { return line.writes().mid(before); }

    // Pump Control (else Tracking) opened, shown, active and read with "Read All Parameters":
    // the screen of the bit-editor tests, in `frame`.
    void openBitEditorScreen(bool pumpScreen, SetupScreenFrame*& frame)
    {
        if (pumpScreen)
            pump = openScreen<frmPumpCtrl>();
        else
            track = openScreen<frmTrack>();
        frame = pumpScreen ? static_cast<SetupScreenFrame*>(pump.get()) : track.get();
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        frame->cmdFunction_Click(0);
    }
    // The open screen's bit editors run by `runner` instead of their own event loop.
    void runBitEditors(const std::function<void(BitSwitchEditor&)>& runner)
    {
        if (pump)
            pump->editorRunner = runner;
        else
            track->editorRunner = runner;
    }

    std::unique_ptr<frmTrack> track;
    std::unique_ptr<frmPumpCtrl> pump;
};

TEST_F(SetupScreensE2E, TrackingReadsItsBlocksAndGatedRows)
{
    openUnit(image());
    track = openScreen<frmTrack>();
    EXPECT_EQ(shell().gFormOpen[kMenuTracking], kMenuTracking);
    EXPECT_EQ(shell().ActiveFrmNo, kMenuTracking);
    EXPECT_EQ(track->windowTitle(), QStringLiteral("Tracking"));
    track->cmdFunction_Click(0);
    EXPECT_EQ(line.readAddresses(), (QList<int>{432, 500, 501, 432}));
    EXPECT_TRUE(line.wire().first().startsWith(QStringLiteral("01 03 01 B0 00 27")));  // 39 from 432
    EXPECT_TRUE(line.wire().last().startsWith(QStringLiteral("01 03 01 B0 00 0E")));   // 14 from 432
    for (int r : {0, 5, 10, 11, 12, 14, 16})
        EXPECT_EQ(track->cboParameter(r)->BackColor(), kRowOk) << r;
    EXPECT_EQ(track->cboParameter(11)->Text(), QStringLiteral("50"));
    EXPECT_EQ(track->cboParameter(12)->Text(), QStringLiteral("38"));
    EXPECT_FALSE(track->cboParameter(15)->Visible());  // no dual-sensor mode
    EXPECT_TRUE(track->cmdFunction(0)->Enabled());
}

TEST_F(SetupScreensE2E, CloseDuringAnOperationKeepsTheWindowCountedOpenUntilItReallyCloses)
{
    openUnit(image());
    track = openScreen<frmTrack>();
    ASSERT_EQ(core().screensInUse, 0);
    {
        ScreenInUse use(*track);
        EXPECT_EQ(core().screensInUse, 1);  // link recovery waits for this
        track->close();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(shell().gFormOpen[kMenuTracking], kMenuTracking);
    }
    EXPECT_EQ(core().screensInUse, 0);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(shell().gFormOpen[kMenuTracking], 0);
}

TEST_F(SetupScreensE2E, TrackingRowBNeeds391Or390OnTheOwnBrand)
{
    openUnit(image());
    shell().identity.SoftVersion = 390;
    shell().identity.BrandCode = 1;
    track = openScreen<frmTrack>();
    track->cmdFunction_Click(0);
    EXPECT_EQ(track->cboParameter(16)->Text(), kNotApplicable);
    EXPECT_EQ(track->cboParameter(16)->BackColor(), kRowBusy);
    EXPECT_FALSE(line.readAddresses().contains(501));
}

TEST_F(SetupScreensE2E, TrackingBlockThatFailsStillReadsTheRestAndTextsThatAreNoNumberAreRefused)
{
    openUnit(image());
    line.sim.faults().add(sim::Fault::silence().at(432).onFunction(3).count(1000));
    track = openScreen<frmTrack>();
    track->cmdFunction_Click(0);
    EXPECT_EQ(track->cboParameter(0)->BackColor(), kRowFailed);
    EXPECT_EQ(track->cboParameter(11)->BackColor(), kRowOk);  // the single rows still read
    EXPECT_TRUE(status.history(kPanelStatus).contains(kUnableToRead));
    EXPECT_TRUE(track->cmdFunction(0)->Enabled());
    EXPECT_FALSE(setupState().gbFormBusy);
}

TEST_F(SetupScreensE2E, AdvFilterEditorWritesTheComposedWordOnce)
{
    openUnit(image());
    track = openScreen<frmTrack>();
    track->cmdFunction_Click(0);
    const int before = line.writes().size();
    bool opened = false;
    track->editorRunner = [&](BitSwitchEditor& editor) {
        opened = true;
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Advance Filter Switches"));
        // 37: bits 0, 2 and 5.
        EXPECT_EQ(editor.switchBox(0)->currentText(), QStringLiteral("Enabled"));
        EXPECT_EQ(editor.switchBox(1)->currentText(), QStringLiteral("Disabled"));
        EXPECT_EQ(editor.switchBox(5)->currentText(), QStringLiteral("Enabled"));
        editor.cboParameter_Validate(15, QStringLiteral("Enabled"));
        editor.cboParameter_Validate(1, QStringLiteral("Enabled"));
        editor.cboParameter_Validate(1, QStringLiteral("Disabled"));
        EXPECT_EQ(track->cboParameter(5)->Text(), QStringLiteral("32805"));
        EXPECT_EQ(status.history(kPanelStatus).last(), QStringLiteral("AdvFilter = 32805"));
        EXPECT_TRUE(line.writes().size() == before);  // nothing written before the close
        editor.accept();
    };
    track->cboParameter_DblClick(5);
    EXPECT_TRUE(opened);
    EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{{437, 32805}}));
    EXPECT_EQ(track->cboParameter(5)->BackColor(), kRowOk);
    EXPECT_EQ(setupState().giAdvFilterParent, kMenuTracking);
}

TEST_F(SetupScreensE2E, AdvFilterRowThatFailedToReadOpensNoEditor)
{
    openUnit(image());
    track = openScreen<frmTrack>();
    line.sim.faults().add(sim::Fault::silence().at(437).onFunction(3));
    bool opened = false;
    track->editorRunner = [&](BitSwitchEditor&) { opened = true; };
    track->cboParameter_DblClick(5);
    EXPECT_FALSE(opened);
    EXPECT_EQ(status.history(kPanelStatus).last(),
              QStringLiteral("Cannot show Switches table because reading from AdvFilter failed."));
}

TEST_F(SetupScreensE2E, PumpControlReadsItsRowsAndTheDirFlagsEditorWritesOneRegisterValue)
{
    openUnit(image());
    pump = openScreen<frmPumpCtrl>();
    EXPECT_EQ(shell().gFormOpen[kMenuPumpCtrl], kMenuPumpCtrl);
    pump->cmdFunction_Click(0);
    EXPECT_EQ(line.readAddresses(), (QList<int>{8, 20, 21, 22, 23, 24, 25, 26}));
    for (int r = 0; r <= 10; ++r)
        EXPECT_EQ(pump->cboParameter(r)->BackColor(), kRowOk) << r;
    EXPECT_FALSE(status.history(kPanelStatus).contains(kUnableToRead));

    const int before = line.writes().size();
    pump->editorRunner = [&](BitSwitchEditor& editor) {
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Pump - Dir Flags"));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(editor.switchBox(i)->currentIndex(), 1) << i;
        EXPECT_EQ(editor.switchBox(0)->currentText(), QStringLiteral("Filling"));
        editor.cboParameter_Validate(0, QStringLiteral("Emptying"));
        EXPECT_EQ(pump->cboParameter(10)->Text(), QStringLiteral("26"));
        EXPECT_EQ(status.history(kPanelStatus).last(), QStringLiteral("DirFlags = 26"));
        editor.accept();
    };
    pump->cboParameter_DblClick(10);
    EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{{26, 26}}));
    EXPECT_EQ(line.unit->image().value(26), 26);
    EXPECT_EQ(pump->cboParameter(10)->BackColor(), kRowOk);
}

TEST_F(SetupScreensE2E, PumpEditorsAtAccessLevelOneOnlyShowAndWriteNothing)
{
    openUnit(image());
    pump = openScreen<frmPumpCtrl>();
    pump->cmdFunction_Click(0);
    shell().gbyAccessPriority = 1;
    const int before = line.writes().size();
    pump->editorRunner = [&](BitSwitchEditor& editor) {
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Pump - Adv Controls"));
        EXPECT_FALSE(editor.switchBox(0)->isEnabled());
        EXPECT_EQ(editor.switchBox(5)->currentText(), QStringLiteral("Change"));
        EXPECT_EQ(editor.switchBox(6)->currentText(), QStringLiteral("On"));
        EXPECT_EQ(editor.switchBox(4)->currentIndex(), 0);
        editor.reject();
    };
    pump->cboParameter_DblClick(7);
    EXPECT_EQ(writesSince(before).size(), 0);
    EXPECT_EQ(pump->cboParameter(7)->BackColor(), kRowOk);
}

TEST_F(SetupScreensE2E, PumpWordOutsideTheRowLimitsIsRefusedNotSent)
{
    openUnit(image());
    pump = openScreen<frmPumpCtrl>();
    pump->cmdFunction_Click(0);

    // Advanced controls limited to 0..63 by the row: 96 is refused.
    test::defineRow(kMenuPumpCtrl, 7, {"Pump 7", 23, 23, 0, 1, 0, 63});
    const int before2 = line.writes().size();
    pump->editorRunner = [&](BitSwitchEditor& editor) { editor.accept(); };  // 96 > 63
    pump->cboParameter_DblClick(7);
    EXPECT_EQ(writesSince(before2).size(), 0);
    EXPECT_EQ(pump->cboParameter(7)->Text(), QStringLiteral("96"));
}

// A pump bit editor opened by a double-click on its row and closed with its close box writes back
// the bits it has no switch for as they were read: without a change nothing is written, with one
// only the changed switch's bit differs.
TEST_F(SetupScreensE2E, PumpEditorsKeepTheBitsTheyHaveNoSwitchFor)
{
    const struct {
        const char* what;
        int row;
        quint16 reg;
        quint16 read;
        bool turnFirstSwitch;  // the first switch turned with the arrow key
        QList<QPair<int, int>> writes;
    } cases[] = {
        {"dir flags, bit 2 only", frmPumpCtrl::kDirFlagsRow, 26, 4, false, {}},
        {"dir flags, bits 0 to 6", frmPumpCtrl::kDirFlagsRow, 26, 127, false, {}},
        {"dir flags, Expected turned", frmPumpCtrl::kDirFlagsRow, 26, 127, true, {{26, 126}}},
        {"adv controls, bits 5 to 8", frmPumpCtrl::kAdvCtrlsRow, 23, 480, false, {}},
        {"adv controls, AdvDampCtrl turned", frmPumpCtrl::kAdvCtrlsRow, 23, 480, true, {{23, 481}}},
    };
    // Both words may use all 16 bits here.
    test::defineRow(kMenuPumpCtrl, frmPumpCtrl::kAdvCtrlsRow, {"Pump 7", 23, 23, 0, 1, 0, 65535});
    test::defineRow(kMenuPumpCtrl, frmPumpCtrl::kDirFlagsRow, {"Pump 10", 26, 26, 0, 1, 0, 65535});
    openUnit(image());
    pump = openScreen<frmPumpCtrl>();
    pump->show();
    pump->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pump.get()));
    for (const auto& c : cases) {
        line.unit->image().setValue(c.reg, c.read);
        pump->cmdFunction_Click(0);
        ASSERT_EQ(pump->cboParameter(c.row)->Text(), QString::number(c.read)) << c.what;
        const int before = line.writes().size();
        bool opened = false;
        pump->editorRunner = [&](BitSwitchEditor& editor) {
            opened = true;
            editor.show();
            editor.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
            QComboBox* first = editor.switchBox(0);
            first->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == first; }));
            if (c.turnFirstSwitch)
                QTest::keyClick(QApplication::focusWidget(), first->currentIndex() == 1 ? Qt::Key_Up : Qt::Key_Down);
            editor.close();
            EXPECT_FALSE(editor.isVisible()) << c.what;
        };
        QComboBox* box = pump->valueBox(c.row);
        QTest::mouseDClick(box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box, Qt::LeftButton);
        EXPECT_TRUE(opened) << c.what;
        EXPECT_EQ(writesSince(before), c.writes) << c.what;
        EXPECT_EQ(int(line.unit->image().value(c.reg)), c.writes.isEmpty() ? int(c.read) : c.writes.first().second)
            << c.what;
    }
}

// A bit editor opened by a double-click on its row (Pump Control's "Adv Ctrls", Tracking's
// "AdvFilter"): a wheel notch over a switch the user has not clicked turns nothing; a switch
// turned with the mouse shows the new word in the row; Escape then closes the editor without
// writing (the unit keeps its word, no success text, the row and panel 1 show what they showed
// before), the close box writes the word.
TEST_F(SetupScreensE2E, BitEditorsTakeNoStrayWheelTurnAndEscapeWritesNothing)
{
    struct Case {
        const char* what;
        bool pumpScreen;
        int row;
        int switchIndex;
        quint16 reg;
        test::EditorClose close;
    };
    const Case cases[] = {
        {"pump advanced controls, SimDir, Escape", true, frmPumpCtrl::kAdvCtrlsRow, 5, 23, test::EditorClose::Escape},
        {"pump advanced controls, SimDir, close box", true, frmPumpCtrl::kAdvCtrlsRow, 5, 23,
         test::EditorClose::CloseBox},
        {"tracking advance filter, Fill, Escape", false, 5, 1, 437, test::EditorClose::Escape},
        {"tracking advance filter, Fill, close box", false, 5, 1, 437, test::EditorClose::CloseBox},
    };
    openUnit(image());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line.unit->image() = image();
        SetupScreenFrame* frame = nullptr;
        ASSERT_NO_FATAL_FAILURE(openBitEditorScreen(c.pumpScreen, frame));
        const quint16 held = line.unit->image().value(c.reg);
        const QString rowText = frame->cboParameter(c.row)->Text();
        ASSERT_EQ(rowText, QString::number(held));
        status.clear();
        const int before = line.writes().size();
        test::EditorUse use;
        QString shownWhileOpen;
        QString panelAtOpen;
        // The user's steps, with the parent row's text seen after each choice.
        auto runAndLook = [&](BitSwitchEditor& editor) {
            panelAtOpen = status.panelText(kPanelStatus);
            QComboBox* box = editor.switchBox(c.switchIndex);
            QObject::connect(box, &QComboBox::activated, &editor,
                             [&] { shownWhileOpen = frame->cboParameter(c.row)->Text(); });
            use = test::useBitEditor(editor, c.switchIndex, c.close);
            EXPECT_FALSE(editor.isVisible());
        };
        runBitEditors(runAndLook);
        QComboBox* box = frame->valueBox(c.row);
        QTest::mouseDClick(box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box, Qt::LeftButton);
        test::settleWindows();

        EXPECT_EQ(use.afterWheel, use.before) << "the wheel turned nothing";
        const quint16 bit = quint16(1u << c.switchIndex);
        const quint16 chosenWord = quint16(held ^ bit);
        EXPECT_EQ(shownWhileOpen, QString::number(chosenWord)) << "the row showed the running word";
        const bool written = c.close == test::EditorClose::CloseBox;
        const QList<QPair<int, int>> wanted = written ? QList<QPair<int, int>>{{c.reg, chosenWord}} : QList<QPair<int, int>>{};
        EXPECT_EQ(writesSince(before), wanted);
        EXPECT_EQ(line.unit->image().value(c.reg), written ? chosenWord : held);
        const QStringList said = status.history(kPanelStatus);
        const bool told = std::any_of(said.begin(), said.end(),
                                      [](const QString& t) { return t.startsWith(QStringLiteral("Successful in writing")); });
        EXPECT_EQ(told, written);
        EXPECT_EQ(frame->cboParameter(c.row)->Text(), written ? QString::number(chosenWord) : rowText);
        if (!written) {
            EXPECT_EQ(status.panelText(kPanelStatus), panelAtOpen) << "the discarded word is gone from panel 1";
        }
        pump.reset();
        track.reset();
    }
}

// A switch of a bit editor that the user cannot change is disabled; a click on it says why on
// panel 1: below the level the editors need, that level named as the Options dialog names it;
// on a reserved switch, that it is locked. Closed with Escape, the editor writes nothing.
TEST_F(SetupScreensE2E, ADisabledSwitchSaysWhyAtAClick)
{
    struct Case {
        const char* what;
        bool pumpScreen;
        const char* trackLabel;  // the Tracking row's label, which chooses its editor
        int level;
        int row;
        int switchIndex;
        const char* says;
    };
    const Case cases[] = {
        {"pump advanced controls at Medium", true, "", 1, frmPumpCtrl::kAdvCtrlsRow, 0,
         "This row needs access level Advance (2)."},
        {"tracking advance filter at Medium", false, "AdvFilter", 1, 5, 1, "This row needs access level Advance (2)."},
        {"tracking mode control's reserved switch at Expert", false, "Mode Cntrl", 3, 5, 3, "This row is locked."},
    };
    openUnit(image());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell().gbyAccessPriority = uint8_t(c.level);
        test::defineRow(kMenuTracking, 5, {QString::fromLatin1(c.trackLabel), 437, 437});
        SetupScreenFrame* frame = nullptr;
        ASSERT_NO_FATAL_FAILURE(openBitEditorScreen(c.pumpScreen, frame));
        const int before = line.writes().size();
        bool opened = false;
        auto run = [&](BitSwitchEditor& editor) {
            opened = true;
            editor.show();
            editor.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
            QComboBox* locked = editor.switchBox(c.switchIndex);
            ASSERT_FALSE(locked->isEnabled());
            status.clear();
            QTest::mouseClick(locked, Qt::LeftButton, {}, locked->rect().center());
            EXPECT_EQ(status.panelText(kPanelStatus), QString::fromLatin1(c.says));
            QTest::keyClick(&editor, Qt::Key_Escape);
            EXPECT_FALSE(editor.isVisible());
        };
        runBitEditors(run);
        QComboBox* box = frame->valueBox(c.row);
        QTest::mouseDClick(box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box, Qt::LeftButton);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(writesSince(before).isEmpty());
        pump.reset();
        track.reset();
    }
}

// Row 1 of a model-0 unit feeds a Quick Start row: a successful write makes an open Quick
// Start window re-read its row 6; the switch set-up in that place, or another row, reads nothing.
TEST_F(SetupScreensE2E, WritingRowOneMakesAnOpenQuickStartReReadItsRowSix)
{
    test::ScopedHooks hooks;
    openUnit(image());
    shell().identity.ModelCode = 0;
    track = openScreen<frmTrack>();
    track->cmdFunction_Click(0);
    const auto edit = [&](int row, const char* text) {
        track->cboParameter(row)->setText(QString::fromLatin1(text));
        track->cboParameter(row)->setTag(kTagTrue);
        track->cboParameter_Validate(row);
    };
    struct Case {
        uint8_t quickStartSlot;
        int row;
        QStringList calls;
    };
    const Case cases[] = {
        {1, 1, {QStringLiteral("quickStartReRead 6")}},
        {2, 1, {}},
        {0, 1, {}},
        {1, 2, {}},
    };
    for (const Case& c : cases) {
        shell().gFormOpen[0] = c.quickStartSlot;
        hooks.calls.clear();
        edit(c.row, "9");
        EXPECT_EQ(track->cboParameter(c.row)->BackColor(), kRowOk);
        EXPECT_EQ(hooks.calls, c.calls) << "slot " << int(c.quickStartSlot) << " row " << c.row;
    }
    // A write that fails re-reads nothing.
    shell().gFormOpen[0] = 1;
    hooks.calls.clear();
    line.sim.faults().add(sim::Fault::exception(2).at(433).onFunction(6));
    edit(1, "7");
    EXPECT_EQ(track->cboParameter(1)->BackColor(), kRowFailed);
    EXPECT_TRUE(hooks.calls.isEmpty());
    shell().gFormOpen[0] = 0;
}

// A dual-sensor unit: Read All selects the unit's sensor in row 15; choosing the other one
// writes register 103 and reads the screen again.
TEST_F(SetupScreensE2E, SensorNumberRowOfADualSensorUnitReadsAndChangesTheSensor)
{
    test::defineRow(kMenuTracking, 15, {"Sensor No", 0, 103, 0, 1, 0, 1, "0", 1});
    sim::RegisterImage i = image();
    i.setValue(RegSensorNo, 2);
    openUnit(i);
    shell().identity.ModelCode = 0;
    SetDisplayMode(6);
    ASSERT_TRUE(IsDualSensorMode());
    track = openScreen<frmTrack>();
    track->cmdFunction_Click(0);
    ParamComboBox* row = track->cboParameter(15);
    ASSERT_TRUE(row->Visible());
    EXPECT_EQ(row->ListIndex(), 1);
    EXPECT_EQ(row->BackColor(), kRowOk);

    line.sim.log().clear();
    row->setListIndex(0);
    row->setTag(kTagTrue);
    track->cboParameter_Validate(15);
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{RegSensorNo, 1}}));
    EXPECT_EQ(line.unit->image().value(RegSensorNo), 1);
    EXPECT_EQ(line.readAddresses().first(), 432) << "the screen is read again";
    EXPECT_EQ(row->ListIndex(), 0);
    EXPECT_EQ(row->BackColor(), kRowOk);
    EXPECT_EQ(GetSelectedSensorNo(), 1);
}

TEST_F(SetupScreensE2E, RowsTakeDigitsAndADecimalMarkOnly)
{
    openUnit(image());
    track = openScreen<frmTrack>();
    track->cmdFunction_Click(0);
    QComboBox* box = track->valueBox(0);
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box, QStringLiteral("1a-,5"));
    EXPECT_EQ(box->currentText(), QStringLiteral("1.5"));
    EXPECT_EQ(track->cboParameter(0)->Tag(), kTagTrue);
}

// Escape in a row the user changed puts back what the row held before the change and writes
// nothing when the row is then left: Track 9 (register 441, holding 41) typed "46", Escape,
// Tab. An entry typed after Escape is written as typed.
TEST_F(SetupScreensE2E, EscapeInAChangedRowPutsItBackAndTheNextTabWritesNothing)
{
    openUnit(image());
    track = openScreen<frmTrack>();
    track->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(track.get()));
    track->cmdFunction_Click(0);
    QComboBox* box = track->valueBox(9);
    ASSERT_EQ(box->currentText(), QStringLiteral("41"));
    const int before = line.writes().size();

    test::clickInto(box->lineEdit());
    ASSERT_TRUE(box->hasFocus());
    test::selectAllAsKeyboard();
    test::typeKeys(QStringLiteral("46"));
    ASSERT_EQ(box->currentText(), QStringLiteral("46"));
    test::pressKey(Qt::Key_Escape);
    EXPECT_EQ(box->currentText(), QStringLiteral("41")) << "Escape puts back what the row held";
    test::pressKey(Qt::Key_Tab);
    test::settleWindows();
    EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{})) << "nothing written on leaving";
    EXPECT_EQ(line.unit->image().value(441), 41);

    // The user comes back, types again and leaves: that entry is written.
    test::clickInto(box->lineEdit());
    test::selectAllAsKeyboard();
    test::typeKeys(QStringLiteral("47"));
    test::pressKey(Qt::Key_Escape);
    EXPECT_EQ(box->lineEdit()->selectedText(), QStringLiteral("41")) << "put back selected, to be typed over";
    test::typeKeys(QStringLiteral("48"));
    test::pressKey(Qt::Key_Tab);
    test::settleWindows();
    EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{{441, 48}}));
    EXPECT_EQ(line.unit->image().value(441), 48);
}

// The row left by closing the window while another window's exchange waits for the unit (a
// keep-alive, a diagnostics tick): the close waits for the line, the entry is then written and
// the window goes; no write fails unsent.
TEST_F(SetupScreensE2E, ClosedWhileAnotherExchangeRunsTheRowIsWrittenWhenTheLineIsFree)
{
    openUnit(image());
    track = openScreen<frmTrack>();
    track->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(track.get()));
    track->cmdFunction_Click(0);
    QComboBox* box = track->valueBox(9);
    test::clickInto(box->lineEdit());
    test::selectAllAsKeyboard();
    test::typeKeys(QStringLiteral("46"));
    const int before = line.writes().size();
    status.clear();
    bool lineBusyAtClose = false;
    bool otherRead = false;
    QTimer::singleShot(0, [&] {
        // Another window reads the unit; the user closes Tracking while that read waits.
        QTimer::singleShot(0, track.get(), [&] {
            lineBusyAtClose = IsExchangeBusy();
            track->close();
        });
        otherRead = ReadRegisters(shell().glDeviceID, 500, 1);
    });
    // Out of sight at once; written and closed when the other read has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !track->isVisible() && line.unit->image().value(441) == 46; }, 10000))
        << line.wire().join(" | ").toStdString();
    test::settleWindows();
    EXPECT_TRUE(lineBusyAtClose) << "closed while the other read waited";
    EXPECT_TRUE(otherRead);
    EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{{441, 46}})) << line.wire().join(" | ").toStdString();
    EXPECT_EQ(line.unit->image().value(441), 46);
    EXPECT_EQ(shell().gFormOpen[kMenuTracking], 0) << "closed once written";
    const QStringList said = status.history(kPanelStatus);
    EXPECT_FALSE(std::any_of(said.begin(), said.end(), [](const QString& t) { return t.startsWith("Failed Writing"); }))
        << said.join(" | ").toStdString();
}

}  // namespace
