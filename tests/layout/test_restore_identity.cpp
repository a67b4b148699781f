// A record saved from a unit and restored to the same unit: the real main window on a serial line
// (the simulator behind a pty), Quick Start opened from the toolbar's "Setup", the record saved
// as File > "Save Current Setting" saves it, then loaded as "Load Specific Setting" loads it with
// Yes to both questions. The unit afterwards holds what it held: every register written takes
// the value saved for it. The unit is still known as it was (transducer, serial number), so a
// second load of the same record is accepted and writes the same.

#include "SetupWindowsE2E.h"

#include "core/ConnectionString.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "db/SavedSettings.h"
#include "params/RegisterMap.h"
#include "platform/system/Database.h"
#include "screens/quickstart_output/frmQuickStart.h"
#include "ptyfrontend.h"
#include "shell/SavedSettingsCapture.h"
#include "store/RestoreLogic.h"

#include <QAction>
#include <QToolButton>

#include <map>

using namespace vz;
using namespace vz::test;

namespace {

struct SavedUnit {
    const char* name;
    int softVersion;
    int txFrequency;
};

void PrintTo(const SavedUnit& u, std::ostream* os)
{
    *os << u.name;
}

constexpr SavedUnit kUnits[] = {
    {"Standard41kHz", 580, 41},
    {"SonarSeries151kHz", 580, 151},
    {"Standard560", 560, 41},
};

class SameUnitFixture : public SetupWindowsE2E {
protected:
    void TearDown() override
    {
        if (window && shell().connected) {
            window->toolbarButton(1)->click();
            settleWindows();
        }
        SetupWindowsE2E::TearDown();
    }

    void connectOnThePty(const sim::RegisterImage& image)
    {
        usePty(line);
        sim.bus().addUnit(1, image);
        window = std::make_unique<frmMain>(settings, folders);
        window->onEndProgram = [] {};
        ASSERT_EQ(window->logic().Form_Load(), MainShell::LoadResult::Loaded);
        window->show();
        settleWindows();
        window->toolbarButton(1)->click();
        settleWindows();
        ASSERT_TRUE(shell().connected);
    }
    bool openItem(const char* key)
    {
        QAction* item = window->buttonMenuItem(QStringLiteral("Parameters"), QString::fromLatin1(key));
        if (!item || !item->isVisible() || !item->isEnabled())
            return false;
        item->trigger();
        settleWindows();
        return true;
    }
    // The newest saved record's number.
    static int32_t newestRecord()
    {
        Database db;
        if (!db.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadOnly))
            return -1;
        const auto r = db.query(QStringLiteral("SELECT MAX(RecordNo) FROM Parameter_tbl"), {});
        return r && !r->rows.isEmpty() ? r->rows[0].value(0).toInt() : -1;
    }
    // "Load Specific Setting" of the record, Yes to both questions; the registers written.
    std::map<int, int> load(int32_t recordNo)
    {
        prompts.expectMessage(Prompts::Yes, "Do you want to write the new parameters to the unit?", "Parameter Loading");
        prompts.expectMessage(Prompts::Yes, "Are you sure you wish to overwrite all the current settings with new ones?",
                              "Are You Sure?");
        const qsizetype logged = sim.log().entries().size();
        RestoreRequest request;
        request.mode = RestoreMode::Load;
        request.recordNo = recordNo;
        EXPECT_TRUE(LoadStoredSettings(request));
        settleWindows();
        std::map<int, int> writes;
        for (qsizetype i = logged; i < sim.log().entries().size(); ++i) {
            const sim::LogEntry& e = sim.log().entries().at(i);
            if (e.kind != sim::LogEntry::Kind::Request || e.pdu.size() != 5 || quint8(e.pdu[0]) != 6)
                continue;
            const auto word = [&e](int at) { return (quint8(e.pdu[at]) << 8) | quint8(e.pdu[at + 1]); };
            writes[word(1)] = word(3);
        }
        return writes;
    }

