// A refused entry after the unit was identified again: the real main window over Modbus TCP to
// the simulator, the window opened from the toolbar's "Setup" and read, then the Info screen's
// "Read All Parameters" (or Hangup and Connect), which loads the model's rows afresh and leaves
// them without a value the unit confirmed. An entry the row refuses then puts back what the row
// showed before it (the unit's value, read before), never an empty value taken for 0, and
// nothing reaches the unit.

#include "SetupWindowsE2E.h"
#include "WindowInput.h"

#include "core/ShellState.h"
#include "core/Status.h"
#include "rows/RowWidgets.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "screens/quickstart_output/frmQuickStart.h"
#include "screens/setup/frmInfo.h"
#include "switches/SwitchSetupService.h"
#include "switches/frmCorvSetup.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace vz;
using namespace vz::test;

namespace {

class RefusedEntryAfterIdentification : public SetupWindowsE2E {
protected:
    bool openItem(const char* key)
    {
        QAction* item = window->buttonMenuItem(QStringLiteral("Parameters"), QString::fromLatin1(key));
        if (!item || !item->isVisible() || !item->isEnabled())
            return false;
        item->trigger();
        settleWindows();
        return true;
    }
    // The Info screen's "Read All Parameters", clicked with the mouse.
    void clickInfoReadAll()
    {
        frmInfo* info = setupScreens->info();
        ASSERT_TRUE(info && info->isVisible());
        info->activateWindow();
        emit qApp->focusWindowChanged(info->windowHandle());
        settleWindows();
        auto* read = dynamic_cast<WidgetButton*>(info->cmdFunction(0));
        ASSERT_TRUE(read && read->widget()->isEnabled());
        QTest::mouseClick(read->widget(), Qt::LeftButton);
        settleWindows();
    }
    // The toolbar's first button twice: Hangup, then Connect.
    void hangupAndConnect()
    {
        window->toolbarButton(1)->click();
        settleWindows();
        window->toolbarButton(1)->click();
        settleWindows();
    }
    // The row of `screen` whose label starts with `caption`; -1 when none is shown.
    static int rowLabelled(QWidget* screen, const QString& caption,
                           const std::function<QLabel*(int)>& label, const std::function<QComboBox*(int)>& box)
    {
        for (int r = 0; label(r) && box(r); ++r) {
            if (label(r)->text().startsWith(caption) && box(r)->isVisible())
                return r;
        }
        Q_UNUSED(screen);
        return -1;
    }
    // The function-6 requests the unit saw, as (register, value), after the Modbus TCP header.
    QList<QPair<int, int>> writes() const
    {
        QList<QPair<int, int>> out;
        for (const sim::LogEntry& entry : sim.log().requests()) {
            const QByteArray& f = entry.frame;
            if (f.size() >= 12 && uint8_t(f[7]) == 6)
                out.append({uint8_t(f[8]) * 256 + uint8_t(f[9]), uint8_t(f[10]) * 256 + uint8_t(f[11])});
        }
        return out;
    }
};

enum class Window { QuickStart, Switch };
enum class Again { InfoReadAll, HangupAndConnect };

struct Case {
    const char* name;
    int model;
    int softVersion;  // register 3 where not the image's, 0 otherwise
    bool longRange;   // register 2 bit 1
    Window window;
    const char* row;    // the start of the row's label
    const char* shown;  // the row after the window's read: what the unit holds
    Again again;
    const char* entry;
    const char* refusal;  // panel 1 then contains it
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Case kCases[] = {
    {"QuickStartFillDampAfterInfoReadAll", 0, 0, false, Window::QuickStart, "Fill Damp", "14",
     Again::InfoReadAll, "2.0", "Data must be a whole number. Nothing was sent."},
    {"QuickStartFailTimeAfterInfoReadAll", 0, 0, false, Window::QuickStart, "Fail Time", "60",
     Again::InfoReadAll, "1,5", "Data must be a whole number. Nothing was sent."},
    {"SwitchFilterAfterInfoReadAll", 22, 0, false, Window::Switch, "Filter", "8", Again::InfoReadAll, "2.0",
     "Data must be a whole number. Nothing was sent."},
    {"LongRangeLowLevelAfterHangupAndConnect", 0, 380, true, Window::QuickStart, "Low Level", "24.000", Again::HangupAndConnect, "241", "Data must be between"},
};

class RefusedEntryPutsBackWhatTheRowShowed : public RefusedEntryAfterIdentification,
                                            public ::testing::WithParamInterface<Case> {};

}  // namespace

TEST_P(RefusedEntryPutsBackWhatTheRowShowed, NeverAnEmptyValueAsZero)
{
    const Case& c = GetParam();
    VZ_GIVE_ACCESS_LEVEL(7);
    sim::RegisterImage image = modelImage(c.model);
    if (c.softVersion)
        image.setValue(3, quint16(c.softVersion));
    if (c.longRange)
        image.setValue(2, quint16(image.value(2) | 2));
    ASSERT_NO_FATAL_FAILURE(connectMain(image));
    ASSERT_EQ(shell().identity.ModelCode, c.model);
    ASSERT_TRUE(openItem("InfoScreen"));
    ASSERT_TRUE(openItem("QuickStart"));

    QWidget* screen = nullptr;
    std::function<QLabel*(int)> label;
    std::function<QComboBox*(int)> box;
    if (c.window == Window::QuickStart) {
        frmQuickStart* w = quickStart->window();
        ASSERT_TRUE(w && w->isVisible());
        screen = w;
        label = [w](int r) { return w->labelWidget(r); };
        box = [w](int r) { return w->valueBox(r); };
    } else {
        frmCorvSetup* w = switchSetup->window();
        ASSERT_TRUE(w && w->isVisible());
        screen = w;
        label = [w](int r) { return w->labelWidget(r); };
        box = [w](int r) { return w->valueBox(r); };
    }
    const int r = rowLabelled(screen, QString::fromLatin1(c.row), label, box);
    ASSERT_GE(r, 0) << c.row << " among: " << [&] {
        QStringList labels;
        for (int i = 0; label(i); ++i)
            labels << label(i)->text() + "=" + box(i)->currentText();
        return labels.join(" | ").toStdString();
    }();
    QComboBox* value = box(r);
    ASSERT_TRUE(value->isEditable());
    ASSERT_EQ(value->currentText(), c.shown) << "as read";

    if (c.again == Again::InfoReadAll)
        ASSERT_NO_FATAL_FAILURE(clickInfoReadAll());
    else
        ASSERT_NO_FATAL_FAILURE(hangupAndConnect());
    ASSERT_EQ(shell().identity.ModelCode, c.model);
    ASSERT_TRUE(screen->isVisible());
    const QString before = value->currentText();
    ASSERT_EQ(before, c.shown);

    screen->activateWindow();
    emit qApp->focusWindowChanged(screen->windowHandle());
    settleWindows();
    sim.log().clear();
    clickInto(value->lineEdit());
    ASSERT_EQ(QApplication::focusWidget(), value);
    selectAllAsKeyboard();
    typeKeys(QString::fromLatin1(c.entry));
    ASSERT_EQ(value->currentText(), QString::fromLatin1(c.entry).replace(',', '.')) << "typed";
    pressKey(Qt::Key_Tab);
    settleWindows();

    EXPECT_TRUE(window->statusPanels().panelText(kPanelStatus).contains(QString::fromLatin1(c.refusal)))
        << window->statusPanels().panelText(kPanelStatus).toStdString();
    EXPECT_EQ(value->currentText(), before) << "what the row showed before the entry";
    EXPECT_EQ(writes(), (QList<QPair<int, int>>{})) << "nothing reached the unit";

}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedEntryPutsBackWhatTheRowShowed, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });
