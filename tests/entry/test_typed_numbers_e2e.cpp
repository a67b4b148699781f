// Numbers typed and pasted into the boxes of every kind of window, on the real main window
// connected over Modbus TCP to the simulator, with real keys on the focused widget.
//
// A box that takes decimals reads "," as the decimal mark, typed or pasted: "4,8" is 4.8 in
// every decimal box kind, never 48. A box that takes whole numbers refuses "," and "." with its
// own message, typed or pasted, and nothing reaches the unit or the settings: "502,0" is no port
// 5020, "1,5" no ID 15 and no delay of 2 s.

#include "TestPaths.h"
#include "MainWindowE2E.h"
#include "WindowInput.h"

#include "flowmeter/StrevixMService.h"
#include "flowmeter/frmStrevix.h"
#include "mainwindow/frmMain.h"
#include "options/OptionsDialogService.h"
#include "options/PropertiesRules.h"
#include "options/frmProperties.h"
#include "platform/input/EntryKeys.h"
#include "platform/windows/StatusSink.h"
#include "screens/link/LinkModemWindows.h"
#include "screens/link/frmQuickSVellLink.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "screens/quickstart_output/frmQuickStart.h"
#include "screens/setup/SetupScreensService.h"
#include "screens/setup/frmPumpCtrl.h"
#include "service/ServiceToolsService.h"
#include "service/frmIDSearch.h"
#include "switches/SwitchSetupService.h"
#include "tables/VesselService.h"
#include "tables/frmFlow.h"
#include "tables/frmVessel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace vz;
using namespace vz::test;

namespace {

class TypedNumbers : public MainWindowE2E {
protected:
    void SetUp() override
    {
        MainWindowE2E::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* file : {"0_cylinder.jpg", "shape_0.jpg", "ZRX_Logo.png"})
            QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/") + file, folders.start + "/" + file);
        quickStart = std::make_unique<QuickStartScreensService>();
        switchSetup = std::make_unique<SwitchSetupService>();
        setupScreens = std::make_unique<SetupScreensService>();
        vessel = std::make_unique<tables::VesselService>();
        strevixM = std::make_unique<StrevixMService>();
        serviceTools = std::make_unique<service::ServiceToolsService>();
        linkModemWindows = std::make_unique<LinkModemWindows>();
        options = std::make_unique<OptionsDialogService>();
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w != window.get())
                w->hide();
        }
        options.reset();
        linkModemWindows.reset();
        serviceTools.reset();
        strevixM.reset();
        vessel.reset();
        setupScreens.reset();
        switchSetup.reset();
        quickStart.reset();
        MainWindowE2E::TearDown();
    }

public:
    // The main window connected to a unit of `model`, at the saved access level (0: the
    // edition's default).
    void connectTo(int model, int accessLevel)
    {
        if (accessLevel) {
            ASSERT_NO_FATAL_FAILURE(saveAccessLevel(accessLevel));
        }
        connectMain(modelImage(model));
        ASSERT_TRUE(shell().connected);
    }
    // The main window on the saved connection type, not connected (the Options dialog's boxes
    // follow the type).
    void loadMain(int commType)
    {
        saveProperty("CommType", QString::number(commType));
        saveProperty("RemotePortNumber", "502");
        saveProperty("GPRSConPeriod", "0.5");
        window = std::make_unique<frmMain>(settings, folders);
        window->onEndProgram = [] {};
        ASSERT_EQ(window->logic().Form_Load(), MainShell::LoadResult::Loaded);
        window->show();
        settleWindows();
    }
    void parametersItem(const char* key)
    {
        QAction* item = window->buttonMenuItem(QStringLiteral("Parameters"), QString::fromLatin1(key));
        ASSERT_NE(item, nullptr) << key;
        ASSERT_TRUE(item->isEnabled()) << key;
        item->trigger();
        settleWindows();
    }
    // Quick Start, then its application row's "PumpControl" entry double-clicked.
    void openPumpControl()
    {
        ASSERT_NO_FATAL_FAILURE(parametersItem("QuickStart"));
        frmQuickStart* start = quickStart->window();
        ASSERT_NE(start, nullptr);
        QComboBox* app = start->valueBox(2);
        ASSERT_TRUE(chooseWithMouse(app, QStringLiteral("PumpControl")));
        QTest::mouseDClick(app, Qt::LeftButton, {}, app->rect().center());
        settleWindows();
        ASSERT_NE(pumpControl(), nullptr);
    }
    static QWidget* shownWindow(const char* title)
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle().startsWith(QString::fromLatin1(title)))
                return w;
        }
        return nullptr;
    }
    int registerValue(int address) { return sim.bus().unit(1)->image().value(address); }
    QList<QPair<int, int>> writes() const
    {
        QList<QPair<int, int>> out;
        for (const sim::LogEntry& entry : sim.log().requests()) {
            const QByteArray& p = entry.pdu;
            if (entry.unit >= 0 && p.size() >= 5 && uint8_t(p[0]) == 6)
                out.append({uint8_t(p[1]) * 256 + uint8_t(p[2]), uint8_t(p[3]) * 256 + uint8_t(p[4])});
        }
        return out;
    }
    QString panel1() const { return StatusSink::instance().panelText(kPanelStatus); }
    frmMain& mainWindow() { return *window; }
    frmPumpCtrl* pumpControl() const { return setupScreens->pumpControl(); }

    std::unique_ptr<QuickStartScreensService> quickStart;
    std::unique_ptr<SwitchSetupService> switchSetup;
    std::unique_ptr<tables::VesselService> vessel;
    std::unique_ptr<StrevixMService> strevixM;
    std::unique_ptr<service::ServiceToolsService> serviceTools;
    std::unique_ptr<LinkModemWindows> linkModemWindows;
    std::unique_ptr<OptionsDialogService> options;
};

