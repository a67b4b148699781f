// Opening and reading every set-up window of the connected model before a capture: the windows
// each model gets, the reads, the repair of failed rows against the simulator through the real
// serial transport, and the retry question with its three answers.

#include "FakeScreen.h"
#include "ParameterLineFixture.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "shell/LaterServices.h"
#include "shell/ProgressBarView.h"
#include "shell/SetupFormsOpener.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <functional>
#include <map>

using namespace vz;
using vz::sim::Fault;

namespace {

// The event list and the Screens both take their names from here, and the tests compare those
// strings literally, so a changed name breaks expected events such as "QuickStart
// cmdFunction_Click 0". QuickSVellLink gives "VellLink", not its enumerator's spelling.
const char* nameOf(FormId id)
{
    switch (id) {
    case FormId::QuickStart: return "QuickStart";
    case FormId::CorvSetup: return "CorvSetup";
    case FormId::QuickSVellLink: return "VellLink";
    case FormId::OutputAdjust: return "OutputAdjust";
    case FormId::TxSetup: return "TxSetup";
    case FormId::Track: return "Track";
    case FormId::Factory: return "Factory";
    case FormId::Info: return "Info";
    }
    return "?";
}

// gFormOpen's entry and value of each window.
std::pair<int, int> openEntry(FormId id)
{
    // Entry 0 is shared by three windows and its value tells which one is open: 1 for QuickStart,
    // 2 for CorvSetup, 5 for QuickSVellLink. Opening one of them therefore overwrites the mark of
    // another.
    switch (id) {
    case FormId::QuickStart: return {0, 1};
    case FormId::CorvSetup: return {0, 2};
    case FormId::QuickSVellLink: return {0, 5};
    case FormId::OutputAdjust: return {1, 1};
    case FormId::TxSetup: return {2, 2};
    case FormId::Track: return {3, 3};
    case FormId::Factory: return {4, 4};
    case FormId::Info: return {10, 10};
    }
    return {0, 0};
}

// A set-up window whose read-all runs the test's rule on its rows.
struct Screen final : test::FakeScreen {
    using FakeScreen::FakeScreen;
    std::function<void(Screen&)> onRead;
    void cmdFunction_Click(int i) override
    {
        // The base class goes first, so the colours set by the rule are the final ones. Index 0 is
        // the read-all button; other indexes do not run the rule.
        FakeScreen::cmdFunction_Click(i);
        if (i == 0 && onRead)
            onRead(*this);
    }
    void colourAll(uint32_t colour)
    {
        for (test::FakeCombo& r : rows)
            r.setBackColor(colour);
    }
};

// The windows as OpenSetupForms reaches them; every call goes to the event list.
struct FormWindows final : SetupFormWindows {
    // One list takes the window calls and, through Screen::events, the clicks, so the order of an
    // open, a read and an unload can be compared as one sequence.
    QStringList events;
    // The map owns the Screens, while the form registry gets plain pointers. An unload does not
    // remove a Screen from here, so its rule and row state stay with it until the next opening.
    std::map<FormId, std::unique_ptr<Screen>> screens;
    std::function<void(Screen&)> onInfoRead;

