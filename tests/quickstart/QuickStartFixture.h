#pragma once

// What the Quick Start tests share: the rows of menu 0 of a model-0 and a model-11 unit, the
// application table and a transmitter image with every register those rows read.

#include "FakeScreen.h"
#include "ParameterLineFixture.h"
#include "db/ReferenceData.h"
#include "screens/quickstart_output/QuickStart.h"

namespace vz::test {

inline void defineModel0Rows()
{
    defineRow(0, 0, {"Low Level", 12, 12, UnitsDistance, 1000, 0, 60, "0.000", 0, 0, 1, "(m):"});
    defineRow(0, 1, {"Hi Level", 13, 13, UnitsDistance, 1000, 0, 60, "0.000", 0, 0, 1, "(m):"});
    defineRow(0, 2, {"App Type", 31, 14, 0, 1, 0, 65535, "0", 1});
    defineRow(0, 3, {"Fill Rate", 14, 15, 0, 1000, 0.001, 20, "0.000"});
    defineRow(0, 4, {"Fill Damp", 15, 16, 0, 1, 0, 3600, "0"});
    defineRow(0, 5, {"Empty Rate", 16, 17, 0, 1000, 0.001, 20, "0.000"});
    defineRow(0, 6, {"Empty Damp", 17, 18, 0, 1, 0, 3600, "0"});
    defineRow(0, 7, {"Fail-Safe", 32, 22, 0, 1, 0, 5, "0", 1});
    defineRow(0, 8, {"Fail Time(s)", 18, 23, 0, 1, 0, 1000, "0"});
    defineRow(0, 9, {"Blanking", 20, 21, UnitsDistance, 1000, 0, 10, "0.000", 0, 0, 1, "(m):"});
    defineRow(0, 10, {"Display Mode", 19, 19, 0, 1, 0, 7, "0", 1});
    defineRow(0, 11, {"Low Level 2", 0, 10, UnitsDistance, 1000, 0, 60, "0.000", 0, 0, 1, "(m):"});
    defineRow(0, 12, {"Hi Level 2", 0, 11, UnitsDistance, 1000, 0, 60, "0.000", 0, 0, 1, "(m):"});
    defineRow(0, 13, {"Tx ID 1", 0, 74, 0, 1, 0, 255, "0"});
    defineRow(0, 14, {"Tx ID 2", 0, 75, 0, 1, 0, 255, "0"});
    for (int r = 15; r < kQuickStartRows; ++r)
        defineRow(0, r, {"", 0, 0});
}

// Model 11: the application row is row 4, display mode row 9, lock code row 10.
inline void defineModel11Rows()
{
    defineRow(0, 0, {"Low Level", 12, 12, UnitsDistance, 1000, 0, 60, "0.000", 0, 0, 1, "(m):"});
    defineRow(0, 1, {"Hi Level", 13, 13, UnitsDistance, 1000, 0, 60, "0.000", 0, 0, 1, "(m):"});
    defineRow(0, 2, {"Fail-Safe", 22, 22, 0, 1, 0, 5, "0", 1});
    defineRow(0, 3, {"Fail Time(s)", 23, 23, 0, 1, 0, 1000, "0"});
    defineRow(0, 4, {"App Type", 14, 14, 0, 1, 0, 65535, "0", 1});
    defineRow(0, 5, {"Fill Rate", 15, 15, 0, 1000, 0.001, 20, "0.000"});
    defineRow(0, 6, {"Fill Damp", 16, 16, 0, 1, 0, 3600, "0"});
    defineRow(0, 7, {"Empty Rate", 17, 17, 0, 1000, 0.001, 20, "0.000"});
    defineRow(0, 8, {"Empty Damp", 18, 18, 0, 1, 0, 3600, "0"});
    defineRow(0, 9, {"Display Mode", 19, 19, 0, 1, 3, 5, "0", 1});
    defineRow(0, 10, {"Lock Code", 20, 20, 0, 1, 0, 9999, "0"});
    for (int r = 11; r < kQuickStartRows; ++r)
        defineRow(0, r, {"", 0, 0});
}

inline void defineAppTypes()
{
    auto& apps = dbState().gvAppTypeTable;
    apps.clear();
    const char* names[] = {"Liquid", "Solid", "Slurry", "Powder", "Hidden4", "Agitated", "Other"};
    for (int a = 0; a < 7; ++a)
        apps.append(QVariantList{a + 1, QString::fromLatin1(names[a]), a, a, 0, 0.5, 0.25, 1 + a * 0.25, 1.0,
                                 4.0, 4.0});
}

// The transducer the Info screen read: its row and the unit's identity.
inline void setTxFrequency(int khz)
{
    params().gvParamTable.set(10, 5, ParamColumn::WorkingValue, ParamCell(QString::number(khz)));
    shell().identity.TxFrequency = khz;
}

// A unit with every register of the Quick Start rows: 10 to 28, 74, 75 and 103.
inline sim::RegisterImage quickStartImage(quint16 version, quint16 model = 0)
{
    sim::RegisterImage image = transmitterImage(version);
    image.setValue(RegModelCode, model);
    for (quint16 r = 10; r <= 28; ++r)
        image.setValue(r, quint16(r * 100));
    image.setValue(12, 1234);
    image.setValue(13, 500);
    image.setValue(14, 1);  // application number 1: table entry 1
    image.setValue(19, 2);
    image.setValue(20, 4321);
    image.setValue(22, 3);
    image.setValue(74, 7);
    image.setValue(75, 8);
    image.setValue(103, 2);
    image.setValue(404, 0);
    return image;
}

// The flow transmitter: element row 2, calculation mode row 12, Flow Max row 13 and the element
// rows 14 to 19, which the screen labels and addresses itself.
inline void defineModel8Rows()
{
    for (int r = 0; r < kQuickStartRows; ++r)
        defineRow(0, r, {"", 0, 0});
    defineRow(0, 0, {"Low Level", 12, 12, UnitsDistance, 1000, 0, 20, "0.000", 0, 0, 1, "(m):"});
    defineRow(0, 1, {"Hi Level", 13, 13, UnitsDistance, 1000, 0, 20, "0.000", 0, 0, 1, "(m):"});
    defineRow(0, 2, {"Element", 14, 14, 0, 1, 0, 5, "0", 1});
    defineRow(0, 10, {"Display", 19, 19, 0, 1, 0, 3, "0", 1});
    defineRow(0, 12, {"Calc Mode", 24, 24, 0, 1, 0, 1, "0", 1});
    defineRow(0, 13, {"Max Flow", 2015, 2015, 7, 10000, 0, 6.5535, "0.000"});
    for (int r = 14; r <= 19; ++r)
        defineRow(0, r, {"Type", 0, 2003, 0, 1000, 0, 65.535, "0.000"});
}

// A V-notch weir of 1.000 m approach width; exponent 1.50 and K factor 2.000; 20.0 degrees C.
inline sim::RegisterImage flowImage()
{
    sim::RegisterImage image = quickStartImage(531, 8);
    image.setValue(12, 2000);
    image.setValue(13, 1000);
    image.setValue(24, 0);
    image.setValue(30, 150);
    image.setValue(2003, 1000);
    image.setValue(2004, 300);
    image.setValue(2005, 9000);
    image.setValue(2010, 2932);
    image.setValue(2015, 0);
    image.setValue(2016, 5000);
    image.setValue(2021, 2000);
    return image;
}

// The user picks entry p of list row r of the headless screen and leaves the row.
inline void pickEntry(FakeScreen& screen, QuickStart& logic, int r, int p)
{
    screen.row(r).setListIndex(p);
    logic.rowChanged(r);
    logic.cboParameter_Validate(r);
}

// The user types over the value of row r of the headless screen and leaves the row.
inline void typeOver(FakeScreen& screen, QuickStart& logic, int r, const QString& text)
{
    screen.row(r).text = text;
    logic.rowChanged(r);
    logic.cboParameter_Validate(r);
}

class QuickStartFixture : public ParameterLineFixture {
protected:
    QuickStartFixture()
    {
        SetSelectedSensorNo(-1);
        DbState::reset();
        defineAppTypes();
        shell().gbyAccessPriority = 2;
    }
    ~QuickStartFixture() override
    {
        SetSelectedSensorNo(-1);
        DbState::reset();
    }
};

}  // namespace vz::test
