// The parameter screen window end to end: a real ParameterScreenWidget (offscreen), the real
// serial transport on a pty and the simulator, on the virtual clock. Checks what went over the
// wire, what the rows show and in which colours, and the status panel's texts, with the locale
// pinned to a "." and to a "," decimal separator.

#include "ParameterLineFixture.h"
#include "core/Timing.h"
#include "params/DeviceList.h"
#include "params/ParameterIO.h"
#include "platform/windows/Colours.h"
#include "screens/common/ParameterScreenWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vz;
using vz::sim::Fault;
using vz::test::cellValue;
using vz::test::defineRow;

// The locale a case runs in, in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QLocale& locale, std::ostream* os)
{
    *os << locale.name().toStdString();
}
QT_END_NAMESPACE

namespace {

constexpr int kMenu = 0;
constexpr int kDistance = 0;
constexpr int kTemp = 1;
constexpr int kMode = 2;
constexpr int kFar = 3;
constexpr int kRows = 4;

// The Quick Start screen of these tests: four rows, a list for the mode row.
class TestScreen : public ParameterScreenWidget {
public:
    TestScreen()
        : ParameterScreenWidget({kMenu, kRows, QStringLiteral("Quick Start"), FormId::QuickStart, 0, 1, true})
    {
    }
    void loadParameters(int32_t model) override
    {
        ParameterScreenWidget::loadParameters(model);
        setRowList(kMode, {QStringLiteral("Off"), QStringLiteral("Low"), QStringLiteral("Mid"), QStringLiteral("High"),
                           QStringLiteral("Max")});
    }
};

// The main window's device-ID list as the note names it.
class NamedDeviceList : public DeviceIdList {
public:
    QString Text() const override { return QStringLiteral("01 Tank A"); }
    int ListIndex() const override { return 0; }
};

class ParameterScreenE2E : public test::ParameterLineFixture, public ::testing::WithParamInterface<QLocale> {
protected:
    void SetUp() override
    {
        QLocale::setDefault(GetParam());
        defineRow(kMenu, kDistance,
                  {"Distance", 12, 12, UnitsDistance, 100, 0, 40, "0.00", 0, 0, 1, QStringLiteral("(m):")});
        defineRow(kMenu, kTemp, {"Temp", 134, 134, UnitsTemperature, 10, 233.2, 353.2, "0.0", 0, 0, 1, "(C):"});
        defineRow(kMenu, kMode, {"Mode", 19, 19, 0, 1, 0, 4, "0", 1});
        defineRow(kMenu, kFar, {"Far", 30, 30, UnitsDistance, 1000, 0, 100, "0.000", 0, 0, 1, "(m):"});
    }
    void TearDown() override
    {
        screen.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Opens the unit and the window, shown and active.
    void start(sim::RegisterImage image = test::transmitterImage())
    {
        image.setValue(30, 500);
        unit = &openUnit(image);
        screen = std::make_unique<TestScreen>();
        QObject::connect(screen.get(), &ParameterScreenWidget::rowColourChanged, [this](int row, quint32 colour) {
            colours[row].append(colour);
            buttonsDuringColour.append(screen->button(0)->isEnabled());
        });
        screen->loadParameters(0);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        settle();
    }

    void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    // The user types text into a row and presses Enter, which moves to the next field.
    void typeInto(int row, const QString& text)
    {
        QComboBox* box = screen->valueBox(row);
        box->setFocus();
        settle();
        ASSERT_EQ(QApplication::focusWidget(), box);
        box->lineEdit()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        settle();
        ASSERT_NE(QApplication::focusWidget(), box) << "Enter moves to the next field";
    }

    void readAll()
    {
        colours.clear();
        buttonsDuringColour.clear();
        screen->button(0)->click();
        settle();
    }

    QString text(int row) const { return screen->valueBox(row)->currentText(); }
    uint32_t colourOf(int row) const { return screen->cboParameter(row)->BackColor(); }
    QColor shownColour(int row) const { return screen->valueBox(row)->palette().color(QPalette::Base); }
    // A number as the pinned locale writes it.
    static QString local(const char* dotted)
    {
        return QString::fromLatin1(dotted).replace(QLatin1Char('.'), QLocale().decimalPoint());
    }

    std::unique_ptr<TestScreen> screen;
    sim::CommandRegisterBehaviour* unit = nullptr;
    QMap<int, QList<uint32_t>> colours;
    QList<bool> buttonsDuringColour;
    QString textWhileWriting;
};

INSTANTIATE_TEST_SUITE_P(Locales, ParameterScreenE2E,
                         ::testing::Values(QLocale::c(), QLocale(QLocale::German, QLocale::Germany)),
                         [](const ::testing::TestParamInfo<QLocale>& locale) {
                             return locale.param == QLocale::c() ? std::string("Point") : std::string("Comma");
                         });

}  // namespace

TEST_P(ParameterScreenE2E, ReadAllTurnsRowsGreyThenGreenWithScaledValues)
{
    start();
    EXPECT_EQ(screen->labelWidget(kDistance)->text(), "Distance(m):");
    EXPECT_EQ(screen->windowTitle(), "Quick Start");
    EXPECT_EQ(screen->button(0)->text(), "Read All Parameters");
    EXPECT_EQ(screen->button(1)->text(), "Write All Parameters");
    EXPECT_EQ(GetFormByIndex(0, 0), screen.get());
    EXPECT_EQ(shell().gFormOpen[0], 1);

    readAll();
    EXPECT_EQ(text(kDistance), local("12.34"));
    EXPECT_EQ(text(kTemp), local("25.0"));
    EXPECT_EQ(text(kMode), "Mid");
    EXPECT_EQ(text(kFar), local("0.500"));
    for (int r = 0; r < kRows; ++r) {
        EXPECT_EQ(colours[r], (QList<uint32_t>{kRowBusy, kRowOk})) << "row " << r;
        EXPECT_EQ(shownColour(r), QColor(0xC0, 0xFF, 0xC0)) << "row " << r;
    }
    EXPECT_FALSE(buttonsDuringColour.contains(true)) << "the buttons are disabled while the rows are read";
    EXPECT_TRUE(screen->button(0)->isEnabled());
    EXPECT_EQ(line.wire(), (QStringList{"01 03 00 0C 00 01 44 09", "01 03 00 86 00 01 65 E3",
                                        "01 03 00 13 00 01 75 CF", "01 03 00 1E 00 01 E4 0C"}));
    EXPECT_EQ(status.history(kPanelStatus).mid(0, 2),
              (QStringList{"Querying Distance", "Read from Distance- was Successful"}));
    EXPECT_EQ(cellValue(kMenu, kTemp, ParamColumn::ConfirmedValue), 250);

    // A long-range unit: distances take a quarter of the resolution.
    shell().identity.LongRange = true;
    readAll();
    EXPECT_EQ(text(kDistance), local("49.36"));
    EXPECT_EQ(text(kTemp), local("25.0"));

    // After a change of unit every row shows the system colour until it is read again.
    MarkRowsNotRead(*screen, kRows - 1);
    for (int r = 0; r < kRows; ++r) {
        EXPECT_EQ(colourOf(r), kRowNotRead);
        EXPECT_EQ(shownColour(r), screen->palette().color(QPalette::Mid));
    }
}

// A typed row shows no drop button and a list row shows one, through the rows' shared style:
// no box has a style sheet of its own. The typed row's text field takes the whole box inside
// its frame line, and the box is drawn in the row's colour.
TEST_P(ParameterScreenE2E, RowsShowTheirDropButtonAndColourWithoutStyleSheetsOfTheirOwn)
{
    start();
    readAll();
    QComboBox* typed = screen->valueBox(kDistance);
    QComboBox* list = screen->valueBox(kMode);
    ASSERT_TRUE(typed->isEditable());
    ASSERT_FALSE(list->isEditable());
    const auto arrow = [](QComboBox* box) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
    };
    for (QComboBox* box : {typed, list})
        EXPECT_TRUE(box->styleSheet().isEmpty()) << box->styleSheet().toStdString();
    EXPECT_EQ(arrow(typed).width(), 0);
    EXPECT_GT(arrow(list).width(), 0);
    EXPECT_EQ(typed->lineEdit()->geometry(), typed->rect().adjusted(1, 1, -1, -1));

