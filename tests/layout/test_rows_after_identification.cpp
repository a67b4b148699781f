// The rows of the open windows after an identification: the real main window over Modbus TCP to
// the simulator, the windows opened from the toolbar's "Setup" and "Diagnostic" as the user opens
// them, then the Info screen's "Read All Parameters" clicked, which identifies the unit again and
// gives the program the model's rows afresh from the memory map. Every row of every open window
// then writes the register, with the conversion and the list, that the same window opened afresh
// has; the diagnostics window's slots keep the parameters the user chose.

#include "Installed.h"
#include "SetupWindowsE2E.h"
#include "WheelWalk.h"
#include "WindowInput.h"

#include "core/FormRegistry.h"
#include "core/Exchange.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "diagnostics/DiagnosticsService.h"
#include "diagnostics/frmDiagnostics.h"
#include "flowmeter/StrevixMService.h"
#include "params/ParamState.h"
#include "params/ParameterScreen.h"
#include "params/RegisterMap.h"
#include "rows/RowWidgets.h"
#include "screens/link/LinkModemWindows.h"
#include "screens/link/frmQuickSVellLink.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "screens/quickstart_output/frmQuickStart.h"
#include "screens/setup/frmInfo.h"
#include "service/ServiceToolsService.h"
#include "switches/SwitchSetupService.h"
#include "switches/frmCorvSetup.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <iostream>
#include <map>
#include <set>
#include <string>

using namespace vz;
using namespace vz::test;
using vz::diag::frmDiagnostics;

namespace {

// The parameter windows by their registry entry, with the menu of the table their rows show.
struct ScreenEntry {
    FormId id;
    const char* name;
    int menu;
};
constexpr ScreenEntry kScreens[] = {
    {FormId::QuickStart, "Quick Start", 0},        {FormId::CorvSetup, "switch set-up", 0},
    {FormId::QuickSVellLink, "link-modem set-up", 0}, {FormId::OutputAdjust, "Output Adjustment", 1},
    {FormId::TxSetup, "Transducer Set-up", 2},     {FormId::Track, "Tracking", 3},
    {FormId::Factory, "Factory", 4},               {FormId::Info, "Info screen", 10},
};

// The items of the toolbar's "Setup" that open a window with rows; the Info screen first, as the
// other windows' rows build on the unit it identified.
constexpr const char* kItems[] = {"InfoScreen", "QuickStart", "OutputAdjust", "TxSetup", "Tracking", "Factory"};

// What a row writes and how: its registers, conversion, limits and kind in the table, and the
// entries of its list.
QString rowDefinition(const ParameterScreen& screen, int menu, int row)
{
    static const std::pair<ParamColumn, const char*> columns[] = {
        {ParamColumn::AddressDec, "AddressDec"},       {ParamColumn::AddressDecNew, "AddressDecNew"},
        {ParamColumn::resolution, "resolution"},       {ParamColumn::DisplayFactor, "DisplayFactor"},
        {ParamColumn::Units, "Units"},                 {ParamColumn::dataFormat, "dataFormat"},
        {ParamColumn::min, "min"},                     {ParamColumn::max, "max"},
        {ParamColumn::Type, "Type"},                   {ParamColumn::Label, "Label"},
    };
    QStringList parts;
    for (const auto& [column, name] : columns) {
        const ParamCell& cell = params().gvParamTable.at(menu, row, column);
        parts << QStringLiteral("%1=%2").arg(QLatin1String(name), cell.isNull() ? QStringLiteral("NULL") : cell.toText());
    }
    auto* box = dynamic_cast<ComboRow*>(const_cast<ParameterScreen&>(screen).cboParameter(row));
    QStringList list;
    if (box && !box->box()->isEditable()) {
        for (int i = 0; i < box->box()->count(); ++i)
            list << box->box()->itemText(i);
    }
    parts << QStringLiteral("list=[%1]").arg(list.join(QLatin1Char('|')));
    return parts.join(QStringLiteral("; "));
}

// Every row of every loaded parameter window, by window name and row.
using Rows = std::map<std::string, std::map<int, QString>>;

Rows rowsOfOpenWindows()
{
    Rows rows;
    for (const ScreenEntry& s : kScreens) {
        auto* screen = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(s.id));
        if (!screen)
            continue;
        for (int r = 0; screen->cboParameter(r); ++r)
            rows[s.name][r] = rowDefinition(*screen, s.menu, r);
    }
    return rows;
}

class RowsAfterIdentification : public SetupWindowsE2E {
protected:
    void SetUp() override
    {
        SetupWindowsE2E::SetUp();
        if (!HasFatalFailure())
            diagnostics = std::make_unique<diag::DiagnosticsService>();
    }
    void TearDown() override
    {
        diagnostics.reset();
        SetupWindowsE2E::TearDown();
    }

    // The toolbar's "Diagnostic" clicked, and the window activated as the window system does
    // it; null when the unit offers no diagnostics.
    frmDiagnostics* openDiagnostics()
    {
        QToolButton* button = window->toolbarButton(QStringLiteral("Diagnostic"));
        if (!button || !button->isVisible() || !button->isEnabled())
            return nullptr;
        button->click();
        settleWindows();
        frmDiagnostics* w = diagnostics->window();
        if (w)
            activate(*w);
        return w;
    }
    void activate(frmDiagnostics& w)
    {
        w.activateWindow();
        emit qApp->focusWindowChanged(w.windowHandle());
        settleWindows();
    }
    // One interval of the window's poll on the virtual clock.
    void nextTick(frmDiagnostics& w) { WaitMs(w.logic().DiagTimer().interval()); }
    // Ticks of the poll, one at least, until the shown slots have read their values (their boxes
    // take entries again), as the user sees them before choosing; at most 20.
    void slotsRead(frmDiagnostics& w)
    {
        nextTick(w);
        const auto pending = [&w] {
            QStringList due;
            for (int row = 14; row <= 16; ++row) {
                if (w.valueBox(row)->isVisible() && !w.valueBox(row)->isEnabled())
                    due << QString::number(row);
            }
            return due;
        };
        for (int tick = 0; tick < 20 && !pending().isEmpty(); ++tick)
            nextTick(w);
        ASSERT_TRUE(pending().isEmpty()) << "slots not read: " << pending().join(", ").toStdString();
    }

    std::unique_ptr<diag::DiagnosticsService> diagnostics;

