/*
 * Shows one record of a site-information table in a fixed-size modal dialog and lets the user edit
 * it, add or delete records, step between them and write an ID to the unit. The window decides
 * nothing itself: logic_ owns a form structure that holds the texts, captions and enabled states.
 * take() copies the widgets into that form, a logic_ call works on it, and refresh() paints it
 * back. Each button click and each departure from a text box follows that order, since edits not
 * taken first would be overwritten by the repaint.
 */
#include "options/frmSiteInfo.h"

#include "platform/windows/Colours.h"
#include "shell/Twips.h"
#include "platform/input/GreyedFocus.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vz {

namespace {

// Colours are in Visual Basic order, blue-green-red from the high byte down, so this one is a dark
// teal with no red; ColourFromVb converts it.
constexpr uint32_t kLabelColour = 0x00404000;
constexpr uint32_t kBoxColour = 0x00E0E0E0;
// Row i starts at 240 + 480 * (i - 1) twips: row 1 at 240, row 3 at 1200, row 8 at 3600.
constexpr int kRowStepTw = 480;
constexpr int kTopTw = 240;
// The boxes' left edge; the captions end just before it.
constexpr int kBoxLeftTw = 1875;
constexpr int kBoxRightTw = 7095;

QRect siteInfoTw(int left, int top, int width, int height)
{
    return QRect(TwipsToPx(left), TwipsToPx(top), TwipsToPx(width), TwipsToPx(height));
}

void setBackground(QWidget* w, uint32_t colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, ColourFromVb(colour, p));
    w->setPalette(p);
}

} // namespace

// The widgets must exist before Form_Load runs, because the focus callback and the closing
// refresh() use them. The callback is also set beforehand, so the logic can call it while loading.
// The Tag property reads "Loading" for the length of Form_Load only.
frmSiteInfo::frmSiteInfo(MainShell& main, int table, int32_t recordId, QWidget* parent)
    : QDialog(parent)
    , logic_(main, table, recordId)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    build();
    logic_.focusFirstBox = [this] {
        if (boxes_[1])
            boxes_[1]->setFocus();
    };
    setProperty("Tag", QStringLiteral("Loading"));
    logic_.Form_Load();
    setProperty("Tag", QString());
    refresh();
}

