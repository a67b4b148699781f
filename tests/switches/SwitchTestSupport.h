#pragma once

// What the switch set-up tests share: the window's rows in plain C++ (a row in the typed combo
// style takes any text), the logic on them, the unit of a switch image from sim/images behind
// the serial port (the simulator on a pty), the real memory maps from the generated Data
// database, the virtual clock and scripted prompts; and a dump of what the window shows,
// compared whole with golden files.

#include "TestPaths.h"
#include "FakeScreen.h"
#include "Installed.h"
#include "ParameterLineFixture.h"
#include "ScriptedPrompts.h"

#include "core/Status.h"
#include "core/UnitTables.h"
#include "db/ReferenceData.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "switches/CorvSetupLogic.h"
#include "switchbehaviours.h"

#include <QFile>
#include <QLocale>
#include <QTextStream>

#include <memory>

namespace vz::test {

class CorvCombo : public FakeCombo {
public:
    QString Text() const override { return typed ? text : FakeCombo::Text(); }
    void setText(const QString& t) override
    {
        if (typed)
            text = t;
        else
            FakeCombo::setText(t);
    }
    bool typed = false;
};

class CorvScreen : public ParameterScreen {
public:
    CorvScreen() : rows(size_t(sw::kRows)), labels(size_t(sw::kRows)) {}
    ParamComboBox* cboParameter(int i) override { return i >= 0 && i < sw::kRows ? &rows[size_t(i)] : nullptr; }
    ParamLabel* labParameter(int i) override { return i >= 0 && i < sw::kRows ? &labels[size_t(i)] : nullptr; }
    ParamButton* cmdFunction(int) override { return nullptr; }
    QString Caption() const override { return QStringLiteral("Quick Start"); }
    bool Visible() const override { return true; }

    std::vector<CorvCombo> rows;
    std::vector<FakeLabel> labels;
};

class FakeCorvView : public sw::CorvSetupView {
public:
    ParameterScreen& screen() override { return rows; }
    void controlsChanged() override { ++changes; }
    void setComboTyped(int row, bool typed) override { rows.rows[size_t(row)].typed = typed; }
    void showNormalState() override { ++normalStates; }

    CorvScreen rows;
    int changes = 0;
    int normalStates = 0;
};

struct SwitchUnit {
    int32_t kind = 24;         // the switch kind 21 to 26
    bool remote = false;       // a remote amplifier (image of model 20, kind in register 6)
    float amp = 128;           // amplifier version x 100
    double sensor = -1;        // sensor version x 100
};

// The units most tests open: a kind-24 switch with its amplifier built in (version 4.52), and a
// remote amplifier (version 7.40) in front of a kind-24 or kind-26 sensor of version 1.30, which
// cleans.
inline constexpr SwitchUnit kSmart24{24, false, 452, -1};
inline constexpr SwitchUnit kRemote24{24, true, 740, 130};
inline constexpr SwitchUnit kRemote26{26, true, 740, 130};

class SwitchFixture : public ParameterLineFixture {
protected:
    SwitchFixture()
    {
        QLocale::setDefault(QLocale::c());
        DbState::reset();
        DisplayUnitState::reset();
        shell().gsBaseDir = vzTestPath(VZ_TEST_DATA_DIR);
        shell().gbyAccessPriority = 3;
    }
    ~SwitchFixture() override
    {
        logic.reset();
        DbState::reset();
        DisplayUnitState::reset();
        QLocale::setDefault(QLocale::system());
    }

