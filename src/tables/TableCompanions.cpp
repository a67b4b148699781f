/*
 * Builds three companion windows: a point editor that talks to the instrument, a curve view and a
 * help window. In the point editor each button handler claims the window with begin(), makes one
 * register operation and releases it with end(). The window may be closed and destroyed during
 * such an operation, so handlers hold a QPointer to themselves and touch members afterwards only
 * if it is still set. Pausing and unlocking register an undo before the write, which is settled by
 * a later successful command or handed on when the window closes.
 */
#include "tables/TableCompanions.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "params/ParamState.h"
#include "params/RegisterMap.h"
#include "shell/Twips.h"
#include "tables/VesselEntry.h"
#include "tables/TableGrid.h"
#include "tables/TableTransfer.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vz::tables {

namespace {

// The data type word: writing 2 turns the echo data off.
constexpr int kRegDataType = 69;
constexpr int kEchoDataOff = 2;

int32_t CompanionDevice()
{
    return shell().glDeviceID;
}

QLabel* NavyLabel(const QString& text, QWidget* parent)
{
    // The parent owns the label, so callers may drop the pointer.
    auto* l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(p);
    return l;
}

// Enter in the boxes moves on; their characters pass FilterNumericEntry.
class DigitFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows Enter even when there is no next widget, so the box itself never
    // sees the key. Other keys go through unchanged.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->nextInFocusChain())
                w->nextInFocusChain()->setFocus(Qt::TabFocusReason);
            return true;
        }
        return false;
    }
};

}  // namespace

// ---- Point editor

frmLinearization::frmLinearization(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmLinearization"));
    setWindowTitle(QStringLiteral("Turn on Volume"));
    // The window deletes itself when closed, which is why the handlers below must check that it
    // still exists after a register call.
    setAttribute(Qt::WA_DeleteOnClose);

    grid_ = new QTableWidget(kEditorPoints, 3, this);
    grid_->setObjectName(QStringLiteral("MSFlexGridCal"));
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid_->horizontalHeader()->setSectionsClickable(true);
    for (int c = 0; c < 3; ++c)
        grid_->setColumnWidth(c, TwipsToPx(1200));
    Place(grid_, 120, 120, 3900, 5400);
    // Rows are passed on counted from 1, which leaves 0 free for a click on the header.
    connect(grid_, &QTableWidget::cellClicked, this, [this](int r, int) { MSFlexGridCal_Click(r + 1); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this] { MSFlexGridCal_Click(0); });

    // One filter, owned by the window, serves both update boxes. The point number box does not get
    // it.
    auto* filter = new DigitFilter(this);
    NavyLabel(QStringLiteral("Point: "), this)->setGeometry(TwipsToPx(4200), TwipsToPx(180), TwipsToPx(900), TwipsToPx(300));
    txtPointNo_ = new QLineEdit(QStringLiteral("1"), this);
    txtPointNo_->setObjectName(QStringLiteral("txtPointNo"));
    Place(txtPointNo_, 5160, 180, 1200, 300);
    const std::array<const char*, 2> updateLabels{"Level: ", "Volume: "};
    for (int i = 0; i < 2; ++i) {
        // Positions are in twips, 420 apart: the level row lies at 600 and the volume row at 1020.
        NavyLabel(QString::fromLatin1(updateLabels[std::size_t(i)]), this)
            ->setGeometry(TwipsToPx(4200), TwipsToPx(600 + 420 * i), TwipsToPx(900), TwipsToPx(300));
        txtUpdate_[std::size_t(i)] = new QLineEdit(this);
        txtUpdate_[std::size_t(i)]->setObjectName(QStringLiteral("txtUpdate_%1").arg(i));
        txtUpdate_[std::size_t(i)]->installEventFilter(filter);
        FilterNumericEntry(txtUpdate_[std::size_t(i)]);
        Place(txtUpdate_[std::size_t(i)], 5160, 600 + 420 * i, 1200, 300);
    }
    // Each button takes a caption and a top position; they follow each other 420 twips apart in
    // one column under the boxes.
    const auto button = [this](const char* caption, double top) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        Place(b, 4200, top, 2160, 360);
        return b;
    };
    cmdFunction_[0] = button("Read", 1560);
    cmdFunction_[1] = button("Write", 1980);
    cmdUpdate_ = button("Update", 2400);
    cmdPauseTx_ = button("Pause Transducer", 2820);
    Command1_ = button("UnLock", 3240);
    Command2_ = button("Store", 3660);
    Command3_ = button("Command3", 4080);
    cmdRdDataType_ = button("Read Data Type", 4500);
    togDataType_ = button("Turn Off EchoData", 4920);
    togDataType_->setCheckable(true);
    // The index is captured by value, because the loop variable is gone by the time a click
    // arrives: 0 reads a point, 1 writes the table.
    for (int i = 0; i < 2; ++i)
        connect(cmdFunction_[std::size_t(i)], &QPushButton::clicked, this, [this, i] { cmdFunction_Click(i); });
    connect(cmdPauseTx_, &QPushButton::clicked, this, [this] { cmdPauseTx_Click(); });
    connect(Command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2_, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3_, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(cmdRdDataType_, &QPushButton::clicked, this, [this] { cmdRdDataType_Click(); });
    connect(togDataType_, &QPushButton::clicked, this, [this] { togDataType_Click(); });
    // The width leaves 180 twips beside the boxes, which end at 5160 + 1200 = 6360; the height
    // leaves the same under the grid, which ends at 5520.
    setFixedSize(TwipsToPx(6540), TwipsToPx(5700));
    // Comes last because it fills the grid and reads from the unit, so the widgets have to exist
    // by then.
    Form_Load();
}

