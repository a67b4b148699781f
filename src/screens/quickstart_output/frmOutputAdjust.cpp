#include "screens/quickstart_output/frmOutputAdjust.h"

#include "core/EntryFilters.h"
#include "flowmeter/frmStrevixLoggedData.h"
#include "params/ParameterIO.h"
#include "platform/windows/Colours.h"
#include "platform/windows/WindowPlacement.h"
#include "core/ShellState.h"
#include "shell/Twips.h"
#include "platform/input/GreyedFocus.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vz {

namespace {
constexpr int kLabelWidthTw = 1700;
constexpr int kComboWidthTw = 1800;
constexpr int kRowHeightTw = 315;
constexpr int kRowsHeightTw = 2088 + kRowHeightTw + 60;

ParameterScreenWidget::Setup outputAdjustSetup()
{
    ParameterScreenWidget::Setup s;
    s.menuNo = kOutputAdjustMenu;
    s.rowCount = kOutputAdjustRows;
    s.caption = QStringLiteral("Output Adjustment Menu");
    s.formId = FormId::OutputAdjust;
    s.windowNumber = 1;
    s.openMark = 1;
    s.writeAll = true;
    return s;
}
}  // namespace

frmOutputAdjust::frmOutputAdjust(QWidget* parent)
    : QuickScreenWindow(outputAdjustSetup(), parent)
{
    // "Write All Parameters" exists but is never shown.
    button(1)->setVisible(false);
    resetLog_ = new QPushButton(QStringLiteral("Reset LOG"), this);
    calMounting_ = new QPushButton(QStringLiteral("CalMounting"), this);
    resetLog_->setVisible(false);
    calMounting_->setVisible(false);
    if (auto* bar = qobject_cast<QHBoxLayout*>(button(0)->parentWidget()->layout()->itemAt(1)->layout())) {
        bar->addWidget(resetLog_);
        bar->addWidget(calMounting_);
        bar->addStretch(1);
    }
    for (QPushButton* b : {button(0), resetLog_, calMounting_})
        b->setFixedSize(TwipsToPx(b == calMounting_ ? 3255 : 3420), TwipsToPx(450));
    connect(resetLog_, &QPushButton::clicked, this, [this] { logic_->cmdResetLog4Corv_Click(); });
    connect(calMounting_, &QPushButton::clicked, this, [this] { logic_->cmdCorvCalibrat_Click(); });

    // The flow transmitter's logged data: four boxes and the button on a line of their own
    // below the buttons.
    auto* logLine = new QHBoxLayout;
    const char* boxes[] = {"Temp Log Data", "Flow Log Data", "Total Log Data", "Start Log Data"};
    for (size_t i = 0; i < logData_.size(); ++i) {
        logData_[i] = new QCheckBox(QString::fromLatin1(boxes[i]), this);
        logData_[i]->setVisible(false);
        logLine->addWidget(logData_[i]);
    }
    viewLoggedData_ = new QPushButton(QStringLiteral("View Logged Data"), this);
    viewLoggedData_->setVisible(false);
    logLine->addWidget(viewLoggedData_);
    logLine->addStretch(1);
    if (auto* top = qobject_cast<QVBoxLayout*>(layout()))
        top->addLayout(logLine);
    connect(viewLoggedData_, &QPushButton::clicked, this, [this] { cmdViewLoggedData_Click(); });

    for (int r = 0; r < kOutputAdjustRows; ++r) {
        labelWidget(r)->setVisible(false);
        valueBox(r)->setVisible(false);
        // A list entry the user picks: marked changed unless Read All fills the rows.
        connect(valueBox(r), &QComboBox::activated, this, [this, r] {
            cboParameter(r)->setTag(kTagFalse);
            logic_->rowChanged(r);
        });
    }

    OutputAdjustView& view = *this;
    ParameterScreen& screen = *this;
    logic_ = std::make_unique<OutputAdjust>(screen, view);
    logic_->formLoad();
}

frmOutputAdjust::~frmOutputAdjust() = default;