// Clicks into the box, then Ctrl+A and the text typed (or pasted) on the focused widget, as a
// keyboard sends them.
void Enter(QWidget* box, const QString& text, bool paste)
{
    clickInto(box);
    if (paste) {
        pasteAsKeyboard(text);
    } else {
        selectAllAsKeyboard();
        typeKeys(text);
    }
}

QLineEdit* EditOf(QWidget* box)
{
    if (auto* combo = qobject_cast<QComboBox*>(box))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(box);
}

}  // namespace

// ---- The windows and their boxes

namespace {

// Opens the window of the box and runs `act` on the box while the window is up (a modal
// window's own event loop runs meanwhile); a window that saves on OK is then closed by OK.
using InWindow = std::function<void(TypedNumbers&, const std::function<void(QWidget*)>& act)>;

std::function<void(TypedNumbers&)> Connected(int model, int accessLevel)
{
    return [model, accessLevel](TypedNumbers& t) { t.connectTo(model, accessLevel); };
}

// The Options dialog on the main window not connected, with the saved connection type; OK
// after the act, so that what the box then holds is saved.
InWindow OptionsBox(const char* name)
{
    return [name](TypedNumbers& t, const std::function<void(QWidget*)>& act) {
        const bool ran = inModal<frmProperties>(
            [&t] { t.mainWindow().menuItem(QStringLiteral("mnuViewOptions"))->trigger(); },
            [&](frmProperties& d) {
                auto* box = qobject_cast<QLineEdit*>(d.control(QString::fromLatin1(name)));
                ASSERT_TRUE(box && box->isVisible()) << name;
                act(box);
                QTest::mouseClick(qobject_cast<QPushButton*>(d.control(QStringLiteral("cmdOK2"))), Qt::LeftButton);
                settleWindows();
            });
        EXPECT_TRUE(ran);
    };
}

InWindow IdSearchEnd()
{
    return [](TypedNumbers& t, const std::function<void(QWidget*)>& act) {
        // The window runs its own event loop: the act runs in it once it is up.
        bool ran = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = dynamic_cast<service::frmIDSearch*>(QApplication::activeModalWidget());
            if (!d || ran)
                return;
            poll.stop();
            ran = true;
            settleWindows();
            act(d->txtId(1));
            if (d->isVisible())
                d->close();
        });
        poll.start();
        t.parametersItem("IDSearch");
        EXPECT_TRUE(ran);
    };
}

InWindow PumpControlRow(int row)
{
    return [row](TypedNumbers& t, const std::function<void(QWidget*)>& act) {
        ASSERT_NO_FATAL_FAILURE(t.openPumpControl());
        act(t.pumpControl()->valueBox(row));
    };
}

InWindow LinkModemRow(int row)
{
    return [row](TypedNumbers& t, const std::function<void(QWidget*)>& act) {
        ASSERT_NO_FATAL_FAILURE(t.parametersItem("QuickStart"));
        auto* modem = dynamic_cast<frmQuickSVellLink*>(TypedNumbers::shownWindow("Quick Start - Modem Setup"));
        ASSERT_NE(modem, nullptr);
        act(modem->valueBox(row));
    };
}

// A box of a window that stays open.
InWindow Box(std::function<QWidget*(TypedNumbers&)> open)
{
    return [open](TypedNumbers& t, const std::function<void(QWidget*)>& act) {
        QWidget* box = open(t);
        ASSERT_NE(box, nullptr);
        act(box);
    };
}

}  // namespace

// ---- Decimal boxes: "," is the decimal mark, typed or pasted.