    // The item of the toolbar's "Setup" when the unit offers it; false when it does not.
    bool openItem(const char* key)
    {
        QAction* item = window->buttonMenuItem(QStringLiteral("Parameters"), QString::fromLatin1(key));
        if (!item || !item->isVisible() || !item->isEnabled())
            return false;
        item->trigger();
        settleWindows();
        return true;
    }
    // The windows the unit offers, opened (and read) as the user opens them.
    QStringList openWindows()
    {
        QStringList opened;
        for (const char* key : kItems) {
            if (openItem(key))
                opened << QString::fromLatin1(key);
        }
        return opened;
    }
    void closeParameterWindows()
    {
        for (const ScreenEntry& s : kScreens) {
            if (auto* w = dynamic_cast<QWidget*>(FormRegistry::instance().form(s.id)))
                w->close();
            settleWindows();
        }
    }
    // The Info screen's "Read All Parameters", clicked with the mouse: the click activates the
    // Info screen first, as the window system does.
    void clickInfoReadAll()
    {
        frmInfo* info = setupScreens->info();
        ASSERT_TRUE(info && info->isVisible());
        info->activateWindow();
        emit qApp->focusWindowChanged(info->windowHandle());
        settleWindows();
        auto* read = dynamic_cast<WidgetButton*>(info->cmdFunction(0));
        ASSERT_TRUE(read && read->widget()->isEnabled());
        QTest::mouseClick(read->widget(), Qt::LeftButton);
        settleWindows();
    }

};

struct Family {
    const char* name;
    int model, sub;  // the simulator's image
    int identified;  // the model code the program identifies
    const char* oldFirmware;  // the advice the Info screen gives on this unit, or nullptr
    int softVersion = 0;  // the unit's firmware (register 3) where not the image's
    int txFrequency = 0;  // its transducer's frequency in kHz (register 402) where not the image's
};

// The simulator's image of the family.
sim::RegisterImage familyImage(const Family& f)
{
    sim::RegisterImage image = modelImage(f.model, f.sub);
    if (f.softVersion)
        image.setValue(3, quint16(f.softVersion));
    if (f.txFrequency)
        image.setValue(402, quint16(f.txFrequency));
    return image;
}

void PrintTo(const Family& f, std::ostream* os)
{
    *os << f.name;
}

constexpr Family kFamilies[] = {
    {"LevelTransmitter0", 0, -1, 0, nullptr}, {"LevelTransmitter0v580", 0, -1, 0, nullptr, 580},
    {"SonarSeries0", 0, -1, 0, nullptr, 580, 151}, {"Model1", 1, -1, 1, nullptr},
    {"Model2", 2, -1, 2, nullptr},            {"Model7", 7, -1, 7, nullptr},
    {"FlowTransmitter8", 8, -1, 8, nullptr},  {"Radar11", 11, -1, 11, nullptr},
    {"DualSensor19", 19, -1, 19, nullptr},    {"Switch21", 21, -1, 21, nullptr},
    {"Switch22", 22, -1, 22, nullptr},        {"Switch23", 23, -1, 23, nullptr},
    {"Switch24", 24, -1, 24, nullptr},        {"Switch25", 25, -1, 25, nullptr},
    {"Switch26", 26, -1, 26, nullptr},        {"RemoteSwitch24", 20, 24, 24, "Current Sensor version is 1.30"},
    {"LinkModem5", 5, -1, 5, nullptr},
};

// A family's unit connected from the main window; the firmware advice comes once, with the first
// identification.
class OfEveryFamily : public RowsAfterIdentification, public ::testing::WithParamInterface<Family> {
protected:
    void connectFamily(const Family& f)
    {
        if (f.oldFirmware)
            prompts.expectMessage(Prompts::OK, QString::fromLatin1(f.oldFirmware), "Old Firmware");
        ASSERT_NO_FATAL_FAILURE(connectMain(familyImage(f)));
    }
};

class RowsOfEveryFamily : public OfEveryFamily {};

}  // namespace

// Every window with rows that the unit offers, opened and read; then the Info screen's Read All:
// each row of each window equals the row of the same window opened afresh on the same unit.
TEST_P(RowsOfEveryFamily, EachRowIsTheRowOfAFreshWindow)
{
    const Family& f = GetParam();
    VZ_GIVE_ACCESS_LEVEL(7);
    ASSERT_NO_FATAL_FAILURE(connectFamily(f));
    ASSERT_EQ(shell().identity.ModelCode, f.identified);
    const QStringList opened = openWindows();
    ASSERT_GE(opened.size(), 2) << opened.join(", ").toStdString();

    ASSERT_NO_FATAL_FAILURE(clickInfoReadAll());
    ASSERT_EQ(shell().identity.ModelCode, f.identified);
    const Rows afterIdentification = rowsOfOpenWindows();

    closeParameterWindows();
    ASSERT_EQ(openWindows(), opened);
    const Rows fresh = rowsOfOpenWindows();

    ASSERT_EQ(afterIdentification.size(), fresh.size());
    for (const auto& [name, rows] : fresh) {
        ASSERT_TRUE(afterIdentification.count(name)) << name;
        for (const auto& [row, definition] : rows)
            EXPECT_EQ(afterIdentification.at(name).at(row), definition) << name << ", row " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, RowsOfEveryFamily, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& p) { return std::string(p.param.name); });

// Connect clicked on the main window: the Info screen identifies the unit and reads its blocks,
// which empty panel 1 row by row; afterwards panel 1 says which unit was identified.
TEST_F(RowsAfterIdentification, TheUnitIdentifiedIsSaidOnPanelOneAfterConnect)
{
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(22)));
    ASSERT_EQ(shell().identity.ModelCode, 22);
    EXPECT_EQ(StatusPanel(), "*Reading ID: 1 was Successful. Model is Corvatin Vibration.");
}

// The switch window of a smart switch 22 at level 3, opened with the toolbar's "Setup"; the
// Info screen's Read All; then VibratePower "2" picked with the mouse and Tab: the unit's
// register 63 (VibratePower) takes 2, and register 42 (Thresh Digit) is left as it was.
TEST_F(RowsAfterIdentification, VibratePowerWritesItsOwnRegisterAfterTheInfoScreensReadAll)
{
    VZ_GIVE_ACCESS_LEVEL(3);
    sim::RegisterImage image = modelImage(22);
    image.setValue(63, 3);  // VibratePower 3
    ASSERT_NO_FATAL_FAILURE(connectMain(image));
    ASSERT_EQ(shell().identity.ModelCode, 22);
    ASSERT_TRUE(openItem("QuickStart"));
    frmCorvSetup* sw = switchSetup->window();
    ASSERT_TRUE(sw && sw->isVisible());
    ASSERT_NO_FATAL_FAILURE(clickInfoReadAll());
    const int threshDigit = sim.bus().unit(1)->image().value(42);
    ASSERT_EQ(sim.bus().unit(1)->image().value(63), 3);

    sw->activateWindow();
    settleWindows();
    QComboBox* vibratePower = sw->valueBox(12);
    ASSERT_TRUE(vibratePower && vibratePower->isVisible());
    ASSERT_TRUE(sw->labelWidget(12)->text().startsWith("VibratePower")) << sw->labelWidget(12)->text().toStdString();
    ASSERT_TRUE(chooseWithMouse(vibratePower, QStringLiteral("2")));
    ASSERT_EQ(QApplication::focusWidget(), vibratePower);
    pressKey(Qt::Key_Tab);
    settleWindows();

    EXPECT_EQ(sim.bus().unit(1)->image().value(63), 2);
    EXPECT_EQ(sim.bus().unit(1)->image().value(42), threshDigit);
    EXPECT_EQ(vibratePower->currentText(), "2");
}

