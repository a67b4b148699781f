// The table written into the unit and read back, through the vessel window against the
// simulator on a pty: the write's requests in order and its settings record, the verification
// box, a unit that is never ready, a failing read-back, failures after the pause, a window
// closed during a write, the read after a shape change; the flow variant through a plain
// window; the control-flags panel, the curve view and the assistant.

#include "RecordingTransferWindow.h"
#include "VesselWindowFixture.h"

#include "faults.h"
#include "platform/system/Database.h"
#include "shell/ProgressBarView.h"
#include "tables/TableCompanions.h"
#include "tables/TableTransfer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QClipboard>
#include <QPushButton>
#include <QToolButton>

#include <functional>

using namespace vz;
using namespace vz::test;
using namespace vz::tables;

namespace {

// The cylinder of the set-up example: LowLevel 5 m, HiLevel 1 m, d 2 m, h2 6 m; FSV 18.8 m3.
frmVessel& OpenCylinder(VesselWindow& f)
{
    frmVessel& w = f.open();
    QTest::mouseClick(w.chkEnabled(), Qt::LeftButton);
    VesselWindow::enter(w.txtParameter(2), QStringLiteral("6"));
    EXPECT_EQ(w.cboMeasure(3)->currentText(), "18.8");
    return w;
}

// The requests from the first pause on.
QStringList FromFirstPause(const QStringList& wire, const QString& pause = QStringLiteral("01 06 00 64 03 00 C8 E5"))
{
    const qsizetype at = wire.indexOf(pause);
    return at < 0 ? QStringList() : wire.mid(at);
}

// Prompts that run a step (closing a window) before the scripted answer is given.
class PromptsWithHook final : public ScriptedPrompts {
public:
    std::function<void()> beforeAnswer;

protected:
    Result showMessage(const MessageBox& box) override
    {
        if (beforeAnswer)
            beforeAnswer();
        return ScriptedPrompts::showMessage(box);
    }
};

struct TableTransferWindowTest : VesselWindow {
    void clickWrite(frmVessel& w)
    {
        ASSERT_TRUE(w.cmdFunction(2)->isEnabled());
        w.cmdFunction(2)->click();
        settle();
    }
    QPair<int, int> lastWrite() const { return line.writes().isEmpty() ? QPair<int, int>() : line.writes().last(); }
    int pauses() const { return int(line.writes().count({100, 768})); }
};

}  // namespace

TEST_F(TableTransferWindowTest, WriteSendsTheSequenceInOrderAndSavesTheRecord)
{
    frmVessel& w = OpenCylinder(*this);
    clickWrite(w);
    EXPECT_EQ(panel(), "Write Volume Table Successfully");

    const QStringList wire = FromFirstPause(line.wire());
    ASSERT_EQ(wire.size(), 1 + 1 + 1 + 1 + 62 + 2 + 1 + 1 + 4);
    EXPECT_EQ(wire[0], "01 06 00 64 03 00 C8 E5");
    EXPECT_TRUE(wire[1].startsWith("01 06 00 65 5A C3"));  // the unlock code to 101
    EXPECT_TRUE(wire[2].startsWith("01 03 00 65 00 01"));  // the ready poll
    EXPECT_TRUE(wire[3].startsWith("01 03 07 E8 00 01"));  // the offset flag, already clear
    EXPECT_TRUE(wire[4].startsWith("01 06 00 9B 00 00"));  // point 0's level
    EXPECT_EQ(wire[5], "01 06 00 9C 0D 05 8D 77");         // point 0's percent, 33.33 %
    EXPECT_EQ(wire[66], "01 06 00 D9 00 00 58 31");
    EXPECT_EQ(wire[67], "01 06 00 DA 00 BC A9 80");
    EXPECT_TRUE(wire[68].startsWith("01 03 00 9B 00 40"));  // 64 registers from 155
    EXPECT_EQ(wire[69], "01 06 00 64 21 00 D0 45");
    const QList<QPair<int, int>> tail = line.writes().mid(line.writes().size() - 4);
    EXPECT_EQ(tail, (QList<QPair<int, int>>{{64, 0}, {19, 1}, {12, 5000}, {13, 1000}}));
    for (int k = 0; k < 64; ++k)
        ASSERT_EQ(line.unit->image().value(quint16(4096 + k)), line.unit->image().value(quint16(155 + k))) << k;
    EXPECT_EQ(table->stores(), 1);
    EXPECT_EQ(shell().identity.DisplayMode, 1);
    EXPECT_TRUE(prompts.shown().empty());

    Database db;
    ASSERT_TRUE(db.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadOnly));
    const auto rows = db.query(QStringLiteral("SELECT Type, VesselID, FullValue FROM Vessel_tbl WHERE AmpSerialNo = ?"),
                               {QStringLiteral("10231")});
    ASSERT_TRUE(rows && rows->rows.size() == 1);
    EXPECT_EQ(rows->value(0, QStringLiteral("Type")).toInt(), 1);
    EXPECT_EQ(rows->value(0, QStringLiteral("VesselID")).toInt(), 0);
    EXPECT_EQ(rows->value(0, QStringLiteral("FullValue")).toInt(), 188);
}

