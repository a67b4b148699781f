#include "screens/quickstart_output/frmQuickStart.h"

#include "core/EntryFilters.h"
#include "shell/LaterServices.h"
#include "shell/MainShell.h"
#include "core/ShellState.h"
#include "shell/Twips.h"
#include "platform/input/GreyedFocus.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

namespace vz {

namespace {
ParameterScreenWidget::Setup quickStartSetup()
{
    ParameterScreenWidget::Setup s;
    s.menuNo = kQuickStartMenu;
    s.rowCount = kQuickStartRows;
    s.caption = shell().identity.ModelCode == 11 ? QStringLiteral("Quick Set Menu") : QStringLiteral("Quick Start Menu");
    s.formId = FormId::QuickStart;
    s.windowNumber = 0;
    s.openMark = 1;
    s.writeAll = true;
    return s;
}

// The logic with the window's way of opening the Pump Control screen.
class QuickStartWindowLogic final : public QuickStart {
public:
    QuickStartWindowLogic(ParameterScreen& screen, QuickStartView& view, frmQuickStart& window)
        : QuickStart(screen, view)
        , window_(window)
    {
    }

protected:
    void openPumpControl() override { window_.openPumpControl(); }
    // The values this screen wrote reach an open diagnostics window through its setters.
    void diagnosticsSetter(const char* name, int value) override
    {
        if (shell().gFormOpen[5] != 5)
            return;
        DiagnosticsWindow& diagnostics = DiagnosticsWindow::instance();
        const QLatin1StringView setter(name);
        if (setter == QLatin1StringView("setAppType2"))
            diagnostics.setAppType2(value);
        else if (setter == QLatin1StringView("setLow2"))
            diagnostics.setLow2(value);
        else if (setter == QLatin1StringView("setHi2"))
            diagnostics.setHi2(value);
        else if (setter == QLatin1StringView("setDispMode"))
            diagnostics.setDispMode(value);
    }

private:
    frmQuickStart& window_;
};
}  // namespace

frmQuickStart::frmQuickStart(QWidget* parent)
    : QuickScreenWindow(quickStartSetup(), parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    // "Write All Parameters" stays hidden; "Amp Reset" takes its place when the unit has one.
    button(1)->setVisible(false);
    ampReset_ = new QPushButton(QStringLiteral("Amp Reset"), this);
    ampReset_->setVisible(false);
    if (auto* bar = qobject_cast<QHBoxLayout*>(button(0)->parentWidget()->layout()->itemAt(1)->layout()))
        bar->addWidget(ampReset_);
    connect(ampReset_, &QPushButton::clicked, this, [this] {
        ScreenInUse use(*this);
        logic_->cmdAmpReset_Click();
    });

    for (int r = 0; r < kQuickStartRows; ++r) {
        // A row the user changes: the Change event with its guards (loading, busy, presets).
        // A preset row writes its rate row: the window stays while that waits.
        connect(valueBox(r), &QComboBox::activated, this, [this, r] {
            ScreenInUse use(*this);
            cboParameter(r)->setTag(kTagFalse);
            logic_->rowChanged(r);
        });
    }

    QuickStartView& view = *this;
    ParameterScreen& screen = *this;
    logic_ = std::make_unique<QuickStartWindowLogic>(screen, view, *this);
    logic_->formLoad();
}

frmQuickStart::~frmQuickStart() = default;

void frmQuickStart::loadParameters(int32_t lModelNo)
{
    if (logic_)
        logic_->loadParameters(lModelNo);
}

void frmQuickStart::rowsShownAgain()
{
    if (logic_)
        logic_->rowsShownAgain();
}

void frmQuickStart::rowsRestored()
{
    if (logic_)
        logic_->rowsRestored();
}

int32_t frmQuickStart::registerValueOfRow(int row, int32_t tableValue)
{
    return logic_ ? logic_->registerValueOfRow(row, tableValue) : tableValue;
}

void frmQuickStart::applyRowDefinition(int32_t lModelNo)
{
    if (!logic_)
        return;
    // A list the rows of another unit had goes; the unit's rows fill the lists they have.
    for (int r = 0; r < kQuickStartRows; ++r) {
        if (ParamComboBox* box = cboParameter(r); box && !box->isNumericRow())
            box->Clear();
    }
    logic_->loadParameters(lModelNo);
}

// The entry points below can wait for the instrument; each holds the window meanwhile, so a
// close during the wait takes effect only when the code has finished.

void frmQuickStart::cboParameter_DblClick(int index)
{
    ScreenInUse use(*this);
    logic_->cboParameter_DblClick(index);
}

void frmQuickStart::cboParameter_Validate(int index)
{
    ScreenInUse use(*this);
    logic_->cboParameter_Validate(index);
}

void frmQuickStart::cmdFunction_Click(int index)
{
    // The reset keeps the buttons disabled through its questions; the re-read it offers still
    // reads this window.
    if (index == 0 && logic_ && logic_->ampResetRunning() && !button(0)->isEnabled())
        button(0)->setEnabled(true);
    ParameterScreenWidget::cmdFunction_Click(index);
}

void frmQuickStart::readAllRows()
{
    ScreenInUse use(*this);
    setAmpResetEnabled(false);
    logic_->readAllRows();
    setAmpResetEnabled(true);
}

void frmQuickStart::writeAllRows()
{
    ScreenInUse use(*this);
    setAmpResetEnabled(false);
    logic_->writeAllRows();
    setAmpResetEnabled(true);
}

void frmQuickStart::runActivation()
{
    logic_->formActivate();
}

void frmQuickStart::closeEvent(QCloseEvent* event)
{
    ParameterScreenWidget::closeEvent(event);
    // The window goes (now, or when the operation that holds it ends): changes no longer count.
    if (logic_)
        logic_->formUnload();
}

void frmQuickStart::openPumpControl()
{
    int mainHeightTw = 0;
    if (MainShell* main = MainShell::current()) {
        if (auto* window = dynamic_cast<QWidget*>(&main->view())) {
            window->move(window->x(), 0);
            mainHeightTw = main->view().geometryTwips().height();
        }
    }
    move(x(), TwipsToPx(mainHeightTw));
    const int topTw = mainHeightTw + PxToTwips(frameGeometry().height());
    // This window stays while the Pump Control screen reads (a close waits for the end).
    ScreenInUse use(*this);
    PumpControlScreen::instance().showPumpControl(topTw);
}

void frmQuickStart::rowKeyFilter(int /*row*/, int16_t& KeyAscii)
{
    QuickStartKeyPress(KeyAscii);
}

void frmQuickStart::rowEdited(int row)
{
    cboParameter(row)->setTag(kTagTrue);
}

bool frmQuickStart::rowLeft(int row)
{
    cboParameter_Validate(row);
    return false;
}

void frmQuickStart::rowReRead(int row)
{
    cboParameter_DblClick(row);
}

// ---- QuickStartView

void frmQuickStart::setRowLocked(int row, bool locked)
{
    lockRow(row, locked);
}

bool frmQuickStart::rowLocked(int row) const
{
    return isRowLocked(row);
}

void frmQuickStart::setRowToolTip(int row, const QString& tip)
{
    if (QComboBox* box = valueBox(row))
        box->setToolTip(tip);
}

void frmQuickStart::setWindowCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void frmQuickStart::setAmpResetVisible(bool visible)
{
    ampReset_->setVisible(visible);
}

void frmQuickStart::setAmpResetEnabled(bool enabled)
{
    GreyedFocus::setEnabled(ampReset_, enabled);
}

void frmQuickStart::placesChanged()
{
    auto* grid = qobject_cast<QGridLayout*>(labelWidget(0)->parentWidget()->layout());
    if (!grid)
        return;
    for (int r = 0; r < kQuickStartRows; ++r) {
        grid->removeWidget(labelWidget(r));
        grid->removeWidget(valueBox(r));
    }
    const auto& places = logic_->places();
    for (int r = 0; r < kQuickStartRows; ++r) {
        const RowPlace p = places[size_t(r)];
        if (p.column == 2) {
            grid->addWidget(valueBox(r), p.line, 4);
            grid->addWidget(labelWidget(r), p.line + 20, 5);  // a preset row has no label shown
        } else {
            grid->addWidget(labelWidget(r), p.line, p.column * 2);
            grid->addWidget(valueBox(r), p.line, p.column * 2 + 1);
        }
    }
}

}  // namespace vz