// Another unit of the same model on the line (hang up, the unit replaced by a smart switch 22 of
// older firmware, Connect): the windows stay open, and their rows are those the same windows
// have when opened afresh on that unit, not the rows built for the unit before.
TEST_F(RowsAfterIdentification, AnotherUnitOfTheModelGivesTheRowsOfItsOwnFirmware)
{
    VZ_GIVE_ACCESS_LEVEL(7);
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(22)));
    ASSERT_EQ(shell().identity.ModelCode, 22);
    const QStringList opened = openWindows();
    ASSERT_TRUE(opened.contains("QuickStart")) << opened.join(", ").toStdString();

    sim::RegisterImage older = modelImage(22);
    older.setValue(3, 127);  // software version 1.27 (the simulator's sensor has it too)
    window->toolbarButton(1)->click();  // Hangup
    settleWindows();
    sim.bus().removeUnit(1);
    sim.bus().addUnit(1, older);
    prompts.expectMessage(Prompts::OK, "Current Sensor version is 1.27", "Old Firmware");
    window->toolbarButton(1)->click();  // Connect
    settleWindows();
    ASSERT_EQ(shell().identity.ModelCode, 22);
    ASSERT_EQ(shell().identity.SoftVersion, 127.0f);
    ASSERT_TRUE(switchSetup->window() && switchSetup->window()->isVisible()) << "the switch window stays";
    const Rows afterIdentification = rowsOfOpenWindows();

    closeParameterWindows();
    ASSERT_EQ(openWindows(), opened);
    const Rows fresh = rowsOfOpenWindows();
    ASSERT_TRUE(afterIdentification.count("switch set-up"));
    for (const auto& [name, rows] : fresh) {
        if (!afterIdentification.count(name))
            continue;  // a window the new unit's Connect closed
        for (const auto& [row, definition] : rows)
            EXPECT_EQ(afterIdentification.at(name).at(row), definition) << name << ", row " << row;
    }
}

namespace {

// The diagnostics window's rows (menu 5: the live rows and the three slots' value boxes) with
// their label and whether they show, and its three choosers with their entries and choice.
std::map<int, QString> diagnosticsRows(frmDiagnostics& w)
{
    std::map<int, QString> rows;
    for (int r = 0; w.cboParameter(r); ++r) {
        rows[r] = rowDefinition(w, 5, r) + QStringLiteral("; caption=") + w.rowLabel(r)->text()
            + (w.valueBox(r)->isVisible() ? QStringLiteral("; shown") : QStringLiteral("; hidden"));
    }
    for (int k = 0; k < 3; ++k) {
        QComboBox* chooser = w.cboDiag(k);
        QStringList entries;
        for (int i = 0; i < chooser->count(); ++i)
            entries << chooser->itemText(i);
        rows[100 + k] = QStringLiteral("chooser [%1] choice %2; %3")
                            .arg(entries.join(QLatin1Char('|')), chooser->currentText(),
                                 chooser->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"));
    }
    return rows;
}

// What the user sets in the window: in each shown chooser its last entry other than its choice,
// picked with the mouse, and the flow view where the unit offers it. The entries picked.
QStringList setUsersChoices(frmDiagnostics& w)
{
    QStringList picked;
    for (int k = 0; k < 3; ++k) {
        QComboBox* chooser = w.cboDiag(k);
        QString pick;
        for (int i = chooser->count() - 1; chooser->isVisible() && i >= 0 && pick.isEmpty(); --i) {
            if (i != chooser->currentIndex() && !chooser->itemText(i).isEmpty())
                pick = chooser->itemText(i);
        }
        if (!pick.isEmpty()) {
            EXPECT_TRUE(chooseWithMouse(chooser, pick)) << "chooser " << k << ": " << pick.toStdString();
            settleWindows();
        }
        picked << pick;
    }
    if (w.togStrevix()->isVisible()) {
        QTest::mouseClick(w.togStrevix(), Qt::LeftButton);
        settleWindows();
    }
    return picked;
}

void setSameChoices(frmDiagnostics& w, const QStringList& picked)
{
    for (int k = 0; k < picked.size(); ++k) {
        if (!picked[k].isEmpty()) {
            EXPECT_TRUE(chooseWithMouse(w.cboDiag(k), picked[k])) << "chooser " << k << ": " << picked[k].toStdString();
            settleWindows();
        }
    }
    if (w.togStrevix()->isVisible()) {
        QTest::mouseClick(w.togStrevix(), Qt::LeftButton);
        settleWindows();
    }
}

class DiagnosticsOfEveryFamily : public OfEveryFamily {};

}  // namespace

// The diagnostics window open beside the Info screen, its choosers set by the user; then the
// Info screen's Read All identifies the unit (the main window's Hangup and a change of unit close
// the diagnostics window): every row and chooser of the window equals those of the window opened
// afresh with the same choices.
TEST_P(DiagnosticsOfEveryFamily, EachRowAndChooserIsThatOfAFreshWindow)
{
    const Family& f = GetParam();
    VZ_GIVE_ACCESS_LEVEL(7);
    ASSERT_NO_FATAL_FAILURE(connectFamily(f));
    ASSERT_TRUE(openItem("InfoScreen"));
    frmDiagnostics* w = openDiagnostics();
    ASSERT_NE(w, nullptr);
    ASSERT_NO_FATAL_FAILURE(slotsRead(*w));
    const QStringList picked = setUsersChoices(*w);
    ASSERT_NO_FATAL_FAILURE(slotsRead(*w));

    ASSERT_NO_FATAL_FAILURE(clickInfoReadAll());
    ASSERT_EQ(shell().identity.ModelCode, f.identified);
    ASSERT_EQ(diagnostics->window(), w) << "the window stays open";

    activate(*w);
    ASSERT_NO_FATAL_FAILURE(slotsRead(*w));
    const std::map<int, QString> afterIdentification = diagnosticsRows(*w);

    w->close();
    settleWindows();
    ASSERT_EQ(diagnostics->window(), nullptr);
    frmDiagnostics* fresh = openDiagnostics();
    ASSERT_NE(fresh, nullptr);
    ASSERT_NO_FATAL_FAILURE(slotsRead(*fresh));
    setSameChoices(*fresh, picked);
    ASSERT_NO_FATAL_FAILURE(slotsRead(*fresh));
    const std::map<int, QString> freshRows = diagnosticsRows(*fresh);

    ASSERT_EQ(afterIdentification.size(), freshRows.size());
    for (const auto& [row, definition] : freshRows)
        EXPECT_EQ(afterIdentification.at(row).toStdString(), definition.toStdString()) << "row " << row;
}

// The link modem has no diagnostics window.
INSTANTIATE_TEST_SUITE_P(Families, DiagnosticsOfEveryFamily,
                         ::testing::ValuesIn(std::begin(kFamilies), std::end(kFamilies) - 1),
                         [](const ::testing::TestParamInfo<Family>& p) { return std::string(p.param.name); });

// A level transmitter at level 7 with the Info screen and the diagnostics window open,
// "RecoverInc :" chosen in the second slot; then the Info screen's Read All; "2.5" typed into the
// slot's box and Tab: the next tick writes 250 to register 434 (RecoverInc), and RecoverMax (433)
// keeps its value.
TEST_F(RowsAfterIdentification, ADiagnosticsSlotWritesTheChosenParameterAfterTheInfoScreensReadAll)
{
    VZ_GIVE_ACCESS_LEVEL(7);
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(0)));
    ASSERT_TRUE(openItem("InfoScreen"));
    frmDiagnostics* w = openDiagnostics();
    ASSERT_NE(w, nullptr);
    ASSERT_NO_FATAL_FAILURE(slotsRead(*w));
    ASSERT_TRUE(chooseWithMouse(w->cboDiag(1), QStringLiteral("RecoverInc :")));
    settleWindows();
    ASSERT_NO_FATAL_FAILURE(slotsRead(*w));
    const quint16 recoverMax = sim.bus().unit(1)->image().value(433);
    ASSERT_NE(sim.bus().unit(1)->image().value(434), 250);

    ASSERT_NO_FATAL_FAILURE(clickInfoReadAll());
    ASSERT_EQ(diagnostics->window(), w) << "the window stays open";
    activate(*w);
    ASSERT_NO_FATAL_FAILURE(slotsRead(*w));
    QComboBox* box = w->valueBox(15);
    ASSERT_TRUE(box->isVisible() && box->isEnabled());
    clickInto(box);
    selectAllAsKeyboard();
    typeKeys(QStringLiteral("2.5"));
    pressKey(Qt::Key_Tab);
    settleWindows();
    nextTick(*w);

    EXPECT_EQ(sim.bus().unit(1)->image().value(434), 250) << "panel 1: " << StatusPanel().toStdString();
    EXPECT_EQ(sim.bus().unit(1)->image().value(433), recoverMax);
    EXPECT_EQ(box->currentText(), "2.50");
}

