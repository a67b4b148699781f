#pragma once

// The parameter screen as a window: a label and a value box per row, "Read All Parameters"
// and "Write All Parameters" below. The screens of the program derive from it and add their
// own rows, lists and rules (loadParameters, readAllRows, rowWritten).
//
// Numeric rows are editable combo boxes that take typed numbers ("," or "." as decimal mark,
// Enter moves to the next field); list rows are combo boxes the user chooses an entry from.
// A user's change marks the row (Tag "True"); leaving the row runs the shared edit sequence
// (check, write, colours). A double click reads the row again. Row colours follow BackColor
// (0x00BBGGRR or a system colour).
//
// A locked row shows its value but takes no entry: a numeric row's line edit is read-only, a list
// row's entries are out of reach. It keeps its state colour (read, written, failed), so that the
// user still sees a read start and succeed. It takes the focus, so that its text can be selected
// and copied; every input that would change it puts on panel 1 why it is locked: the access
// level that unlocks it, by name and number, when the level is the reason.

#include "params/ParameterScreen.h"

#include <QComboBox>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
class QLabel;
class QMouseEvent;
class QPushButton;

namespace vz {

class LeaveCheck;
class WidgetButton;
class WidgetLabel;

// A row's value box: a numeric row (editable, without entries) and a locked row open no list.
class ParamValueBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
};

class ParameterScreenWidget : public QWidget, public ParameterScreen {
    Q_OBJECT
public:
    struct Setup {
        int menuNo = 0;                // first index of the parameter table
        int rowCount = 0;              // rows 0 to rowCount - 1
        QString caption;               // the window title
        std::optional<FormId> formId;  // registered under it while loaded
        int windowNumber = -1;         // its gFormOpen element, -1 for none
        uint8_t openMark = 1;          // the value its gFormOpen element holds while loaded
        bool writeAll = true;          // has the "Write All Parameters" button
    };

    explicit ParameterScreenWidget(const Setup& setup, QWidget* parent = nullptr);
    ~ParameterScreenWidget() override;

    // ---- ParameterScreen
    ParamComboBox* cboParameter(int index) override;
    ParamLabel* labParameter(int index) override;
    ParamButton* cmdFunction(int index) override;
    QString Caption() const override;
    bool Visible() const override;
    void beginUse() override;
    void endUse() override;

    int menuNo() const { return setup_.menuNo; }
    int rowCount() const { return setup_.rowCount; }
    // A new window of the same form has taken this one's place (its opener showed a new one while
    // this one's close waited): what this one's close and destruction would undo is the new one's.
    bool replaced() const;

    // Prepares the rows for a model: labels with their unit suffix, row kinds and Tags from
    // the current table; rows without a label are hidden. Screens add their lists and rules.
    virtual void loadParameters(int32_t lModelNo);
    // 0: read all rows; 1: write all rows. Does nothing while that button is disabled.
    void cmdFunction_Click(int index) override;
    // The entries of a list row.
    void setRowList(int row, const QStringList& entries);

    // Whether row r is locked (see above).
    bool isRowLocked(int row) const;
    // The access level that unlocks row r; none while it is not locked or when the level is
    // not why it is locked.
    std::optional<int> rowNeededLevel(int row) const;

    // The widgets of a row and the buttons (layouts of derived screens, tests).
    QComboBox* valueBox(int row) const;
    QLabel* labelWidget(int row) const;
    QPushButton* button(int index) const;

signals:
    // Every colour a row takes, in order (BackColor value).
    void rowColourChanged(int row, quint32 colour);

protected:
    // The reading of read-all, between disabling and enabling the buttons: by default one
    // ParameterRead over all rows. Screens with register blocks use BlockRead first.
    virtual void readAllRows();
    // The writing of write-all: by default one ParameterWrite over all rows.
    virtual void writeAllRows();
    // Follow-ups of a row written and confirmed from its own edit.
    virtual void rowWritten(int row);

