// The rows of the open windows after an identification: the real main window over Modbus TCP to
// the simulator, the windows opened from the toolbar's "Setup" as the user opens them, then the
// Info screen's "Read All Parameters" clicked, which identifies the unit again and gives the
// program the model's rows afresh from the memory map. Every row of every open window then
// writes the register, with the conversion and the list, that the same window opened afresh has.

#include "SetupWindowsE2E.h"
#include "WindowInput.h"

#include "core/FormRegistry.h"
#include "core/ShellState.h"
#include "flowmeter/StrevixMService.h"
#include "params/ParamState.h"
#include "params/ParameterScreen.h"
#include "rows/RowWidgets.h"
#include "screens/link/LinkModemWindows.h"
#include "screens/link/frmQuickSVellLink.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "screens/setup/frmInfo.h"
#include "switches/SwitchSetupService.h"
#include "switches/frmCorvSetup.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <map>
#include <string>

using namespace vz;
using namespace vz::test;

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
    // The Info screen's "Read All Parameters", clicked with the mouse.
    void clickInfoReadAll()
    {
        frmInfo* info = setupScreens->info();
        ASSERT_TRUE(info && info->isVisible());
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
};

void PrintTo(const Family& f, std::ostream* os)
{
    *os << f.name;
}

class RowsOfEveryFamily : public RowsAfterIdentification, public ::testing::WithParamInterface<Family> {};

}  // namespace

// Every window with rows that the unit offers, opened and read; then the Info screen's Read All:
// each row of each window equals the row of the same window opened afresh on the same unit.
TEST_P(RowsOfEveryFamily, EachRowIsTheRowOfAFreshWindow)
{
    const Family& f = GetParam();
    VZ_GIVE_ACCESS_LEVEL(7);
    // The firmware advice comes once, with the first identification.
    if (f.oldFirmware)
        prompts.expectMessage(Prompts::OK, QString::fromLatin1(f.oldFirmware), "Old Firmware");
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(f.model, f.sub)));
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

INSTANTIATE_TEST_SUITE_P(
    Families, RowsOfEveryFamily,
    ::testing::Values(Family{"LevelTransmitter0", 0, -1, 0, nullptr}, Family{"Model1", 1, -1, 1, nullptr},
                      Family{"Model2", 2, -1, 2, nullptr}, Family{"Model7", 7, -1, 7, nullptr},
                      Family{"FlowTransmitter8", 8, -1, 8, nullptr}, Family{"Radar11", 11, -1, 11, nullptr},
                      Family{"DualSensor19", 19, -1, 19, nullptr}, Family{"Switch21", 21, -1, 21, nullptr},
                      Family{"Switch22", 22, -1, 22, nullptr}, Family{"Switch23", 23, -1, 23, nullptr},
                      Family{"Switch24", 24, -1, 24, nullptr}, Family{"Switch25", 25, -1, 25, nullptr},
                      Family{"Switch26", 26, -1, 26, nullptr}, Family{"RemoteSwitch24", 20, 24, 24, "Current Sensor version is 1.30"},
                      Family{"LinkModem5", 5, -1, 5, nullptr}),
    [](const ::testing::TestParamInfo<Family>& p) { return std::string(p.param.name); });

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