    sim::PtyFrontEnd line{sim};
};

class RestoreToTheSameUnit : public SameUnitFixture, public ::testing::WithParamInterface<SavedUnit> {};

// A unit of each kind for the round trip: its model, and the firmware and transducer put into
// its image (0: the image's own); a switch's application type (0: the image's own); the rows
// saved without a value for want of a read, and the row records do not keep (none: nullptr); a
// register the record must hold and one it must not (0: none); the kind of a remote switch
// (model 20: its register 6).
struct RoundTripUnit {
    const char* name;
    int model;
    int softVersion;
    int txFrequency;
    int switchAppType = 0;
    int rowsNotRead = 0;
    const char* notKept = nullptr;
    int restored = 0;
    int notRestored = 0;
    int remoteKind = -1;
};

void PrintTo(const RoundTripUnit& u, std::ostream* os)
{
    *os << u.name;
}

constexpr RoundTripUnit kRoundTrips[] = {
    {"Standard41kHz", 0, 580, 41},
    {"SonarSeries151kHz", 0, 580, 151},
    {"Standard560", 0, 560, 41},
    {"Radar", 11, 0, 0},
    {"PointLevelSwitch", 21, 0, 0},
    // The row under the application type: the sensitivity at 481 (shown as 255 - register), or
    // the span as a share of the empty distance, which the window writes to register 13: a
    // record names the row, whose register is 481, so it holds no value for it.
    {"SwitchSensitivity", 24, 740, 0, 3, 0, nullptr, 481, 0},
    {"SwitchHiSpan", 24, 740, 0, 4, 0, "HiSpan(%)", 0, 481},
    // Remote switches: their records are named "... Remote" (codes 2021 to 2025), and their
    // switch points and logged levels are sensor registers.
    {"RemotePointLevelSwitch", 20, 0, 0, 0, 0, nullptr, 0, 0, 21},
    {"RemoteSwitchSensitivity", 20, 740, 0, 3, 0, nullptr, 481, 0, 24},
    // The acoustic-wave switch: a smart unit whose records carry code 2026. Its logged levels and
    // temperatures are sensor registers, its gain maximum byte 83 (not the sensor's 483), its
    // mode flags register 55.
    {"AcousticWaveSwitch", 26, 740, 0, 0, 0, nullptr, 83, 483},
};

// A switch's Auto or Manual row is bit 4 of its mode flags, byte 69 (the acoustic-wave switch's
// register 55): a record holds the bit, and a load changes that bit of the register only.
constexpr quint16 kModeFlagsByte = 69;
constexpr quint16 kModeFlags26 = 55;
constexpr quint16 kAutoManual = 1 << 4;

class RestoreRoundTrip : public SameUnitFixture, public ::testing::WithParamInterface<RoundTripUnit> {};

class RemoteSwitchRecords : public SameUnitFixture {
protected:
    // The value the record holds for the row of window formId whose label begins with `label`.
    static QString recordedValue(int32_t recordNo, int formId, const QString& label)
    {
        Database db;
        if (!db.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadOnly))
            return QStringLiteral("(no database)");
        const auto r = db.query(QStringLiteral("SELECT * FROM Parameter_tbl WHERE RecordNo = ? AND FormID = ?"),
                                {recordNo, formId});
        for (int g = 0; r && !r->rows.isEmpty() && g < kSettingsGroups; ++g) {
            if (r->value(0, ParameterCellColumn(g, 1)).toString().startsWith(label))
                return r->value(0, ParameterCellColumn(g, 2)).toString();
        }
        return QStringLiteral("(no such row)");
    }
    // The first row of the record names the model it was saved from.
    static bool renameRecordModel(int32_t recordNo, const QString& model)
    {
        Database db;
        return db.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadWrite)
            && db.exec(QStringLiteral("UPDATE Parameter_tbl SET Model = ? WHERE ParaId = ?"), {model, recordNo});
    }
};