    // Creates the Screen at its first use, so a test can set rules and colours before the opener
    // asks for the window; openSetupForm later hands out that same object.
    Screen& screen(FormId id)
    {
        auto& s = screens[id];
        if (!s) {
            s = std::make_unique<Screen>(35, QString::fromLatin1(nameOf(id)));
            s->events = &events;
        }
        return *s;
    }
    ParameterScreen* openSetupForm(FormId id) override
    {
        events << QStringLiteral("open %1").arg(nameOf(id));
        const auto [entry, value] = openEntry(id);
        shell().gFormOpen[size_t(entry)] = uint8_t(value);
        Screen& s = screen(id);
        FormRegistry::instance().registerForm(id, &s);
        return &s;
    }
    void unloadSetupForm(FormId id) override
    {
        events << QStringLiteral("unload %1").arg(nameOf(id));
        shell().gFormOpen[size_t(openEntry(id).first)] = 0;
        // A window that a test marks open by writing to gFormOpen may have no Screen. The lookup
        // with screens[id] would then insert an empty pointer, hence the count first.
        if (screens.count(id))
            FormRegistry::instance().unregisterForm(id, screens[id].get());
    }
    void loadInfoParameters(int32_t model) override { events << QStringLiteral("Info loadParameters %1").arg(model); }
    void blockReadInfo(bool amp) override
    {
        // The Info window is read through this call and not through cmdFunction_Click(0), so its
        // rule is onInfoRead and not Screen::onRead. A true flag is logged as "1".
        events << QStringLiteral("Info blockReadInfo %1").arg(amp);
        if (onInfoRead)
            onInfoRead(screen(FormId::Info));
    }
    void ImageShow_Click() override { events << QStringLiteral("CorvSetup ImageShow_Click"); }

    QStringList opened() const { return events.filter(QStringLiteral("open ")); }
};

// Showing and hiding go into events, while a new value is just stored. Hiding leaves value as it
// was, so the tests can still check the last position, 5000, after the bar is gone.
struct Progress final : ProgressBarView {
    QStringList events;
    bool shown = false;
    int value = -1;
    void showProgressBar(int v, int max) override
    {
        shown = true;
        value = v;
        events << QStringLiteral("show %1 %2").arg(v).arg(max);
    }
    void setProgressValue(int v) override { value = v; }
    void hideProgressBar() override
    {
        shown = false;
        events << QStringLiteral("hide");
    }
};

struct NoIdentification : UnitIdentification {
    int calls = 0;
    int16_t readAmpModel(int32_t) override
    {
        ++calls;
        return -1;
    }
};

constexpr int kQuickStartReg = 1500;
constexpr int kInfoCompanyRow = 2;

class SetupFormsOpenerTest : public test::ParameterLineFixture {
protected:
    // previousWindows is initialised by installing &windows, which is declared before it and is
    // therefore already constructed. Keep that order of the members.
    SetupFormsOpenerTest()
        : previousWindows(SetupFormWindows::setInstance(&windows))
    {
        shell().identity.ModelCode = 0;
        shell().glDeviceID = 1;
    }
    ~SetupFormsOpenerTest() override
    {
        // The destructor body runs before the members are destroyed, so the global instance stops
        // pointing at windows while it still exists. gFormOpen is shell-wide and is cleared for
        // the next test.
        SetupFormWindows::setInstance(previousWindows);
        shell().gFormOpen = {};
    }

    // Row definitions go into the stored table of the model, which OpenSetupForms selects again.
    void defineRows(int32_t model, const std::function<void()>& define)
    {
        define();
        params().storedTables[MemMapByModel(model, false)] = params().gvParamTable;
    }
    // Every window reads its rows 0 to 34 green unless the rule says otherwise.
    void allReadsSucceed()
    {
        // Info is not in this loop because blockReadInfo reads it. The loop replaces earlier
        // rules, so a test that wants a failing row sets its own rule after this call.
        for (FormId id : {FormId::QuickStart, FormId::CorvSetup, FormId::QuickSVellLink, FormId::OutputAdjust,
                          FormId::TxSetup, FormId::Track, FormId::Factory})
            windows.screen(id).onRead = [](Screen& s) { s.colourAll(kRowOk); };
        windows.onInfoRead = [](Screen& s) { s.colourAll(kRowOk); };
    }
    // The unit's register 0 holds `register0`; the Info window's Company row, read from a
    // register that does not answer, comes back red, and the user is to answer Yes to the retry.
    void failTheCompanyRowOnce(quint16 register0)
    {
        openUnit();
        defineRows(0, [] { test::defineRow(10, kInfoCompanyRow, {"COMPANY", kQuickStartReg, kQuickStartReg}); });
        line.sim.faults().add(Fault::silence().at(kQuickStartReg).onFunction(3));
        line.unit->image().setValue(0, register0);
        allReadsSucceed();
        windows.onInfoRead = [](Screen& s) {
            s.colourAll(kRowOk);
            s.labels[kInfoCompanyRow].caption = QStringLiteral("Company");
            s.row(kInfoCompanyRow).setBackColor(kRowFailed);
        };
        prompts.expectMessage(Prompts::Yes, QString(), QStringLiteral("Info - Error Reading"));
    }

