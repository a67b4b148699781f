#pragma once

// What the diagnostics tests share: the window's logic on a view in plain C++, the unit of a
// model's register image behind the serial port (the simulator on a pty), the model's memory
// map from the generated Data database, the virtual clock, and a program log that keeps its
// lines.

#include "TestPaths.h"
#include "FakeScreen.h"
#include "ParameterLineFixture.h"

#include "core/UnitTables.h"
#include "db/ReferenceData.h"
#include "diagnostics/DiagnosticsLogic.h"
#include "params/MemoryMaps.h"
#include "shell/Identification.h"

#include <QLocale>

#include <memory>

namespace vz::test {

// The program log, keeping every line.
class RecordingLog : public ProgramLogSink {
public:
    bool isOpen() const override { return open; }
    void printLine(const QString& text) override { lines << text; }
    // The lines without their leading date and time.
    QStringList withoutTime() const
    {
        QStringList out;
        for (const QString& line : lines)
            out << line.mid(line.indexOf(QStringLiteral(" -> ")));
        return out;
    }
    bool open = true;
    QStringList lines;
};

// The diagnostics window in plain C++: its rows and labels, its caption from the logic.
class DiagFakeScreen : public FakeScreen {
public:
    DiagFakeScreen() : FakeScreen(diag::kRows, QStringLiteral("Diagnostics")) {}
    QString Caption() const override { return logic ? logic->controls().caption : title; }
    std::optional<int32_t> glFirstDevId() const override
    {
        return logic ? std::optional<int32_t>(logic->firstDevId()) : std::nullopt;
    }
    diag::DiagnosticsLogic* logic = nullptr;
};

class FakeDiagView : public diag::DiagView {
public:
    ParameterScreen& screen() override { return rows; }
    bool windowVisible() const override { return visible; }
    void controlsChanged() override { ++changes; }
    void closeWindow() override
    {
        ++closes;
        visible = false;
        if (rows.logic && !rows.logic->isUnloaded())
            rows.logic->Form_Unload();
    }
    void beginTick() override { ++ticks; }

    DiagFakeScreen rows;
    bool visible = true;
    int changes = 0;
    int closes = 0;
    int ticks = 0;
};

// Data of the model images under sim/images and the memory maps that serve them.
inline int32_t MapOfModel(int32_t model)
{
    return MemMapByModel(model, false);
}

class DiagFixture : public ParameterLineFixture {
protected:
    DiagFixture()
    {
        QLocale::setDefault(QLocale::c());
        DbState::reset();
        DisplayUnitState::reset();
        shell().gsBaseDir = vzTestPath(VZ_TEST_DATA_DIR);
        shell().programLog = &log;
        shell().gbyAccessPriority = 3;
        dbState().gvSiteInfo[1] = QStringLiteral("Default Site");
    }
    ~DiagFixture() override
    {
        logic.reset();
        shell().programLog = nullptr;
        setLongRange(false);
        DbState::reset();
        DisplayUnitState::reset();
        QLocale::setDefault(QLocale::system());
    }

    // The model's image from sim/images (changed by `edit`), its map as the current table, the
    // unit identified at `version`, and the window loaded and activated.
    template <typename Edit>
    void openModel(int32_t model, Edit edit, float version = 580)
    {
        QString error;
        auto image = sim::RegisterImage::loadModel(vzTestPath(VZ_TEST_SIM_IMAGES), model, &error);
        ASSERT_TRUE(image.has_value()) << error.toStdString();
        image->setValue(RegSoftVersion, quint16(version));
        edit(*image);
        ASSERT_TRUE(ParameterPropRefresh(MapOfModel(model)));
        openUnit(*image);
        shell().identity.ModelCode = model;
        shell().identity.SoftVersion = version;
        shell().identity.TxFrequency = 41;
        params().gvParamTable.set(10, 5, ParamColumn::WorkingValue, ParamCell(41));
        load();
    }
    void openModel(int32_t model, float version = 580)
    {
        openModel(model, [](sim::RegisterImage&) {}, version);
    }

    void load()
    {
        logic = std::make_unique<diag::DiagnosticsLogic>(view);
        view.rows.logic = logic.get();
        logic->Form_Load();
        logic->Form_Activate();
    }

    // One tick, run as the timer runs it.
    void tick() { logic->DiagTimer_Timer(); }
    // The first two ticks: the once-read settings, then the slots' first values (no exchange has
    // ended before the first tick, so the slots wait for the second). Later ticks are steady.
    void firstTicks()
    {
        tick();
        tick();
    }

    // The frames of one tick, from a clean log.
    QStringList framesOfTick()
    {
        line.sim.log().clear();
        tick();
        return line.wire();
    }

    RecordingLog log;
    FakeDiagView view;
    std::unique_ptr<diag::DiagnosticsLogic> logic;
};

}  // namespace vz::test
