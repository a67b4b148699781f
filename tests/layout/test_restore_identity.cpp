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

class RestoreToTheSameUnit : public SetupWindowsE2E, public ::testing::WithParamInterface<SavedUnit> {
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
        request.detectedModel = shell().identity.ModelCode;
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