class RestoredRatePreset : public SameUnitFixture {
protected:
    // Quick Start's row r as the window shows it now (a load opens the window again).
    QComboBox* quickStartBox(int r) const
    {
        frmQuickStart* w = quickStart->window();
        return w && w->isVisible() ? w->valueBox(r) : nullptr;
    }
};

// A saved record edited by hand, as a record of another program, model or version may hold its
// rows.
class HandEditedRecord : public SameUnitFixture {
protected:
    // Sets cell `cell` of the group of window formId whose label begins with `label` to `value`.
    static bool editRecordRow(int32_t recordNo, int formId, const QString& label, int cell, const QString& value)
    {
        Database db;
        if (!db.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadWrite))
            return false;
        const auto r = db.query(QStringLiteral("SELECT * FROM Parameter_tbl WHERE RecordNo = ? AND FormID = ?"),
                                {recordNo, formId});
        for (int g = 0; r && !r->rows.isEmpty() && g < kSettingsGroups; ++g) {
            if (r->value(0, ParameterCellColumn(g, 1)).toString().startsWith(label))
                return db.exec(QStringLiteral("UPDATE Parameter_tbl SET %1 = ? WHERE ParaId = ?")
                                   .arg(ParameterCellColumn(g, cell)),
                               {value, r->value(0, QStringLiteral("ParaId"))});
        }
        return false;
    }
    QComboBox* quickStartBox(int r) const
    {
        frmQuickStart* w = quickStart->window();
        return w && w->isVisible() ? w->valueBox(r) : nullptr;
    }
};

constexpr int kFillRateRow = 3;
constexpr int kFillPresetRow = 15;
constexpr quint16 kFillRateRegister = 15;

}  // namespace

TEST_P(RestoreToTheSameUnit, WritesTheSavedValuesAtTheirRegistersAndIsAcceptedAgain)
{
    const SavedUnit& u = GetParam();
    VZ_GIVE_ACCESS_LEVEL(7);
    sim::RegisterImage image = modelImage(0);
    image.setValue(3, quint16(u.softVersion));
    image.setValue(402, quint16(u.txFrequency));
    image.setValue(RegSerialNo, 4321);
    image.setValue(57, 2);  // the sonar series' interface density: its register holds 1 to 6
    ASSERT_NO_FATAL_FAILURE(connectOnThePty(image));
    ASSERT_TRUE(openItem("QuickStart"));
    ASSERT_EQ(shell().identity.TxFrequency, u.txFrequency);

    ASSERT_TRUE(SaveCurrentSettings(1, QStringLiteral("01")));
    ASSERT_TRUE(StoreSettingsRecord(1, 1, 1, QStringLiteral("01"), QStringLiteral("test"), false));
    const int32_t record = newestRecord();
    ASSERT_GT(record, 0);
    const sim::RegisterImage before = sim.bus().unit(1)->image();

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round == 1 ? "first load" : "second load");
        const std::map<int, int> writes = load(record);
        prompts.checkAllUsed();
        EXPECT_EQ(StatusPanel(), "Loading of data finished.");
        // The pause and the run command aside, every register written takes its saved value.
        int rows = 0;
        for (const auto& [reg, value] : writes) {
            if (reg == RegCommand)
                continue;
            ++rows;
            EXPECT_EQ(value, before.value(quint16(reg))) << "register " << reg;
        }
        EXPECT_GT(rows, 5);
        for (const auto& [reg, value] : writes)
            EXPECT_EQ(sim.bus().unit(1)->image().value(quint16(reg)), before.value(quint16(reg))) << "register " << reg;
        // Who the unit is stays known.
        EXPECT_EQ(shell().identity.TxFrequency, u.txFrequency);
        EXPECT_EQ(shell().identity.SerialNo, QStringLiteral("4321"));
    }
}

INSTANTIATE_TEST_SUITE_P(Units, RestoreToTheSameUnit, ::testing::ValuesIn(kUnits),
                         [](const ::testing::TestParamInfo<SavedUnit>& p) { return std::string(p.param.name); });