void frmSiteInfo::build()
{
    setFixedSize(TwipsToPx(7200), TwipsToPx(6465));
    QFont labelFont(QStringLiteral("Arial"), 12);
    labelFont.setBold(true);
    for (int i = 1; i <= 9; ++i) {
        auto* l = named(new QLabel(this), QStringLiteral("labSiteInfo%1").arg(i));
        if (i <= 8) {
            // Right-aligned up to the boxes, wide enough for the longest caption ("Description : ").
            l->setGeometry(siteInfoTw(30, kTopTw + kRowStepTw * (i - 1), 1830, 375));
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->setFont(labelFont);
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, ColourFromVb(kLabelColour, p));
            l->setPalette(p);
        } else {
            l->setText(QStringLiteral("Notes :"));
            l->setGeometry(siteInfoTw(195, 4100, 1500, 375));
        }
        // Index 0 stays unused so that indices match the field numbers; entry 9 is the notes
        // caption, which refresh() moves together with the notes box.
        labels_[size_t(i)] = l;
    }
    for (int i = 1; i <= 8; ++i) {
        auto* b = named(new QLineEdit(this), QStringLiteral("cboSiteInfo%1").arg(i));
        // Box 1 ends at 5895 instead of 7095 to leave room for the Write ID button, which starts
        // at 6000 on the same row.
        b->setGeometry(siteInfoTw(kBoxLeftTw, kTopTw + kRowStepTw * (i - 1), (i == 1 ? 5895 : kBoxRightTw) - kBoxLeftTw, 345));
        setBackground(b, kBoxColour);
        b->installEventFilter(this);
        boxes_[size_t(i)] = b;
    }
    model_ = named(new QComboBox(this), QStringLiteral("cboModel"));
    // Lies exactly over box 3 (top 240 + 480 * 2 = 1200); refresh() shows one or the other, never
    // both.
    model_->setGeometry(siteInfoTw(kBoxLeftTw, kTopTw + kRowStepTw * 2, kBoxRightTw - kBoxLeftTw, 345));
    model_->hide();
    notes_ = named(new QPlainTextEdit(this), QStringLiteral("txtSiteInfoNotes"));
    notes_->setGeometry(siteInfoTw(kBoxLeftTw, 4100, kBoxRightTw + 5 - kBoxLeftTw, 1575));
    notes_->setFont(QFont(QStringLiteral("Arial"), 10));
    setBackground(notes_, kBoxColour);
    // Kept out of boxes_, so refresh(), take() and the event filter pass it by.
    auto* record = named(new QLineEdit(this), QStringLiteral("cboSiteInfo0"));
    record->setGeometry(siteInfoTw(6360, 5235, 735, 345));
    record->setReadOnly(true);
    record->setFocusPolicy(Qt::NoFocus);
    record->hide(); // it never shows anything and would lie over the notes box

    auto button = [this](const char* name, const QString& text, int left, auto handler) {
        auto* b = named(new QPushButton(text, this), QString::fromLatin1(name));
        b->setGeometry(siteInfoTw(left, 5880, 1200, 495));
        // Buttons in a QDialog are auto-default, so without this Enter could press one of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, handler] {
            take();
            handler();
            refresh();
        });
        return b;
    };
    cmdDel_ = button("cmdDel", QStringLiteral("Delete"), 120, [this] { logic_.cmdDel_Click(); });
    cmdNew_ = button("cmdNew", QStringLiteral("Add New"), 1565, [this] { logic_.cmdNew_Click(); });
    cmdSave_ = button("cmdSave", QStringLiteral("Update"), 3000, [this] { logic_.cmdSave_Click(); });
    cmdNext_ = button("cmdNext", QStringLiteral("<"), 4455, [this] { logic_.cmdNext_Click(); });
    cmdPrev_ = button("cmdPrev", QStringLiteral(">"), 5900, [this] { logic_.cmdPrev_Click(); });
    // The logic reports busy while it writes, and the whole dialog is disabled until it reports
    // false.
    cmdAddWr_ = button("cmdAddWr", QStringLiteral("Write ID"), 6000, [this] {
        logic_.cmdAddWr_Click([this](bool busy) { GreyedFocus::setEnabled(this, !busy); });
    });
    // Replaces the bottom-row place that the helper gave it.
    cmdAddWr_->setGeometry(siteInfoTw(6000, 240, 1095, 375));
    cmdAddWr_->setToolTip(QStringLiteral("Write Device ID to the unit"));
}