void frmOutputAdjust::loadParameters(int32_t lModelNo)
{
    if (logic_)
        logic_->loadParameters(lModelNo);
}

// The entry points below can wait for the instrument; each holds the window meanwhile, so a
// close during the wait takes effect only when the code has finished.

void frmOutputAdjust::cmdFunction_Click(int index)
{
    QPushButton* pressed = button(index);
    if (!pressed || !pressed->isEnabled())
        return;
    ScreenInUse use(*this);
    logic_->cmdFunction_Click(index);
}

void frmOutputAdjust::cboParameter_DblClick(int index)
{
    ScreenInUse use(*this);
    logic_->cboParameter_DblClick(index);
}

bool frmOutputAdjust::cboParameter_Validate(int index)
{
    ScreenInUse use(*this);
    return logic_->cboParameter_Validate(index);
}

void frmOutputAdjust::runActivation()
{
    logic_->formActivate();
}

void frmOutputAdjust::closeEvent(QCloseEvent* e)
{
    logic_->formUnload();
    ParameterScreenWidget::closeEvent(e);
}

void frmOutputAdjust::rowKeyFilter(int row, int16_t& KeyAscii)
{
    // A temperature row takes a sign (degrees below 0), as the set-up screens' do.
    if (KeyAscii == '-' && IsTemperatureRow(kOutputAdjustMenu, row))
        return;
    OutputAdjustKeyPress(KeyAscii, shell().identity.ModelCode);
}

bool frmOutputAdjust::rowTakesEntry(int row, const QString& text) const
{
    // Besides numbers, the times of day that the key rule lets be typed (hours:minutes).
    static const QRegularExpression timeOfDay(QStringLiteral("^\\d+:\\d+$"));
    return QuickScreenWindow::rowTakesEntry(row, text) || timeOfDay.match(text.trimmed()).hasMatch();
}

bool frmOutputAdjust::eventFilter(QObject* watched, QEvent* e)
{
    // A release on the first row gives it the focus.
    if (e->type() == QEvent::MouseButtonRelease && rowOfWidget(watched) == 0) {
        valueBox(0)->setFocus(Qt::MouseFocusReason);
        return false;
    }
    return QuickScreenWindow::eventFilter(watched, e);
}

void frmOutputAdjust::rowEdited(int row)
{
    logic_->rowChanged(row);
}

bool frmOutputAdjust::rowLeft(int row)
{
    // A refused entry keeps the focus in the row.
    const bool refused = cboParameter_Validate(row);
    if (refused)
        focusRow(row);
    return refused;
}

void frmOutputAdjust::rowReRead(int row)
{
    cboParameter_DblClick(row);
}

// ---- OutputAdjustView

void frmOutputAdjust::setRowLocked(int row, bool locked)
{
    lockRow(row, locked);
}

void frmOutputAdjust::lockRowByLevel(int row, const std::function<bool(int level)>& unlockedAt)
{
    ParameterScreenWidget::lockRowByLevel(row, unlockedAt);
}

bool frmOutputAdjust::rowLocked(int row) const
{
    return isRowLocked(row);
}

void frmOutputAdjust::setRowFontSize(int row, int points)
{
    if (QComboBox* box = valueBox(row)) {
        QFont f = box->font();
        f.setPointSize(points);
        box->setFont(f);
    }
}

void frmOutputAdjust::setRowTextColour(int row, uint32_t colour)
{
    QComboBox* box = valueBox(row);
    if (!box)
        return;
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, ColourFromVb(colour, this->palette()));
    palette.setColor(QPalette::ButtonText, ColourFromVb(colour, this->palette()));
    box->setPalette(palette);
    if (QLineEdit* edit = box->lineEdit())
        edit->setPalette(palette);
}

void frmOutputAdjust::setWindowCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void frmOutputAdjust::setSwitchButtonsVisible(bool visible)
{
    resetLog_->setVisible(visible);
    calMounting_->setVisible(visible);
}

void frmOutputAdjust::setSwitchButtonsEnabled(bool enabled)
{
    GreyedFocus::setEnabled(resetLog_, enabled);
    GreyedFocus::setEnabled(calMounting_, enabled);
}

