#pragma once

// The vessel window opened through its service against the simulator on a pty (virtual clock)
// and a real Info database, shared by the window tests of this folder.

#include "TestPaths.h"
#include "ParameterLineFixture.h"
#include "QuickStartRows.h"
#include "WindowInput.h"

#include "core/ConnectionString.h"
#include "db/DatabaseFiles.h"
#include "params/ParamState.h"
#include "shell/LaterServices.h"
#include "tablebehaviour.h"
#include "tables/VesselService.h"
#include "tables/frmVessel.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace vz::test {

using namespace vz::tables;

inline void settle() { settleWindows(); }

struct VesselWindow : ParameterLineFixture {
    QTemporaryDir dir;
    ScopedPrompts prompts;
    std::unique_ptr<VesselService> service;
    sim::TableBehaviour* table = nullptr;  // the unit's linearisation table

    VesselWindow()
    {
        QLocale::setDefault(QLocale::c());
        shell().gsInfoDir = dir.path();
        shell().gsBaseDir = vzTestPath(VZ_TEST_DATA_DIR);
        shell().gbyAccessPriority = 1;
        QString why;
        EXPECT_TRUE(DatabaseFiles::ensureInfoDatabase(dir.filePath(DatabaseFileName(QStringLiteral("Info"))), &why))
            << why.toStdString();
        params().gvParamTable.set(10, 0, ParamColumn::WorkingValue, ParamCell(10231));
        shell().identity.SerialNo = QStringLiteral("10231");
        service = std::make_unique<VesselService>();
    }
    ~VesselWindow() override
    {
        service.reset();
        settle();
        QLocale::setDefault(QLocale::system());
    }

    // The unit at `version` with its span and volume or flow unit, and its linearisation table.
    void openSpanUnit(int lowLevel, int hiLevel, int unit, quint16 version = 580)
    {
        sim::RegisterImage image = transmitterImage(version);
        image.setValue(12, quint16(lowLevel));
        image.setValue(13, quint16(hiLevel));
        image.setValue(64, quint16(unit));
        openUnit(image);
        table = &line.unit->addBehaviour<sim::TableBehaviour>();
    }

    // The unit with its span and volume unit, and the window opened as Setup > "Volume" opens it.
    frmVessel& open(int lowLevel = 5000, int hiLevel = 1000, int unit = 0)
    {
        openSpanUnit(lowLevel, hiLevel, unit);
        VolumeAndFlowTables::instance().showVessel();
        settle();
        frmVessel* w = service->window();
        EXPECT_NE(w, nullptr);
        return *w;
    }

    // Types into a box and presses Enter.
    static void enter(QWidget* box, const QString& text) { enterText(box, text); }

    // Clicks a cell of the window's table (rows from 1).
    template <class Window>
    static void clickCell(Window& w, int row, int column)
    {
        QTableWidget* grid = w.grid();
        const QModelIndex at = grid->model()->index(row - 1, column);
        grid->scrollTo(at);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
        settle();
    }

    // The texts of a column of the window's table, rows 1 to 32.
    template <class Window>
    static QStringList column(const Window& w, int c)
    {
        QStringList out;
        for (int r = 1; r <= 32; ++r)
            out << w.cellText(r, c);
        return out;
    }

    QString panel() const { return status.panelText(kPanelStatus); }
};

// A box of a table window: a slot, or a Calculation box (an editable combo box). The widget
// that takes the focus, and the line edit that holds the text.
struct Box {
    enum Kind { Slot, Measure } kind;
    int index;
};

inline QWidget* WidgetOf(TableWindow& w, Box b)
{
    return b.kind == Box::Slot ? static_cast<QWidget*>(w.txtParameter(b.index)) : w.cboMeasure(b.index);
}

inline QLineEdit* EditOf(TableWindow& w, Box b)
{
    return b.kind == Box::Slot ? w.txtParameter(b.index) : w.cboMeasure(b.index)->lineEdit();
}

}  // namespace vz::test