// The transducer of the unit changed under the diagnostics window, 41 -> 151 kHz and back, while
// the window does not poll (the Info screen in front): the Info screen's Read All learns it, and
// the window's title names the unit and its transducer at once, before any poll.
TEST_F(RowsAfterIdentification, TheDiagnosticsTitleFollowsTheTransducerWithoutItsPoll)
{
    VZ_GIVE_ACCESS_LEVEL(7);
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(0)));
    ASSERT_TRUE(openItem("InfoScreen"));
    frmDiagnostics* w = openDiagnostics();
    ASSERT_NE(w, nullptr);
    nextTick(*w);
    ASSERT_TRUE(w->windowTitle().contains("Acoustic Wave - Tx:41KHz")) << w->windowTitle().toStdString();

    struct TransducerStep {
        quint16 khz;
        const char* title;
    };
    for (const TransducerStep step : {TransducerStep{151, "Sonar Series - Tx:151KHz"},
                                      TransducerStep{41, "Acoustic Wave - Tx:41KHz"}}) {
        SCOPED_TRACE(step.khz);
        sim.bus().unit(1)->image().setValue(402, step.khz);
        ASSERT_NO_FATAL_FAILURE(clickInfoReadAll());
        ASSERT_EQ(diagnostics->window(), w) << "the window stays open";
        ASSERT_FALSE(w->logic().DiagTimer().isActive()) << "the window does not poll";
        EXPECT_TRUE(w->windowTitle().contains(step.title)) << w->windowTitle().toStdString();
    }
}

// The unit on the line replaced by another of the model, with the diagnostics window open: the
// Info screen's Read All identifies it, and the window's rows and choosers are those of the window
// opened afresh on that unit with the same choices. The other unit has other firmware, or is long
// range (every limit of the choosers' parameters x 4); the choosers are set by the user, or each
// put on its first entry.
struct OtherUnitOfTheModel {
    const char* name;
    int model;
    int reg;                // the register that tells the units apart
    quint16 before, after;  // its value in the unit before and after
    bool firstEntries;      // each shown chooser put on its first entry; otherwise the user's choices
};

void PrintTo(const OtherUnitOfTheModel& u, std::ostream* os)
{
    *os << u.name;
}

class DiagnosticsForAnotherUnitOfTheModel : public RowsAfterIdentification,
                                           public ::testing::WithParamInterface<OtherUnitOfTheModel> {
protected:
    // Each shown chooser on its first entry, picked with the mouse where it is not; the entries
    // picked.
    static QStringList putOnFirstEntries(frmDiagnostics& w)
    {
        QStringList picked;
        for (int k = 0; k < 3; ++k) {
            QComboBox* chooser = w.cboDiag(k);
            QString pick;
            if (chooser->isVisible() && chooser->count() > 0 && chooser->currentIndex() != 0) {
                pick = chooser->itemText(0);
                EXPECT_TRUE(chooseWithMouse(chooser, pick)) << "chooser " << k << ": " << pick.toStdString();
                settleWindows();
            }
            picked << pick;
        }
        return picked;
    }
};