bool frmLinearization::begin()
{
    // Keeps a second click from starting a register operation while one is still running. A
    // handler that gets false must return without calling end(), or it would release the running
    // one.
    if (busy_)
        return false;
    busy_ = true;
    return true;
}

void frmLinearization::end()
{
    // Needed on each path out of a handler after a successful begin(), failures included;
    // otherwise later clicks are ignored. Only a handler whose window is gone skips it.
    busy_ = false;
}

void frmLinearization::closeEvent(QCloseEvent* event)
{
    // Reached while the unit may still be paused or its table unlocked by this window, so the
    // outstanding undos are passed to UnitUndo before the window goes.
    if (pauseOwed_.pending() || unlockOwed_.pending())
        UnitUndo::instance().leave({}, this);
    QWidget::closeEvent(event);
}

void frmLinearization::Form_Load()
{
    QPointer<frmLinearization> self(this);
    // Set directly, not through begin(), since nothing else can be running during construction. It
    // blocks the buttons while the span is read.
    busy_ = true;
    // The result goes into a local first; the member may only be written once the window is known
    // to exist.
    const PointTable t = LoadPointTable();
    if (!self)
        return;
    busy_ = false;
    vPointTable_ = t;
    fillGrid();
}

void frmLinearization::fillGrid()
{
    grid_->setHorizontalHeaderLabels({QStringLiteral("    Number"), QStringLiteral("     Level"), QStringLiteral("    Volumn")});
    for (int r = 0; r < kEditorPoints; ++r)
        for (int c = 0; c < 3; ++c) {
            // Cells stay blank, the number column included, when the table is not filled. An item
            // is still created for each cell, because a click reads the item's text without
            // testing for null.
            QString text;
            if (vPointTable_.filled)
                text = c == 0 ? QString::number(r + 1)
                              : QString::number(c == 1 ? vPointTable_.level(r) : vPointTable_.percent(r));
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The grid takes ownership of the item and deletes the one it replaces, so refilling
            // does not leak.
            grid_->setItem(r, c, item);
        }
}

void frmLinearization::MSFlexGridCal_Click(int row)
{
    // Grid items count from 0, so row 5 takes its texts from item row 4. Row 0, the header,
    // empties the boxes and puts 0 in the point box, a number that Read refuses.
    if (row > 0) {
        txtUpdate_[0]->setText(grid_->item(row - 1, 1)->text());
        txtUpdate_[1]->setText(grid_->item(row - 1, 2)->text());
    } else {
        txtUpdate_[0]->clear();
        txtUpdate_[1]->clear();
    }
    txtPointNo_->setText(QString::number(row));
}

void frmLinearization::cmdFunction_Click(int index)
{
    if (!begin())
        return;
    QPointer<frmLinearization> self(this);
    if (index == 0) {
        // The boxes are emptied before the read, so a failure cannot leave another point's values
        // beside the new number.
        txtUpdate_[0]->clear();
        txtUpdate_[1]->clear();
        const QString text = txtPointNo_->text();
        const std::optional<int> n = PointNumber(text);
        if (!n) {
            SetStatusPanel(QStringLiteral("The point number must be a whole number from 1 to 32."));
        } else {
            // The text is passed along with the number because the failure message quotes what was
            // typed.
            const std::optional<PointWords> w = ReadPoint(*n, text);
            if (!self)
                return;
            if (w) {
                txtUpdate_[0]->setText(QString::number(w->level));
                txtUpdate_[1]->setText(QString::number(w->percent));
            }
        }
    } else if (index == 1) {
        // Sends the table as Form_Load filled it. The result is not needed here, since
        // WritePointTable reports in the status panel itself.
        WritePointTable(vPointTable_);
        if (!self)
            return;
    }
    end();
}