// Save, change every register the record holds on the unit, load: every register of the unit holds
// what it held when the record was saved (those the record holds) or what it held before the load
// (the others). The radar's percent rows go back as their counts, and its own record is accepted;
// a switch's switch points and logged levels, shown as percentages of its span, go back as the
// register values the unit held.
TEST_P(RestoreRoundTrip, EveryRegisterOfTheUnitHoldsItsSavedValueAgain)
{
    const RoundTripUnit& u = GetParam();
    VZ_GIVE_ACCESS_LEVEL(7);
    sim::RegisterImage image = modelImage(u.model, u.remoteKind);
    if (u.softVersion > 0)
        image.setValue(3, quint16(u.softVersion));
    if (u.txFrequency > 0)
        image.setValue(402, quint16(u.txFrequency));
    if (u.model == 0)
        image.setValue(57, 2);  // the sonar series' interface density: its register holds 1 to 6
    const bool switchUnit = u.model >= 20;
    const quint16 modeFlags = u.model == 26 ? kModeFlags26 : kModeFlagsByte;
    if (switchUnit) {
        image.setValue(60, 16);  // automatic: the switch-on and switch-off points take part
        image.setValue(modeFlags, 16);  // the same byte read alone
    }
    if (u.remoteKind > 0)
        image.setValue(403, 135);  // the sensor's latest firmware: no advice to upgrade it
    if (u.switchAppType > 0) {
        image.setValue(65, quint16(u.switchAppType * 256));
        image.setValue(80, quint16(u.switchAppType));
        image.setValue(481, 100);  // the sensitivity register: 255 - 100 counts shown
    }
    ASSERT_NO_FATAL_FAILURE(connectOnThePty(image));
    ASSERT_TRUE(openItem("QuickStart"));

    ASSERT_TRUE(SaveCurrentSettings(1, QStringLiteral("01")));
    ASSERT_TRUE(StoreSettingsRecord(1, 1, 1, QStringLiteral("01"), QStringLiteral("round trip"), false));
    // Rows the windows' Read All does not read (the radar's Factory rows read by a double click)
    // are read before they are saved: every row holds the unit's value.
    // A row that records do not keep is said as such.
    const QStringList notKept = u.notKept ? QStringList{QString::fromLatin1(u.notKept)} : QStringList{};
    EXPECT_EQ(StatusPanel(), QStringLiteral("Current setting has been saved successfully.") + NotReadRowsText(u.rowsNotRead)
                                 + NotKeptRowsText(notKept));
    const int32_t record = newestRecord();
    ASSERT_GT(record, 0);
    const sim::RegisterImage saved = sim.bus().unit(1)->image();

    // The first load names the registers the record holds; each is then changed on the unit.
    const std::map<int, int> held = load(record);
    prompts.checkAllUsed();

    ASSERT_TRUE(StatusPanel().startsWith("Loading of data finished.")) << StatusPanel().toStdString();
    ASSERT_FALSE(StatusPanel().contains(kLoadedIntoWindowsOnly)) << "the unit's own record is written to it";
    int rows = 0;
    for (const auto& [reg, value] : held) {
        if (reg == RegCommand)
            continue;
        ++rows;
        EXPECT_EQ(value, saved.value(quint16(reg))) << "register " << reg << " written by the first load";
        const quint16 was = sim.bus().unit(1)->image().value(quint16(reg));
        // The mode flags change in the row's bit and in another bit, which the load keeps.
        const bool flags = switchUnit && reg == modeFlags;
        sim.bus().unit(1)->image().setValue(quint16(reg), flags ? quint16(was ^ (kAutoManual | 1))
                                                                : quint16(was == 0 ? 1 : was - 1));
    }
    EXPECT_GT(rows, 5);
    if (u.restored > 0) {
        EXPECT_TRUE(held.count(u.restored)) << "register " << u.restored << " is restored";
    }
    if (u.notRestored > 0) {
        EXPECT_FALSE(held.count(u.notRestored)) << "register " << u.notRestored << " is not restored";
    }
    const sim::RegisterImage changed = sim.bus().unit(1)->image();

    load(record);
    prompts.checkAllUsed();
    EXPECT_TRUE(StatusPanel().startsWith("Loading of data finished.")) << StatusPanel().toStdString();
    EXPECT_FALSE(StatusPanel().contains("the program knows")) << "every row of the unit's own record is known";
    const sim::RegisterImage now = sim.bus().unit(1)->image();
    QList<quint16> every = changed.setAddresses();
    for (const quint16 a : saved.setAddresses())
        if (!every.contains(a))
            every << a;
    for (const quint16 a : every) {
        const bool inRecord = held.count(int(a)) && a != RegCommand;
        quint16 expected = inRecord ? saved.value(a) : changed.value(a);
        if (inRecord && switchUnit && a == modeFlags)
            expected = quint16((changed.value(a) & ~kAutoManual) | (saved.value(a) & kAutoManual));
        EXPECT_EQ(now.value(a), expected) << "register " << a << (inRecord ? " (in the record)" : " (not in the record)");
    }
}