namespace {

struct DecimalCase {
    const char* name;
    std::function<void(TypedNumbers&)> prepare;
    InWindow inWindow;
    const char* entry;
    bool paste;
    int reg;                  // the register the entry writes; 0: a setting
    int written;
    const char* settingKey;   // the setting the box saves, and what it holds after OK
    const char* setting;
};

void PrintTo(const DecimalCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecimalBoxes : public TypedNumbers, public ::testing::WithParamInterface<DecimalCase> {};

const DecimalCase kDecimalBoxes[] = {
    {"VesselLowLevel", Connected(0, 0),
     Box([](TypedNumbers& t) -> QWidget* {
         t.parametersItem("Volume");
         return t.vessel->window() ? t.vessel->window()->txtParameter(0) : nullptr;
     }),
     "4,8", false, 12, 4800, nullptr, nullptr},
    {"HeadToFlowHiLevel", Connected(0, 0),
     Box([](TypedNumbers& t) -> QWidget* {
         t.parametersItem("Flow");
         return t.vessel->flowWindow() ? t.vessel->flowWindow()->txtParameter(1) : nullptr;
     }),
     "0,2", false, 13, 200, nullptr, nullptr},
    {"FlowTableLowLevel", Connected(8, 0),
     Box([](TypedNumbers& t) -> QWidget* {
         t.parametersItem("Flow");
         QWidget* flow = TypedNumbers::shownWindow("Brevan Flow");
         if (!flow)
             return nullptr;
         QTest::mouseClick(flow->findChild<QPushButton*>(QStringLiteral("cmdFlowMax")), Qt::LeftButton);
         settleWindows();
         auto* table = dynamic_cast<frmStrevix*>(TypedNumbers::shownWindow("Flow Table"));
         return table ? table->txtParameter(0) : nullptr;
     }),
     "1,8", false, 12, 1800, nullptr, nullptr},
    {"QuickStartLowLevel", Connected(0, 0),
     Box([](TypedNumbers& t) -> QWidget* {
         t.parametersItem("QuickStart");
         return t.quickStart->window() ? t.quickStart->window()->valueBox(0) : nullptr;
     }),
     "4,8", false, 12, 4800, nullptr, nullptr},
    // Start Level, in metres in register 10.
    {"PumpControlStartLevel", Connected(0, 7), PumpControlRow(2), "1,5", false, 10, 1500, nullptr, nullptr},
    // The connection period (hours) of the link server's settings, typed and pasted, then OK.
    {"OptionsConnectionPeriodTyped", [](TypedNumbers& t) { t.loadMain(kLinkServer); }, OptionsBox("txtConPeriod"),
     "0,25", false, 0, 0, "GPRSConPeriod", "0.25"},
    {"OptionsConnectionPeriodPasted", [](TypedNumbers& t) { t.loadMain(kLinkServer); }, OptionsBox("txtConPeriod"),
     "0,75", true, 0, 0, "GPRSConPeriod", "0.75"},
};

}  // namespace

// Ctrl+A and "4,8" typed (or pasted) on the focused box, then Tab as the user leaves it: the box
// shows "4.8", the mark it reads, and the unit (or the setting) holds 4.8, not 48.
TEST_P(DecimalBoxes, ACommaIsTheDecimalMark)
{
    const DecimalCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(c.prepare(*this));
    c.inWindow(*this, [&](QWidget* box) {
        QLineEdit* edit = EditOf(box);
        ASSERT_NE(edit, nullptr);
        sim.log().clear();
        const QString entry = QString::fromLatin1(c.entry);
        Enter(box, entry, c.paste);
        ASSERT_EQ(QApplication::focusWidget(), box);
        EXPECT_EQ(edit->text(), QString(entry).replace(QLatin1Char(','), QLatin1Char('.')));
        pressKey(Qt::Key_Tab);
        settleWindows();
        EXPECT_EQ(prompts.pending(), 0);
        if (c.reg) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !writes().isEmpty(); }, 5000));
            EXPECT_TRUE(writes().contains({c.reg, c.written})) << wireFrames(sim.log()).join(" | ").toStdString();
        }
    });
    if (c.reg) {
        EXPECT_EQ(registerValue(c.reg), c.written);
    }
    if (c.settingKey) {
        EXPECT_EQ(valueOf("Properties", c.settingKey), QString::fromLatin1(c.setting));
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, DecimalBoxes, ::testing::ValuesIn(kDecimalBoxes),
                         [](const ::testing::TestParamInfo<DecimalCase>& p) { return std::string(p.param.name); });

// ---- Whole-number boxes: "," and "." are refused with the box's message, nothing is written.