TEST_P(DiagnosticsForAnotherUnitOfTheModel, RowsAndChoosersAreThoseOfAFreshWindow)
{
    const OtherUnitOfTheModel& u = GetParam();
    VZ_GIVE_ACCESS_LEVEL(7);
    sim::RegisterImage image = modelImage(u.model);
    image.setValue(3, 580);
    image.setValue(u.reg, u.before);
    ASSERT_NO_FATAL_FAILURE(connectMain(image));
    ASSERT_TRUE(openItem("InfoScreen"));
    frmDiagnostics* w = openDiagnostics();
    ASSERT_NE(w, nullptr);
    ASSERT_NO_FATAL_FAILURE(slotsRead(*w));
    const QStringList picked = u.firstEntries ? putOnFirstEntries(*w) : setUsersChoices(*w);
    ASSERT_NO_FATAL_FAILURE(slotsRead(*w));
    if (u.firstEntries) {
        ASSERT_EQ(w->cboDiag(0)->currentIndex(), 0);
    }

    image.setValue(u.reg, u.after);
    sim.bus().removeUnit(1);
    sim.bus().addUnit(1, image);
    ASSERT_NO_FATAL_FAILURE(clickInfoReadAll());
    ASSERT_EQ(diagnostics->window(), w) << "the window stays open";
    activate(*w);
    ASSERT_NO_FATAL_FAILURE(slotsRead(*w));
    const std::map<int, QString> afterIdentification = diagnosticsRows(*w);

    w->close();
    settleWindows();
    frmDiagnostics* fresh = openDiagnostics();
    ASSERT_NE(fresh, nullptr);
    ASSERT_NO_FATAL_FAILURE(slotsRead(*fresh));
    setSameChoices(*fresh, picked);
    ASSERT_NO_FATAL_FAILURE(slotsRead(*fresh));
    const std::map<int, QString> freshRows = diagnosticsRows(*fresh);
    ASSERT_EQ(afterIdentification.size(), freshRows.size());
    for (const auto& [row, definition] : freshRows)
        EXPECT_EQ(afterIdentification.at(row).toStdString(), definition.toStdString()) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(
    Units, DiagnosticsForAnotherUnitOfTheModel,
    ::testing::Values(OtherUnitOfTheModel{"Firmware580To590", 0, 3, 580, 590, false},
                      OtherUnitOfTheModel{"LongRangeChoosersOnTheirFirstEntries", 0, RegTypeWord, 0x0000, 0x0002, true}),
    [](const ::testing::TestParamInfo<OtherUnitOfTheModel>& p) { return std::string(p.param.name); });

// "RecoverInc :" chosen in the second slot right after the window opened, before its first
// reads: once read, the slot's row is RecoverInc's, and "2.5" typed and Tab writes register 434.
TEST_F(RowsAfterIdentification, ASlotChosenBeforeItsFirstReadWritesTheChosenParameter)
{
    VZ_GIVE_ACCESS_LEVEL(7);
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(0)));
    frmDiagnostics* w = openDiagnostics();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(chooseWithMouse(w->cboDiag(1), QStringLiteral("RecoverInc :")));
    settleWindows();
    ASSERT_NO_FATAL_FAILURE(slotsRead(*w));
    const quint16 recoverMax = sim.bus().unit(1)->image().value(433);
    QComboBox* box = w->valueBox(15);
    clickInto(box);
    selectAllAsKeyboard();
    typeKeys(QStringLiteral("2.5"));
    pressKey(Qt::Key_Tab);
    settleWindows();
    nextTick(*w);
    EXPECT_EQ(sim.bus().unit(1)->image().value(434), 250);
    EXPECT_EQ(sim.bus().unit(1)->image().value(433), recoverMax);
}

// "RecoverInc :" chosen in the second slot before its first read, where the slot's row as it
// stands shares one thing only with RecoverInc's: its label, or its register (a parameter read in
// tenths at register 434). Once read, the row is RecoverInc's: "2.5" typed and Tab writes 250 to
// register 434, nothing to 433.
struct SharedWithTheChoice {
    const char* name;
    ParamColumn shared;
    int sharedValue;    // -1: the label, RecoverInc's
    ParamColumn other;  // set too, so that the row stays another parameter
    int otherValue;
};

class SlotBeforeItsFirstRead : public RowsAfterIdentification,
                               public ::testing::WithParamInterface<SharedWithTheChoice> {};

TEST_P(SlotBeforeItsFirstRead, TakesTheChoiceThatSharesOneThingWithItsRow)
{
    const SharedWithTheChoice& c = GetParam();
    VZ_GIVE_ACCESS_LEVEL(7);
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(0)));
    frmDiagnostics* w = openDiagnostics();
    ASSERT_NE(w, nullptr);
    ParamTable& table = params().gvParamTable;
    const ParamCell label = table.at(7, 2, ParamColumn::Label);
    ASSERT_TRUE(label.toText().startsWith(QStringLiteral("RecoverInc"))) << label.toText().toStdString();
    ASSERT_FALSE(table.at(5, 15, ParamColumn::Label) == label);
    table.set(5, 15, c.shared, c.sharedValue < 0 ? label : ParamCell(c.sharedValue));
    table.set(5, 15, c.other, ParamCell(c.otherValue));
    ASSERT_TRUE(chooseWithMouse(w->cboDiag(1), QStringLiteral("RecoverInc :")));
    settleWindows();
    ASSERT_NO_FATAL_FAILURE(slotsRead(*w));
    sim.bus().unit(1)->image().setValue(433, 7);
    sim.bus().unit(1)->image().setValue(434, 7);
    QComboBox* box = w->valueBox(15);
    clickInto(box);
    selectAllAsKeyboard();
    typeKeys(QStringLiteral("2.5"));
    pressKey(Qt::Key_Tab);
    settleWindows();
    nextTick(*w);
    EXPECT_EQ(sim.bus().unit(1)->image().value(434), 250) << "panel 1: " << StatusPanel().toStdString();
    EXPECT_EQ(sim.bus().unit(1)->image().value(433), 7);
}

INSTANTIATE_TEST_SUITE_P(Shared, SlotBeforeItsFirstRead,
                         ::testing::Values(SharedWithTheChoice{"LabelOnly", ParamColumn::Label, -1,
                                                               ParamColumn::AddressDecNew, 433},
                                           SharedWithTheChoice{"RegisterOnly", ParamColumn::AddressDecNew, 434,
                                                               ParamColumn::resolution, 10}),
                         [](const ::testing::TestParamInfo<SharedWithTheChoice>& p) { return std::string(p.param.name); });