void frmSiteInfo::refresh()
{
    // Hiding or disabling the focused widget sends a focus-out; with this flag set the event
    // filter ignores it, otherwise take() would read half-painted widgets back into the form.
    showing_ = true;
    const SiteInfoForm& f = logic_.form();
    setWindowTitle(f.caption);
    const bool sevenRows = f.fieldCount < 8;
    for (int i = 1; i <= 8; ++i) {
        const bool used = i <= f.fieldCount;
        labels_[size_t(i)]->setText(f.labels[size_t(i)]);
        labels_[size_t(i)]->setVisible(used);
        QLineEdit* b = boxes_[size_t(i)];
        GreyedFocus::setVisible(b, used && !(f.modelBox && i == 3));
        // The limit is set before the text, because QLineEdit cuts text to the limit in force. A
        // value of 0 leaves the present limit alone.
        if (f.maxLength[size_t(i)] > 0)
            b->setMaxLength(f.maxLength[size_t(i)]);
        // Setting the text moves the cursor and clears the undo history, so an unchanged box is
        // left untouched.
        if (b->text() != f.boxes[size_t(i)])
            b->setText(f.boxes[size_t(i)]);
    }
    // Seven fields: the notes take the place of row 8.
    const int notesTop = sevenRows ? kTopTw + kRowStepTw * 7 : 4100;
    labels_[9]->move(labels_[9]->x(), TwipsToPx(notesTop));
    notes_->move(notes_->x(), TwipsToPx(notesTop));
    if (sevenRows)
        setTabOrder(boxes_[size_t(f.fieldCount)], notes_);
    if (notes_->toPlainText() != f.notes)
        notes_->setPlainText(f.notes);

    GreyedFocus::setVisible(model_, f.modelBox);
    if (f.modelBox) {
        QStringList now;
        for (int i = 0; i < model_->count(); ++i)
            now << model_->itemText(i);
        // The list is refilled only when its entries differ; the index is set afterwards because
        // clear() resets it.
        if (now != f.models) {
            model_->clear();
            model_->addItems(f.models);
        }
        model_->setCurrentIndex(f.modelIndex);
        GreyedFocus::setEnabled(model_, f.modelEnabled);
    }
    cmdNew_->setText(f.newCaption);
    cmdSave_->setText(f.saveCaption);
    GreyedFocus::setEnabled(cmdDel_, f.delEnabled);
    GreyedFocus::setEnabled(cmdNew_, f.newEnabled);
    GreyedFocus::setEnabled(cmdSave_, f.saveEnabled);
    GreyedFocus::setEnabled(cmdNext_, f.nextEnabled);
    GreyedFocus::setEnabled(cmdPrev_, f.prevEnabled);
    GreyedFocus::setVisible(cmdAddWr_, f.writeIdVisible);
    GreyedFocus::setEnabled(cmdAddWr_, f.writeIdEnabled);
    showing_ = false;
}

// Reads hidden boxes as well; they still hold what refresh() put there. The model index is taken
// only while the list is in use, so otherwise the form keeps its own value.
void frmSiteInfo::take()
{
    SiteInfoForm& f = logic_.form();
    for (int i = 1; i <= 8; ++i)
        f.boxes[size_t(i)] = boxes_[size_t(i)]->text();
    f.notes = notes_->toPlainText();
    if (f.modelBox)
        f.modelIndex = model_->currentIndex();
}

void frmSiteInfo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (parentWidget()) {
        const QRect owner = parentWidget()->frameGeometry();
        // Centres the dialog on its owner: with the owner's centre at (500, 400) and the dialog's
        // own at (200, 150), it moves to (300, 250).
        move(owner.center() - rect().center());
    }
    refresh();
    // Focus is set after refresh() and before Form_Activate, so a focus change made by the logic
    // there has the last word.
    boxes_[1]->setFocus();
    logic_.Form_Activate();
    refresh();
}

bool frmSiteInfo::eventFilter(QObject* watched, QEvent* event)
{
    int box = 0;
    for (int i = 1; i <= 8 && box == 0; ++i) {
        if (watched == boxes_[size_t(i)])
            box = i;
    }
    // Other widgets, and events raised by refresh() itself, get the default handling only.
    if (box == 0 || showing_)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter acts like Tab; the focus change then sends the focus-out that validates the box.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        // Backspace has no printable text, so it is put to the logic as character 8; returning
        // true swallows the key.
        if (key->key() == Qt::Key_Backspace)
            return !logic_.keyAllowed(box, QChar(8));
        // Keys without printable text, such as the arrows, pass unasked.
        const QString text = key->text();
        if (!text.isEmpty() && text[0].isPrint() && !logic_.keyAllowed(box, text[0]))
            return true;
    } else if (event->type() == QEvent::FocusOut) {
        // Validation works on the form, so the typed text is taken first, and refresh() then shows
        // whatever validation changed. The event still goes on to the box. Switching to another
        // window also sends a focus-out and so validates too.
        take();
        logic_.cboSiteInfo_Validate(box);
        refresh();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vz