    // Locks or unlocks row r; neededLevel is the access level that unlocks it, when the level
    // is why it is locked. A locked row keeps its enabled state, its value and its colour
    // (BackColor); only its entry changes.
    void lockRow(int row, bool locked, std::optional<int> neededLevel = std::nullopt);
    // Locks the row unless `unlockedAt` holds at the user's access level; a locked row then knows
    // the lowest level that unlocks it by the same rule.
    void lockRowByLevel(int row, const std::function<bool(int level)>& unlockedAt);
    // The input rules every window's rows share (RowInput: the wheel, a list row's keys, a
    // locked row's keys, presses and wheel turns) for an event of row r's box or line edit; an
    // input that would change a locked row puts on panel 1 why it is locked. True when the event
    // is used up.
    bool rowInput(int row, QEvent* event);
    // Whether row r takes `text`, its whole text after a paste or a drop: by default a number
    // as the row reads it (RowNumberRule: a whole number where its picture shows no decimals).
    virtual bool rowTakesEntry(int row, const QString& text) const;

    // The key filter of row r: changes KeyAscii in place; 0 drops the key. By default the
    // numeric filter that lets every character through and turns Enter into a move.
    virtual void rowKeyFilter(int row, int16_t& KeyAscii);
    // The one key step of the rows of every parameter screen, for a key pressed on row r (after
    // rowInput, which takes the keys of locked rows and list rows):
    // - Tab and Shift+Tab move to the next or previous control, as anywhere;
    // - Enter goes through the filter (which turns it into a move to the next control);
    // - a typed character goes through the filter: dropped, let through, or put in as the
    //   filter changed it ("," as "."), the row then marked changed by markChanged;
    // - paste puts the clipboard's text in as one entry, taken whole or refused whole (the
    //   row's line edit checks it, EntryCharacters), and marks the row when it was taken;
    // - editing keys (select all, copy, cut, undo, Home/End, arrows, Delete, Backspace) act as
    //   in any field.
    // True when the key is used up. Text that reaches a row another way (the context menu's
    // paste, the middle button, a drop) is checked the same way in the row's line edit.
    bool rowKeyPress(int row, const QKeyEvent* key, const std::function<void()>& markChanged);
    // A double click on row r: reRead re-reads the row. A third click that follows within the
    // double-click time (rowMousePress) selects the row's whole text, also when it comes while
    // the re-read waits for the unit.
    void rowDoubleClick(int row, const QMouseEvent* event, const std::function<void()>& reRead);
    // A press on row r: true when it is such a third click, which it takes.
    bool rowMousePress(int row, const QMouseEvent* event);

    // The checks of rows left by the user: each runs before the window acts on what the user
    // did next (the click on a button that took the focus, a key typed ahead).
    LeaveCheck& leaveCheck() const { return *leaveCheck_; }
    // Whether a focus change leaves row r's box: for another control, another window, or by the
    // window's close (not for the box's own list or the menu bar).
    bool leavesRow(const QObject* watched, int row, const QEvent* focusOut) const;

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Row;

    void readAll();
    void writeAll();
    void validateRow(int row);
    void wireLineEdit(int row);
    void setButtonsEnabled(bool enabled);
    int rowOf(const QObject* object) const;
    bool oldMap() const;

    Setup setup_;
    std::vector<std::unique_ptr<Row>> rows_;
    std::vector<std::unique_ptr<WidgetLabel>> labels_;
    std::vector<std::unique_ptr<WidgetButton>> buttons_;
    LeaveCheck* leaveCheck_ = nullptr;
    int useCount_ = 0;
    bool closePending_ = false;
    bool validating_ = false;
    bool showingText_ = false;  // the program puts a row's text in (a read), not the user
    struct DoubleClick {
        int row = -1;
        quint64 at = 0;          // event time of the double click
        bool thirdClick = false;
    } doubleClick_;
};

}  // namespace vz
