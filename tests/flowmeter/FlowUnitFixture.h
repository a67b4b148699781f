#pragma once

// A flow transmitter (model 8) behind the serial port, with its clock and RTC RAM record served
// by the simulator from a clock the test sets; the program's start state and the virtual clock.

#include "ParameterLineFixture.h"
#include "core/UnitTables.h"
#include "flowmeter/FlowRegisters.h"
#include "flowrecord.h"

#include <QDateTime>

namespace vz::test {

inline sim::RegisterImage flowTransmitterImage()
{
    QString error;
    auto image = sim::RegisterImage::loadModel(sim::RegisterImage::defaultImageDir(), 8, &error);
    EXPECT_TRUE(image) << error.toStdString();
    return image.value_or(sim::RegisterImage());
}

class FlowUnitFixture : public ParameterLineFixture {
protected:
    FlowUnitFixture()
    {
        FlowRecordState::reset();
        DisplayUnitState::reset();
        shell().identity.ModelCode = 8;
    }
    ~FlowUnitFixture() override
    {
        FlowRecordState::reset();
        DisplayUnitState::reset();
    }

    // The unit with the image as loaded (its clock registers as the image holds them).
    void openStillUnit(const sim::RegisterImage& image = flowTransmitterImage()) { openUnit(image); }
    // The unit with its clock at unitTime and its record served from it, at a flow of 12345
    // tenths of a litre a second.
    sim::FlowRecordBehaviour& openFlowUnit(const sim::RegisterImage& image = flowTransmitterImage())
    {
        openUnit(image);
        auto& behaviour = line.unit->addBehaviour<sim::FlowRecordBehaviour>([this] { return unitTime; });
        behaviour.setFlow(12345);
        return behaviour;
    }
    QString panel() const { return status.panelText(kPanelStatus); }
    QStringList history() const { return status.history(kPanelStatus); }

    QDateTime unitTime{QDate(2026, 12, 12), QTime(23, 5, 9)};
};

}  // namespace vz::test