// Point 5's level (register 163) comes back with its lowest bit inverted once.
TEST_F(TableTransferWindowTest, ACorruptedReadBackAsksAndRetryPausesAgainOrCancelRunsTheUnit)
{
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "Retry" : "Cancel");
        frmVessel& w = OpenCylinder(*this);
        const int pausesBefore = pauses();
        const int storesBefore = table->stores();
        const int level = int(std::nearbyint(w.state().table(4, 0)));
        table->setCorruptWord(163, 1);
        const QString line5 = QStringLiteral("Point 5 --> Mat Level Written is %1, Mat Level Read is %2.\r\n")
                                  .arg(level)
                                  .arg(level ^ 1);
        prompts.expectMessage(retry ? Prompts::Retry : Prompts::Cancel, line5, kVerifyBoxTitle);
        clickWrite(w);
        ASSERT_FALSE(prompts.shown().empty());
        EXPECT_TRUE(prompts.shown().back().text.startsWith(
            "Following Point(s) Failed Data Verification, Value Read are: \r\nPoint 5 --> "));
        EXPECT_TRUE(prompts.shown().back().text.endsWith(
            "\r\nSelect 'Retry' to Re-Write Volume, 'Cancel' to Stop Writting.\r\n"));
        if (retry) {
            EXPECT_EQ(pauses() - pausesBefore, 2);
            EXPECT_EQ(panel(), "Write Volume Table Successfully");
            EXPECT_EQ(table->stores() - storesBefore, 1);
        } else {
            EXPECT_EQ(pauses() - pausesBefore, 1);
            EXPECT_EQ(lastWrite(), qMakePair(100, 0));
            EXPECT_EQ(panel(), "Confirming Data...Write Volume Table Failed.");
            EXPECT_EQ(table->stores() - storesBefore, 0);
        }
        service.reset();
        settle();
        service = std::make_unique<VesselService>();
    }
}

TEST_F(TableTransferWindowTest, AUnitNeverReadyIsPolledFiveTimesAPassAndCancelRestartsIt)
{
    frmVessel& w = OpenCylinder(*this);
    table->setNeverReady(true);
    const QString text = "Device is Not Ready to Write Volume Table.\r\nPlease Make Sure Device is on RUN Mode.\r\n\r\n"
                         "Select 'Retry' to Continue, 'Cancel' to Stop Writting and Re-Start Transmitter.\r\n";
    prompts.expectMessage(Prompts::Retry, text, kReadyBoxTitle);
    prompts.expectMessage(Prompts::Cancel, text, kReadyBoxTitle);
    clickWrite(w);
    EXPECT_EQ(line.readAddresses().count(101), 10);
    EXPECT_EQ(lastWrite(), qMakePair(100, 32768));
    EXPECT_EQ(line.writes().count({100, 0}), 0);
    EXPECT_EQ(panel(), "Device is Not Ready to Write Volume Table; Write Volume Table Failed.");
}

TEST_F(TableTransferWindowTest, AFailedReadBackStoresTheTableAndSaysItIsNotVerified)
{
    frmVessel& w = OpenCylinder(*this);
    table->setReadBackFails(-1);
    clickWrite(w);
    EXPECT_EQ(table->stores(), 1);
    EXPECT_EQ(panel(), "Write Volume Table Successfully, but Not Verified: Read Volume Table after Writing Failed.");
    EXPECT_TRUE(prompts.shown().empty());
}

