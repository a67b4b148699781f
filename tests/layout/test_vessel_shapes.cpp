// The vessel shapes as the user comes to see them: the real main window, connected over Modbus TCP
// to a simulated model-0 unit, opens Setup > "Volume" (a mouse click on a shape's button chooses
// the shape) or Setup > "Flow" (a table read back brings the shape it was written with), and
// every text the window then shows must be whole, the dimension rows' captions first. The screen and scale come from the environment (ctest runs
// this binary on the screens of tests/layout/screens at scales 1 and 2).

#include "TestPaths.h"
#include "MainWindowE2E.h"
#include "LayoutChecks.h"

#include "core/ConnectionString.h"
#include "platform/system/Database.h"
#include "tablebehaviour.h"
#include "tables/TableWindow.h"
#include "tables/VesselService.h"
#include "tables/frmFlow.h"
#include "tables/frmVessel.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace vz;
using namespace vz::test;

namespace {

// How the user comes to see a shape: a click on its button in the vessel window, or, in the
// head-to-flow window, whose vessel shapes have no button shown, "Read Flow" of a table whose
// stored settings name the shape (the user wrote it earlier).
enum class Way { ShapeButton, StoredFlowTable };

struct ShapeCase {
    const char* name;
    Way way;
    int vesselId;            // the shape's button is togVessel_<vesselId>
    QStringList dimensions;  // the captions of its dimension rows (slots 4 to 6), in order
    std::array<int, 3> mm{};  // the stored dimensions (slots 4 to 6) a flow table brings back
};

void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class VesselShapes : public MainWindowE2E, public ::testing::WithParamInterface<ShapeCase> {
protected:
    void SetUp() override
    {
        MainWindowE2E::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* picture : {"0_cylinder.jpg", "shape_0.jpg"})
            QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/") + picture, folders.start + "/" + picture);
        // As the program installs them.
        setupScreens = std::make_unique<SetupScreensService>();
        vessel = std::make_unique<tables::VesselService>();
        // The distance adjustment table is offered from access level 7.
        ASSERT_NO_FATAL_FAILURE(saveAccessLevel(7));
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w != window.get())
                w->hide();
        }
        vessel.reset();
        MainWindowE2E::TearDown();
    }

    // Setup > "Volume" or "Flow": the window it opened.
    tables::TableWindow* openFromSetup(const char* key)
    {
        QAction* item = window->buttonMenuItem(QStringLiteral("Parameters"), QString::fromLatin1(key));
        if (!item || !item->isVisible() || !item->isEnabled())
            return nullptr;
        item->trigger();
        settleWindows();
        if (QLatin1String(key) == QLatin1String("Volume"))
            return vessel->window();
        return vessel->flowWindow();
    }

    static void click(QAbstractButton* b)
    {
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->text().toStdString();
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        settleWindows();
    }

    // The head-to-flow window shows the shape of a table written into the unit once the user
    // reads it back: "Write Flow", the written table's stored settings naming the shape, "Read
    // Flow".
    void readStoredShape(tables::TableWindow& w, const ShapeCase& c)
    {
        ASSERT_NO_FATAL_FAILURE(click(w.cmdFunction(2)));
        Database db;
        ASSERT_TRUE(db.open(GetConnectionString(QStringLiteral("Info"))));
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE Vessel_tbl SET VesselID = ?, \"5Parameter\" = ?, "
                                           "\"6Parameter\" = ?, \"7Parameter\" = ? WHERE Type = 2"),
                            {c.vesselId, c.mm[0], c.mm[1], c.mm[2]}));
        db.close();
        ASSERT_NO_FATAL_FAILURE(click(w.cmdFunction(3)));
        ASSERT_EQ(w.state().VesselID, c.vesselId) << "Read Flow brought the stored shape";
    }

    std::unique_ptr<tables::VesselService> vessel;
};

const ShapeCase kShapes[] = {
    {"VolumeCylinder", Way::ShapeButton, 0, {"d(m): "}},
    {"VolumeConeBottom", Way::ShapeButton, 2, {"d(m): ", "h1(m): "}},
    {"VolumeCutConeBottom", Way::ShapeButton, 4, {"d(m): ", "d2(m): ", "h1(m): "}},
    {"VolumeRectangle", Way::ShapeButton, 1, {"w(m): ", "L(m): "}},
    {"VolumePyramidBottom", Way::ShapeButton, 3, {"w(m): ", "L(m): ", "h1(m): "}},
    {"VolumeUniversalTable", Way::ShapeButton, 200, {}},
    {"VolumeDistanceTable", Way::ShapeButton, 300, {}},
    {"FlowCylinder", Way::StoredFlowTable, 0, {"d (m): "}, {2000, 0, 0}},
    {"FlowConeBottom", Way::StoredFlowTable, 2, {"d (m): ", "h1 (cone) (m): "}, {2000, 1000, 0}},
    {"FlowCutConeBottom", Way::StoredFlowTable, 4, {"d (m): ", "d2 (m): ", "h1 (cut cone) (m): "}, {3000, 1000, 1000}},
    {"FlowRectangle", Way::StoredFlowTable, 1, {"w (m): ", "L (m): "}, {2000, 3000, 0}},
    {"FlowPyramidBottom", Way::StoredFlowTable, 3, {"w (m): ", "L (m): ", "h1 (pyramid) (m): "}, {2000, 3000, 1000}},
};

TEST_P(VesselShapes, EveryCaptionOfTheChosenShapeShowsWhole)
{
    const ShapeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(0)));
    // The unit keeps the tables written into it, as devsim's do.
    ASSERT_NE(sim.bus().unit(1), nullptr);
    sim.bus().unit(1)->addBehaviour<sim::TableBehaviour>();
    tables::TableWindow* w = openFromSetup(c.way == Way::ShapeButton ? "Volume" : "Flow");
    ASSERT_NE(w, nullptr) << "Setup opened no window";
    ASSERT_TRUE(w->isVisible());

    if (c.way == Way::ShapeButton) {
        auto* button = w->findChild<QToolButton*>(QStringLiteral("togVessel_%1").arg(c.vesselId));
        ASSERT_NE(button, nullptr);
        ASSERT_NO_FATAL_FAILURE(click(button));
        ASSERT_TRUE(button->isChecked()) << "the click chose the shape";
    } else {
        ASSERT_NO_FATAL_FAILURE(readStoredShape(*w, c));
    }

    // The shape's dimension rows, with their captions.
    QStringList shown;
    for (int slot = 4; slot <= 6; ++slot) {
        if (w->labParameter(slot)->isVisible())
            shown << w->labParameter(slot)->text();
    }
    EXPECT_EQ(shown, c.dimensions);

    // Every text of the window whole, the dimension rows' captions among them.
    EXPECT_EQ(CutTexts(w), QStringList()) << "screen " << w->screen()->geometry().width() << "x"
                                          << w->screen()->geometry().height() << " at scale "
                                          << qEnvironmentVariable("QT_SCALE_FACTOR", "1").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shapes, VesselShapes, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<ShapeCase>& p) { return std::string(p.param.name); });

}  // namespace
