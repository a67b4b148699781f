/*
 * Runs the modal editor that turns a parameter word into a column of two-entry combo boxes and
 * writes the word back through a row of the parent screen. The constructor remembers the row's
 * text and panel 1 before anything changes, then builds a box per switch from the definition held
 * in edit_. Each choice goes through edit_, which keeps the running word, and is echoed in the
 * parent row and on panel 1 without a write. Closing passes through done, which hands the final
 * word to WriteBitWord, while Escape takes the discard path and restores both texts. The closed_
 * flag, shared by both paths, keeps the word from being written twice or after a discard.
 */
#include "screens/setup/BitSwitchEditor.h"

#include "core/Status.h"
#include "params/ParameterIO.h"
#include "params/ParameterScreen.h"
#include "core/ShellState.h"
#include "shell/AccessLevels.h"
#include "platform/input/EscapeRule.h"
#include "platform/input/RowInput.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>

namespace vz {

// False covers both no write due and a failed write; the row's colour tells them apart, since the
// early return after ParamWrFormat sets none here.
bool WriteBitWord(ParameterScreen& parent, int menuNo, int row, int64_t word)
{
    // Holds the parent screen until this returns, because the write below can wait for the
    // instrument.
    ScreenInUse use(parent);
    ParamComboBox* box = parent.cboParameter(row);
    if (!box)
        return false;
    box->setText(QString::number(word));
    if (!ParamWrFormat(row, menuNo, parent))
        return false;  // unchanged, or refused with its limits shown
    // The text is looked at again after ParamWrFormat, so the empty check sees what that call left
    // in the row rather than the number set above.
    box = parent.cboParameter(row);
    if (box->Text().isEmpty()) {
        box->setBackColor(kRowFailed);
        return false;
    }
    const bool written = ParameterWrite(row, row, menuNo, parent, shell().identity.oldAmpSoftVer);
    box->setBackColor(written ? kRowOk : kRowFailed);
    // The tag is cleared after a failed write too, so the red colour and the false result are what
    // remain of the failure.
    box->setTag(kTagFalse);
    return written;
}

BitSwitchEditor::BitSwitchEditor(BitEditorDef def, ParameterScreen& parent, int parentMenu, int parentRow,
                                 int64_t word, QWidget* parentWidget)
    : QDialog(parentWidget)
    , edit_(std::move(def), word)
    , parent_(parent)
    , parentMenu_(parentMenu)
    , parentRow_(parentRow)
{
    // Taken before any switch can change, because cboParameter_Validate overwrites this row and
    // panel 1 with the running word.
    if (ParamComboBox* row = parent_.cboParameter(parentRow_))
        parentText_ = row->Text();
    panelText_ = StatusPanel();
    setModal(true);
    setWindowTitle(edit_.def().caption);
    // Escape closes the editor without writing the word, whatever switch was changed.
    EscapeRule::keepOwnEscape(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const int level = shell().gbyAccessPriority;
    const bool locked = !BitEditorUnlocked(level);
    const QString levelLock = LockedRowText(LevelThatUnlocks(level, BitEditorUnlocked));
    auto* grid = new QGridLayout(this);
    const auto& switches = edit_.def().switches;
    for (size_t i = 0; i < switches.size(); ++i) {
        const BitSwitch& s = switches[i];
        auto* label = new QLabel(s.label);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* box = new QComboBox;
        box->addItems({s.entry0, s.entry1});
        box->setCurrentIndex(edit_.kept(i));
        box->setToolTip(s.tooltip);
        box->setEnabled(!locked && !s.locked);
        // A reserved switch gives its own reason even when the level locks it too, as no level
        // unlocks it. The entry is pushed for every switch, so whyLocked_ shares its index with
        // boxes_.
        whyLocked_.push_back(s.locked ? LockedRowText(std::nullopt) : locked ? levelLock : QString());
        box->installEventFilter(this);
        // Every switch shown is light green.
        box->setStyleSheet(QStringLiteral("QComboBox { background-color: #C0FFC0; }"));
        grid->addWidget(label, int(i), 0);
        grid->addWidget(box, int(i), 1);
        // Visibility is set after addWidget has given the widgets their parent; showing a
        // parentless widget would open it as a window of its own. Hidden switches keep their place
        // in the lists, so indexes still match the definition.
        label->setVisible(!s.hidden);
        box->setVisible(!s.hidden);
        labels_.push_back(label);
        boxes_.push_back(box);
        // activated fires for the user's choices and not for setCurrentIndex, so correcting the
        // box in the handler cannot call it again.
        connect(box, &QComboBox::activated, this, [this, i] { cboParameter_Validate(int(i), boxes_[i]->currentText()); });
    }
}

BitSwitchEditor::~BitSwitchEditor() = default;

QComboBox* BitSwitchEditor::switchBox(int index) const
{
    return index >= 0 && index < int(boxes_.size()) ? boxes_[size_t(index)] : nullptr;
}

QLabel* BitSwitchEditor::switchLabel(int index) const
{
    return index >= 0 && index < int(labels_.size()) ? labels_[size_t(index)] : nullptr;
}

void BitSwitchEditor::cboParameter_Validate(int index, const QString& text)
{
    if (index < 0 || index >= int(boxes_.size()) || closed_)
        return;
    // A text that is neither entry returns the kept state, so the box falls back to it and the
    // word stays the same.
    const int shown = edit_.change(size_t(index), text);
    boxes_[size_t(index)]->setCurrentIndex(shown);
    if (ParamComboBox* row = parent_.cboParameter(parentRow_))
        row->setText(QString::number(edit_.word()));
    ShowStatus(0, edit_.def().statusPrefix + QString::number(edit_.word()));
}

bool BitSwitchEditor::eventFilter(QObject* watched, QEvent* event)
{
    for (size_t i = 0; i < boxes_.size(); ++i) {
        if (watched != boxes_[i])
            continue;
        // A disabled switch gets the press (its own handling ignores it): it says why it is locked.
        if (event->type() == QEvent::MouseButtonPress && !boxes_[i]->isEnabled() && !whyLocked_[i].isEmpty())
            ShowStatus(0, whyLocked_[i]);
        // The switches take the wheel, keys and presses as the rows of every window do.
        if (RowInput::filter({boxes_[i], false, {}, {}}, event))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog's own Escape handling ends in reject and so in done, which would write the word; the key
// is therefore caught before it gets there.
void BitSwitchEditor::keyPressEvent(QKeyEvent* event)
{
    // Escape leaves the word as it was: nothing is written, the parent row shows its text again.
    if (event->matches(QKeySequence::Cancel)) {
        discard();
        return;
    }
    QDialog::keyPressEvent(event);
}

void BitSwitchEditor::discard()
{
    if (!closed_) {
        closed_ = true;
        if (ParamComboBox* row = parent_.cboParameter(parentRow_))
            row->setText(parentText_);
        // The discarded word goes from panel 1 too: it shows again what it showed before.
        if (StatusPanel() == edit_.def().statusPrefix + QString::number(edit_.word()))
            SetStatusPanel(panelText_);
    }
    // Calls the base class directly, past this class's done. The panel was restored above only if
    // it still showed the running word, so a later message stays.
    QDialog::done(QDialog::Rejected);
}

void BitSwitchEditor::runAt(const QPoint& at, const std::function<void(BitSwitchEditor&)>& runner)
{
    setWindowFlag(Qt::Window);
    move(at);
    if (runner)
        runner(*this);
    else
        exec();
    // Covers a runner that returns without closing the editor; after a normal close or an Escape
    // closed_ is already set and nothing more happens.
    if (!closed_)
        done(QDialog::Accepted);
}

// The result plays no part in the write: the close box arrives here as Rejected and still writes.
void BitSwitchEditor::done(int result)
{
    if (!closed_) {
        // Set before the write, which can wait, so a second done in the meantime does not write
        // again.
        closed_ = true;
        WriteBitWord(parent_, parentMenu_, parentRow_, edit_.closingWord());
    }
    QDialog::done(result);
}

}  // namespace vz