// A failure after the pause sends the run command, after locking the table again where it was
// unlocked; a failed run command is said too.
TEST_F(TableTransferWindowTest, FailuresAfterThePauseRunTheUnitAgain)
{
    struct Case {
        const char* fault;
        const char* status;
        bool unlocked;  // the table is unlocked at the failure: it is locked again before the run
    };
    const Case cases[] = {
        {"silence@101,fc=6", "UnLock Data Failed; Write Volume Table Failed.", false},
        {"silence@217,fc=6", "Write FSV Higher Bytes Failed; Write Volume Table Failed.", true},
        // After the store, which locks the table itself.
        {"silence@19,fc=6", "Write Display Mode Failed; Write Volume Table Failed.", false},
        {"exception:4@100,fc=6,times=99", "Pause Transducer Failed; UnPause Transducer Failed; Write Volume Table Failed.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        frmVessel& w = OpenCylinder(*this);
        QString why;
        const std::optional<sim::Fault> fault = sim::Fault::parse(QString::fromLatin1(c.fault), &why);
        ASSERT_TRUE(fault) << why.toStdString();
        line.sim.faults().add(*fault);
        clickWrite(w);
        EXPECT_EQ(panel(), c.status);
        const QStringList wire = line.wire();
        EXPECT_TRUE(wire.last().startsWith("01 06 00 64 00 00"));
        if (c.unlocked) {
            ASSERT_GE(wire.size(), 2);
            EXPECT_TRUE(wire[wire.size() - 2].startsWith("01 06 00 65 00 00")) << wire[wire.size() - 2].toStdString();
        }
        line.sim.faults().clear();
        service.reset();
        settle();
        service = std::make_unique<VesselService>();
    }
}

TEST_F(TableTransferWindowTest, ClosingTheWindowDuringAWriteStopsItAndRunsTheUnit)
{
    frmVessel& w = OpenCylinder(*this);
    table->setNeverReady(true);
    PromptsWithHook closing;
    Prompts* previous = Prompts::setInstance(&closing);
    QPointer<frmVessel> window(&w);
    closing.beforeAnswer = [&] { window->close(); };
    closing.expectMessage(Prompts::Retry, {}, kReadyBoxTitle);
    clickWrite(w);
    Prompts::setInstance(previous);
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(service->window(), nullptr);
    EXPECT_EQ(shell().gFormOpen[50], 0);
    EXPECT_EQ(lastWrite(), qMakePair(100, 0));
    EXPECT_EQ(line.unit->image().value(101), 0) << "the table is locked again";
    EXPECT_EQ(line.readAddresses().count(101), 5);
    EXPECT_EQ(panel(), "Window Closed; Write Volume Table Failed.");
}

TEST_F(TableTransferWindowTest, ReadAfterAChangeToTheConeRestoresTheCylinder)
{
    frmVessel& w = OpenCylinder(*this);
    clickWrite(w);
    ASSERT_EQ(panel(), "Write Volume Table Successfully");
    const LinTable written = w.getPoints();

    QTest::mouseClick(w.togVessel(kConeBottom), Qt::LeftButton);
    settle();
    ASSERT_TRUE(w.togVessel(kConeBottom)->isChecked());
    ASSERT_NE(w.cboMeasure(3)->currentText(), "18.8");

    w.cmdFunction(3)->click();
    settle();
    EXPECT_EQ(panel(), "Read Volume Table Successfully");
    EXPECT_TRUE(w.togVessel(kCylinder)->isChecked());
    EXPECT_FALSE(w.togVessel(kConeBottom)->isChecked());
    EXPECT_EQ(w.state().VesselID, kCylinder);
    EXPECT_EQ(w.txtParameter(2)->text(), "6.000");
    EXPECT_EQ(w.txtParameter(4)->text(), "2.000");
    EXPECT_TRUE(w.txtParameter(5)->isHidden());
    EXPECT_EQ(w.cboMeasure(3)->currentText(), "18.8");
    EXPECT_EQ(w.cboMeasure(2)->currentText(), "0.997");  // 18.8 / 18.849, from the table read
    for (int p = 0; p < 31; ++p) {
        EXPECT_EQ(w.state().table(p, 0), std::nearbyint(written(p, 0))) << p;
        EXPECT_EQ(w.state().table(p, 1), std::nearbyint(written(p, 1))) << p;
    }
    EXPECT_EQ(w.cellText(32, 2), "33.33");
}

// The control-flags panel: empty and oversized entries are refused without a request.
TEST_F(TableTransferWindowTest, TheActivationPanelReadsAndWritesRegister2024)
{
    shell().gbyAccessPriority = 7;
    frmVessel& w = open();
    w.Form_Activate();
    ASSERT_FALSE(w.cmdTest(0)->isHidden());
    line.unit->image().setValue(2024, 5);
    w.cmdTest(0)->click();
    settle();
    EXPECT_EQ(w.txtTest()->text(), "5");

    struct Case {
        const char* typed;
        int written;  // -1: nothing sent
        const char* status;
    };
    const Case cases[] = {
        {"   ", -1, "Please enter ActivationData:"},
        {"12.5", 12, "Write 12.5 to addr 2024 was successful."},
        {"65536", -1, "ActivationData: 65536 does not fit the register: it must be between 0 and 65535."},
        {"65535", 65535, "Write 65535 to addr 2024 was successful."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const qsizetype before = line.writes().size();
        w.txtTest()->setText(QString::fromLatin1(c.typed));
        w.cmdTest(1)->click();
        settle();
        EXPECT_EQ(panel(), c.status);
        if (c.written < 0) {
            EXPECT_EQ(line.writes().size(), before);
        } else {
            EXPECT_EQ(lastWrite(), qMakePair(2024, c.written));
        }
    }
    shell().gbyAccessPriority = 6;
    w.Form_Activate();
    EXPECT_TRUE(w.cmdTest(0)->isHidden());
    EXPECT_TRUE(w.txtTest()->isHidden());
}

TEST_F(TableTransferWindowTest, TheCurveViewAndTheAssistantOpenFromTheWindow)
{
    frmVessel& w = OpenCylinder(*this);
    w.cmdFunction(4)->click();  // the curve in place
    settle();
    QTest::mouseDClick(w.picCal(), Qt::LeftButton);
    settle();
    auto* view = dynamic_cast<frmShowLinearization*>(w.curveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), "Form1");
    EXPECT_EQ(view->labPic(3)->text(), "4.000 m");
    ASSERT_FALSE(view->picCal()->curve().trace.empty());
    EXPECT_EQ(view->picCal()->curve().trace.front().p1(), QPointF(0, 3800));
    view->close();

    w.cmdFunction(6)->click();
    settle();
    frmVolumeAssist* assistant = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* a = dynamic_cast<frmVolumeAssist*>(top))
            assistant = a;
    ASSERT_NE(assistant, nullptr);
    EXPECT_EQ(assistant->windowTitle(), "Volume Assistant");
    EXPECT_TRUE(assistant->txtAssistant(0)->toPlainText().endsWith(
        "\n\n12.Full Scale Value (FSV) = Maximum Capacity of the Vessel."));
    EXPECT_TRUE(assistant->txtAssistant(1)->toPlainText().contains(
        "(optional).\n\tFull Scale Value (FSV) = MaxVolume * Density\n\t====================================\nIn the above"));
    assistant->close();
}