namespace {

// A change of the unit's identity under open windows: the simulator's firmware version
// (register 3) and transducer frequency (register 402) before and after.
struct IdentityChange {
    const char* name;
    int model;
    int softBefore, txBefore;
    int softAfter, txAfter;
};

void PrintTo(const IdentityChange& c, std::ostream* os)
{
    *os << c.name;
}

// How the program learns that the unit changed: the Info screen's Read All clicked from another
// window (the click activates the Info screen), the same with the Info screen already the active
// window (its Read All clicked just before the change), Hangup and Connect, or Hangup and the
// register test panel's "Read", which connects and identifies the unit without the Info screen's
// read.
enum class Learn { InfoClicked, InfoActive, Connect, ConnectWithoutInfo };

const char* learnName(Learn l)
{
    switch (l) {
    case Learn::InfoClicked: return "InfoClicked";
    case Learn::InfoActive: return "InfoActive";
    case Learn::Connect: return "Connect";
    case Learn::ConnectWithoutInfo: return "ConnectWithoutInfo";
    }
    return "";
}

void PrintTo(Learn l, std::ostream* os)
{
    *os << learnName(l);
}

// The amplifier's serial number of the unit before and after the change.
constexpr quint16 kSerialBefore = 4101;
constexpr quint16 kSerialAfter = 4202;

constexpr IdentityChange kIdentityChanges[] = {
    {"Level580From41To151kHz", 0, 580, 41, 580, 151},  {"Level580From151To41kHz", 0, 580, 151, 580, 41},
    {"LevelFrom580To560", 0, 580, 41, 560, 41},        {"LevelFrom560To580", 0, 560, 41, 580, 41},
    {"Radar11From578To577", 11, 578, 11, 577, 11},     {"Model1From562To561", 1, 562, 150, 561, 150},
    {"DualSensor19From41To151kHz", 19, 527, 41, 527, 151},
};

// The captions of the loaded parameter windows (the Transducer Set-up window's says which
// firmware generation it serves), by window name.
std::map<std::string, QString> titlesOfOpenWindows()
{
    std::map<std::string, QString> titles;
    for (const ScreenEntry& s : kScreens) {
        if (auto* w = dynamic_cast<QWidget*>(FormRegistry::instance().form(s.id)))
            titles[s.name] = w->windowTitle();
    }
    return titles;
}

// The windows whose rows the user changes one by one after the unit changed under them.
constexpr ScreenEntry kChangedScreens[] = {
    {FormId::QuickStart, "Quick Start", 0},        {FormId::CorvSetup, "switch set-up", 0},
    {FormId::TxSetup, "Transducer Set-up", 2},     {FormId::Track, "Tracking", 3},
};

// Every prompt the program shows while the rows are changed, answered with its first button (Yes,
// OK), and kept so that the row's result says what was asked.
class AnsweringPrompts : public Prompts {
public:
    QStringList asked;

protected:
    Result showMessage(const MessageBox& box) override
    {
        asked << QStringLiteral("message \"%1\"").arg(box.text);
        switch (box.buttons) {
        case YesNo: case YesNoCancel: return Yes;
        case RetryCancel: return Retry;
        case AbortRetryIgnore: return Ignore;
        default: return OK;
        }
    }
    QString showInput(const InputBox& box) override
    {
        asked << QStringLiteral("input \"%1\"").arg(box.prompt);
        return {};
    }
    QString showFileDialog(const FileDialog& dialog) override
    {
        asked << QStringLiteral("file \"%1\"").arg(dialog.title);
        return {};
    }
    bool showPrinterDialog(const QString&) override { return false; }
};
using ScopedAnsweringPrompts = Installed<Prompts, AnsweringPrompts>;

// The entry the user gives a row: an entry of its list, or a text typed into it.
using RowInputs = std::map<std::string, std::map<int, QString>>;
// What each row showed and what its change sent: its label, its list, the entry, the registers
// written with their values, what the program asked and said.
using RowWrites = std::map<std::string, std::map<int, QString>>;

class RowsAfterAnIdentityChange : public RowsAfterIdentification,
                                  public ::testing::WithParamInterface<std::tuple<IdentityChange, Learn>> {
protected:
    void SetUp() override
    {
        RowsAfterIdentification::SetUp();
        if (!HasFatalFailure())
            serviceTools = std::make_unique<service::ServiceToolsService>();
    }
    void TearDown() override
    {
        serviceTools.reset();
        RowsAfterIdentification::TearDown();
    }
    // The register test panel's buttons.
    std::unique_ptr<service::ServiceToolsService> serviceTools;

    void setUnit(int soft, int tx, quint16 serial)
    {
        sim.bus().unit(1)->image().setValue(3, quint16(soft));
        sim.bus().unit(1)->image().setValue(402, quint16(tx));
        sim.bus().unit(1)->image().setValue(RegSerialNo, serial);
    }
    void setUnitBefore(const IdentityChange& c)
    {
        setUnit(c.softBefore, c.txBefore, kSerialBefore);
        for (const auto& [reg, value] : oldRowsValues)
            sim.bus().unit(1)->image().setValue(reg, value.before);
    }
    void setUnitAfter(const IdentityChange& c)
    {
        setUnit(c.softAfter, c.txAfter, kSerialAfter);
        for (const auto& [reg, value] : oldRowsValues)
            sim.bus().unit(1)->image().setValue(reg, value.after);
    }

    // The registers the rows of every menu of kScreens read in the current table.
    static std::set<int> rowRegisters()
    {
        std::set<int> regs;
        for (const ScreenEntry& s : kScreens) {
            for (int r = 0; r < ParamTable::kRows; ++r) {
                for (const ParamColumn column : {ParamColumn::AddressDec, ParamColumn::AddressDecNew}) {
                    bool ok = false;
                    const int reg = params().gvParamTable.at(s.menu, r, column).toText().toInt(&ok);
                    if (ok && reg > 0)
                        regs.insert(reg);
                }
            }
        }
        return regs;
    }

    // Registers that hold other values before the change than after it, from now on, so that a row
    // still showing what it showed before the change cannot pass for the fresh window's row (the
    // simulated registers held the same values throughout, and a value left from before equalled
    // the fresh one): those that only the rows of the unit as it was read (none of the rows after
    // the change: `afterRegisters`), and the transducer's serial number and ID (Info screen rows 4
    // and 7, which its Read All reads again and no other window shows). Not the unit's identity.
    struct BeforeAfter {
        quint16 before = 0;
        quint16 after = 0;
    };
    std::map<int, BeforeAfter> oldRowsValues;
    void varyRegistersOfOldRows(const std::set<int>& afterRegisters)
    {
        sim::RegisterImage& image = sim.bus().unit(1)->image();
        std::set<int> varied = {401, 404};
        for (const int reg : rowRegisters()) {
            if (!afterRegisters.count(reg) && reg > RegSubModel && reg != 402 && reg != 403)
                varied.insert(reg);
        }
        for (const int reg : varied) {
            const quint16 after = image.value(quint16(reg));
            const quint16 before = reg == 404 ? quint16(after ^ 1) : after < 30000 ? quint16(after + 1000) : quint16(after - 1000);
            oldRowsValues[reg] = {before, after};
            image.setValue(quint16(reg), before);
        }
    }

    // The Info screen's "Read All Parameters" clicked while it is the active window already.
    void clickInfoReadAllAgain()
    {
        frmInfo* info = setupScreens->info();
        ASSERT_TRUE(info && info->isVisible());
        auto* read = dynamic_cast<WidgetButton*>(info->cmdFunction(0));
        ASSERT_TRUE(read && read->widget()->isEnabled());
        QTest::mouseClick(read->widget(), Qt::LeftButton);
        settleWindows();
    }

    // The unit changes under the open windows, and the program learns it as the user lets it.
    void changeUnderTheWindows(const IdentityChange& c, Learn learn)
    {
        switch (learn) {
        case Learn::InfoClicked:
            setUnitAfter(c);
            ASSERT_NO_FATAL_FAILURE(clickInfoReadAll());
            break;
        case Learn::InfoActive:
            ASSERT_NO_FATAL_FAILURE(clickInfoReadAll());
            setUnitAfter(c);
            ASSERT_NO_FATAL_FAILURE(clickInfoReadAllAgain());
            break;
        case Learn::Connect:
            window->toolbarButton(1)->click();  // Hangup
            settleWindows();
            setUnitAfter(c);
            window->toolbarButton(1)->click();  // Connect
            settleWindows();
            ASSERT_TRUE(shell().connected);
            break;
        case Learn::ConnectWithoutInfo: {
            window->toolbarButton(1)->click();  // Hangup
            settleWindows();
            setUnitAfter(c);
            auto* read = window->findChild<QPushButton*>(QStringLiteral("cmdTest0"));
            ASSERT_TRUE(read && read->isVisible() && read->isEnabled());
            QTest::mouseClick(read, Qt::LeftButton);
            settleWindows();
            ASSERT_TRUE(shell().connected);
            // The identification alone says who the unit is.
            EXPECT_EQ(shell().identity.SoftVersion, float(c.softAfter));
            return;
        }
        }
        // Who the unit is now: its firmware, transducer and serial number.
        EXPECT_EQ(shell().identity.SoftVersion, float(c.softAfter));
        EXPECT_EQ(shell().identity.SerialNo, QString::number(kSerialAfter));
    }

    // What each shown row of the open windows shows, by window name and row.
    static Rows shownValues()
    {
        Rows values;
        for (const ScreenEntry& s : kScreens) {
            auto* screen = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(s.id));
            if (!screen)
                continue;
            for (int r = 0; ParamComboBox* box = screen->cboParameter(r); ++r) {
                if (box->Visible())
                    values[s.name][r] = box->Text().trimmed();
            }
        }
        return values;
    }