void frmOutputAdjust::setLoggedDataControlsVisible(bool visible)
{
    for (QCheckBox* box : logData_)
        box->setVisible(visible);
    viewLoggedData_->setVisible(visible);
}

void frmOutputAdjust::cmdViewLoggedData_Click()
{
    frmStrevixLoggedData& window = frmStrevixLoggedData::load();
    window.setTempLogStatus(logData_[0]->isChecked());
    window.setFlowLogStatus(logData_[1]->isChecked());
    window.setTotalLogStatus(logData_[2]->isChecked());
    window.setWatchDogStatus(logData_[3]->isChecked());
    // Shown, not waited for: the window lays itself out and starts reading when it is activated.
    // It opens below the main window, clear of its toolbar and status bar.
    if (!window.isVisible())
        PlaceBelowMainWindow(&window, 0);
    window.showNormal();
    window.raise();
    window.activateWindow();
}

void frmOutputAdjust::setWidths(int windowTw, int readButtonTw)
{
    button(0)->setFixedWidth(TwipsToPx(readButtonTw));
    // The given width, or more where the frame of the rows needs it.
    resize(std::max(TwipsToPx(windowTw), minimumSizeHint().width()), std::max(height(), TwipsToPx(3555)));
}

void frmOutputAdjust::placesChanged()
{
    QWidget* panel = labelWidget(0)->parentWidget();
    auto* grid = qobject_cast<QGridLayout*>(panel->layout());
    // The rows stand at the places the logic gives, not in the grid.
    for (int r = 0; r < kOutputAdjustRows; ++r) {
        if (grid) {
            grid->removeWidget(labelWidget(r));
            grid->removeWidget(valueBox(r));
        }
        const RowGeometry g = logic_ ? logic_->places()[size_t(r)] : RowGeometry{};
        labelWidget(r)->setGeometry(TwipsToPx(g.labelLeft), TwipsToPx(g.top), TwipsToPx(kLabelWidthTw),
                                    TwipsToPx(kRowHeightTw));
        // The box at its design width: the screens' wider default would reach into the label
        // of the next column.
        valueBox(r)->setMinimumWidth(TwipsToPx(kComboWidthTw));
        valueBox(r)->setGeometry(TwipsToPx(g.comboLeft), TwipsToPx(g.top), TwipsToPx(kComboWidthTw),
                                 TwipsToPx(kRowHeightTw));
    }
    // Wide enough for the right-most row the model shows, taken from where the widgets actually
    // stand (a box's size hint can still exceed the design width).
    int rightPx = 0;
    int bottomPx = TwipsToPx(kRowsHeightTw - 60);
    for (int r = 0; r < kOutputAdjustRows; ++r) {
        if (logic_ && cboParameter(r)->Visible()) {
            rightPx = std::max(
                {rightPx, valueBox(r)->geometry().right() + 1, labelWidget(r)->geometry().right() + 1});
            bottomPx = std::max(bottomPx, valueBox(r)->geometry().bottom() + 1);
        }
    }
    panel->setMinimumSize(rightPx + TwipsToPx(60), bottomPx + TwipsToPx(60));
    // Every row in view without scrolling.
    for (QWidget* w = panel->parentWidget(); w; w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            scroll->setMinimumHeight(panel->minimumHeight() + 2 * scroll->frameWidth() + 2);
            scroll->setMinimumWidth(panel->minimumWidth() + 2 * scroll->frameWidth() + 2);
            break;
        }
    }
    // A window already open grows with its rows (the model can change while it is shown).
    if (layout())
        layout()->activate();
    const QSize least = minimumSizeHint();
    if (width() < least.width() || height() < least.height())
        resize(std::max(width(), least.width()), std::max(height(), least.height()));
}

void frmOutputAdjust::focusReadButton()
{
    button(0)->setFocus();
}

void frmOutputAdjust::focusRow(int row)
{
    if (QComboBox* box = valueBox(row))
        box->setFocus();
}

}  // namespace vz
