// The window title and the device-ID change.

#include "ShellFixture.h"
#include "QuietDiagnosticsWindow.h"

#include "core/Neighbours.h"
#include "shell/LaterServices.h"
#include "shell/MainTitle.h"
#include "shell/ScreenRefresh.h"

using namespace vz;
using namespace vz::test;

TEST(MainTitle, NamesTheDeviceAndTheConnection)
{
    struct Case {
        QString listText;
        int32_t id;
        uint8_t commType;
        bool showModel;
        QString expected;
    };
    const QList<Case> cases{
        {"01", 1, 0, true, "Kelta Vox - ID: 001 - Comm Speed: 19200 - Acoustic Wave"},
        {"07", 7, 4, false, "Kelta Vox - ID: 007 - Comm Speed: 19200"},
        {"123", 123, 0, false, "Kelta Vox - ID: 123 - Comm Speed: 19200"},
        {"YQ ID", 1, 5, false, "Kelta Vox - YQ ID - GPRS No: 447700"},
        {"12", 12, 1, false, "Kelta Vox - ID: 012 - CSD No: 0123 456"},
        {"12", 12, 2, false, "Kelta Vox - ID: 012 - Host IP: 10.0.0.5"},
        {"12", 12, 3, false, "Kelta Vox - ID: 012 - Host IP: 10.0.0.5"},
        {"", 1, 0, false, "Kelta Vox - Comm Speed: 19200"},  // no device listed
    };
    for (const Case& c : cases) {
        TitleParts p;
        p.captionBase = "Kelta Vox";
        p.deviceListText = c.listText;
        p.deviceId = c.id;
        p.commType = c.commType;
        p.portSettings = "19200,N,8,1";
        p.phoneNo = QString("0123 456").leftJustified(36);
        p.modemNo = " 447700 ";
        p.hostName = QString("10.0.0.5").leftJustified(16);
        p.showModel = c.showModel;
        p.modelName = "Acoustic Wave";
        EXPECT_EQ(ComposeMainTitle(p), c.expected);
    }
}

namespace {

// Identification, Info screen and diagnostics as the device change sees them.
struct Neighbours final : UnitIdentification, SetupScreens, test::QuietDiagnosticsWindow {
    QList<int16_t> results;   // readAmpModel results, in order
    QList<int32_t> identified;
    QStringList calls;
    int selection[3] = {-1, -1, -1};

    int16_t readAmpModel(int32_t id) override
    {
        identified << id;
        return results.isEmpty() ? int16_t(0) : results.takeFirst();
    }
    // The Info screen's read ends with the unit's identification in panel 1.
    void showInfoScreen() override
    {
        calls << "showInfoScreen";
        // Spared the identification, the real screen's read leaves panel 1 empty.
        StatusSink::instance().setPanelText(
            kPanelStatus, infoIdentifies ? "*Reading ID: 12 was Successful. Model is Acoustic Wave." : "");
    }
    bool infoIdentifies = true;
    void setModelRdFlag(bool f) override { calls << QStringLiteral("setModelRdFlag %1").arg(f); }
    void showTxSetup() override {}
    void showTracking() override {}
    void showFactory() override {}
    int extraValueSelection(int t) const override { return selection[t]; }
    void restoreInfoScreen(int) override {}
    void rereadInfoBlocks() override {}
};

struct DeviceIdChange : ShellFixture {
    FakeMainView view;
    std::unique_ptr<MainShell> logic;
    Neighbours n;
    UnitIdentification* prevId = nullptr;
    SetupScreens* prevScreens = nullptr;
    DiagnosticsWindow* prevDiag = nullptr;
    ScopedVirtualClock clock;