namespace {

struct WholeCase {
    const char* name;
    std::function<void(TypedNumbers&)> prepare;
    InWindow inWindow;
    const char* entry;
    bool paste;
    const char* prompt;       // the box's own refusal box when it is left; nullptr: none
    const char* promptTitle;
    const char* panel;        // panel 1 once the box is left; nullptr: not looked at
    int reg;                  // the register the box writes; 0: a setting
    const char* settingKey;   // the setting the box saves, with its value before
    const char* setting;
};

void PrintTo(const WholeCase& c, std::ostream* os)
{
    *os << c.name;
}

class WholeNumberBoxes : public TypedNumbers, public ::testing::WithParamInterface<WholeCase> {};

const WholeCase kWholeNumberBoxes[] = {
    {"OptionsPortTyped", [](TypedNumbers& t) { t.loadMain(kNetworkTcp); }, OptionsBox("cboRemotePort"), "502,0",
     false, "Port number entered = 502.0\r\nPort number must be a whole number.", "Invalid Port", nullptr, 0,
     "RemotePortNumber", "502"},
    {"OptionsPortPasted", [](TypedNumbers& t) { t.loadMain(kNetworkTcp); }, OptionsBox("cboRemotePort"), "1502,0",
     true, nullptr, nullptr, nullptr, 0, "RemotePortNumber", "502"},
    {"IdSearchTyped", Connected(0, 8), IdSearchEnd(), "1,5", false, "ID must be digit", "Invalid ID", nullptr, 0,
     nullptr, nullptr},
    {"IdSearchPasted", Connected(0, 8), IdSearchEnd(), "1,5", true, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    // Delay(s): a whole number of seconds in register 482.
    {"PumpDelayTyped", Connected(0, 7), PumpControlRow(6), "1,5", false, nullptr, nullptr,
     "Error writing Delay(s):1.5,  Data must be a whole number. Nothing was sent.", 482, nullptr, nullptr},
    // A whole number is typed without a decimal mark: "3,0" is no 3 (nor 30).
    {"PumpDelayTypedZeroFraction", Connected(0, 7), PumpControlRow(6), "3,0", false, nullptr, nullptr,
     "Error writing Delay(s):3.0,  Data must be a whole number. Nothing was sent.", 482, nullptr, nullptr},
    {"PumpDelayPasted", Connected(0, 7), PumpControlRow(6), "1,5", true, nullptr, nullptr, nullptr, 482, nullptr,
     nullptr},
    // Link Timeout(s): a whole number of seconds in register 26 of the link modem.
    {"LinkTimeoutPastedLetters", Connected(5, 0), LinkModemRow(7), "abc", true, nullptr, nullptr, nullptr, 26,
     nullptr, nullptr},
    {"LinkTimeoutPastedComma", Connected(5, 0), LinkModemRow(7), "1,5", true, nullptr, nullptr, nullptr, 26, nullptr,
     nullptr},
};

}  // namespace

// Typed, the "," goes in as "." and the box's own check refuses the entry when the box is left;
// pasted, the entry is refused whole at the paste (panel 1 says so) and the box keeps its text.
// Nothing reaches the unit, and a setting keeps its value.
TEST_P(WholeNumberBoxes, ADecimalMarkIsRefusedAndNothingIsWritten)
{
    const WholeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(c.prepare(*this));
    const int held = c.reg ? registerValue(c.reg) : 0;
    c.inWindow(*this, [&](QWidget* box) {
        QLineEdit* edit = EditOf(box);
        ASSERT_NE(edit, nullptr);
        const QString before = edit->text();
        sim.log().clear();
        StatusSink::instance().setPanelText(kPanelStatus, QString());
        const QString entry = QString::fromLatin1(c.entry);
        Enter(box, entry, c.paste);
        ASSERT_EQ(QApplication::focusWidget(), box);
        if (c.paste) {
            EXPECT_EQ(edit->text(), before) << "the paste is refused whole";
            EXPECT_EQ(panel1(), EntryCharacters::RefusedText(entry));
        } else {
            EXPECT_EQ(edit->text(), QString(entry).replace(QLatin1Char(','), QLatin1Char('.')));
        }
        if (c.prompt)
            prompts.expectMessage(Prompts::OK, QString::fromLatin1(c.prompt), QString::fromLatin1(c.promptTitle));
        pressKey(Qt::Key_Tab);
        settleWindows();
        EXPECT_EQ(prompts.pending(), 0) << "the box's own refusal";
        if (c.panel) {
            EXPECT_EQ(panel1(), QString::fromLatin1(c.panel));
        }
        EXPECT_TRUE(writes().isEmpty()) << wireFrames(sim.log()).join(" | ").toStdString();
    });
    if (c.reg) {
        EXPECT_EQ(registerValue(c.reg), held);
    }
    if (c.settingKey) {
        EXPECT_EQ(valueOf("Properties", c.settingKey).trimmed(), QString::fromLatin1(c.setting));
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, WholeNumberBoxes, ::testing::ValuesIn(kWholeNumberBoxes),
                         [](const ::testing::TestParamInfo<WholeCase>& p) { return std::string(p.param.name); });
