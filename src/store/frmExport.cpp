/*
 * Shows the saved-settings dialog and passes the user's choices to an ExportLogic object, which
 * holds the state. The widgets are made once by build; the first show runs formLoad, then
 * applyLayout for the mode's arrangement and showState for the contents. From then on an edit goes
 * to logic_, and logic_ calls its changed hook to have showState copy the state back into the
 * widgets. The syncing_ flag breaks that circle. The dialog deletes itself after closing, but not
 * while a restore started from it is still running.
 */
#include "store/frmExport.h"

#include "core/EntryFilters.h"
#include "core/ShellState.h"
#include "shell/Twips.h"
#include "platform/input/EscapeRule.h"
#include "platform/input/GreyedFocus.h"
#include "platform/windows/HeldWindow.h"
#include "platform/windows/ListItems.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace vz {

namespace {

// Positions and sizes here are in twips; left, top, width and height are each converted on their
// own.
QRect tw(int x, int y, int w, int h)
{
    return {TwipsToPx(x), TwipsToPx(y), TwipsToPx(w), TwipsToPx(h)};
}

constexpr int kFrameLeft = 120;
constexpr int kFrameTop = 60;
constexpr int kFrameWidth = 6735;
// The height of the tall layout. applyLayout compares the layout's frame height with it to choose
// where the buttons go.
constexpr int kFrameHeight = 3975;


}  // namespace

frmExport::frmExport(QWidget* parent)
    : QDialog(parent)
{
    setModal(false);
    build();
    // Hooked up after build, because showState reaches for the widgets that build creates.
    logic_.changed = [this] { showState(); };
}

frmExport::~frmExport() = default;