    // The exchanges a row's change started, ended.
    static void letWorkEnd()
    {
        settleWindows();
        for (int i = 0; i < 500 && IsExchangeBusy(); ++i)
            QTest::qWait(10);
        settleWindows();
    }

    // Each shown row of the windows of kChangedScreens changed once by the user, then left with
    // Tab; the unit's registers written are put back afterwards, so each change meets the unit as
    // it was. chooseInputs: the entry of each row is chosen here (another entry of its list, or
    // "1", "2" when it shows 1) and kept in `inputs`; otherwise the entries in `inputs` are given.
    RowWrites changeEveryRow(RowInputs& inputs, bool chooseInputs)
    {
        RowWrites result;
        ScopedAnsweringPrompts answering;
        for (const ScreenEntry& s : kChangedScreens) {
            auto* screen = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(s.id));
            auto* top = dynamic_cast<QWidget*>(screen);
            if (!screen || !top || !top->isVisible())
                continue;
            for (int r = 0; screen->cboParameter(r); ++r) {
                if (!top->isVisible())
                    break;
                auto* row = dynamic_cast<ComboRow*>(screen->cboParameter(r));
                QComboBox* box = row ? row->box() : nullptr;
                if (!box || !box->isVisible())
                    continue;
                const bool list = !box->isEditable();
                QStringList entries;
                for (int i = 0; list && i < box->count(); ++i)
                    entries << box->itemText(i);
                QString what = QStringLiteral("label \"%1\"; list [%2]")
                                   .arg(screen->labParameter(r) ? screen->labParameter(r)->Caption() : QString(),
                                        entries.join(QLatin1Char('|')));
                if (!box->isEnabled() || row->Locked()) {
                    result[s.name][r] = what + QStringLiteral("; locked");
                    continue;
                }
                QString input;
                if (chooseInputs) {
                    if (list) {
                        for (int i = box->count() - 1; i >= 0 && input.isEmpty(); --i) {
                            if (box->itemText(i) != box->currentText() && !box->itemText(i).isEmpty())
                                input = box->itemText(i);
                        }
                    } else {
                        bool number = false;
                        input = box->currentText().trimmed().toDouble(&number) == 1.0 && number ? QStringLiteral("2")
                                                                                                : QStringLiteral("1");
                    }
                    inputs[s.name][r] = input;
                } else if (inputs.count(s.name) && inputs.at(s.name).count(r)) {
                    input = inputs.at(s.name).at(r);
                }
                what += QStringLiteral("; entry \"%1\"").arg(input);
                if (input.isEmpty()) {
                    result[s.name][r] = what;
                    continue;
                }
                top->activateWindow();
                emit qApp->focusWindowChanged(top->windowHandle());
                settleWindows();
                answering.asked.clear();
                SetStatusPanel(QString());
                const sim::RegisterImage before = sim.bus().unit(1)->image();
                const qsizetype logged = sim.log().entries().size();
                if (list) {
                    if (!chooseWithMouse(box, input)) {
                        result[s.name][r] = what + QStringLiteral("; not in the list");
                        pressKey(Qt::Key_Escape);
                        letWorkEnd();
                        continue;
                    }
                } else {
                    clickInto(box);
                    selectAllAsKeyboard();
                    typeKeys(input);
                }
                pressKey(Qt::Key_Tab);
                letWorkEnd();
                QStringList writes;
                for (qsizetype i = logged; i < sim.log().entries().size(); ++i) {
                    const sim::LogEntry& e = sim.log().entries().at(i);
                    if (!IsWriteRequest(e))
                        continue;
                    if (e.pdu.size() == 5) {
                        const auto word = [&e](int at) {
                            return quint16((quint8(e.pdu.at(at)) << 8) | quint8(e.pdu.at(at + 1)));
                        };
                        writes << QStringLiteral("%1=%2").arg(word(1)).arg(word(3));
                        sim.bus().unit(1)->image().setValue(word(1), before.value(word(1)));
                    } else {
                        writes << QString::fromLatin1(e.pdu.toHex());
                    }
                }
                what += QStringLiteral("; wrote [%1]; asked [%2]; panel 1 \"%3\"")
                            .arg(writes.join(QStringLiteral(", ")), answering.asked.join(QStringLiteral(", ")), StatusPanel());
                result[s.name][r] = what;
            }
        }
        return result;
    }
};

}  // namespace

// Every window with rows open on a unit; then the unit's firmware or transducer changes and the
// user clicks the Info screen's Read All: each row of each window (its label, list, registers,
// conversion, limits and kind) is the row of the same window opened afresh on the unit, and each
// window has the fresh window's caption.
TEST_P(RowsAfterAnIdentityChange, EachRowIsTheRowOfAFreshWindow)
{
    const auto& [c, learn] = GetParam();
    VZ_GIVE_ACCESS_LEVEL(7);
    sim::RegisterImage image = modelImage(c.model);
    image.setValue(3, quint16(c.softBefore));
    image.setValue(402, quint16(c.txBefore));
    image.setValue(RegSerialNo, kSerialBefore);
    ASSERT_NO_FATAL_FAILURE(connectMain(image));
    const QStringList opened = openWindows();
    ASSERT_GE(opened.size(), 2) << opened.join(", ").toStdString();

    // The windows opened afresh on the changed unit.
    setUnitAfter(c);
    ASSERT_NO_FATAL_FAILURE(clickInfoReadAll());
    closeParameterWindows();
    ASSERT_EQ(openWindows(), opened);
    const Rows fresh = rowsOfOpenWindows();
    const Rows freshValues = shownValues();
    const std::map<std::string, QString> freshTitles = titlesOfOpenWindows();
    const std::set<int> freshRegisters = rowRegisters();

    // The windows opened on the unit as it was; then it changes under them.
    setUnitBefore(c);
    ASSERT_NO_FATAL_FAILURE(clickInfoReadAll());
    varyRegistersOfOldRows(freshRegisters);
    closeParameterWindows();
    ASSERT_EQ(openWindows(), opened);
    ASSERT_NO_FATAL_FAILURE(changeUnderTheWindows(c, learn));
    const Rows afterChange = rowsOfOpenWindows();
    const Rows afterValues = shownValues();
    EXPECT_EQ(titlesOfOpenWindows(), freshTitles);
    for (const auto& [name, rows] : fresh) {
        ASSERT_TRUE(afterChange.count(name)) << name << " closed";
        for (const auto& [row, definition] : rows)
            EXPECT_EQ(afterChange.at(name).at(row), definition) << name << ", row " << row;
    }
    // Each row shows the unit's value, or nothing until it is read: never the value of the row
    // that stood there before. (An Info screen not read again keeps what it last read, in the
    // not-read colour.)
    for (const auto& [name, values] : afterValues) {
        if (learn == Learn::ConnectWithoutInfo && name == "Info screen")
            continue;
        for (const auto& [row, shown] : values) {
            const QString unit = freshValues.count(name) && freshValues.at(name).count(row)
                ? freshValues.at(name).at(row) : QString();
            // (A row the fresh window does not read has no value of the unit to compare with.)
            if (!shown.isEmpty() && !unit.isEmpty()) {
                EXPECT_EQ(shown, unit) << name << ", row " << row;
            }
        }
    }
}

