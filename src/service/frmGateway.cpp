/*
 * Shows one gateway commissioning window and turns its Qt events into calls on the Gateway logic,
 * which answers through the view methods at the end. Button clicks, double clicks and the writing
 * of a row that was left go through run(), so that a close requested during an operation is put
 * off until it has ended. The event filter on the rows applies the key rule, moves on at Enter and
 * posts the check of a row that loses focus. closeEvent and the destructor share unloaded_, which
 * makes Form_Unload run once.
 */
#include "service/frmGateway.h"

#include "core/ShellState.h"
#include "platform/windows/HeldWindow.h"
#include "platform/windows/Colours.h"
#include "platform/input/EntryKeys.h"
#include "platform/input/EscapeRule.h"
#include "platform/input/LeaveCheck.h"
#include "shell/MainShell.h"
#include "shell/Twips.h"
#include "platform/input/GreyedFocus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace vz::service {

namespace {

// A typed row takes digits and the decimal point only.
bool RowCharacter(QChar c)
{
    return c.isDigit() || c == QLatin1Char('.');
}

}  // namespace

// The result shape: a filled circle.
class StatusLamp final : public QWidget {
public:
    explicit StatusLamp(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(TwipsToPx(375), TwipsToPx(375));
    }
    void setFill(const QColor& c)
    {
        fill_ = c;
        // Only asks for a repaint; the new colour appears when Qt next delivers a paint event.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(fill_);
        // Two pixels less than the side leave room for the outline: in a 25 pixel square the
        // circle is 23 wide and runs from 1 to 24, so the pen is not cut off at the edge.
        const qreal d = qMin(width(), height()) - 2;
        p.drawEllipse(QRectF(1, 1, d, d));
    }

private:
    QColor fill_;
};

// The logic receives this window as its view before any control exists, so the Gateway constructor
// must not call the view: the control pointers are still null then. Rows start locked and are
// opened by changeEvent once the window is active.
frmGateway::frmGateway(GatewayKind kind, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , logic_(kind, *this)
{
    setWindowTitle(GatewayCaption(kind));
    setAttribute(Qt::WA_DeleteOnClose);
    leaveCheck_ = new LeaveCheck(this);
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPointSizeF(9.75);
    labelFont.setBold(true);
    auto* rows = new QGridLayout;
    for (int r = 0; r < kGatewayRows; ++r) {
        auto* label = new QLabel(logic_.table()[size_t(r)].label, this);
        label->setFont(labelFont);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setAutoFillBackground(true);
        QPalette p = label->palette();
        p.setColor(QPalette::Window, ColourFromVb(0x00C0C0C0));
        p.setColor(QPalette::WindowText, ColourFromVb(0x00404000));
        label->setPalette(p);
        label->setMinimumWidth(TwipsToPx(2100));
        labels_[size_t(r)] = label;
        rows->addWidget(label, r, 0);
        // This row gets a list instead of a text box, so its entry in boxes_ stays null. Code that
        // indexes boxes_ has to leave this row out, as rowText and setRowText do.
        if (r == kCommTypeRow) {
            commType_ = new QComboBox(this);
            commType_->addItems({QStringLiteral("Modbus"), QStringLiteral("HART"), QStringLiteral("ProfiBus"),
                                 QStringLiteral("DeviceNet")});
            // No entry is chosen at first, so rowText gives an empty string for this row until an
            // index is set.
            commType_->setCurrentIndex(-1);
            commType_->setEnabled(false);
            commType_->installEventFilter(this);
            // activated comes only from a choice by the user. setCommTypeIndex therefore does not
            // report a change to the logic.
            connect(commType_, &QComboBox::activated, this, [this] { logic_.cboParameter_Change(kCommTypeRow); });
            rows->addWidget(commType_, r, 1);
        } else {
            auto* box = new QLineEdit(this);
            box->setReadOnly(true);
            box->installEventFilter(this);
            // Pasted or dropped text passes the row's key rule as typed keys do; a paste
            // refused whole changes nothing and marks nothing.
            FilterEntry(box, [](const QString& entered) {
                // Unwanted characters are dropped and the rest is kept in order: "12a.5" becomes
                // "12.5".
                QString kept;
                for (const QChar c : entered)
                    if (RowCharacter(c))
                        kept.append(c);
                return kept;
            });
            OnUserChange(box, this, [this, r] { logic_.cboParameter_Change(r); });
            boxes_[size_t(r)] = box;
            rows->addWidget(box, r, 1);
        }
    }
    cmdVarify_ = new QPushButton(QStringLiteral("Varify settings"), this);
    cmdInitialise_ = new QPushButton(QStringLiteral("Initialise"), this);
    connect(cmdVarify_, &QPushButton::clicked, this, [this] { run([this] { logic_.cmdVarify_Click(); }); });
    connect(cmdInitialise_, &QPushButton::clicked, this, [this] { run([this] { logic_.cmdInitialise_Click(); }); });

    auto* fraMessage = new QGroupBox(this);
    labMessage_ = new QLabel(fraMessage);
    labMessage_->setWordWrap(true);
    labMessage_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labMessage_->setMinimumSize(TwipsToPx(3600), TwipsToPx(2400));
    shpStatus_ = new StatusLamp(fraMessage);
    labStatus_ = new QLabel(fraMessage);
    labStatus_->setFont(labelFont);
    // The lamp and its caption stay hidden until setResult shows them.
    shpStatus_->hide();
    labStatus_->hide();
    auto* result = new QHBoxLayout;
    result->addWidget(shpStatus_);
    result->addWidget(labStatus_, 1);
    auto* messageLayout = new QVBoxLayout(fraMessage);
    messageLayout->addWidget(labMessage_, 1);
    messageLayout->addLayout(result);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdVarify_);
    buttons->addWidget(cmdInitialise_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rows);
    layout->addLayout(buttons);
    layout->addWidget(fraMessage, 1);

    // The top edge at the main window's bottom edge.
    if (MainShell* main = MainShell::current()) {
        const QRect g = main->view().geometryTwips();
        move(TwipsToPx(g.left()), TwipsToPx(g.top() + g.height()));
    }
}