    const QImage picture = typed->grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() - 6, picture.height() / 2), QColor(0xC0, 0xFF, 0xC0));
}

TEST_P(ParameterScreenE2E, AnEntryAboveTheLimitIsRefusedAndTheRowReverts)
{
    start();
    readAll();
    line.sim.log().clear();
    status.clear();

    typeInto(kDistance, QStringLiteral("41"));
    EXPECT_EQ(status.panelText(kPanelStatus),
              "Error writing Distance(m):" + local("41.00") + ",  Data must be between 0 and 40");
    EXPECT_EQ(text(kDistance), local("12.34"));
    EXPECT_EQ(colourOf(kDistance), kRowOk) << "a refused entry keeps the row's colour";
    EXPECT_TRUE(line.wire().isEmpty());
    EXPECT_EQ(cellValue(kMenu, kDistance, ParamColumn::WorkingValue), 1234);
    EXPECT_EQ(screen->cboParameter(kDistance)->Tag(), kTagFalse);
}

TEST_P(ParameterScreenE2E, InFeetAnEntryOf131Point2IsWrittenAs3999)
{
    ParamTable& table = params().gvParamTable;
    table.set(kMenu, kDistance, ParamColumn::DisplayFactor, ParamCell(3.28084));
    table.set(kMenu, kDistance, ParamColumn::LabelSuffix, ParamCell(QStringLiteral("(ft):")));
    start();
    EXPECT_EQ(screen->labelWidget(kDistance)->text(), "Distance(ft):");
    readAll();
    EXPECT_EQ(text(kDistance), local("40.49"));
    line.sim.log().clear();
    status.clear();

    // Typed with the other decimal mark than the locale's: both are taken.
    typeInto(kDistance, QStringLiteral("131,2"));
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, 3999}}));
    EXPECT_EQ(line.wire().first(), "01 06 00 0C 0F 9F 0C 51");
    EXPECT_EQ(text(kDistance), local("131.20"));  // 3999 echoed, shown in feet
    EXPECT_EQ(colourOf(kDistance), kRowOk);
    EXPECT_EQ(status.history(kPanelStatus).mid(0, 2),
              (QStringList{"Writing to Distance", "Successful in writing to Distance"}));

    typeInto(kDistance, QStringLiteral("132"));
    EXPECT_EQ(status.panelText(kPanelStatus),
              "Error writing Distance(ft):" + local("132.00") + ",  Data must be between 0 and " + local("131.2336"));
    EXPECT_EQ(line.writes().size(), 1);
}