void frmLinearization::cmdPauseTx_Click()
{
    if (!begin())
        return;
    QPointer<frmLinearization> self(this);
    // The tag decides the direction of the click and changes only after a successful write, so a
    // failed click repeats the same command next time.
    const bool pausing = pauseTag_ == QStringLiteral("UnPaused");
    // Taken once, so that the undo and the write address the same device even if the selection
    // changes meanwhile.
    const int32_t unit = CompanionDevice();
    // Registered before the pause goes out: its reply may be lost while the unit took it.
    if (pausing && !pauseOwed_.pending())
        pauseOwed_ = RegisteredUndo(unit, QStringLiteral("the pause of device ") + QString::number(unit),
                                    RegisterWriteBack(unit, RegCommand, CmdRun), {}, this);
    const bool ok = WriteRegister(unit, RegCommand, pausing ? CmdPause : CmdRun);
    if (!self)
        return;
    // Only a confirmed run command settles the undo. After a failed pause it stays registered, and
    // the pending() test above keeps a second attempt from registering another.
    if (ok && !pausing)
        pauseOwed_.done();
    if (!ok) {
        SetStatusPanel(pausing ? QStringLiteral("Pause Tx failed") : QStringLiteral("Un-Pause Tx failed"));
    } else {
        cmdPauseTx_->setText(pausing ? QStringLiteral("UnPause Transducer") : QStringLiteral("Pause Transducer"));
        pauseTag_ = pausing ? QStringLiteral("Paused") : QStringLiteral("UnPaused");
    }
    end();
}

void frmLinearization::Command1_Click()
{
    if (!begin())
        return;
    QPointer<frmLinearization> self(this);
    const int32_t unit = CompanionDevice();
    // Registered before the unlock is sent, for the same reason as with the pause: the unit may
    // act on a write whose reply is lost. The undo writes 0 to the unlock register, and it stays
    // pending when the write fails.
    if (!unlockOwed_.pending())
        unlockOwed_ = RegisteredUndo(unit, QStringLiteral("the unlocked table of device ") + QString::number(unit),
                                     RegisterWriteBack(unit, RegUnlock, 0), {}, this);
    const bool ok = WriteRegister(unit, RegUnlock, kUnlockTableCode);
    if (!self)
        return;
    if (ok)
        Command1_->setText(QStringLiteral("Done"));
    else
        SetStatusPanel(QStringLiteral("failed"));
    end();
}

void frmLinearization::Command2_Click()
{
    if (!begin())
        return;
    QPointer<frmLinearization> self(this);
    // The undos are settled only if this write succeeds. After a failure the unit may still be
    // paused or unlocked, so they must remain.
    const bool ok = WriteRegister(CompanionDevice(), RegCommand, CmdStoreTable);
    if (!self)
        return;
    if (ok) {
        // The store ends the pause and locks the table itself.
        pauseOwed_.done();
        unlockOwed_.done();
    }
    if (ok)
        Command2_->setText(QStringLiteral("Done"));
    else
        SetStatusPanel(QStringLiteral("failed"));
    end();
}

void frmLinearization::Command3_Click()
{
    if (!begin())
        return;
    QPointer<frmLinearization> self(this);
    // Two registers are read and the first is shown in the level box. A failure leaves the box as
    // it was and sets no message here.
    const bool ok = ReadRegisters(CompanionDevice(), RegTableReadBack, 2);
    if (!self)
        return;
    if (ok)
        txtUpdate_[0]->setText(QString::number(ReplyWord(0)));
    end();
}

void frmLinearization::cmdRdDataType_Click()
{
    if (!begin())
        return;
    QPointer<frmLinearization> self(this);
    const bool ok = ReadRegisters(CompanionDevice(), kRegDataType, 1);
    if (!self)
        return;
    // The reply word is read only on success; after a failed read it would not belong to this
    // request.
    SetStatusPanel(ok ? QStringLiteral("Data Type is ") + QString::number(ReplyWord(0))
                      : QStringLiteral("Read Data Type failed"));
    end();
}