// Covers a window deleted without having been closed, for instance by its parent. The child
// controls still exist while this body runs, so the logic can still reach them through the view.
frmGateway::~frmGateway()
{
    if (!unloaded_) {
        unloaded_ = true;
        logic_.Form_Unload();
    }
}

void frmGateway::run(const std::function<void()>& operation)
{
    // The window may be deleted while the operation runs. The guarded pointer turns null in that
    // case, and no member is touched afterwards. If another operation is still running, the close
    // waits for the run() call that finds none.
    QPointer<frmGateway> self(this);
    operation();
    // A close asked for while the operation ran happens now.
    if (self && closeWanted_ && !logic_.running())
        close();
}

void frmGateway::changeEvent(QEvent* event)
{
    // At access level 7 and above rows 0 to 4 can be edited; row 5 never.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // The level is read at each activation, so a changed access level takes effect when the
        // user comes back to this window. The event is also sent on deactivation, hence the
        // isActiveWindow test.
        const int level = shell().gbyAccessPriority;
        for (int r = 0; r < kCommTypeRow; ++r)
            boxes_[size_t(r)]->setReadOnly(!RowEditable(r, level));
        commType_->setEnabled(RowEditable(kCommTypeRow, level));
    }
    QWidget::changeEvent(event);
}

void frmGateway::closeEvent(QCloseEvent* event)
{
    SetClosing(this, true);  // going: now, or once the operation that runs has ended
    if (logic_.running()) {
        // The window goes when the operation that runs has ended.
        closeWanted_ = true;
        hide();
        // Ignoring the event keeps Qt from deleting the window under the running operation; run()
        // calls close() again later, and that pass goes on to the unload below.
        event->ignore();
        return;
    }
    if (!unloaded_) {
        // Set before the call, so that a second close or the destructor cannot start the unload
        // again.
        unloaded_ = true;
        logic_.Form_Unload();
    }
    event->accept();
}