// Every window with rows open on a unit; the unit's firmware or transducer changes under them and
// the user clicks the Info screen's Read All. Then each row of Quick Start, the switch window, the
// Transducer Set-up and Tracking is changed once by the user (an entry of its list chosen with the
// mouse, or a number typed; then Tab): the registers written and their values, and the row's
// label and list, are those of the same change in the same window opened afresh on the unit.
TEST_P(RowsAfterAnIdentityChange, EachRowWritesWhatAFreshWindowWrites)
{
    const auto& [c, learn] = GetParam();
    VZ_GIVE_ACCESS_LEVEL(7);
    sim::RegisterImage image = modelImage(c.model);
    image.setValue(3, quint16(c.softBefore));
    image.setValue(402, quint16(c.txBefore));
    image.setValue(RegSerialNo, kSerialBefore);
    ASSERT_NO_FATAL_FAILURE(connectMain(image));
    const QStringList opened = openWindows();
    ASSERT_GE(opened.size(), 2) << opened.join(", ").toStdString();

    // The windows opened afresh on the changed unit; the entries given are chosen there.
    setUnitAfter(c);
    ASSERT_NO_FATAL_FAILURE(clickInfoReadAll());
    closeParameterWindows();
    ASSERT_EQ(openWindows(), opened);
    RowInputs inputs;
    const RowWrites fresh = changeEveryRow(inputs, true);
    ASSERT_FALSE(fresh.empty());

    // The windows opened on the unit as it was; then it changes under them.
    setUnitBefore(c);
    ASSERT_NO_FATAL_FAILURE(clickInfoReadAll());
    closeParameterWindows();
    ASSERT_EQ(openWindows(), opened);
    ASSERT_NO_FATAL_FAILURE(changeUnderTheWindows(c, learn));
    const RowWrites afterChange = changeEveryRow(inputs, false);

    int rows = 0;
    for (const auto& [name, written] : fresh) {
        ASSERT_TRUE(afterChange.count(name)) << name << " closed";
        for (const auto& [row, what] : written) {
            ++rows;
            EXPECT_EQ(afterChange.at(name).count(row) ? afterChange.at(name).at(row).toStdString() : std::string("<no row>"),
                      what.toStdString())
                << name << ", row " << row;
        }
    }
    std::cout << "[ rows     ] " << c.name << " (" << learnName(learn) << "): " << rows << " rows changed in " << fresh.size() << " windows" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Changes, RowsAfterAnIdentityChange,
                         ::testing::Combine(::testing::ValuesIn(kIdentityChanges),
                                            ::testing::Values(Learn::InfoClicked, Learn::InfoActive, Learn::Connect)),
                         [](const ::testing::TestParamInfo<std::tuple<IdentityChange, Learn>>& p) {
                             return std::string(std::get<0>(p.param).name) + "_" + learnName(std::get<1>(p.param));
                         });

// A connection without the Info screen's read: the identification alone tells the open windows of
// another firmware (the transducer and the sensor wait for the Info screen's read).
INSTANTIATE_TEST_SUITE_P(FirmwareChanges, RowsAfterAnIdentityChange,
                         ::testing::Combine(::testing::Values(kIdentityChanges[2], kIdentityChanges[3]),
                                            ::testing::Values(Learn::ConnectWithoutInfo)),
                         [](const ::testing::TestParamInfo<std::tuple<IdentityChange, Learn>>& p) {
                             return std::string(std::get<0>(p.param).name) + "_" + learnName(std::get<1>(p.param));
                         });

// A level transmitter at 5.80 with a 41 kHz transducer, Quick Start open; the transducer becomes
// a 151 kHz one and the user clicks the Info screen's Read All. Quick Start's second row is then
// the sonar series' row, whose list has no application types: "Liquid Slow" picked there with
// the mouse, then Tab, writes nothing: Empty Dist (452) and the control flags (2024) stay.
TEST_F(RowsAfterIdentification, AnApplicationTypeOfTheOldTransducerIsNoLongerOffered)
{
    VZ_GIVE_ACCESS_LEVEL(7);
    sim::RegisterImage image = modelImage(0);
    image.setValue(3, 580);
    image.setValue(402, 41);
    ASSERT_NO_FATAL_FAILURE(connectMain(image));
    ASSERT_TRUE(openItem("InfoScreen"));
    ASSERT_TRUE(openItem("QuickStart"));
    frmQuickStart* qs = quickStart->window();
    ASSERT_TRUE(qs && qs->isVisible());
    auto* row2 = dynamic_cast<ComboRow*>(qs->cboParameter(2));
    ASSERT_TRUE(row2 && row2->box()->findText("Liquid Slow") >= 0);

    sim.bus().unit(1)->image().setValue(402, 151);
    ASSERT_NO_FATAL_FAILURE(clickInfoReadAll());
    const quint16 emptyDist = sim.bus().unit(1)->image().value(452);
    const quint16 controlFlags = sim.bus().unit(1)->image().value(2024);
    qs->activateWindow();
    emit qApp->focusWindowChanged(qs->windowHandle());
    settleWindows();
    EXPECT_FALSE(chooseWithMouse(row2->box(), QStringLiteral("Liquid Slow")));
    pressKey(Qt::Key_Tab);
    settleWindows();

    EXPECT_EQ(sim.bus().unit(1)->image().value(452), emptyDist) << "panel 1: " << StatusPanel().toStdString();
    EXPECT_EQ(sim.bus().unit(1)->image().value(2024), controlFlags);
}