TEST_P(ParameterScreenE2E, WritesToAPausedUnitShowTheNoteAndReadTheStatusOnce)
{
    test::Installed<DeviceIdList, NamedDeviceList> deviceList;
    sim::RegisterImage image = test::transmitterImage();
    image.setValue(RegCommand, CmdPause);  // paused by software
    start(image);
    readAll();
    line.sim.log().clear();

    const QString note = QStringLiteral(
        "Changing of Distance was successful.\r\n\r\nNote: Device 1 is having software paused.\r\n\r\n"
        "Parameter changed is stored in RAM and NVROM if the unit is in Run mode. \r\n"
        "If the unit is paused, new value is stored in RAM only, which is stored in NVROM when the unit resumes "
        "pulsing before power off.\r\n"
        "If user cycles power before unit goes in Run mode,  the value stored in RAM is lost.\r\n\r\n"
        "To make sure new value is stored in both RAM and NRAM : Before recycle power, Please Un-Pause the sensor "
        "via PNII.\r\n\r\n");
    test::ScopedPrompts prompts;
    prompts.expectMessage(Prompts::OK, note, QStringLiteral("Device 01 Tank A is Paused"));
    typeInto(kDistance, QStringLiteral("20"));
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].text, note);
    EXPECT_EQ(prompts.shown()[0].title, "Device 01 Tank A is Paused");
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, 2000}}));
    EXPECT_EQ(line.readAddresses(), (QList<int>{RegPauseStatus, RegCommand}));
    EXPECT_EQ(shell().glDeviceIdTable[0][1], kPauseKindSoftware);

    // A second change: the cached status word serves; only the software-pause read goes out.
    line.sim.log().clear();
    prompts.expectMessage(Prompts::OK, QStringLiteral("Changing of Distance was successful."));
    typeInto(kDistance, QStringLiteral("21"));
    EXPECT_EQ(line.readAddresses(), QList<int>{RegCommand});

    // A pause in between (a request for the command register) makes the next check read 113.
    ASSERT_TRUE(PauseTransducer(1, GetRetryWait(), GetRetryWait(), 41, 0, 580, 0));
    line.sim.log().clear();
    prompts.expectMessage(Prompts::OK, QStringLiteral("Changing of Distance was successful."));
    typeInto(kDistance, QStringLiteral("22"));
    EXPECT_EQ(line.readAddresses(), (QList<int>{RegPauseStatus, RegCommand}));
    EXPECT_EQ(prompts.pending(), 0);
}