int frmGateway::rowOf(QObject* object) const
{
    if (object == commType_)
        return kCommTypeRow;
    for (int r = 0; r < kGatewayRows; ++r) {
        if (boxes_[size_t(r)] == object)
            return r;
    }
    // Tells eventFilter that the object is no row; such events go to the base class untouched.
    return -1;
}

bool frmGateway::eventFilter(QObject* watched, QEvent* event)
{
    const int row = rowOf(watched);
    if (row < 0)
        return QWidget::eventFilter(watched, event);
    if (event->type() == EscapeRule::heldEvent()) {
        // A row's change is written when the row is left.
        EscapeRule::answerHeld(event, logic_.edited(row));
        return true;
    }
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        // The double click is consumed, so the text box does not also select a word.
        run([this, row] { logic_.cboParameter_DblClick(row); });
        return true;
    case QEvent::FocusOut: {
        // Leaving the row (for another control or window, or by closing) writes it when it was
        // edited.
        if (isVisible() && LeaveCheck::leavesField(event))
            leaveCheck_->post([this, row] {
                // The write goes through run() like a button click, so a close asked for meanwhile
                // is carried out when it ends.
                run([this, row] { logic_.cboParameter_Validate(row); });
                return false;
            });
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Moving the focus is enough to write the row, since the FocusOut case above posts the
            // check.
            focusNextChild();
            return true;
        }
        // Tab moves on as in every window; it is no character of the row.
        if (row == kCommTypeRow || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            break;
        // Shortcuts (Ctrl+A, Ctrl+C) and editing keys act as in any field.
        if (!TypesCharacter(key))
            break;
        // Needs a key that carries text, which the TypesCharacter test before it has to ensure;
        // at(0) must not be called on an empty string.
        const QChar c = key->text().at(0);
        // Returning true swallows the key: "7" and "." reach the box, "a" and "-" do not.
        if (!RowCharacter(c))
            return true;
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

QString frmGateway::rowText(int row) const
{
    return row == kCommTypeRow ? commType_->currentText() : boxes_[size_t(row)]->text();
}

void frmGateway::setRowText(int row, const QString& text)
{
    // Text for the list row is ignored; that row is set by index through setCommTypeIndex.
    if (row != kCommTypeRow)
        boxes_[size_t(row)]->setText(text);
}

int frmGateway::commTypeIndex() const
{
    return commType_->currentIndex();
}

void frmGateway::setCommTypeIndex(int index)
{
    commType_->setCurrentIndex(index);
}

void frmGateway::setMessage(const QString& text, uint32_t colour)
{
    labMessage_->setText(text);
    QPalette p = labMessage_->palette();
    p.setColor(QPalette::WindowText, ColourFromVb(colour));
    labMessage_->setPalette(p);
}

void frmGateway::setResult(bool visible, bool passed)
{
    // Colour and caption are updated even when visible is false, so statusFill() follows the last
    // call whether or not the lamp shows.
    fill_ = passed ? kGwPassedFill : kGwFailedFill;
    shpStatus_->setFill(ColourFromVb(fill_));
    labStatus_->setText(passed ? QStringLiteral("Initialisation Successful") : QStringLiteral("Initialisation Failed"));
    shpStatus_->setVisible(visible);
    labStatus_->setVisible(visible);
}

bool frmGateway::statusShown() const
{
    // isHidden looks at the label's own state. Unlike isVisible, it still reports the result as
    // shown while the window itself is hidden.
    return !labStatus_->isHidden();
}

void frmGateway::setInitialiseEnabled(bool enabled)
{
    GreyedFocus::setEnabled(cmdInitialise_, enabled);
}

void frmGateway::setVerifyEnabled(bool enabled)
{
    GreyedFocus::setEnabled(cmdVarify_, enabled);
}

void frmGateway::beep()
{
    QApplication::beep();
}

}  // namespace vz::service
