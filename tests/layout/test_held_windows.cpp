// A window closed while the line is busy, and opened again from the toolbar before the line is
// free: the real main window over Modbus TCP to the simulator. The close leaves the row the user
// is in; its check waits for the line (another exchange holds it, as a device test logger or
// another window's read does), so the window goes from sight and closes when the check has run.
// The toolbar's "Setup" item shows the window again meanwhile. When the line is free the close
// that waited takes place: the window the user has opened stays open, for every opener (the
// set-up screens, Quick Start, the switch window, Volume, Flow and the flow transmitter's window).

#include "SetupWindowsE2E.h"
#include "WindowInput.h"

#include "core/Exchange.h"
#include "core/FormRegistry.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "screens/quickstart_output/frmQuickStart.h"
#include "screens/setup/frmFactory.h"
#include "screens/setup/frmTrack.h"
#include "screens/setup/frmTxSetup.h"
#include "switches/frmCorvSetup.h"
#include "flowmeter/frmStrevixM.h"
#include "tables/frmFlow.h"
#include "tables/frmVessel.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace vz;
using namespace vz::test;

namespace {

template <class W>
bool isA(const QWidget* w)
{
    return dynamic_cast<const W*>(w) != nullptr;
}

struct Opener {
    const char* name;
    int model;
    const char* item;         // the toolbar's "Setup" item
    bool (*isWindow)(const QWidget*);  // whether a window is the opener's
    int openElement;          // its gFormOpen element; -1: the window keeps no mark there
    const char* entry;        // a value the row takes, other than the one it shows
    bool writes;              // the row's check writes the entry to the unit (a table window keeps it)
};

void PrintTo(const Opener& o, std::ostream* os)
{
    *os << o.name;
}

const Opener kOpeners[] = {
    {"Tracking", 0, "Tracking", isA<frmTrack>, 3, "49.0", true},
    {"Factory", 0, "Factory", isA<frmFactory>, 4, "2.40", true},
    {"TxSetup", 0, "TxSetup", isA<frmTxSetup>, 2, "24.90", false},
    {"SwitchWindow", 22, "QuickStart", isA<frmCorvSetup>, 0, "7", true},
    {"QuickStart", 0, "QuickStart", isA<frmQuickStart>, 0, "5.000", true},
    {"Volume", 0, "Volume", isA<tables::frmVessel>, -1, "2.000", false},
    {"Flow", 0, "Flow", isA<tables::frmFlow>, -1, "90.0", false},
    {"FlowTransmitter", 8, "Flow", isA<frmStrevixM>, -1, "3.0000", true},
};

class ReopenedWhileTheCloseWaits : public SetupWindowsE2E, public ::testing::WithParamInterface<Opener> {
protected:
    void openItem(const char* key)
    {
        QAction* item = window->buttonMenuItem(QStringLiteral("Parameters"), QString::fromLatin1(key));
        ASSERT_TRUE(item && item->isVisible() && item->isEnabled()) << key;
        item->trigger();
        settleWindows();
    }
    // The shown window of the opener's class (the one the user sees).
    static QWidget* shown(const Opener& o)
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && o.isWindow(w))
                return w;
        }
        return nullptr;
    }
    // The first row of the window that takes a typed entry: a list row's box, else a value box.
    static QLineEdit* typedRow(QWidget* w)
    {
        for (QComboBox* box : w->findChildren<QComboBox*>()) {
            if (box->isVisible() && box->isEnabled() && box->isEditable() && box->lineEdit()
                && !box->lineEdit()->isReadOnly() && !box->currentText().isEmpty())
                return box->lineEdit();
        }
        for (QLineEdit* edit : w->findChildren<QLineEdit*>()) {
            if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() && !edit->text().isEmpty()
                && !qobject_cast<QComboBox*>(edit->parentWidget()))
                return edit;
        }
        return nullptr;
    }
};

}  // namespace

TEST_P(ReopenedWhileTheCloseWaits, TheWindowOpenedAgainStaysOpen)
{
    const Opener& o = GetParam();
    VZ_GIVE_ACCESS_LEVEL(7);
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(o.model)));
    ASSERT_EQ(shell().identity.ModelCode, o.model);
    ASSERT_NO_FATAL_FAILURE(openItem(o.item));
    const QPointer<QWidget> first = shown(o);
    ASSERT_TRUE(first && first->isVisible());
    first->activateWindow();
    emit qApp->focusWindowChanged(first->windowHandle());
    settleWindows();

    // The user is in a row and has typed another value.
    QLineEdit* box = typedRow(first);
    ASSERT_NE(box, nullptr);
    QWidget* row = qobject_cast<QComboBox*>(box->parentWidget()) ? box->parentWidget() : box;
    clickInto(box);
    ASSERT_EQ(QApplication::focusWidget(), row);
    ASSERT_NE(box->text(), QString::fromLatin1(o.entry));
    selectAllAsKeyboard();
    typeKeys(QString::fromLatin1(o.entry));

    // Another exchange holds the line (its reply comes late); meanwhile the user closes the
    // window and opens it again from the toolbar. The read's wait grants the simulator real time
    // beyond the reply's delay: a stalled process may leave the request unread for longer than
    // the usual grace, each try's in turn, and the read would fail for want of a reply.
    sim.log().clear();
    sim.faults().add(sim::Fault::delay(400).at(3).once());
    clock.setRealGraceMs(10000);
    bool closedWhileBusy = false;
    bool hiddenAtReopen = false;
    bool otherRead = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            closedWhileBusy = IsExchangeBusy();
            first->close();
            QTimer::singleShot(0, [&] {
                hiddenAtReopen = first && !first->isVisible();
                openItem(o.item);
            });
        });
        otherRead = ReadRegisters(shell().glDeviceID, 3, 1);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return otherRead; }, 30000));
    clock.setRealGraceMs(kGraceMs);
    settleWindows();
    EXPECT_TRUE(closedWhileBusy) << "closed while the other exchange held the line";
    EXPECT_TRUE(hiddenAtReopen) << "out of sight while its close waited";
    // The check of the row the close left waited for the line, and wrote the entry.
    const bool written = [this] {
        for (const sim::LogEntry& entry : sim.log().requests()) {
            if (entry.frame.size() > 7 && (uint8_t(entry.frame[7]) == 6 || uint8_t(entry.frame[7]) == 16))
                return true;
        }
        return false;
    }();
    if (o.writes) {
        EXPECT_TRUE(written) << "the entry reached the unit: "
                             << window->statusPanels().panelText(kPanelStatus).toStdString();
    }

    // The line is free and the close that waited has taken place: the window opened again is
    // shown and counts as open.
    QWidget* again = shown(o);
    ASSERT_NE(again, nullptr) << "the window the user opened again stays open";
    EXPECT_TRUE(again->isVisible()) << "the window the user opened again stays open";
    if (o.openElement >= 0) {
        EXPECT_NE(shell().gFormOpen[size_t(o.openElement)], 0) << "counts as open";
    }
    EXPECT_TRUE(first.isNull()) << "the window replaced goes once its close has taken place";
    if (first) {
        EXPECT_FALSE(first->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Openers, ReopenedWhileTheCloseWaits, ::testing::ValuesIn(kOpeners),
                         [](const ::testing::TestParamInfo<Opener>& p) { return std::string(p.param.name); });