// ---- The flow variant, through a plain window

TEST_F(TableTransferWindowTest, TheFlowVariantPausesWith256AndWritesDisplayMode0AndRecordType2)
{
    sim::RegisterImage image = transmitterImage();
    image.setValue(2024, 1);  // the offset flag is set: it is cleared before the points
    openUnit(image);
    line.unit->addBehaviour<sim::TableBehaviour>();
    VesselState s;
    s.VesselID = kUniversalTable;
    s.LowLevel = 3000;
    s.HiLevel = 500;
    s.table(kTopPoint, 2) = 70000;
    RecordingWindow window;
    RecordingProgress progress;
    TableTransfer transfer(FlowTableVariant(), s, window, &progress);
    EXPECT_TRUE(transfer.WriteVolumeTable());
    EXPECT_EQ(line.writes().first(), qMakePair(100, 256));
    EXPECT_TRUE(line.writes().contains({2024, 0}));
    EXPECT_TRUE(line.writes().contains({217, 1}));
    EXPECT_TRUE(line.writes().contains({218, 4464}));
    EXPECT_TRUE(line.writes().contains({19, 0}));
    EXPECT_TRUE(line.writes().contains({64, 2}));
    EXPECT_EQ(window.savedType, 2);
    EXPECT_EQ(panel(), "Write Flow Table Successfully");
    EXPECT_EQ(progress.seen, QStringList({"show 0/20000", "1000", "hide", "hide"}));
}

// A density pasted as -1 would make the FSV -18.8, which two register words cannot hold. The
// focused Density box refuses a pasted "-1" whole, as it keeps a typed "-" out, so the FSV
// stays 18.8. A table whose FSV is below zero all the same is refused by the write the window
// runs, with its box, before anything is sent (no pause, no point, no FSV word).
TEST_F(TableTransferWindowTest, AnFsvBelowZeroIsRefusedBeforeAnythingIsSent)
{
    frmVessel& w = OpenCylinder(*this);
    clickInto(w.cboMeasure(2));
    const QString density = w.cboMeasure(2)->currentText();
    QApplication::clipboard()->setText(QStringLiteral("-1"));
    pressKey(Qt::Key_A, Qt::ControlModifier);
    pressKey(Qt::Key_V, Qt::ControlModifier);
    pressKey(Qt::Key_Return);
    settle();
    EXPECT_EQ(w.cboMeasure(2)->currentText(), density) << "a pasted negative density is refused whole";
    ASSERT_EQ(w.cboMeasure(3)->currentText(), "18.8");

    VesselState below = w.state();
    below.table(kTopPoint, 2) = -188;
    RecordingWindow window;
    TableTransfer transfer(VolumeTableVariant(), below, window, nullptr);
    const QString text = "Full Scale Value must be >= 0\r\nPlease change the setting and try again\r\n\r\n";
    prompts.expectMessage(Prompts::OK, text, QStringLiteral("Invalid Full Scale Value"));
    const qsizetype sentBefore = line.wire().size();
    EXPECT_FALSE(transfer.WriteVolumeTable());
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown().back().text, text);
    EXPECT_EQ(line.wire().size(), sentBefore);
    EXPECT_EQ(pauses(), 0);
    EXPECT_EQ(table->stores(), 0);
}
