#include "screens/common/ParameterScreenWidget.h"

#include "core/EntryFilters.h"
#include "core/FormRegistry.h"
#include "core/Neighbours.h"
#include "core/NumberReader.h"
#include "core/Status.h"
#include "params/ParameterIO.h"
#include "platform/windows/Colours.h"
#include "platform/input/EntryKeys.h"
#include "platform/windows/HeldWindow.h"
#include "platform/input/LeaveCheck.h"
#include "platform/input/RowInput.h"
#include "rows/RowWidgets.h"
#include "screens/common/QtKeySender.h"
#include "shell/AccessLevels.h"
#include "core/ShellState.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStyleHints>
#include <QVBoxLayout>

#include <algorithm>

namespace vz {

namespace {

// The property of a locked row's value box.
constexpr char kLockedRow[] = "vzRowLocked";

// The rows' view. Where the window's content goes into another scroll area (the placement's, on a
// screen that cannot hold the window), the rows show whole and that area scrolls them: one view
// and one pair of bars, never a view of two or three rows scrolling inside a view that scrolls
// too, nor rows scrolled sideways to reach their right-hand column.
class RowsScrollArea final : public QScrollArea {
public:
    explicit RowsScrollArea(QWidget* rows)
    {
        setWidgetResizable(true);
        setWidget(rows);
        rows->installEventFilter(this);
    }

    QSize minimumSizeHint() const override
    {
        const QSize own = QScrollArea::minimumSizeHint();
        if (!insideAnotherView() || !widget())
            return own;
        const int frame = 2 * frameWidth();
        return own.expandedTo(widget()->minimumSizeHint().expandedTo(widget()->minimumSize()) + QSize(frame, frame));
    }

protected:
    bool event(QEvent* e) override
    {
        // Moved into (or out of) another scroll area: the least size changes with it.
        if (e->type() == QEvent::ParentChange)
            updateGeometry();
        return QScrollArea::event(e);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Rows shown or hidden: the least size follows them while another view scrolls them.
        if (watched == widget() && e->type() == QEvent::LayoutRequest && insideAnotherView())
            updateGeometry();
        return QScrollArea::eventFilter(watched, e);
    }

private:
    bool insideAnotherView() const
    {
        for (const QWidget* w = this; w && !w->isWindow(); w = w->parentWidget()) {
            const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
            if (area && area->viewport() == w)
                return true;
        }
        return false;
    }
};

}  // namespace

void ParamValueBox::showPopup()
{
    if (isEditable() && count() == 0)
        return;  // a numeric row has no list
    if (property(kLockedRow).toBool())
        return;  // a locked row's entries are out of reach
    QComboBox::showPopup();
}

// ---- The row over its widget

class ParameterScreenWidget::Row final : public ComboRow {
public:
    Row(ParameterScreenWidget& owner, int index, QComboBox* box)
        : ComboRow(box, kDropButtonFocus, kTagFalse)  // the box starts as a list until the row is set up
        , owner_(owner)
        , index_(index)
    {
    }

    void setText(const QString& text) override
    {
        QScopedValueRollback<bool> shown(owner_.showingText_, true);
        ComboRow::setText(text);
    }
    bool setListIndex(int index) override
    {
        QScopedValueRollback<bool> shown(owner_.showingText_, true);
        return ComboRow::setListIndex(index);
    }
    void Clear() override
    {
        QScopedValueRollback<bool> shown(owner_.showingText_, true);
        ComboRow::Clear();
    }
    void AddItem(const QString& entry) override
    {
        QScopedValueRollback<bool> shown(owner_.showingText_, true);
        ComboRow::AddItem(entry);
    }
    void setShowDropButtonWhen(int when) override
    {
        dropWhen_ = when;
        const bool numeric = when == kDropButtonNever;
        if (numeric == box_->isEditable())
            return;
        if (numeric) {
            box_->clear();
            ShowRowKind(box_, RowKind::Text);
            owner_.wireLineEdit(index_);
            box_->lineEdit()->setReadOnly(locked_);
        } else {
            ShowRowKind(box_, RowKind::List);
        }
        showLook();
    }
    void setBackColor(uint32_t colour) override
    {
        ComboRow::setBackColor(colour);
        emit owner_.rowColourChanged(index_, colour);
    }