TEST_P(ParameterScreenE2E, WriteAllLeavesCyanAndAnEditLeavesGreenShowingTheEcho)
{
    start();
    readAll();
    line.sim.log().clear();
    colours.clear();

    screen->button(1)->click();
    settle();
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, 1234}, {134, 2982}, {19, 2}, {30, 500}}));
    for (int r = 0; r < kRows; ++r) {
        EXPECT_EQ(colours[r], (QList<uint32_t>{kRowBusy, kRowWritten})) << "row " << r;
        EXPECT_EQ(shownColour(r), QColor(0x00, 0xFF, 0xFF)) << "row " << r;
    }

    // The row's own edit ends light green. 12.345 is shown as 12.35 until the unit's echo of
    // 1234 (halves to even) replaces it.
    typeInto(kDistance, QStringLiteral("20"));
    EXPECT_EQ(colourOf(kDistance), kRowOk);
    line.sim.log().clear();
    colours.clear();
    QObject::connect(screen.get(), &ParameterScreenWidget::rowColourChanged, screen.get(),
                     [this](int row, quint32 colour) {
                         if (row == kDistance && colour == kRowBusy)
                             textWhileWriting = text(kDistance);
                     });
    typeInto(kDistance, QStringLiteral("12.345"));
    EXPECT_EQ(textWhileWriting, local("12.35"));
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, 1234}}));
    EXPECT_EQ(text(kDistance), local("12.34"));
    EXPECT_EQ(colours[kDistance], (QList<uint32_t>{kRowBusy, kRowWritten, kRowOk}));
    EXPECT_EQ(shownColour(kDistance), QColor(0xC0, 0xFF, 0xC0));

    // A list row: choosing an entry and leaving the row writes its number.
    line.sim.log().clear();
    QComboBox* mode = screen->valueBox(kMode);
    mode->setFocus();
    settle();
    mode->setCurrentIndex(4);
    emit mode->activated(4);
    screen->valueBox(kDistance)->setFocus();
    settle();
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{19, 4}}));
    EXPECT_EQ(colourOf(kMode), kRowOk);
}

