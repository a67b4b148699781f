#include "screens/link/frmQuickSVellLink.h"

#include "core/EntryFilters.h"
#include "platform/input/EntryKeys.h"
#include "platform/input/LeaveCheck.h"
#include "shell/MainShell.h"
#include "core/ShellState.h"
#include "shell/Twips.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vz {

namespace {

constexpr int kApnTextTypedMax = 12;
constexpr int kApnTextRow = 1;
constexpr int kModemNumberRow = 2;

ParameterScreenWidget::Setup setup()
{
    ParameterScreenWidget::Setup s;
    s.menuNo = LinkModemSetup::kMenu;
    s.rowCount = LinkModemSetup::kRows;
    s.caption = QStringLiteral("Quick Start - Modem Setup");
    s.formId = FormId::QuickSVellLink;
    s.windowNumber = 0;
    s.openMark = 5;  // the Quick Start slot holds the link-modem window
    s.writeAll = false;
    return s;
}

}  // namespace

frmQuickSVellLink::frmQuickSVellLink(QWidget* parent)
    : ParameterScreenWidget(setup(), parent)
    , logic_(*this)
{
    setObjectName(QStringLiteral("frmQuickSVellLink"));
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPointSizeF(9.75);
    labelFont.setBold(true);
    for (int r = 0; r < LinkModemSetup::kRows; ++r) {
        QLabel* label = labelWidget(r);
        label->setText(QStringLiteral("Type"));
        label->setFont(labelFont);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setAutoFillBackground(true);
        // Text &H00404000&, background &H00C0C0C0&.
        label->setStyleSheet(QStringLiteral("QLabel { color: #004040; background-color: #C0C0C0; }"));
        label->setFixedSize(1800 / kTwipsPerPixel, 345 / kTwipsPerPixel);
        QComboBox* box = valueBox(r);
        box->setFixedSize(4110 / kTwipsPerPixel, 345 / kTwipsPerPixel);
        // Any change of the value, by the user or by the window, marks the row; a paste that
        // the row's key rule took back whole leaves the text as the row showed it and is none
        // (the row's check still holds the text shown before, its own update comes later).
        connect(box, &QComboBox::currentIndexChanged, this, [this, r] { logic_.cboParameter_Change(r); });
        connect(box, &QComboBox::editTextChanged, this, [this, r, box](const QString& text) {
            const QLineEdit* edit = box->lineEdit();
            const auto* check = edit ? dynamic_cast<const EntryCharacters*>(edit->validator()) : nullptr;
            if (!check || text != check->shownText())
                logic_.cboParameter_Change(r);
        });
        // A double click lands on the line edit of a typed row.
        if (QLineEdit* edit = box->lineEdit())
            edit->installEventFilter(this);
    }
    if (QPushButton* read = button(0))
        read->setFixedHeight(450 / kTwipsPerPixel);
    // Room for the label and box columns (1800 and 4110 twips) beside the frame margins.
    resize(450, 350);
    Form_Load();
}

frmQuickSVellLink::~frmQuickSVellLink() = default;

void frmQuickSVellLink::Form_Load()
{
    // Left edge at the main window's left, top 10 twips below its bottom.
    if (MainShell* main = MainShell::current()) {
        const QRect tw = main->view().geometryTwips();
        move(tw.left() / kTwipsPerPixel, (tw.top() + tw.height() + 10) / kTwipsPerPixel);
    }
    logic_.Form_Load(SavedSettingsLoadMark());
    // Typed rows get their line edits only now.
    for (int r = 0; r < LinkModemSetup::kRows; ++r) {
        if (QLineEdit* edit = valueBox(r)->lineEdit()) {
            edit->removeEventFilter(this);
            edit->installEventFilter(this);
        }
    }
}

void frmQuickSVellLink::loadParameters(int32_t /*lModelNo*/)
{
    Form_Load();
}

void frmQuickSVellLink::applyRowDefinition(int32_t /*lModelNo*/)
{
    logic_.applyRowDefinition();
}

void frmQuickSVellLink::cmdFunction_Click(int index)
{
    QPushButton* read = button(0);
    if (index != 0 || !read || !read->isEnabled())
        return;
    logic_.cmdFunction_Click(0);
}

int frmQuickSVellLink::rowOfWidget(const QObject* object) const
{
    for (int r = 0; r < LinkModemSetup::kRows; ++r) {
        const QComboBox* box = valueBox(r);
        if (object == box || (box->lineEdit() && object == box->lineEdit()))
            return r;
    }
    return -1;
}

// Typed, pasted or dropped text passes the row's own key rule.
void frmQuickSVellLink::rowKeyFilter(int row, int16_t& KeyAscii)
{
    KeyAscii = logic_.cboParameter_KeyPress(row, KeyAscii);
}

// A paste or drop is taken whole when the row's key rule passes every character of it and the
// row takes the text: the free APN row at most 12 characters, pasted or typed; the modem number
// what its key rule passes (digits and "."); a number row a number as it reads one (the link
// time-out a whole number: "abc" and "1,5" are refused at the paste).
bool frmQuickSVellLink::rowTakesEntry(int row, const QString& text) const
{
    if (row == kApnTextRow)
        return text.size() <= kApnTextTypedMax;
    if (row == kModemNumberRow)
        return true;
    return ParameterScreenWidget::rowTakesEntry(row, text);
}

bool frmQuickSVellLink::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        shell().gFormOpen[0] = 5;
    return ParameterScreenWidget::event(e);
}

bool frmQuickSVellLink::eventFilter(QObject* watched, QEvent* e)
{
    const int row = rowOfWidget(watched);
    if (row < 0)
        return ParameterScreenWidget::eventFilter(watched, e);
    if (rowInput(row, e))
        return true;
    switch (e->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(e);
        int16_t ascii = 0;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            ascii = kKeyEnter;
        else if (key->key() == Qt::Key_Backspace)
            ascii = 8;
        else if (TypesCharacter(key))
            ascii = int16_t(key->text().at(0).unicode());
        if (ascii == 0)
            return false;  // navigation and editing keys pass
        // The free APN row takes at most 12 typed characters.
        if (row == kApnTextRow && ascii >= 32) {
            const QLineEdit* edit = valueBox(row)->lineEdit();
            if (edit && edit->text().size() - edit->selectedText().size() >= kApnTextTypedMax)
                return true;
        }
        return logic_.cboParameter_KeyPress(row, ascii) == 0;
    }
    case QEvent::FocusOut:
        if (leavesRow(watched, row, e))
            leaveCheck().post([this, row] {
                logic_.cboParameter_Validate(row);
                return false;
            });
        return false;
    case QEvent::MouseButtonDblClick:
        logic_.cboParameter_DblClick(row);
        return true;
    default:
        break;
    }
    return false;
}

}  // namespace vz