INSTANTIATE_TEST_SUITE_P(Units, RestoreRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTripUnit>& p) { return std::string(p.param.name); });

// The Fill Rate preset, a list of Quick Start alone that follows the rate: the user picks "Fast",
// the record is saved, the unit is set back to the slow rate, and the record is loaded. The rate
// register holds the saved rate again, and the preset and the rate shown are those of the rate the
// unit holds.
TEST_F(RestoredRatePreset, ALoadPutsBackTheRateAndThePresetShowsTheRateTheUnitHolds)
{
    VZ_GIVE_ACCESS_LEVEL(7);
    sim::RegisterImage image = modelImage(0);
    image.setValue(3, 580);
    image.setValue(57, 2);  // the sonar series' interface density: its register holds 1 to 6
    ASSERT_NO_FATAL_FAILURE(connectOnThePty(image));
    ASSERT_TRUE(openItem("QuickStart"));
    QComboBox* preset = quickStartBox(kFillPresetRow);
    ASSERT_TRUE(preset && preset->isVisible());
    const int fast = preset->findText(QStringLiteral("Fast"));
    ASSERT_GE(fast, 0) << preset->currentText().toStdString();
    const quint16 slow = sim.bus().unit(1)->image().value(kFillRateRegister);

    preset->setFocus(Qt::MouseFocusReason);
    settleWindows();
    preset->setCurrentIndex(fast);
    emit preset->activated(fast);
    pressKey(Qt::Key_Tab);
    settleWindows();
    const quint16 fastRate = sim.bus().unit(1)->image().value(kFillRateRegister);
    ASSERT_NE(fastRate, slow) << "the preset wrote its rate";
    const QString fastText = quickStartBox(kFillRateRow)->currentText();

    ASSERT_TRUE(SaveCurrentSettings(1, QStringLiteral("01")));
    ASSERT_TRUE(StoreSettingsRecord(1, 1, 1, QStringLiteral("01"), QStringLiteral("preset"), false));
    const int32_t record = newestRecord();
    ASSERT_GT(record, 0);

    sim.bus().unit(1)->image().setValue(kFillRateRegister, slow);
    load(record);
    prompts.checkAllUsed();
    EXPECT_TRUE(StatusPanel().startsWith("Loading of data finished.")) << StatusPanel().toStdString();
    EXPECT_EQ(sim.bus().unit(1)->image().value(kFillRateRegister), fastRate);
    ASSERT_TRUE(quickStartBox(kFillPresetRow) && quickStartBox(kFillRateRow));
    EXPECT_EQ(quickStartBox(kFillRateRow)->currentText(), fastText);
    EXPECT_EQ(quickStartBox(kFillPresetRow)->currentText(), QStringLiteral("Fast"));
}

