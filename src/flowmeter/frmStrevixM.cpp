#include "flowmeter/frmStrevixM.h"

#include "platform/windows/HeldWindow.h"
#include "platform/windows/Colours.h"
#include "platform/input/EntryKeys.h"
#include "platform/input/RowInput.h"
#include "platform/input/LeaveCheck.h"
#include "platform/input/LineBusy.h"
#include "rows/RowWidgets.h"
#include "shell/MainShell.h"
#include "shell/Twips.h"
#include "tables/TableGrid.h"
#include "platform/input/GreyedFocus.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <utility>

namespace vz {

namespace {

constexpr double kStrevixMClientWidth = 7515;
constexpr double kStrevixMClientHeight = 3105;
constexpr double kComboWidth = 1800;
constexpr double kClockComboWidth = 1995;
constexpr double kComboHeight = 345;
constexpr double kLabelHeight = 255;
constexpr double kButtonWidth = 2100;
constexpr double kButtonHeight = 420;
constexpr uint32_t kLabelColour = 0x00800000;
constexpr double kColumnSplit = 3850;  // right of the left column's boxes

struct RowPlace {
    double labelLeft, labelTop, comboLeft, comboTop;
};
// Rows 0 to 5 on the window, rows 6 and 7 in the clock frame (label above its box).
constexpr std::array<RowPlace, StrevixMLogic::kRowCount> kRowPlaces{{
    {1005, 70, 2010, 60},
    {4590, 70, 5670, 60},
    {5325, 470, 5670, 455},
    {4215, 860, 5670, 845},
    {900, 470, 2010, 455},
    {-15, 860, 2010, 845},
    {70, 180, 70, 420},
    {2650, 180, 2650, 420},
}};

struct ButtonPlace {
    StrevixCommand command;
    const char* caption;
    const char* name;
    double left, top;
};
constexpr std::array<ButtonPlace, 7> kButtons{{
    {StrevixCommand::ReadAll, "Read All Parameters", "cmdReadAll", 60, 1800},
    {StrevixCommand::FlowMax, "Show FlowTable", "cmdFlowMax", 60, 2235},
    {StrevixCommand::Log, "Log Totaliser", "togLog", 2715, 2235},
    {StrevixCommand::ClockSet, "Clock Set", "cmdClockSet", 5370, 2235},
    {StrevixCommand::EnableResetTime, "Enable Reset Time", "cmdEnableResetTime", 60, 2655},
    {StrevixCommand::ClrTot, "Clear Totaliser", "cmdClrTot", 2715, 2655},
    {StrevixCommand::ClrTotM, "Clear Totaliser M", "cmdClrTotM", 5370, 2655},
}};

using tables::Place;

// A caption wider than its label (a wider font than the window was laid out for) is drawn a
// little smaller rather than cut.
void fitCaption(QLabel* label, const QFont& font)
{
    QFont f = font;
    while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(label->text()) > label->width())
        f.setPointSizeF(f.pointSizeF() - 0.5);
    if (label->font() != f)
        label->setFont(f);
}

}  // namespace

frmStrevixM::frmStrevixM(TotaliserLog::Opener opener, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    leaveCheck_ = new LeaveCheck(this);
    logic_ = new StrevixMLogic(std::move(opener), this);
    build();
    connect(logic_, &StrevixMLogic::changed, this, &frmStrevixM::apply);
}

frmStrevixM::~frmStrevixM() = default;