    void SetUp() override
    {
        ShellFixture::SetUp();
        seedTags({"07", "12"});
        logic = std::make_unique<MainShell>(view, settings, folders);
        ASSERT_EQ(logic->Form_Load(), MainShell::LoadResult::Loaded);
        prevId = UnitIdentification::setInstance(&n);
        prevScreens = SetupScreens::setInstance(&n);
        prevDiag = DiagnosticsWindow::setInstance(&n);
        // Connected to unit 7, a model-0 unit.
        shell().connected = true;
        shell().identity.ModelCode = 0;
        logic->miLastDeviceID = 7;
        view.events.clear();
    }
    void TearDown() override
    {
        UnitIdentification::setInstance(prevId);
        SetupScreens::setInstance(prevScreens);
        DiagnosticsWindow::setInstance(prevDiag);
        shell().connected = false;
        logic.reset();
        ShellFixture::TearDown();
    }
    void choose(int index)
    {
        view.index = index;
        logic->cboDeviceID_Click();
    }
};

} // namespace

TEST_F(DeviceIdChange, WhileDisconnectedOnlyTheIdAndTheTitleChange)
{
    shell().connected = false;
    choose(2);
    EXPECT_EQ(shell().glDeviceID, 1);
    EXPECT_EQ(shell().giProtocolID, 1);
    EXPECT_EQ(view.caption, "Kelta Vox - YQ ID - Comm Speed: 19200");
    EXPECT_TRUE(n.identified.isEmpty());
    EXPECT_TRUE(view.listEnabled);
    choose(1);
    EXPECT_EQ(shell().glDeviceID, 12);
    EXPECT_EQ(shell().giProtocolID, 0);
    EXPECT_EQ(view.caption, "Kelta Vox - ID: 012 - Comm Speed: 19200");
}

TEST_F(DeviceIdChange, TheUnitAlreadyIdentifiedIsNotAskedAgain)
{
    choose(0);
    EXPECT_EQ(shell().glDeviceID, 7);
    EXPECT_TRUE(n.identified.isEmpty());
    EXPECT_TRUE(view.listEnabled);
    EXPECT_FALSE(ProgressWindow::isLoaded());
}

TEST_F(DeviceIdChange, ANewUnitIsIdentifiedTwiceAndKept)
{
    ScopedStatus status;
    n.results = {-1, 0}; // only the second attempt counts
    shell().gFormOpen[5] = 5;
    struct Forms final : FormServices {
        QList<int> unloaded;
        void unloadForm(int w) override { unloaded << w; }
    } forms;
    FormServices* prevForms = FormServices::setInstance(&forms);

    QString messageWhileWaiting;
    bool listEnabledWhileWaiting = true;
    n.calls.clear();
    struct Probe final : UnitIdentification {
        Neighbours* n;
        QString* message;
        bool* enabled;
        FakeMainView* view;
        int16_t readAmpModel(int32_t id) override
        {
            *message = frmStatus().message();
            *enabled = view->listEnabled;
            return n->readAmpModel(id);
        }
    } probe;
    probe.n = &n;
    probe.message = &messageWhileWaiting;
    probe.enabled = &listEnabledWhileWaiting;
    probe.view = &view;
    UnitIdentification::setInstance(&probe);

    const qint64 before = Clock::instance().nowMs();
    choose(1);
    EXPECT_EQ(n.identified, QList<int32_t>({12, 12}));
    // Two settle waits at time-out index 0, then the display-mode read of the model-0 unit:
    // three attempts without a line, 10 ms after each.
    EXPECT_EQ(Clock::instance().nowMs() - before, 2 * 200 + 3 * 10);
    EXPECT_EQ(messageWhileWaiting, "Changing ID's in progress.....");
    EXPECT_FALSE(listEnabledWhileWaiting);
    EXPECT_EQ(logic->miLastDeviceID, 12);
    EXPECT_EQ(view.tag, "1");
    EXPECT_EQ(n.calls, QStringList({"setModelRdFlag 1", "showInfoScreen"}));
    EXPECT_EQ(forms.unloaded, QList<int>({5}));
    EXPECT_EQ(view.diagnosticCaption, "Diag");
    EXPECT_TRUE(view.events.contains("setComponentVisibleStatus"));
    EXPECT_TRUE(view.listEnabled);
    // The progress window stays loaded, hidden, empty and without its tick.
    ASSERT_TRUE(ProgressWindow::isLoaded());
    EXPECT_FALSE(frmStatus().isVisible());
    EXPECT_FALSE(frmStatus().isTimerEnabled());
    EXPECT_EQ(frmStatus().message(), "");
    EXPECT_EQ(frmStatus().value(), 0);
    FormServices::setInstance(prevForms);
}