    bool locked() const { return locked_; }
    bool Locked() const override { return locked_; }
    std::optional<int> neededLevel() const { return neededLevel_; }
    void setLocked(bool locked, std::optional<int> neededLevel)
    {
        neededLevel_ = locked ? neededLevel : std::nullopt;
        if (locked == locked_)
            return;
        locked_ = locked;
        box_->setProperty(kLockedRow, locked);
        if (QLineEdit* edit = box_->lineEdit())
            edit->setReadOnly(locked);
    }

private:
    // Every row, locked or not, in its state colour: read, written or failed.
    void applyColour() override { PaintRow(box_, ColourFromVb(colour_, owner_.palette())); }
    // The row's look: its colour once it has one; until then the style's own.
    void showLook()
    {
        if (coloured_) {
            applyColour();
            return;
        }
        if (box_->testAttribute(Qt::WA_SetPalette))
            box_->setPalette(QPalette());
        if (QLineEdit* edit = box_->lineEdit(); edit && edit->testAttribute(Qt::WA_SetPalette))
            edit->setPalette(QPalette());
    }

    ParameterScreenWidget& owner_;
    int index_;
    bool locked_ = false;
    std::optional<int> neededLevel_;
};

// ---- The screen

ParameterScreenWidget::ParameterScreenWidget(const Setup& setup, QWidget* parent)
    : QWidget(parent)
    , setup_(setup)
{
    QtKeySender::installIfNone();
    setWindowTitle(setup.caption);
    leaveCheck_ = new LeaveCheck(this);

    auto* grid = new QGridLayout;
    for (int r = 0; r < setup.rowCount; ++r) {
        auto* label = new QLabel;
        auto* box = new ParamValueBox;
        box->setMinimumWidth(140);
        box->installEventFilter(this);
        grid->addWidget(label, r, 0);
        grid->addWidget(box, r, 1);
        labels_.push_back(std::make_unique<WidgetLabel>(label));
        rows_.push_back(std::make_unique<Row>(*this, r, box));
        // A list row changed by the user.
        connect(box, &QComboBox::activated, this, [this, r] { rows_[size_t(r)]->setTag(kTagTrue); });
        // Rows start numeric until loadParameters says otherwise.
        rows_.back()->setShowDropButtonWhen(kDropButtonNever);
    }
    grid->setColumnStretch(1, 1);
    auto* rowsPanel = new QWidget;
    rowsPanel->setLayout(grid);
    auto* scroll = new RowsScrollArea(rowsPanel);

    auto* buttons = new QHBoxLayout;
    auto* readButton = new QPushButton(QStringLiteral("Read All Parameters"));
    buttons_.push_back(std::make_unique<WidgetButton>(readButton));
    buttons->addWidget(readButton);
    connect(readButton, &QPushButton::clicked, this, [this] { cmdFunction_Click(0); });
    if (setup.writeAll) {
        auto* writeButton = new QPushButton(QStringLiteral("Write All Parameters"));
        buttons_.push_back(std::make_unique<WidgetButton>(writeButton));
        buttons->addWidget(writeButton);
        connect(writeButton, &QPushButton::clicked, this, [this] { cmdFunction_Click(1); });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addLayout(buttons);

    if (setup.formId)
        FormRegistry::instance().registerForm(*setup.formId, this);
    if (setup.windowNumber >= 0 && setup.windowNumber < ShellState::kWindowCount)
        shell().gFormOpen[size_t(setup.windowNumber)] = setup.openMark;
}

ParameterScreenWidget::~ParameterScreenWidget()
{
    // A window that a new one has replaced leaves the open mark to it.
    if (!replaced() && setup_.windowNumber >= 0 && setup_.windowNumber < ShellState::kWindowCount)
        shell().gFormOpen[size_t(setup_.windowNumber)] = 0;
    // The widgets go with the window; the members over them go first.
    for (const auto& row : rows_)
        RemoveRowFilter(row->box(), this);
}

ParamComboBox* ParameterScreenWidget::cboParameter(int index)
{
    return ItemAt(rows_, index);
}

ParamLabel* ParameterScreenWidget::labParameter(int index)
{
    return ItemAt(labels_, index);
}

ParamButton* ParameterScreenWidget::cmdFunction(int index)
{
    return ItemAt(buttons_, index);
}

QString ParameterScreenWidget::Caption() const
{
    return windowTitle();
}

bool ParameterScreenWidget::Visible() const
{
    return isVisible();
}

void ParameterScreenWidget::beginUse()
{
    ++useCount_;
}

void ParameterScreenWidget::endUse()
{
    if (--useCount_ == 0 && closePending_) {
        closePending_ = false;
        // Closed while an operation ran: the close takes place now that it has ended.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

QComboBox* ParameterScreenWidget::valueBox(int row) const
{
    const Row* r = ItemAt(rows_, row);
    return r ? r->box() : nullptr;
}

QLabel* ParameterScreenWidget::labelWidget(int row) const
{
    const WidgetLabel* label = ItemAt(labels_, row);
    return label ? label->widget() : nullptr;
}

QPushButton* ParameterScreenWidget::button(int index) const
{
    const WidgetButton* b = ItemAt(buttons_, index);
    return b ? b->widget() : nullptr;
}

void ParameterScreenWidget::loadParameters(int32_t /*lModelNo*/)
{
    PrepareRows(*this, setup_.menuNo, setup_.rowCount - 1);
}

void ParameterScreenWidget::setRowList(int row, const QStringList& entries)
{
    QComboBox* box = valueBox(row);
    if (!box)
        return;
    QScopedValueRollback<bool> shown(showingText_, true);
    const int selected = box->currentIndex();
    box->clear();
    box->addItems(entries);
    if (selected < box->count())
        box->setCurrentIndex(selected);
}

bool ParameterScreenWidget::isRowLocked(int row) const
{
    const Row* r = ItemAt(rows_, row);
    return r && r->locked();
}

std::optional<int> ParameterScreenWidget::rowNeededLevel(int row) const
{
    const Row* r = ItemAt(rows_, row);
    return r ? r->neededLevel() : std::nullopt;
}

void ParameterScreenWidget::lockRow(int row, bool locked, std::optional<int> neededLevel)
{
    if (Row* r = ItemAt(rows_, row))
        r->setLocked(locked, neededLevel);
}

void ParameterScreenWidget::lockRowByLevel(int row, const std::function<bool(int level)>& unlockedAt)
{
    const int level = shell().gbyAccessPriority;
    const bool locked = !unlockedAt(level);
    lockRow(row, locked, locked ? LevelThatUnlocks(level, unlockedAt) : std::nullopt);
}

bool ParameterScreenWidget::rowInput(int row, QEvent* event)
{
    const RowInput::Row r{valueBox(row), isRowLocked(row),
                          [this, row] { ShowStatus(0, LockedRowText(rowNeededLevel(row))); },
                          [this, row] { rows_[size_t(row)]->setTag(kTagFalse); },
                          // A row whose choice the screen took at once (a rate preset) is not
                          // marked to be written when it is left.
                          [this, row] {
                              const QString tag = rows_[size_t(row)]->Tag();
                              return !tag.isEmpty() && tag != kTagFalse;
                          }};
    return RowInput::filter(r, event);
}

bool ParameterScreenWidget::rowTakesEntry(int row, const QString& text) const
{
    return NumericText(text, RowNumberRule(setup_.menuNo, row)).has_value();
}

void ParameterScreenWidget::cmdFunction_Click(int index)
{
    QPushButton* pressed = button(index);
    if (!pressed || !pressed->isEnabled())
        return;
    if (index == 0)
        readAll();
    else if (index == 1)
        writeAll();
}

void ParameterScreenWidget::readAll()
{
    // An operation the user started: the hourglass for the whole of it.
    const BusyPointer busy;
    ScreenInUse use(*this);
    setButtonsEnabled(false);
    for (const auto& row : rows_)
        row->setTag(kTagFalse);
    loadParameters(shell().identity.ModelCode);
    readAllRows();
    setButtonsEnabled(true);
}

void ParameterScreenWidget::writeAll()
{
    // An operation the user started: the hourglass for the whole of it.
    const BusyPointer busy;
    ScreenInUse use(*this);
    setButtonsEnabled(false);
    writeAllRows();
    setButtonsEnabled(true);
}

void ParameterScreenWidget::readAllRows()
{
    ParameterRead(0, setup_.rowCount - 1, setup_.menuNo, *this, oldMap());
}

void ParameterScreenWidget::writeAllRows()
{
    ParameterWrite(0, setup_.rowCount - 1, setup_.menuNo, *this, oldMap());
}

void ParameterScreenWidget::rowWritten(int /*row*/)
{
}

void ParameterScreenWidget::setButtonsEnabled(bool enabled)
{
    for (const auto& b : buttons_)
        b->setEnabled(enabled);
}

bool ParameterScreenWidget::oldMap() const
{
    return shell().identity.oldAmpSoftVer;
}

void ParameterScreenWidget::validateRow(int row)
{
    // One row's edit at a time: a row left while another row's write waits is dealt with
    // when it is left again (its Tag stays "True").
    if (validating_)
        return;
    QScopedValueRollback<bool> busy(validating_, true);
    if (RowEditSequence(*this, row, setup_.menuNo, oldMap()))
        rowWritten(row);
}

void ParameterScreenWidget::wireLineEdit(int row)
{
    QLineEdit* edit = valueBox(row)->lineEdit();
    if (!edit)
        return;
    edit->installEventFilter(this);
    // Every change the user makes (typed, pasted by key or context menu, the middle button's
    // selection, a drop, an input method) passes the row's key filter: a typed key as the filter
    // makes it, a paste or drop whole or not at all, when the row takes the text it gives
    // (rowTakesEntry); a read-only (locked) row keeps its text. Text the program shows
    // (Row::setText, list entries) is taken whole.
    EntryCharacters* filter = FilterEntry(edit, [this, row](const QString& entered) {
        return FilterEnteredText(entered, [this, row](int16_t& key) { rowKeyFilter(row, key); });
    });
    filter->setProgramText([this] { return showingText_; });
    filter->setEntryRule([this, row](const QString& text) { return rowTakesEntry(row, text); });
    // A numeric row changed by the user (not by a read); a change the filter took back whole
    // leaves it as it was.
    connect(edit, &QLineEdit::textEdited, this, [this, row, filter](const QString& text) {
        if (text != filter->shownText())
            rows_[size_t(row)]->setTag(kTagTrue);
    });
}

bool ParameterScreenWidget::leavesRow(const QObject* watched, int row, const QEvent* focusOut) const
{
    return watched == valueBox(row) && LeaveCheck::leavesField(focusOut);
}

int ParameterScreenWidget::rowOf(const QObject* object) const
{
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (IsRowWidget(rows_[r]->box(), object))
            return int(r);
    }
    return -1;
}

void ParameterScreenWidget::rowKeyFilter(int /*row*/, int16_t& KeyAscii)
{
    VellKeyPress(KeyAscii, false);
}

bool ParameterScreenWidget::rowKeyPress(int row, const QKeyEvent* key, const std::function<void()>& markChanged)
{
    const auto filter = [this, row](int16_t& ascii) { rowKeyFilter(row, ascii); };
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    QComboBox* box = valueBox(row);
    QLineEdit* edit = box ? box->lineEdit() : nullptr;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        int16_t ascii = kKeyEnter;
        filter(ascii);
        return ascii == 0;
    }
    if (key->matches(QKeySequence::Paste)) {
        if (edit && !edit->isReadOnly()) {
            const QString before = edit->text();
            edit->paste();
            if (edit->text() != before)
                markChanged();
        }
        return true;
    }
    // A character is typed when the field would insert it: a key with text that is not a
    // control character (Backspace, Delete, Ctrl+letter), without Ctrl (AltGr, Ctrl+Alt, types).
    if (!TypesCharacter(key))
        return false;
    const QString text = key->text();
    const auto ascii = int16_t(text.at(0).unicode());
    int16_t filtered = ascii;
    filter(filtered);
    if (filtered == ascii)
        return false;
    if (filtered != 0 && edit && !edit->isReadOnly()) {
        edit->insert(QString(QChar(char16_t(filtered))));
        markChanged();
    }
    return true;
}

void ParameterScreenWidget::rowDoubleClick(int row, const QMouseEvent* event, const std::function<void()>& reRead)
{
    doubleClick_ = {row, event->timestamp(), false};
    reRead();
    // A third click during the re-read: the read has put the row's text back since.
    if (doubleClick_.row == row && doubleClick_.thirdClick) {
        if (QComboBox* box = valueBox(row); box && box->lineEdit())
            box->lineEdit()->selectAll();
        doubleClick_.row = -1;
    }
}

bool ParameterScreenWidget::rowMousePress(int row, const QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || row != doubleClick_.row
        || event->timestamp() - doubleClick_.at >= quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval()))
        return false;
    doubleClick_.thirdClick = true;
    if (QComboBox* box = valueBox(row); box && box->lineEdit())
        box->lineEdit()->selectAll();
    return true;
}