void frmExport::build()
{
    frame_ = new QFrame(this);
    frame_->setFrameShape(QFrame::Box);
    frame_->setGeometry(tw(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight));

    QFont bold = font();
    bold.setPointSizeF(9.75);
    bold.setBold(true);
    const char* const captions[3] = {"Client:", "Site:", "DeviceID:"};
    const int labelTops[3] = {450, 870, 1320};
    const int pickerTops[3] = {360, 840, 1320};
    const int widths[3] = {5625, 4260, 4260};
    for (int k = 0; k < 3; ++k) {
        auto* label = new QLabel(QString::fromLatin1(captions[k]), frame_);
        label->setFont(bold);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setStyleSheet(QStringLiteral("color: #004040;"));
        // Right-aligned up to the pickers' left edge: "DeviceID:" needs the whole width.
        label->setGeometry(tw(0, labelTops[k] - 60, 1050, 315));
        labels_[size_t(k)] = label;
        auto* picker = new QComboBox(frame_);
        picker->setGeometry(tw(1050, pickerTops[k], widths[k], 315));
        // The filter makes Enter move the focus on; see eventFilter.
        picker->installEventFilter(this);
        EscapeRule::choiceActsAtOnce(picker);
        pickers_[size_t(k)] = picker;
        connect(picker, &QComboBox::currentIndexChanged, this, [this, k](int index) {
            // showState sets the index itself; without this test that would come back to the logic
            // as a choice by the user.
            if (!syncing_)
                logic_.selectPicker(k, index);
        });
    }
    labDate_ = new QLabel(QStringLiteral("Date:"), frame_);
    labDate_->setFont(bold);
    labDate_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labDate_->setGeometry(tw(0, 1800, 1050, 315));
    // Lies in the same rectangle as the dates_ list below; the layout's datePicker and dateList
    // flags choose which one shows. It stays disabled, so it displays the day the dialog was built
    // and takes no input.
    dtPicker_ = new QDateEdit(QDate::currentDate(), frame_);
    dtPicker_->setGeometry(tw(1050, 1800, 4260, 315));
    dtPicker_->setEnabled(false);
    dates_ = new QComboBox(frame_);
    dates_->setGeometry(tw(1050, 1800, 4260, 315));
    EscapeRule::choiceActsAtOnce(dates_);
    connect(dates_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!syncing_)
            logic_.selectDate(index);
    });
    labMemo_ = new QLabel(QStringLiteral("Memo:"), frame_);
    labMemo_->setFont(bold);
    labMemo_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    labMemo_->setGeometry(tw(60, 2250, 960, 315));
    memo_ = new QPlainTextEdit(frame_);
    memo_->setGeometry(tw(1050, 2280, 5625, 975));
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(memo_, &QPlainTextEdit::textChanged, this, [this] {
        if (syncing_)
            return;
        // At most 255 characters.
        QString text = memo_->toPlainText();
        // setPlainText raises textChanged again, so syncing_ makes that inner call return at once.
        // It also puts the cursor at the start, hence the move to the end. A pasted text of 300
        // characters reaches the logic as its first 255.
        if (text.size() > 255) {
            text.truncate(255);
            syncing_ = true;
            memo_->setPlainText(text);
            memo_->moveCursor(QTextCursor::End);
            syncing_ = false;
        }
        logic_.setMemoText(text);
    });
    // Slots 0 to 2 hold the picker captions; this one uses slot 5, and applyLayout shows or hides
    // it together with rsNo_.
    labels_[5] = new QLabel(QStringLiteral("No. of records to print: "), frame_);
    labels_[5]->setFont(bold);
    labels_[5]->setGeometry(tw(60, 3480, 2200, 315));
    rsNo_ = new QComboBox(frame_);
    rsNo_->setEditable(true);
    rsNo_->setGeometry(tw(2300, 3480, 2950, 315));
    rsNo_->setToolTip(QStringLiteral("Select or enter No. of records needed for the report"));
    rsNo_->installEventFilter(this);
    connect(rsNo_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!syncing_)
            logic_.setRecordsWantedText(text);
    });

    // Captions are taken by position while the connections below use ExportButton values, so this
    // list has to keep the order of that enum.
    const char* const buttonCaptions[kExportButtons] = {"Save", "Load", "Preview", "Load Application", "Update App",
                                                        "Add New App"};
    for (int b = 0; b < kExportButtons; ++b) {
        auto* button = new QPushButton(QString::fromLatin1(buttonCaptions[b]), this);
        // Qt makes push buttons in a dialog auto-default, so Enter could press whichever has the
        // focus. applyLayout turns it on again for the layout's default button.
        button->setAutoDefault(false);
        buttons_[size_t(b)] = button;
    }
    for (ExportButton b : {cmdPreview, cmdUpdateApp, cmdNewApp})
        buttons_[b]->setToolTip(QStringLiteral("View stored setup."));
    // Commands go through runCommand, which deals with a dialog that was closed while its command
    // ran.
    connect(buttons_[cmdSave], &QPushButton::clicked, this, [this] { runCommand(&ExportLogic::cmdSave_Click); });
    connect(buttons_[cmdLoad], &QPushButton::clicked, this, [this] { runCommand(&ExportLogic::cmdLoad_Click); });
    connect(buttons_[cmdPreview], &QPushButton::clicked, this, [this] { runCommand(&ExportLogic::cmdPreview_Click); });
    connect(buttons_[cmdLoadApp], &QPushButton::clicked, this, [this] { runCommand(&ExportLogic::cmdLoadApp_Click); });
    connect(buttons_[cmdUpdateApp], &QPushButton::clicked, this, [this] { runCommand(&ExportLogic::cmdUpdateApp_Click); });
    connect(buttons_[cmdNewApp], &QPushButton::clicked, this, [this] { runCommand(&ExportLogic::cmdNewApp_Click); });
}