    // The unit's image (changed by edit) behind the line, its map as the current table, the
    // identity as the identification and the Info screen leave it, the window loaded.
    template <typename Edit>
    void openSwitch(const SwitchUnit& u, Edit edit)
    {
        unit = u;
        QString error;
        auto image = sim::RegisterImage::loadModel(vzTestPath(VZ_TEST_SIM_IMAGES), u.remote ? 20 : u.kind, &error);
        ASSERT_TRUE(image.has_value()) << error.toStdString();
        if (u.remote)
            image->setValue(RegSubModel, quint16(u.kind));
        edit(*image);
        ASSERT_TRUE(ParameterPropRefresh(MemMapByModel(u.kind, u.remote)));
        ASSERT_TRUE(line.open(*image, &error)) << error.toStdString();
        line.unit->addBehaviour<sim::SwitchByteParameterBehaviour>();
        shell().glDeviceID = 1;
        shell().identity.ModelCode = u.kind;
        shell().identity.SoftVersion = u.amp;
        SetIsRemoteSwitch(u.remote);
        load();
    }
    void openSwitch(const SwitchUnit& u)
    {
        openSwitch(u, [](sim::RegisterImage&) {});
    }
    void load()
    {
        logic = std::make_unique<sw::CorvSetupLogic>(view);
        const double sensor = unit.sensor;
        logic->sensorSoftVersion = [sensor] { return sensor; };
        logic->Form_Load();
    }
    // Activation, then Read All, from a clean request log.
    void readAll()
    {
        logic->Form_Activate();
        line.sim.log().clear();
        logic->cmdFunction_Click(0);
    }

    CorvCombo& row(int n) { return view.rows.rows[size_t(n)]; }
    FakeLabel& lab(int n) { return view.rows.labels[size_t(n)]; }
    sim::RegisterImage& image() { return line.unit->image(); }
    double cell(int n, ParamColumn c) const { return params().gvParamTable.at(0, n, c).toNumber(); }

    // What the window shows, one line per row and the controls after them.
    QString dump()
    {
        QString out;
        QTextStream s(&out);
        for (int n = 0; n < sw::kRows; ++n) {
            const CorvCombo& r = row(n);
            const FakeLabel& l = lab(n);
            if (!l.visible && !r.visible)
                continue;
            s << n << " | " << (l.visible ? "shown" : "label hidden") << (r.visible ? "" : ", box hidden") << " | "
              << l.caption << " | " << (r.enabled ? "enabled" : "disabled") << " | "
              << (r.numeric() ? "typed" : (r.typed ? "list+typed" : "list")) << " | "
              << QStringLiteral("%1").arg(r.BackColor(), 8, 16, QLatin1Char('0')).toUpper() << " | \"" << r.Text()
              << "\"";
            if (!r.numeric())
                s << " | [" << r.list.join(QStringLiteral(", ")) << "] #" << r.index;
            s << " | raw " << cell(n, ParamColumn::WorkingValue) << "\n";
        }
        const sw::CorvControls& c = logic->controls();
        s << "lamps";
        for (int k = 0; k < 8; ++k)
            if (c.lampVisible[size_t(k)])
                s << " " << sw::kLampCaptions[size_t(k)];
        s << " | fill " << QStringLiteral("%1").arg(c.lampFill, 8, 16, QLatin1Char('0')).toUpper()
          << " | panel " << (c.imageAllVisible ? "shown" : "hidden") << "\n";
        s << "buttons autoset " << c.cmdAutoset.visible << " recal " << c.cmdReCalAppParams.visible << " defaults "
          << c.cmdLoadDefaults.visible << " \"" << c.cmdLoadDefaults.caption << "\"\n";
        s << "status \"" << StatusPanel() << "\"\n";
        return out;
    }

    // Compares the dump with golden file `name`; VZ_UPDATE_GOLDEN=1 writes it instead.
    void expectGolden(const QString& name)
    {
        const QString path = vzTestPath(VZ_TEST_GOLDEN_DIR "/") + name + QStringLiteral(".txt");
        const QString now = dump();
        if (qEnvironmentVariableIntValue("VZ_UPDATE_GOLDEN") == 1) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(now.toUtf8());
            return;
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(now.toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << name.toStdString();
    }

    ScopedPrompts prompts;
    FakeCorvView view;
    SwitchUnit unit;
    std::unique_ptr<sw::CorvSetupLogic> logic;
};

}  // namespace vz::test