bool ParameterScreenWidget::eventFilter(QObject* watched, QEvent* event)
{
    const int row = rowOf(watched);
    if (row < 0)
        return QWidget::eventFilter(watched, event);

    if (rowInput(row, event))
        return true;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (rowKeyPress(row, static_cast<QKeyEvent*>(event), [this, row] { rows_[size_t(row)]->setTag(kTagTrue); }))
            return true;
        break;
    case QEvent::FocusOut:
        if (leavesRow(watched, row, event))
            leaveCheck_->post([this, row] {
                validateRow(row);
                return false;
            });
        break;
    case QEvent::MouseButtonPress:
        if (rowMousePress(row, static_cast<QMouseEvent*>(event)))
            return true;
        break;
    case QEvent::MouseButtonDblClick:
        rowDoubleClick(row, static_cast<QMouseEvent*>(event), [this, row] {
            if (ParamButton* read = cmdFunction(0); read && read->Enabled())
                ParameterRead(row, row, setup_.menuNo, *this, oldMap());
        });
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ParameterScreenWidget::closeEvent(QCloseEvent* event)
{
    if (useCount_ > 0) {
        // An operation on this screen is waiting: hide now, close when it has ended.
        event->ignore();
        hide();
        closePending_ = true;
        SetClosing(this, true);
        // The operation stops, and what it changed in the unit is put back once it has returned.
        UnitUndo::instance().leave({}, static_cast<const ParameterScreen*>(this));
        return;
    }
    QWidget::closeEvent(event);
    // Closed: a window deleted with its close is going (Qt clears the attribute as it closes).
    SetClosing(this, testAttribute(Qt::WA_DeleteOnClose));
}

bool ParameterScreenWidget::replaced() const
{
    return setup_.formId && FormRegistry::instance().form(*setup_.formId) != this;
}

}  // namespace vz