void frmExport::applyLayout()
{
    const ExportLayout& l = logic_.layout;
    setWindowTitle(l.caption);
    const int width = kFrameLeft * 2 + kFrameWidth + 60;
    setFixedSize(TwipsToPx(width), TwipsToPx(l.heightTw - 400));
    frame_->setGeometry(tw(kFrameLeft, kFrameTop, kFrameWidth, l.frameHeightTw));
    const int shortTop = kFrameTop + l.frameHeightTw + 170;
    // With the tall frame the buttons sit at 4200; otherwise they follow the frame's bottom by 170
    // twips, so a frame 3000 high puts them at 60 + 3000 + 170 = 3230.
    const int firstRow = l.frameHeightTw == kFrameHeight ? 4200 : shortTop;
    for (int b = 0; b < kExportButtons; ++b)
        buttons_[size_t(b)]->setVisible(l.shown[size_t(b)]);
    buttons_[cmdPreview]->setText(l.previewCaption);
    // Normally Preview stands left of the button at 5040 and ends at 3195 + 1800 = 4995. In the
    // report mode it takes the right-hand place itself.
    const int previewLeft = logic_.mode == ExportMode::ViewReport ? 5040 : 3195;
    buttons_[cmdPreview]->setGeometry(tw(previewLeft, firstRow, 1800, 375));
    // These three share one place, so the layout's shown flags must not show two of them together,
    // nor one of them with Preview in the report mode.
    for (ExportButton b : {cmdLoad, cmdSave, cmdLoadApp})
        buttons_[b]->setGeometry(tw(5040, firstRow, 1800, 375));
    buttons_[cmdUpdateApp]->setGeometry(tw(3195, firstRow + 375 + 20, 1800, 375));
    buttons_[cmdNewApp]->setGeometry(tw(5040, firstRow + 375 + 20, 1800, 375));
    // A negative defaultButton means the layout names none, and it must not be used as an index.
    if (l.defaultButton >= 0) {
        buttons_[size_t(l.defaultButton)]->setDefault(true);
        buttons_[size_t(l.defaultButton)]->setAutoDefault(true);
    }
    labels_[0]->setVisible(l.clientCaptionShown);
    labels_[1]->setText(l.siteCaption);
    labels_[2]->setText(l.deviceCaption);
    labDate_->setVisible(l.dateRow);
    dtPicker_->setVisible(l.datePicker);
    dates_->setVisible(l.dateList);
    labels_[5]->setVisible(l.recordsWantedRow);
    rsNo_->setVisible(l.recordsWantedRow);
    // Without the date row the memo moves up to the date's place and takes the height the layout
    // gives.
    if (!l.dateRow) {
        labMemo_->setGeometry(tw(60, 1800, 960, 315));
        memo_->setGeometry(tw(1050, 1800, 5625, l.memoHeightTw));
    }
    // The client picker has a lock of its own; the site and device pickers share one.
    for (int k = 0; k < 3; ++k)
        pickers_[size_t(k)]->setEnabled(!(k == 0 ? l.clientLocked : l.pickersLocked));
    // Has to follow the loop above, which would otherwise enable the client picker again when
    // clientLocked is false.
    if (l.clientAsLabel) {
        // The client picker drawn as a plain bold label.
        pickers_[0]->setEnabled(false);
        pickers_[0]->setFrame(false);
        pickers_[0]->setStyleSheet(QStringLiteral(
            "QComboBox { background: transparent; color: #004040; font-weight: bold; border: none; }"
            " QComboBox::drop-down { width: 0px; border: none; }"));
    }
    // Centred on the screen.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void frmExport::showState()
{
    // Held for the whole refill, so that the handlers connected in build ignore the changes made
    // here.
    syncing_ = true;
    for (int k = 0; k < 3; ++k) {
        const PickerRows& p = logic_.pickers[size_t(k)];
        QComboBox* box = pickers_[size_t(k)];
        QStringList items;
        // One item for each row, in the same order, because the box's index goes back to
        // selectPicker as the row's number. Column 1 is the text shown.
        for (const QVariantList& row : p.rows)
            items << FormatNullSafe(row.value(1)).trimmed();
        SetListItems(box, items);
        // An index of -1 leaves the box without a choice.
        box->setCurrentIndex(p.index);
    }
    QStringList dateItems;
    for (const QVariantList& row : logic_.dates.rows)
        dateItems << FormatNullSafe(row.value(0)) + QStringLiteral("  ") + FormatNullSafe(row.value(1));
    SetListItems(dates_, dateItems);
    dates_->setCurrentIndex(logic_.dates.index);
    // Set only when it differs: setPlainText would throw the cursor back to the start while the
    // user is typing.
    if (memo_->toPlainText() != logic_.memo)
        memo_->setPlainText(logic_.memo);
    SetListItems(rsNo_, logic_.rsItems);
    // Compared after the list is filled, so a text that the refill changed is put right as well.
    if (rsNo_->currentText() != logic_.rsText)
        rsNo_->setEditText(logic_.rsText);
    for (int b = 0; b < kExportButtons; ++b)
        GreyedFocus::setEnabled(buttons_[size_t(b)], logic_.enabled[size_t(b)]);
    syncing_ = false;
    // The request is cleared before close, so that a showState reached during closing does not
    // close a second time. It is handled last, when the widgets are up to date and syncing_ is off
    // again.
    if (logic_.closeRequested) {
        logic_.closeRequested = false;
        close();
    }
}

void frmExport::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events also come when a hidden or minimised window returns; the form is loaded at the
    // first one only, so the user's choices survive. The flag is set before formLoad, and
    // applyLayout follows it because it reads the logic's mode and layout.
    if (loaded_)
        return;
    loaded_ = true;
    logic_.formLoad();
    applyLayout();
    showState();
}