void frmStrevixM::build()
{
    setWindowTitle(QStringLiteral("Brevan Flow"));
    setObjectName(QStringLiteral("frmStrevixM"));
    setFixedSize(TwipsToPx(kStrevixMClientWidth), TwipsToPx(kStrevixMClientHeight));

    fraClockSet_ = new QGroupBox(this);
    fraClockSet_->setObjectName(QStringLiteral("fraClockSet"));
    Place(fraClockSet_, 2750, 1395, 4740, 830);
    fraClockSet_->hide();

    QFont labelFont(QStringLiteral("Arial"), 9);
    labelFont.setBold(true);
    labelFont_ = labelFont;
    QPalette labelPalette = palette();
    labelPalette.setColor(QPalette::WindowText, ColourFromVb(kLabelColour));

    for (int i = 0; i < StrevixMLogic::kRowCount; ++i) {
        QWidget* parent = i >= StrevixMLogic::ClockTime ? static_cast<QWidget*>(fraClockSet_) : this;
        const RowPlace& p = kRowPlaces[size_t(i)];
        auto* label = new QLabel(parent);
        label->setObjectName(QStringLiteral("labParameter%1").arg(i));
        label->setFont(labelFont);
        label->setPalette(labelPalette);
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("cboParameter%1").arg(i));
        combo->addItems(StrevixMLogic::listEntries(i));
        const bool list = StrevixMLogic::isListRow(i);
        ShowRowKind(combo, list ? RowKind::List : RowKind::Text);
        combo->setCurrentIndex(-1);
        if (i >= StrevixMLogic::ClockTime) {
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            Place(label, p.labelLeft, p.labelTop, kClockComboWidth, kLabelHeight);
            Place(combo, p.comboLeft, p.comboTop, kClockComboWidth, kComboHeight);
        } else {
            // Right-aligned up to their box; they reach left as far as the column allows, so
            // that a caption in a wider font or a longer unit ("Vol(CM):") is not cut.
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            const double labelLeft = p.comboLeft > kColumnSplit ? kColumnSplit : 0.0;
            Place(label, labelLeft, p.labelTop + 30, p.comboLeft - 45 - labelLeft, kLabelHeight);
            Place(combo, p.comboLeft, p.comboTop, kComboWidth, kComboHeight);
        }
        combo->installEventFilter(this);
        if (!list) {
            // Typed keys pass the rows' key filter; a paste or drop whose every character passes
            // it is taken whole, any other refused whole.
            FilterEntry(combo->lineEdit(), [](const QString& entered) {
                QString kept;
                for (const QChar c : entered) {
                    const StrevixKey k = StrevixKeyPress(c);
                    if (k.action == StrevixKey::Pass && c.category() != QChar::Other_Control)
                        kept += k.character;
                }
                return kept;
            });
            combo->lineEdit()->installEventFilter(this);
            connect(combo, &QComboBox::editTextChanged, this, [this, i](const QString& text) {
                if (!applying_)
                    logic_->cboParameter_Change(i, text, -1);
            });
        }
        connect(combo, &QComboBox::activated, this, [this, i, combo](int index) {
            if (!applying_)
                logic_->cboParameter_Change(i, combo->itemText(index), index);
        });
        labParameter_[size_t(i)] = label;
        cboParameter_[size_t(i)] = combo;
    }

    for (const ButtonPlace& b : kButtons) {
        auto* button = new QPushButton(QString::fromLatin1(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        Place(button, b.left, b.top, kButtonWidth, kButtonHeight);
        commands_[size_t(b.command)] = button;
    }
    QPushButton* togLog = commands_[size_t(StrevixCommand::Log)];
    togLog->setCheckable(true);
    connect(togLog, &QPushButton::clicked, this, [this](bool on) { logic_->togLog_Click(on); });
    const std::pair<StrevixCommand, void (StrevixMLogic::*)()> clicks[] = {
        {StrevixCommand::ReadAll, &StrevixMLogic::cmdReadAll_Click},
        {StrevixCommand::FlowMax, &StrevixMLogic::cmdFlowMax_Click},
        {StrevixCommand::ClockSet, &StrevixMLogic::cmdClockSet_Click},
        {StrevixCommand::EnableResetTime, &StrevixMLogic::cmdEnableResetTime_Click},
        {StrevixCommand::ClrTot, &StrevixMLogic::cmdClrTot_Click},
        {StrevixCommand::ClrTotM, &StrevixMLogic::cmdClrTotM_Click},
    };
    for (const auto& [command, handler] : clicks)
        connect(commands_[size_t(command)], &QPushButton::clicked, this, [this, handler = handler] { runCommand(handler); });
    connect(logic_, &StrevixMLogic::idle, this, [this] { runPendingCommand(); }, Qt::QueuedConnection);
    WhenLineFree(this, [this] { return pendingCommand_ != nullptr; }, [this] { runPendingCommand(); });
}

void frmStrevixM::runCommand(void (StrevixMLogic::*handler)())
{
    if (logic_->isUnloaded())
        return;
    if (logic_->busy() || LineBusy()) {
        pendingCommand_ = handler;
        return;
    }
    (logic_->*handler)();
}

void frmStrevixM::runPendingCommand()
{
    if (!pendingCommand_ || logic_->busy() || LineBusy())
        return;
    runCommand(std::exchange(pendingCommand_, nullptr));
}

void frmStrevixM::apply()
{
    const StrevixControls& c = logic_->controls();
    applying_ = true;
    for (int i = 0; i < StrevixMLogic::kRowCount; ++i) {
        const StrevixRow& r = c.rows[size_t(i)];
        QLabel* label = labParameter_[size_t(i)];
        QComboBox* combo = cboParameter_[size_t(i)];
        label->setText(r.caption);
        fitCaption(label, labelFont_);
        label->setVisible(r.visible);
        combo->setVisible(r.visible);
        label->setEnabled(r.enabled);
        combo->setEnabled(r.enabled);
        if (!combo->isEditable()) {
            if (combo->currentIndex() != r.listIndex)
                combo->setCurrentIndex(r.listIndex);
        } else if (combo->currentText() != r.text) {
            combo->setEditText(r.text);
        }
        PaintRow(combo, ColourFromVb(r.colour, palette()));
    }
    fraClockSet_->setVisible(c.clockFrameVisible);
    commands_[size_t(StrevixCommand::ClockSet)]->setText(c.clockSetCaption);
    for (size_t k = 0; k < commands_.size(); ++k)
        GreyedFocus::setEnabled(commands_[k], c.commandEnabled[k]);
    QPushButton* togLog = commands_[size_t(StrevixCommand::Log)];
    togLog->setChecked(c.logPressed);
    togLog->setText(c.logCaption);
    applying_ = false;
}

int frmStrevixM::rowOf(QObject* watched) const
{
    for (int i = 0; i < StrevixMLogic::kRowCount; ++i)
        if (watched == cboParameter_[size_t(i)] || watched == cboParameter_[size_t(i)]->lineEdit())
            return i;
    return -1;
}

// ---- Life cycle

void frmStrevixM::Form_Load()
{
    if (MainShell* main = MainShell::current()) {
        const QRect g = main->view().geometryTwips();
        move(TwipsToPx(g.left()), TwipsToPx(g.top() + g.height()));
    }
    apply();
    logic_->Form_Load();
}

void frmStrevixM::Form_Activate()
{
    if (active_ || logic_->isUnloaded())
        return;
    active_ = true;
    logic_->Form_Activate();
}

void frmStrevixM::Form_Deactivate()
{
    active_ = false;
    logic_->Form_Deactivate();
}

void frmStrevixM::closeEvent(QCloseEvent* e)
{
    logic_->Form_Unload();
    SetClosing(this, true);  // unloaded: never shown again
    e->accept();
}

bool frmStrevixM::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    else if (e->type() == QEvent::WindowDeactivate)
        Form_Deactivate();
    return QWidget::event(e);
}