// A remote switch (kind 24) with a record of its own and one of a smart switch of its kind. The
// smart record is refused with the "Unmatched Type" box and only shown in the windows; the unit's
// own record, loaded after it, is written to the unit, and every register it holds takes its
// saved value.
TEST_F(RemoteSwitchRecords, ARecordOfTheOtherKindIsRefusedAndTheUnitsOwnIsWrittenAfterIt)
{
    VZ_GIVE_ACCESS_LEVEL(7);
    sim::RegisterImage image = modelImage(20, 24);
    image.setValue(60, 16);  // automatic: the switch-on and switch-off points take part
    image.setValue(kModeFlagsByte, 16);
    image.setValue(403, 135);  // the sensor's latest firmware: no advice to upgrade it
    ASSERT_NO_FATAL_FAILURE(connectOnThePty(image));
    ASSERT_TRUE(openItem("QuickStart"));
    ASSERT_TRUE(SaveCurrentSettings(1, QStringLiteral("01")));
    ASSERT_TRUE(StoreSettingsRecord(1, 1, 1, QStringLiteral("01"), QStringLiteral("own"), false));
    const int32_t own = newestRecord();
    ASSERT_TRUE(SaveCurrentSettings(1, QStringLiteral("01")));
    ASSERT_TRUE(StoreSettingsRecord(1, 1, 1, QStringLiteral("01"), QStringLiteral("smart"), false));
    const int32_t smart = newestRecord();
    ASSERT_GT(own, 0);
    ASSERT_GT(smart, own);
    ASSERT_TRUE(renameRecordModel(smart, QStringLiteral("Microwave BlockChute Smart")));
    const sim::RegisterImage saved = sim.bus().unit(1)->image();

    prompts.expectMessage(Prompts::OK, "Data stored is: Microwave BlockChute Smart", "Unmatched Type");
    RestoreRequest request;
    request.mode = RestoreMode::Load;
    request.recordNo = smart;
    const qsizetype logged = sim.log().entries().size();
    EXPECT_TRUE(LoadStoredSettings(request));
    settleWindows();
    prompts.checkAllUsed();
    // The windows open on the smart switch's rows, which the remote unit's record does not fit:
    // its rows that lie elsewhere on the smart switch's windows show no value.
    EXPECT_EQ(StatusPanel(), QStringLiteral("Loading of data finished. ") + kLoadedIntoWindowsOnly
                                 + NotKnownRecordRowsText(9));
    for (qsizetype i = logged; i < sim.log().entries().size(); ++i) {
        const sim::LogEntry& e = sim.log().entries().at(i);
        EXPECT_FALSE(e.kind == sim::LogEntry::Kind::Request && !e.pdu.isEmpty() && quint8(e.pdu[0]) == 6)
            << "nothing is written for a refused record";
    }

    const std::map<int, int> writes = load(own);
    prompts.checkAllUsed();
    EXPECT_TRUE(StatusPanel().startsWith("Loading of data finished.")) << StatusPanel().toStdString();
    EXPECT_FALSE(StatusPanel().contains(kLoadedIntoWindowsOnly)) << "the unit's own record is written to it";
    EXPECT_GT(writes.size(), 5u);
    for (const auto& [reg, value] : writes) {
        if (reg != RegCommand) {
            EXPECT_EQ(sim.bus().unit(1)->image().value(quint16(reg)), saved.value(quint16(reg))) << "register " << reg;
        }
    }
}