TEST_P(ParameterScreenE2E, BadEntriesAreRefusedAndNothingWrongIsSent)
{
    start();
    readAll();
    line.sim.log().clear();
    const struct {
        int row;
        const char* entry;
        QString status;
        const char* shown;
        uint32_t colour;
    } cases[] = {
        {kDistance, "abc", "Convert abc to decimal value failed.", "12.34", kRowOk},
        {kDistance, "", "Error writing Distance(m):,  Data is empty. Nothing was sent.", "12.34", kRowFailed},
        {kDistance, "-1", "Error writing Distance(m):-1" + local(".00") + ",  Data must be between 0 and 40", "12.34",
         kRowOk},
        {kFar, "70", "Error writing Far(m):" + local("70.000")
                         + ",  Data does not fit the register: the value to write, 70000, is outside 0 to 65535. "
                           "Nothing was sent.",
         "0.500", kRowOk},
    };
    for (const auto& c : cases) {
        status.clear();
        screen->cboParameter(c.row)->setBackColor(kRowOk);
        typeInto(c.row, QString::fromLatin1(c.entry));
        EXPECT_EQ(status.panelText(kPanelStatus), c.status) << c.entry;
        EXPECT_EQ(text(c.row), local(c.shown)) << c.entry;
        EXPECT_EQ(colourOf(c.row), c.colour) << c.entry;
    }
    EXPECT_TRUE(line.wire().isEmpty());
}

TEST_P(ParameterScreenE2E, AUnitThatFailsTurnsRowsRed)
{
    sim::RegisterImage image = test::transmitterImage();
    image.setValue(19, 7);  // beyond the mode list
    start(image);
    line.sim.faults().add(Fault::exception(2).at(134));  // the unit refuses the temperature register
    readAll();
    EXPECT_EQ(text(kDistance), local("12.34"));
    EXPECT_EQ(colourOf(kDistance), kRowOk);
    EXPECT_EQ(colourOf(kTemp), kRowFailed);
    EXPECT_EQ(colourOf(kMode), kRowFailed) << "a value beyond the list cannot be shown";
    EXPECT_TRUE(status.history(kPanelStatus).contains("Failed Reading Temp"));
    EXPECT_TRUE(status.history(kPanelStatus).contains("Read from Mode- was Successful"));

    // A unit that does not answer a write: red, the confirmed value shown again.
    line.sim.faults().add(Fault::silence().at(12).onFunction(6));
    typeInto(kDistance, QStringLiteral("30"));
    EXPECT_EQ(status.panelText(kPanelStatus), "Failed Writing to Distance");
    EXPECT_EQ(text(kDistance), local("12.34"));
    EXPECT_EQ(colourOf(kDistance), kRowFailed);
    EXPECT_EQ(line.unit->image().value(12), 1234);

    // A write-all before anything was read sends nothing for the rows never read.
    ParamTable& table = params().gvParamTable;
    table.set(kMenu, kFar, ParamColumn::WorkingValue, ParamCell());
    line.sim.faults().clear();
    line.sim.log().clear();
    screen->button(1)->click();
    settle();
    for (const auto& w : line.writes())
        EXPECT_NE(w.first, 30) << "the row never read was written";
    EXPECT_EQ(colourOf(kFar), kRowFailed);
}

TEST_P(ParameterScreenE2E, ADoubleClickReadsTheRowAndClosingWaitsForTheRead)
{
    start();
    QTest::mouseDClick(screen->valueBox(kDistance)->lineEdit(), Qt::LeftButton);
    settle();
    EXPECT_EQ(line.readAddresses(), QList<int>{12});
    EXPECT_EQ(text(kDistance), local("12.34"));

    // Closed while its read waits for the unit: hidden at once, gone after the read.
    screen->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TestScreen> watched(screen.get());
    QTimer::singleShot(0, screen.get(), [this] { screen->close(); });
    screen->button(0)->click();
    EXPECT_FALSE(watched.isNull()) << "not destroyed under the read";
    EXPECT_FALSE(watched->isVisible());
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    (void)screen.release();  // deleted by the close
}