// ---- Events of the rows

bool frmStrevixM::eventFilter(QObject* watched, QEvent* e)
{
    const int row = rowOf(watched);
    if (row < 0)
        return QWidget::eventFilter(watched, e);
    // Escape puts back what the row held before the user changed it, and unmarks it.
    QComboBox* box = cboParameter_[size_t(row)];
    const RowInput::Row input{box, false, {}, [this, row, box] {
                                  logic_->cboParameter_Cancel(row, box->currentText(), box->currentIndex());
                              }};
    if (RowInput::filter(input, e))
        return true;
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        if (key->text().size() != 1 || !TypesCharacter(key) || !cboParameter_[size_t(row)]->isEditable())
            return false;  // navigation, editing keys, shortcuts (Ctrl+A, Ctrl+C/X/V) and a list's keys
        const StrevixKey filtered = StrevixKeyPress(key->text().at(0));
        if (filtered.action == StrevixKey::Drop)
            return true;
        if (filtered.character != key->text().at(0)) {
            cboParameter_[size_t(row)]->lineEdit()->insert(filtered.character);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonDblClick:
        logic_->cboParameter_DblClick(row);
        return true;
    case QEvent::FocusIn:
        focusRow_ = row;
        apply();
        return false;
    case QEvent::FocusOut:
        // The box and its editor both report it; the row is validated once, and not for its own
        // drop-down list.
        if (focusRow_ == row && LeaveCheck::leavesField(e)) {
            focusRow_ = -1;
            leaveCheck_->post([this, row] {
                logic_->cboParameter_Validate(row);
                apply();
                return false;
            });
        }
        return false;
    default:
        return false;
    }
}

}  // namespace vz