// A switch kept says on panel 1 which unit is in use now, where the Info screen's read, spared
// the identification, left it empty; a text the read left stays.
TEST_F(DeviceIdChange, PanelOneTellsTheUnitSwitchedTo)
{
    ScopedStatus status;
    const struct {
        bool infoIdentifies;
        const char* said;
    } cases[] = {{false, "Switched to ID: 12. Model is Acoustic Wave."},
                 {true, "*Reading ID: 12 was Successful. Model is Acoustic Wave."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        logic->miLastDeviceID = 7;
        view.index = 0;
        view.tag = "0";
        shell().glDeviceID = 7;
        n.infoIdentifies = c.infoIdentifies;
        n.results = {0, 0};
        choose(1);
        EXPECT_EQ(shell().glDeviceID, 12);
        EXPECT_EQ(status.panelText(kPanelStatus), c.said);
    }
}

TEST_F(DeviceIdChange, AFailedSecondReadOffersTheWayBack)
{
    ScopedStatus status;
    // No: the new ID stays.
    n.results = {0, -1};
    prompts.expectMessage(Prompts::No,
                          "Unable to read amplifier model number from ID: 12.\r\n"
                          "Do you want to change back to previous ID: 07?\r\n\r\n",
                          "VozedadUZ");
    choose(1);
    EXPECT_EQ(prompts.shown().at(0).buttons, Prompts::YesNo);
    EXPECT_EQ(prompts.shown().at(0).icon, Prompts::Information);
    EXPECT_EQ(shell().glDeviceID, 12);
    EXPECT_EQ(logic->miLastDeviceID, 12);
    EXPECT_EQ(view.tag, "1");

    // Yes: back to 12 from the link modem's entry; the nested Click finds 12 identified.
    n.results = {0, -1};
    n.calls.clear();
    prompts.expectMessage(Prompts::Yes, "from ID: YQ ID.\r\nDo you want to change back to previous ID: 12?");
    shell().gFormOpen[5] = 5;
    n.selection[0] = 3;
    n.selection[2] = 1;
    ParamTable& table = params().gvParamTable;
    table.set(6, 3, 0, ParamCell(QString("Temperature")));
    table.set(6, 3, 13, ParamCell(99.0));
    table.set(8, 1, 2, ParamCell(450.0));
    choose(2);
    EXPECT_EQ(shell().glDeviceID, 12);
    EXPECT_EQ(shell().giProtocolID, 0);
    EXPECT_EQ(view.index, 1);
    EXPECT_EQ(logic->miLastDeviceID, 12);
    EXPECT_EQ(n.calls, QStringList({"setModelRdFlag 0", "showInfoScreen"}));
    EXPECT_EQ(table.at(5, 14, 0).toText(), "Temperature");
    EXPECT_TRUE(table.at(5, 14, 13).isEmpty()); // columns 13 and 14 stay
    EXPECT_EQ(table.at(5, 16, 2).toNumber(), 450.0);
    EXPECT_TRUE(view.listEnabled);
    EXPECT_FALSE(frmStatus().isVisible());
    // Panel 1 says the unit back in use as the Info screen's read identified it.
    EXPECT_EQ(status.panelText(kPanelStatus), "*Reading ID: 12 was Successful. Model is Acoustic Wave.");
    shell().gFormOpen[5] = 0;
}

TEST_F(DeviceIdChange, ASkippedChangeOnlyTakesTheNewId)
{
    shell().gbSkipIdChange = true;
    choose(1);
    EXPECT_EQ(shell().glDeviceID, 12);
    EXPECT_FALSE(shell().gbSkipIdChange);
    EXPECT_TRUE(n.identified.isEmpty());
    EXPECT_TRUE(view.events.filter("setCaption").isEmpty());
}

// A refill of the device-ID list (as the Options dialog and the record editor do) shows the
// device in use again without asking the unit; a device that has gone from the list gives way to
// the first entry while disconnected.
TEST_F(DeviceIdChange, ARefilledListShowsTheDeviceInUseWithoutAskingTheUnit)
{
    struct Case {
        const char* name;
        bool connected;
        int32_t deviceId;
        int16_t protocolId;
        QString shown;
        int32_t deviceAfter;
    };
    const QList<Case> cases{
        {"unit 7, connected", true, 7, 0, "07", 7},
        {"unit 12, connected", true, 12, 0, "12", 12},
        {"the link modem, connected", true, 1, 1, "YQ ID", 1},
        {"unit 12, disconnected", false, 12, 0, "12", 12},
        {"unit 9, not listed, disconnected", false, 9, 0, "07", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell().connected = c.connected;
        shell().glDeviceID = c.deviceId;
        shell().giProtocolID = c.protocolId;
        logic->miLastDeviceID = int16_t(c.deviceId);
        view.index = -1; // a list filled again has lost its selection
        logic->dbcboSiteInfoRefresh(DeviceList, 3, c.deviceId);
        EXPECT_EQ(view.deviceIdText(), c.shown);
        EXPECT_EQ(view.tag, QString::number(view.index));
        EXPECT_EQ(shell().glDeviceID, c.deviceAfter);
        EXPECT_EQ(shell().gbyLastTagIndex, 2);
        EXPECT_TRUE(n.identified.isEmpty());
    }
}

// The rows rebuilt for another identity, no window open: in each menu the rebuild touches, a row
// whose definition changed loses the values read for the row it was (confirmed and working: a
// Write All or a follow-up would otherwise send the old row's value to the new row's register),
// a label alone changed included; a row of the same definition keeps them.
TEST_F(ShellFixture, RowsRebuiltForAnotherIdentityForgetTheValuesOfTheRowsTheyWere)
{
    struct Case {
        const char* what;
        int menu;
        ParamColumn changed;  // of the row it was; ParamColumn::ConfirmedValue: nothing changed
        ParamCell before;
        bool valuesKept;
    };
    const Case cases[] = {
        {"the same row", 0, ParamColumn::ConfirmedValue, ParamCell(), true},
        {"its label alone changed", 0, ParamColumn::Label, ParamCell(QStringLiteral("Another row:")), false},
        {"its register changed", 2, ParamColumn::AddressDecNew, ParamCell(65000), false},
        {"its conversion changed", 3, ParamColumn::resolution, ParamCell(7), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell().identity.ModelCode = 0;
        RowsIdentity target;
        target.model = 0;
        target.softVersion = 560.0f;
        target.txFrequency = 41;
        // The current table as the target's, with values read in row 1 of the menu.
        ParamTable& table = params().gvParamTable;
        table = RowsTableFor(target);
        table.set(c.menu, 1, ParamColumn::ConfirmedValue, ParamCell(520));
        table.set(c.menu, 1, ParamColumn::WorkingValue, ParamCell(530));
        // The table the rows were built on: the row was another where `changed` differs.
        ParamTable builtOn = table;
        if (c.changed != ParamColumn::ConfirmedValue)
            builtOn.set(c.menu, 1, c.changed, c.before);
        RebuildRowsForUnit(builtOn, target);
        const ParamCell none;
        EXPECT_EQ(table.at(c.menu, 1, ParamColumn::ConfirmedValue) == none, !c.valuesKept);
        EXPECT_EQ(table.at(c.menu, 1, ParamColumn::WorkingValue) == none, !c.valuesKept);
        if (c.valuesKept) {
            EXPECT_EQ(table.at(c.menu, 1, ParamColumn::WorkingValue), ParamCell(530));
        }
    }
}