bool frmExport::event(QEvent* event)
{
    // An activation before the first show is passed over, as the logic is not loaded yet. In the
    // Application mode each later activation puts the focus on the third picker.
    if (event->type() == QEvent::WindowActivate && loaded_) {
        logic_.formActivate();
        if (logic_.mode == ExportMode::Application) {
            pickers_[2]->setToolTip(QStringLiteral("Application Name"));
            pickers_[2]->setFocus();
        } else {
            pickers_[2]->setToolTip(QStringLiteral("Devices"));
        }
    }
    return QDialog::event(event);
}

void frmExport::closeEvent(QCloseEvent* event)
{
    // 40 is this dialog's window number, the one SavedSettingsService closes it by. formUnload is
    // left out when the dialog was never loaded or is no longer marked open.
    if (loaded_ && shell().gFormOpen[40] != 0)
        logic_.formUnload();
    QDialog::closeEvent(event);
    // A window closed while its restore waits goes when the restore has ended.
    closed_ = true;
    // showExport asks for this mark, so it does not close a dialog that is already on its way out.
    SetClosing(this, true);
    // During a restore a method of logic_ is still running, and deleting the dialog would destroy
    // logic_ under it. runCommand then does the deletion once the command returns.
    if (!logic_.restoring)
        deleteLater();
}

void frmExport::runCommand(void (ExportLogic::*command)())
{
    (logic_.*command)();
    // The dialog may have been closed while the command ran. Returning here also keeps a closed
    // window from being raised below.
    if (closed_ && !logic_.restoring) {
        deleteLater();
        return;
    }
    // A restore opens the windows it writes through, each in front as it opens; the dialog the
    // user acted in comes back in front of them when the restore ends.
    const bool restore = command == &ExportLogic::cmdLoad_Click || command == &ExportLogic::cmdLoadApp_Click;
    // A dialog that is closed or hidden, or whose restore is still going on, is left where it is.
    if (restore && !closed_ && isVisible() && !logic_.restoring) {
        raise();
        activateWindow();
    }
}

bool frmExport::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        for (QComboBox* p : pickers_) {
            if (watched == p && enter) {
                // Enter moves on to the next control, as Tab does.
                focusNextChild();
                // Swallowing the key keeps the dialog from pressing its default button as well.
                // rsNo_ is not among the pickers, so Enter there takes its usual course.
                return true;
            }
        }
    }
    if (watched == rsNo_ && event->type() == QEvent::FocusIn) {
        // Queued, so that the selection is made after the focus event, and a click that caused it,
        // have been dealt with; done at once, the click's cursor placement could undo it.
        if (QLineEdit* edit = rsNo_->lineEdit())
            QMetaObject::invokeMethod(edit, &QLineEdit::selectAll, Qt::QueuedConnection);
    }
    if (watched == rsNo_ && event->type() == QEvent::FocusOut) {
        // True means that the entry is refused: the text is selected for retyping and the focus
        // comes back. That call is queued because the focus change is still under way here.
        if (logic_.cboRsNo_Validate()) {
            if (QLineEdit* edit = rsNo_->lineEdit())
                edit->selectAll();
            QMetaObject::invokeMethod(rsNo_, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vz