    FormWindows windows;
    SetupFormWindows* previousWindows;
    Progress progress;
    SetupFormsOpener opener{progress};
    test::ScopedPrompts prompts;
};

TEST_F(SetupFormsOpenerTest, EachModelGetsItsWindowsInTheFixedOrderAndNothingIsReadWithoutReadData)
{
    struct Case {
        int32_t model;
        uint8_t access;
        QStringList windows;
    };
    const QStringList transmitter{"open Info",   "open QuickStart", "open OutputAdjust",
                                  "open TxSetup", "open Track",      "open Factory"};
    // The rows pin the access limits as well: model 26 gets no Factory window at access 3 but gets
    // it at 4, while models 0 and 11 have it at access 0 and model 5 lacks it even at 8.
    const Case cases[] = {
        {0, 0, transmitter},
        {11, 0, transmitter},
        {5, 8, {"open Info", "open VellLink"}},
        {26, 3, {"open Info", "open CorvSetup", "open TxSetup"}},
        {26, 4, {"open Info", "open CorvSetup", "open TxSetup", "open Factory"}},
        {21, 3, {"open Info", "open CorvSetup"}},
        {25, 4, {"open Info", "open CorvSetup", "open Factory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        windows.events.clear();
        progress.events.clear();
        // Without this reset the windows marked open by the previous case would be unloaded first,
        // and the unload events would spoil the exact comparison below.
        shell().gFormOpen = {};
        shell().identity.ModelCode = c.model;
        shell().gbyAccessPriority = c.access;
        EXPECT_TRUE(SetupFormsLoader::instance().OpenSetupForms(false));
        EXPECT_EQ(windows.events, c.windows);
        EXPECT_EQ(progress.events, (QStringList{"show 0 10000", "hide"}));
        EXPECT_EQ(progress.value, 5000);
        EXPECT_EQ(status.panelText(kPanelStatus), QStringLiteral("All forms were opened."));
    }
}

TEST_F(SetupFormsOpenerTest, AUnitThatCannotBeIdentifiedTouchesNoWindow)
{
    test::Installed<UnitIdentification, NoIdentification> identification;
    shell().identity.ModelCode = -1;
    // QuickStart is marked open so that closing would leave a trace: if the opener began to close
    // windows before the identification failed, an unload event would show up.
    shell().gFormOpen[0] = 1;
    EXPECT_FALSE(opener.OpenSetupForms(true));
    EXPECT_EQ(identification.calls, 1);
    EXPECT_TRUE(windows.events.isEmpty());
    EXPECT_TRUE(progress.events.isEmpty());
    EXPECT_EQ(status.panelText(kPanelStatus), QStringLiteral("Read model failed."));
}

TEST_F(SetupFormsOpenerTest, OpenSetupWindowsAreClosedFirstAndEveryWindowIsReadByItsRule)
{
    allReadsSucceed();
    shell().gFormOpen[0] = 1;
    shell().gFormOpen[3] = 3;
    shell().gFormOpen[10] = 10; // the Info screen stays open
    // The Transducer Set-up screen already shows row 0 read: it is not read again.
    windows.screen(FormId::TxSetup).row(0).setBackColor(kRowOk);
    EXPECT_TRUE(opener.OpenSetupForms(true));
    // An exact list also proves what does not happen: Info is opened again without an unload, and
    // TxSetup gets no click. The 0 is the model code and the 1 is the true flag of blockReadInfo.
    EXPECT_EQ(windows.events, (QStringList{
                                  "unload QuickStart",
                                  "unload Track",
                                  "open Info",
                                  "Info loadParameters 0",
                                  "Info blockReadInfo 1",
                                  "open QuickStart",
                                  "QuickStart cmdFunction_Click 0",
                                  "open OutputAdjust",
                                  "OutputAdjust cmdFunction_Click 0",
                                  "open TxSetup",
                                  "open Track",
                                  "Track cmdFunction_Click 0",
                                  "open Factory",
                                  "Factory cmdFunction_Click 0",
                              }));
    EXPECT_FALSE(progress.shown);
    EXPECT_EQ(progress.value, 5000);
    EXPECT_EQ(status.panelText(kPanelStatus), QStringLiteral("All forms were opened."));
}

// A Transducer Set-up screen that shows row 0 read but holds an entry of the user's in another
// row (changed, not written) shows an entry, not what it read: it is read again; without such a
// row it is not.
TEST_F(SetupFormsOpenerTest, AScreenHoldingAnEntryOfTheUsersIsReadAgain)
{
    allReadsSucceed();
    // The windows are still marked open after the first pass, so the second begins with unloads,
    // but it works on the same Screen. Row 3 is set green in both passes, so the tag alone makes
    // the difference.
    for (const bool entry : {false, true}) {
        SCOPED_TRACE(entry ? "an entry in row 3" : "no entry");
        windows.events.clear();
        Screen& tx = windows.screen(FormId::TxSetup);
        tx.row(0).setBackColor(kRowOk);
        tx.row(3).setBackColor(kRowOk);
        tx.row(3).setTag(entry ? kTagTrue : kTagFalse);
        EXPECT_TRUE(opener.OpenSetupForms(true));
        EXPECT_EQ(windows.events.contains(QStringLiteral("TxSetup cmdFunction_Click 0")), entry);
    }
}

TEST_F(SetupFormsOpenerTest, TheSwitchWindowShowsItsFullViewBeforeItIsRead)
{
    allReadsSucceed();
    shell().identity.ModelCode = 26;
    shell().gbyAccessPriority = 0;
    EXPECT_TRUE(opener.OpenSetupForms(true));
    const int image = int(windows.events.indexOf("CorvSetup ImageShow_Click"));
    // indexOf gives -1 when the event is absent; without this stop the next check would compare
    // the event at index 0. Past the end of the list, value() returns an empty string instead of
    // failing an assertion.
    ASSERT_GE(image, 0);
    EXPECT_EQ(windows.events.value(image + 1), QStringLiteral("CorvSetup cmdFunction_Click 0"));
}

TEST_F(SetupFormsOpenerTest, AFailedRowIsReadAgainFromTheUnitAndThenCountsAsRead)
{
    openUnit();
    defineRows(0, [] { test::defineRow(0, 3, {"Span", kQuickStartReg, kQuickStartReg}); });
    line.unit->image().setValue(kQuickStartReg, 1234);
    allReadsSucceed();
    // The rule paints row 3 red and runs on a read-all. No fault is set on the register, so the
    // repair read gets its answer and turns the row green; readAddresses confirms that the read
    // went over the line.
    windows.screen(FormId::QuickStart).onRead = [](Screen& s) {
        s.colourAll(kRowOk);
        s.row(3).setBackColor(kRowFailed);
    };
    EXPECT_TRUE(opener.OpenSetupForms(true));
    EXPECT_TRUE(line.readAddresses().contains(kQuickStartReg));
    EXPECT_EQ(windows.screen(FormId::QuickStart).row(3).BackColor(), kRowOk);
    EXPECT_EQ(status.panelText(kPanelStatus), QStringLiteral("All forms were opened."));
}

TEST_F(SetupFormsOpenerTest, RowsThatStillFailAskTheQuestionCancelClosesTheWindows)
{
    openUnit();
    defineRows(0, [] { test::defineRow(0, 3, {"Span", kQuickStartReg, kQuickStartReg}); });
    line.sim.faults().add(Fault::silence().at(kQuickStartReg).onFunction(3));
    allReadsSucceed();
    windows.screen(FormId::QuickStart).onRead = [](Screen& s) {
        s.colourAll(kRowOk);
        s.row(3).setBackColor(kRowFailed);
    };
    prompts.expectMessage(Prompts::Cancel, SetupFormsOpener::RetryQuestion(), QStringLiteral("QuickStart - Error Reading"));
    EXPECT_FALSE(opener.OpenSetupForms(true));
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].text, SetupFormsOpener::RetryQuestion());
    EXPECT_EQ(prompts.shown()[0].title, QStringLiteral("QuickStart - Error Reading"));
    EXPECT_EQ(prompts.shown()[0].buttons, Prompts::YesNoCancel);
    EXPECT_EQ(prompts.shown()[0].icon, Prompts::Information);
    // The windows opened so far are closed, the Quick Start window first, the Info screen too.
    const QStringList after = windows.events.mid(windows.events.indexOf("QuickStart cmdFunction_Click 0") + 1);
    // Comparing everything that follows the Quick Start read shows that Cancel opens no further
    // window: OutputAdjust, next in the order, does not appear.
    EXPECT_EQ(after, (QStringList{"unload QuickStart", "unload Info"}));
    EXPECT_EQ(progress.events, (QStringList{"show 0 10000", "hide"}));
}

TEST_F(SetupFormsOpenerTest, NoGoesOnWithTheProgressBarHiddenAndAHiddenFailedRowAsksNothing)
{
    openUnit();
    // Both rows use the silent register, so the Relay row could not be repaired either; its hidden
    // state is what keeps a second question from being asked.
    defineRows(0, [] {
        test::defineRow(0, 3, {"Span", kQuickStartReg, kQuickStartReg});
        test::defineRow(1, 4, {"Relay", kQuickStartReg, kQuickStartReg});
    });
    line.sim.faults().add(Fault::silence().at(kQuickStartReg).onFunction(3));
    allReadsSucceed();
    windows.screen(FormId::QuickStart).onRead = [](Screen& s) {
        s.colourAll(kRowOk);
        s.row(3).setBackColor(kRowFailed);
    };
    // Output Adjustment: its failed row is hidden, so it counts for nothing.
    windows.screen(FormId::OutputAdjust).onRead = [](Screen& s) {
        s.colourAll(kRowOk);
        s.row(4).setBackColor(kRowFailed);
        s.row(4).setVisible(false);
    };
    prompts.expectMessage(Prompts::No, QString(), QStringLiteral("QuickStart - Error Reading"));
    EXPECT_TRUE(opener.OpenSetupForms(true));
    EXPECT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(windows.opened().size(), 6);
    EXPECT_EQ(windows.screen(FormId::QuickStart).row(3).BackColor(), kRowFailed);
    // One show and two hides: after the answer No the bar is not shown again, and the end of the
    // run hides it once more.
    EXPECT_EQ(progress.events, (QStringList{"show 0 10000", "hide", "hide"}));
    EXPECT_EQ(status.panelText(kPanelStatus), QStringLiteral("All forms were opened."));
}

TEST_F(SetupFormsOpenerTest, YesRetriesAndTheCompanyRowTakesTheHighByteOfRegisterZero)
{
    failTheCompanyRowOnce(0x0700);
    EXPECT_TRUE(opener.OpenSetupForms(true));
    Screen& info = windows.screen(FormId::Info);
    // Register kQuickStartReg is still silent here, so the green row and its text come from
    // register 0: 0x0700 has the high byte 7, and its low byte 0 does not appear.
    EXPECT_EQ(info.row(kInfoCompanyRow).BackColor(), kRowOk);
    EXPECT_EQ(info.row(kInfoCompanyRow).Text(), QStringLiteral("7"));
    EXPECT_EQ(prompts.shown().size(), 1u);
}

TEST_F(SetupFormsOpenerTest, ACompanyCodeFromTheUpperHalfOfTheByteRangeIsShownUnsigned)
{
    failTheCompanyRowOnce(0x8500);
    EXPECT_TRUE(opener.OpenSetupForms(true));
    // 0x8500 has the high byte 0x85, which is 8 * 16 + 5 = 133; read as a signed byte it would
    // give -123.
    EXPECT_EQ(windows.screen(FormId::Info).row(kInfoCompanyRow).Text(), QStringLiteral("133"));
}

// Row 22 shows (factory - probe) / factory in percent, in the locale's picture, and the table
// keeps the value it shows as a number: "74,75" where "," is the decimal mark is 74.75, not the
// 74 at its start.
TEST_F(SetupFormsOpenerTest, TheSwitchProbeRowShowsThePercentOrStaysRedWithoutAFactoryValue)
{
    struct Case {
        QLocale locale;
        quint16 probe;
        quint16 factory;
        QString text;      // row 22 afterwards
        double working;    // the table's working value afterwards
        uint32_t colour;
        int questions;
    };
    const QLocale german(QLocale::German, QLocale::Germany);
    // (400 - 100) / 400 is 75 percent, and (400 - 101) / 400 = 299 / 400 is 74.75. A factory value
    // of 0 leaves nothing to divide by, so the row stays red and the question comes twice.
    const Case cases[] = {
        {QLocale::c(), 100, 400, QStringLiteral("75.00"), 75.0, kRowOk, 0},
        {QLocale::c(), 101, 400, QStringLiteral("74.75"), 74.75, kRowOk, 0},
        {german, 101, 400, QStringLiteral("74,75"), 74.75, kRowOk, 0},
        {QLocale::c(), 100, 0, QString(), 0, kRowFailed, 2},  // Yes, then Cancel
    };
    // The locale the other cases run in comes back however this one ends.
    struct RestoreLocale {
        // A default-constructed QLocale copies the default in force at that moment, so this object
        // has to exist before the loop's first setDefault.
        QLocale saved;
        ~RestoreLocale() { QLocale::setDefault(saved); }
    } restore;
    openUnit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " factory " + std::to_string(c.factory));
        QLocale::setDefault(c.locale);
        test::ScopedPrompts answers;
        // Both values are shell-wide; without the reset the case with factory 0 could work with
        // the 400 left by the case before it.
        shell().ProbeCal = -1;
        shell().FactProbeCal = -1;
        shell().gFormOpen = {};
        shell().identity.ModelCode = 21;
        shell().gbyAccessPriority = 0;
        line.unit->image().setValue(28, c.probe);
        line.unit->image().setValue(32, c.factory);
        allReadsSucceed();
        windows.screen(FormId::CorvSetup).onRead = [](Screen& s) {
            s.colourAll(kRowOk);
            s.row(22).setBackColor(kRowFailed);
        };
        // Yes tries the row again, which fails the same way, and Cancel then makes the opener
        // return false. A case without questions returns true.
        if (c.questions == 2) {
            answers.expectMessage(Prompts::Yes, QString(), QStringLiteral("CorvSetup - Error Reading"));
            answers.expectMessage(Prompts::Cancel, QString(), QStringLiteral("CorvSetup - Error Reading"));
        }
        EXPECT_EQ(opener.OpenSetupForms(true), c.questions == 0);
        Screen& corv = windows.screen(FormId::CorvSetup);
        EXPECT_EQ(corv.row(22).BackColor(), c.colour);
        // The same Screen serves all the cases, so in the failing case row 22 may still carry an
        // earlier text; text and working value are left unchecked there.
        if (!c.text.isEmpty()) {
            EXPECT_EQ(corv.row(22).Text(), c.text);
            EXPECT_DOUBLE_EQ(params().gvParamTable.at(0, 22, ParamColumn::WorkingValue).toNumber(), c.working);
        }
        EXPECT_EQ(int(answers.shown().size()), c.questions);
    }
}

} // namespace