// The acoustic-wave switch (model 26) keeps its sensitivity at 4007 (750 less the count shown),
// where the table, shared with the remote switches, names 481. Under "Switch" its record holds
// the count, and a load writes it back to 4007 and nothing to 481.
TEST_F(RemoteSwitchRecords, TheAcousticWaveSwitchsSensitivityGoesBackTo4007)
{
    constexpr quint16 kSensitivity26 = 4007;
    VZ_GIVE_ACCESS_LEVEL(7);
    sim::RegisterImage image = modelImage(26);
    image.setValue(3, 740);
    image.setValue(45, 3);  // application type "Switch"
    ASSERT_NO_FATAL_FAILURE(connectOnThePty(image));
    ASSERT_TRUE(openItem("QuickStart"));
    ASSERT_TRUE(SaveCurrentSettings(1, QStringLiteral("01")));
    ASSERT_TRUE(StoreSettingsRecord(1, 1, 1, QStringLiteral("01"), QStringLiteral("sensitivity"), false));
    const int32_t record = newestRecord();
    ASSERT_GT(record, 0);
    const quint16 saved = sim.bus().unit(1)->image().value(kSensitivity26);
    EXPECT_EQ(recordedValue(record, 0, QStringLiteral("Sensitivity")), QString::number(saved));
    sim.bus().unit(1)->image().setValue(kSensitivity26, quint16(saved + 50));

    const std::map<int, int> writes = load(record);
    prompts.checkAllUsed();
    ASSERT_TRUE(writes.count(kSensitivity26)) << "the sensitivity is restored";
    EXPECT_EQ(writes.at(kSensitivity26), saved);
    EXPECT_EQ(sim.bus().unit(1)->image().value(kSensitivity26), saved);
    EXPECT_FALSE(writes.count(481)) << "481 is no register of this model's sensitivity";
}

// Quick Start's record with three rows no unit of the program has: a foreign name over the Low
// Level row, an application type whose entry has no text, and the Hi Level row at a row beyond
// the window. The load writes every other row of the record, nothing to the registers of those
// three (each changed on the unit beforehand keeps its change), the Low Level row shows no value,
// and panel 1 counts the three.
TEST_F(HandEditedRecord, RowsTheProgramDoesNotKnowAreNeitherShownNorWritten)
{
    VZ_GIVE_ACCESS_LEVEL(7);
    sim::RegisterImage image = modelImage(0);
    image.setValue(3, 580);
    image.setValue(57, 2);  // the sonar series' interface density: its register holds 1 to 6
    ASSERT_NO_FATAL_FAILURE(connectOnThePty(image));
    ASSERT_TRUE(openItem("QuickStart"));
    ASSERT_TRUE(SaveCurrentSettings(1, QStringLiteral("01")));
    ASSERT_TRUE(StoreSettingsRecord(1, 1, 1, QStringLiteral("01"), QStringLiteral("edited"), false));
    const int32_t record = newestRecord();
    ASSERT_GT(record, 0);

    struct Edit {
        const char* row;  // the beginning of the row's label in the record
        int cell;         // 1 the label, 2 the value, 4 the row's index on its window
        const char* value;
        quint16 reg;      // the row's register
    };
    const Edit edits[] = {
        {"Low Level", 1, "Foreign Row(m):", 12},
        {"App Type", 2, "99", 14},
        {"Hi Level", 4, "40", 13},
    };
    std::map<quint16, quint16> changed;
    for (const Edit& e : edits) {
        ASSERT_TRUE(editRecordRow(record, 0, QString::fromLatin1(e.row), e.cell, QString::fromLatin1(e.value)))
            << e.row;
        const quint16 was = sim.bus().unit(1)->image().value(e.reg);
        changed[e.reg] = quint16(was + 1);
        sim.bus().unit(1)->image().setValue(e.reg, changed[e.reg]);
    }

    const std::map<int, int> writes = load(record);
    prompts.checkAllUsed();
    EXPECT_EQ(StatusPanel(), RestoreFinishedText(0) + NotKnownRecordRowsText(3));
    EXPECT_GT(writes.size(), 5u) << "the record's other rows are written";
    for (const auto& [reg, value] : changed) {
        EXPECT_FALSE(writes.count(reg)) << "register " << reg << " is written";
        EXPECT_EQ(sim.bus().unit(1)->image().value(reg), value) << "register " << reg;
    }
    ASSERT_TRUE(quickStartBox(0));
    EXPECT_EQ(quickStartBox(0)->currentText(), QString()) << "the row under the foreign name shows no value";
}
