// The flow table window's element fields without its widgets, against the simulated flow
// transmitter: a dimension outside the element table's limits is refused with the field's name
// and limits and the last good value stays, in the field and behind the table.

#include "FlowUnitFixture.h"
#include "core/ConnectionString.h"
#include "db/DatabaseFiles.h"
#include "flowmeter/StrevixTable.h"
#include "params/ParamState.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vz;

namespace {

// Drives the element rows of StrevixTableLogic directly through its event methods, with a
// simulated unit and a fresh Info database behind each case. A case loads the logic, picks a shape
// and takes a snapshot of the field's text, its number and the whole table; then it types a value,
// validates it and compares with the snapshot. The default locale is process-wide, so the
// constructor fixes it before the logic runs and the destructor gives it back.
class StrevixFields : public test::FlowUnitFixture {
protected:
    StrevixFields()
    {
        // The typed texts and the expected limits use a decimal point; under a locale with a
        // decimal comma, "0.001" could be read or printed differently.
        QLocale::setDefault(QLocale::c());
        shell().gFormOpen.fill(0);
        params().gvParamTable.set(10, 0, ParamColumn::WorkingValue, ParamCell(18125));
        shell().identity.SerialNo = QStringLiteral("18125");
        openStillUnit();
        shell().identity.ModelCode = 8;
    }
    ~StrevixFields() override
    {
        shell().gFormOpen.fill(0);
        QLocale::setDefault(QLocale::system());
    }
};

}  // namespace

TEST_F(StrevixFields, ElementDimensionsOutsideTheirLimitsAreRefusedAndTheLastGoodValueStays)
{
    // Feet per metre: the upper limit 65.535 m becomes 215.0098 ft, which the refusal prints as
    // 215.010.
    constexpr double kFeet = 3.28084;
    struct Case {
        int16_t shape;
        int field;  // 2..7: the shape's parameter rows 0..5
        QString typed;
        double distFactor;
        QString refusal;  // empty: taken
    };
    // The feet rows show that a limit holds as it is printed: 0.001 m is 0.00328 ft, shown as
    // 0.003, and a typed 0.003 is taken although it is only about 0.00091 m.
    const Case cases[] = {
        {kElemFlume, 2, "0", 1, "Throad b(m) must be >= 0.001 and <= 65.535"},
        {kElemFlume, 2, "0.001", 1, ""},
        {kElemFlume, 2, "65.535", 1, ""},
        {kElemFlume, 2, "65.536", 1, "Throad b(m) must be >= 0.001 and <= 65.535"},
        {kElemFlume, 2, "0", kFeet, "Throad b(ft) must be >= 0.003 and <= 215.010"},
        {kElemFlume, 2, "0.003", kFeet, ""},
        {kElemFlume, 2, "215.010", kFeet, ""},
        {kElemFlume, 4, "0.0004", 1, "Throad L(m) must be >= 0.001 and <= 65.535"},
        {kElemFlume, 6, "0.002", 1, "Rough Ks must be >= 0.003 and <= 2.000"},
        {kElemFlume, 6, "2", 1, ""},
        {kElemFlume, 7, "100.1", 1, "Avg Temp must be >= 0.0 and <= 100.0"},
        {kElemFlume, 7, "0", 1, ""},
        {kElemVNotch, 4, "180", 1, "Angle must be >= 20.00 and <= 100.00"},
        {kElemVNotch, 4, "19.99", 1, "Angle must be >= 20.00 and <= 100.00"},
        {kElemVNotch, 4, "20", 1, ""},
        {kElemVNotch, 4, "100", 1, ""},
        {kElemRectWeir, 2, "0", 1, ""},  // a crest width of 0 is allowed
        {kElemRectWeir, 3, "0", 1, "AWidth B(m) must be >= 0.001 and <= 65.535"},
        {kElemPowerLaw, 2, "0.99", 1, "Exponent must be >= 1.00 and <= 4.00"},
        {kElemPowerLaw, 2, "4", 1, ""},
        {kElemPowerLaw, 3, "0", 1, "K Factor must be >= 0.001 and <= 65.535"},
    };
    for (const Case& c : cases) {
        const std::string name =
            std::to_string(c.shape) + "/" + std::to_string(c.field) + " " + c.typed.toStdString();
        // Declared before the logic, so the folder with the database outlives it.
        QTemporaryDir dir;
        shell().gsInfoDir = dir.path();
        QString why;
        ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(dir.filePath(DatabaseFileName(QStringLiteral("Info"))), &why))
            << why.toStdString();
        params().gdDistFactor = c.distFactor;

        StrevixTableLogic logic;
        logic.Form_Load();
        logic.togVessel_MouseUp(c.shape);
        // The field numbers mean something only within a shape: field 4 is "Throad L" for the
        // flume but "Angle" for the V-notch.
        ASSERT_EQ(logic.state().iFlowId, c.shape) << name;
        const QString before = logic.controls().fields[std::size_t(c.field)].text;
        const double kept = logic.state().dParamValue[std::size_t(c.field)];
        const tables::LinTable table = logic.state().FlowTable;
        // Messages from loading and choosing the shape must not count in the history check below.
        status.clear();

        logic.txtParameter_Change(c.field, c.typed);
        logic.txtParameter_Validate(c.field);

        const StrevixField& f = logic.controls().fields[std::size_t(c.field)];
        EXPECT_TRUE(f.tag.isEmpty()) << name;
        if (c.refusal.isEmpty()) {
            EXPECT_FALSE(status.history(kPanelStatus).join('|').contains("must be")) << name;
            // This needs a typed value that differs from the one the shape starts with, so an
            // accepted case must not repeat that starting value.
            EXPECT_NE(logic.state().dParamValue[std::size_t(c.field)], kept) << name;
        } else {
            EXPECT_EQ(status.panelText(kPanelStatus), c.refusal) << name;
            EXPECT_EQ(f.text, before) << name;
            EXPECT_EQ(logic.state().dParamValue[std::size_t(c.field)], kept) << name;
            EXPECT_TRUE(logic.state().FlowTable == table) << name;
        }
        logic.Form_Unload();
    }
}
