#pragma once

// What the parameter tests share (logic and window tests alike): table rows written directly
// into the current parameter table, a transmitter image for the simulator, and a fixture that
// starts each test from the program's start state with the simulator behind the serial port,
// on the virtual clock. Header only; the test target links vz_params and vz_sim.

#include "SimulatorLine.h"
#include "commandregister.h"
#include "core/FormRegistry.h"
#include "params/ParamState.h"
#include "params/Pause.h"
#include "params/RegisterMap.h"

namespace vz::test {

// One row of the current parameter table.
struct RowDef {
    QString label;
    int oldAddress = 0;      // column 2; 0: never written
    int newAddress = 0;      // column 15
    int units = 0;           // column 4
    double resolution = 1;   // column 6
    double min = 0;          // columns 8 and 9, in raw / resolution
    double max = 65535;
    QString format = QStringLiteral("0");
    int type = 0;            // column 14: 1 for a list row
    int stringPos = 0;       // column 13
    double factor = 1;       // column 17
    QString suffix = QStringLiteral(":");
};

inline void defineRow(int menu, int row, const RowDef& d)
{
    ParamTable& t = params().gvParamTable;
    t.set(menu, row, ParamColumn::Label, ParamCell(d.label));
    t.set(menu, row, ParamColumn::AddressDec, ParamCell(d.oldAddress));
    t.set(menu, row, ParamColumn::AddressDecNew, ParamCell(d.newAddress));
    t.set(menu, row, ParamColumn::Units, ParamCell(d.units));
    t.set(menu, row, ParamColumn::resolution, ParamCell(d.resolution));
    t.set(menu, row, ParamColumn::min, ParamCell(d.min));
    t.set(menu, row, ParamColumn::max, ParamCell(d.max));
    t.set(menu, row, ParamColumn::dataFormat, ParamCell(d.format));
    t.set(menu, row, ParamColumn::Type, ParamCell(d.type));
    t.set(menu, row, ParamColumn::StringPos, ParamCell(d.stringPos));
    t.set(menu, row, ParamColumn::DisplayFactor, ParamCell(d.factor));
    t.set(menu, row, ParamColumn::LabelSuffix, ParamCell(d.suffix));
}

inline double cellValue(int menu, int row, ParamColumn column)
{
    return params().gvParamTable.at(menu, row, column).toNumber();
}

// A level transmitter on the new register map, running, at firmware version `version`:
// distance 1234 mm/10 in register 12, temperature 2982 (25.0 degrees C) in 134, a list value
// in 19, the command and pause status registers, and a block of twelve from 432.
inline sim::RegisterImage transmitterImage(quint16 version = 580)
{
    sim::RegisterImage image;
    image.setValue(RegSerialNo, 10231);
    image.setValue(RegSoftVersion, version);
    image.setValue(RegModelCode, 0);
    image.setValue(12, 1234);
    image.setValue(13, 500);
    image.setValue(19, 2);
    image.setValue(RegTemperature, 2982);
    image.setValue(RegCommand, CmdRun);
    image.setValue(RegPauseStatus, 0);
    for (quint16 r = 432; r < 444; ++r)
        image.setValue(r, quint16(r - 400));  // 432 holds 32, 437 holds 37, ...
    image.setValue(444, 44);
    image.addInvalidRange(8192, 65535);
    return image;
}

class ParameterLineFixture : public CoreFixture {
protected:
    ParameterLineFixture()
    {
        ParamState::reset();
        PauseState::reset();
        FormRegistry::reset();
        clock.setRealGraceMs(200);
        shell().identity.ModelCode = 0;
        shell().identity.SoftVersion = 580;
        shell().glDeviceIdTable = {{1, 0}};
    }
    ~ParameterLineFixture() override
    {
        ParamState::reset();
        PauseState::reset();
        FormRegistry::reset();
    }

    // The unit at address 1 with its command register behaviour; fails the test when the
    // line cannot be opened.
    sim::CommandRegisterBehaviour& openUnit(const sim::RegisterImage& image = transmitterImage())
    {
        QString error;
        const bool opened = line.open(image, &error);
        EXPECT_TRUE(opened) << error.toStdString();
        shell().identity.SoftVersion = float(image.value(RegSoftVersion));
        return line.unit->addBehaviour<sim::CommandRegisterBehaviour>(*line.unit);
    }

    ScopedVirtualClock clock;
    ScopedConnection connection;
    SimulatorLine line;
};

}  // namespace vz::test