void frmLinearization::togDataType_Click()
{
    if (!begin())
        return;
    QPointer<frmLinearization> self(this);
    const bool ok = WriteRegister(CompanionDevice(), kRegDataType, kEchoDataOff);
    // Reported before the window is checked, because the status panel does not belong to this
    // window; only end() needs it alive.
    SetStatusPanel(ok ? QStringLiteral("Turn Off EchoData Successfully") : QStringLiteral("Turn Off EchoData Failed"));
    if (self)
        end();
}

// ---- Curve view

frmShowLinearization::frmShowLinearization(const LinTable& points, QWidget* parent)
    : QWidget(parent, Qt::Window), vCurvePoints_(points)
{
    // The picture's left and top, in twips, are the origin for the labels around it, so moving the
    // picture means changing just these two constants.
    setObjectName(QStringLiteral("frmShowLinearization"));
    setWindowTitle(QStringLiteral("Form1"));
    setAttribute(Qt::WA_DeleteOnClose);
    constexpr double left = 720;
    constexpr double top = 240;
    picCal_ = new VolumeCurveBox(this);
    picCal_->setObjectName(QStringLiteral("picCal"));
    picCal_->setTraceColour(QColor(0, 0, 255));  // &H00FF0000&
    Place(picCal_, left, top, 4500, 3800);
    // The order is fixed by the index used below for placing and aligning. Entry 3 starts empty
    // and gets the span label from DrawTableCurve.
    const std::array<const char*, 5> texts{"Level", "0", "100%", "", "Vol"};
    for (std::size_t i = 0; i < labPic_.size(); ++i)
        labPic_[i] = NavyLabel(QString::fromLatin1(texts[i]), this);
    Place(labPic_[2], 60, top - 60, 620, 240);            // "100%", top left
    Place(labPic_[1], 60, top + 3800 - 200, 620, 240);    // "0", bottom left
    Place(labPic_[4], 60, top + 1800, 620, 240);          // "Vol"
    Place(labPic_[0], left + 1800, top + 3840, 900, 240); // "Level"
    Place(labPic_[3], left + 3000, top + 3840, 1500, 240);
    labPic_[2]->setAlignment(Qt::AlignRight | Qt::AlignTop);
    labPic_[1]->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    labPic_[4]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labPic_[0]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    labPic_[3]->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Leaves 240 twips to the right of the picture and 360 under it, enough for the lower labels,
    // which end 280 below the picture.
    setFixedSize(TwipsToPx(left + 4500 + 240), TwipsToPx(top + 3800 + 360));
    // Must follow the creation of the picture and the labels, since it writes to both.
    DrawTableCurve();
}

void frmShowLinearization::DrawTableCurve()
{
    // The factor is display units per metre, so a value above 1 stands for feet and 1 for metres.
    // It is read once here; a later change of units does not redraw an open view.
    const double factor = params().gdDistFactor;
    const VolumeCurve curve =
        BuildVolumeCurve(vCurvePoints_, factor, factor > 1 ? QStringLiteral("ft") : QStringLiteral("m"));
    picCal_->setCurve(curve);
    labPic_[3]->setText(curve.spanLabel);
}

// ---- Volume assistant

frmVolumeAssist::frmVolumeAssist(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmVolumeAssist"));
    setWindowTitle(QStringLiteral("Volume Assistant"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    const std::array<const char*, 2> headings{"Parameter Definitions:", "Volume User Guide:"};
    // Headings and texts are paired by index, so both arrays must keep the same order.
    const std::array<QString, 2> texts{ParameterDefinitionsText(), VolumeUserGuideText()};
    for (std::size_t i = 0; i < 2; ++i) {
        QLabel* heading = NavyLabel(QString::fromLatin1(headings[i]), this);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        layout->addWidget(heading);
        auto* box = new QPlainTextEdit(this);
        box->setObjectName(QStringLiteral("txtAssistant_%1").arg(i));
        txtAssistant_[i] = box;
        box->setReadOnly(true);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setToolTip(QStringLiteral("Press Down Arrow to Have more Information"));
        QString shown = texts[i];
        // The texts carry CR LF pairs; they are reduced to single line feeds so that each break
        // counts once in the box.
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        box->setPlainText(shown);
        // Sets a tab to eight spaces of the box's own font, which governs the indent of the
        // formula lines in the user guide.
        box->setTabStopDistance(box->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 8);
        // Equal stretch lets both boxes share the height left over by the headings when the window
        // is resized.
        layout->addWidget(box, 1);
    }
    resize(TwipsToPx(8400), TwipsToPx(7200));
}

}  // namespace vz::tables
