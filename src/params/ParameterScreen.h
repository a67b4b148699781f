#pragma once

// What every parameter screen offers to the parameter routines (read, write, refresh, saved
// settings): a value box and a label per row, the read and write buttons, its caption and
// whether it is shown. Row i of a screen of menu m shows cell (m, i, .) of the current
// parameter table. The windows implement this with widgets (src/rows); tests implement it
// in plain C++.
//
// The members keep the names the rest of the program uses for them: cboParameter(i),
// labParameter(i), cmdFunction(i) (0 reads all rows, 1 writes all rows), and on a value box
// Text, ListIndex, ShowDropButtonWhen (0: a numeric row, typed; other: a list row), BackColor
// (0x00BBGGRR, see the row colours below) and Tag ("True" from the user's change until the
// row has been dealt with, "False" otherwise).

#include "core/CoreState.h"
#include "core/FormRegistry.h"
#include "core/UnitUndo.h"
#include "params/ParamTable.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vz {

// Row colours, 0x00BBGGRR.
inline constexpr uint32_t kRowNotRead = 0x8000000C;  // system colour (application workspace): not read since the unit changed
inline constexpr uint32_t kRowBusy = 0x00E0E0E0;     // light grey: being read or written; rows that do not apply
inline constexpr uint32_t kRowOk = 0x00C0FFC0;       // light green: read, unchanged, or written from the row's own edit
inline constexpr uint32_t kRowWritten = 0x00FFFF00;  // cyan: written and confirmed by the unit (write-all)
inline constexpr uint32_t kRowFailed = 0x000000FF;   // red: reading or writing failed, or the entry is empty

// Tag values of a value box.
inline const QString kTagTrue = QStringLiteral("True");
inline const QString kTagFalse = QStringLiteral("False");

// ShowDropButtonWhen of a numeric row; a list row has any other value (1: while focused).
inline constexpr int kDropButtonNever = 0;
inline constexpr int kDropButtonFocus = 1;

// The text of a row that does not apply; such a row is never written.
inline const QString kNotApplicable = QStringLiteral("N/A");

// The value box of a row.
class ParamComboBox {
public:
    virtual ~ParamComboBox();

    virtual QString Text() const = 0;
    virtual void setText(const QString& text) = 0;
    // List rows: the selected entry from 0, -1 when none is selected.
    virtual int ListIndex() const = 0;
    // Selects entry index (-1 clears the selection); false, and nothing changed, when index
    // lies beyond the list.
    virtual bool setListIndex(int index) = 0;
    virtual int ListCount() const = 0;
    virtual void Clear() = 0;
    virtual void AddItem(const QString& entry) = 0;
    virtual int ShowDropButtonWhen() const = 0;
    virtual void setShowDropButtonWhen(int when) = 0;
    virtual uint32_t BackColor() const = 0;
    virtual void setBackColor(uint32_t colour) = 0;
    virtual QString Tag() const = 0;
    virtual void setTag(const QString& tag) = 0;
    virtual bool Enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool Visible() const = 0;
    virtual void setVisible(bool visible) = 0;
    // Whether the screen has locked the row against entries (it keeps its enabled state).
    virtual bool Locked() const { return false; }
    // What the row showed as the program's own before the entry now in it: the text the last
    // read, write or put-back showed (Text and ListIndex give what the user has typed or chosen
    // since). Nothing where the box does not keep it.
    virtual std::optional<QString> ShownText() const { return std::nullopt; }

    bool isNumericRow() const { return ShowDropButtonWhen() == kDropButtonNever; }
    // The row does not apply to the unit: whatever value its table cell holds, it is not sent.
    bool showsNotApplicable() const { return Text().trimmed().compare(kNotApplicable, Qt::CaseInsensitive) == 0; }
};

// The label of a row.
class ParamLabel {
public:
    virtual ~ParamLabel();
    virtual QString Caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;
    virtual bool Visible() const = 0;
    virtual void setVisible(bool visible) = 0;
};

// A command button of the screen.
class ParamButton {
public:
    virtual ~ParamButton();
    virtual bool Enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

class ParameterScreen : public FormObject {
public:
    ~ParameterScreen() override;

    // nullptr when the screen has no such row or button.
    virtual ParamComboBox* cboParameter(int index) = 0;
    virtual ParamLabel* labParameter(int index) = 0;
    virtual ParamButton* cmdFunction(int index) = 0;
    virtual QString Caption() const = 0;
    virtual bool Visible() const = 0;
    // The read button (0, Read All) or the write button (1, Write All) pressed.
    virtual void cmdFunction_Click(int /*index*/) {}
    // Builds the rows and their lists for a model (the screens that have it); the restore of
    // saved settings calls it on each window it fills.
    virtual void loadParameters(int32_t /*lModelNo*/) {}
    // An identification selected the model's rows afresh from the memory map, without what the
    // screen patched into them: the screen applies its row definition again, so that each row's
    // register, conversion and list are those of a freshly opened screen. By default its
    // loadParameters; a screen whose rows are built elsewhere says so.
    virtual void applyRowDefinition(int32_t lModelNo) { loadParameters(lModelNo); }
    // After applyRowDefinition for another identity of the unit, once the rows of the same
    // definition show again what they showed: the screen sets what follows from the rows it
    // shows, as after a read (Quick Start locks the rates their presets fix).
    virtual void rowsShownAgain() {}
    // After a restore filled the screen's rows from a saved record: the screen sets what follows
    // from the rows restored (Quick Start's rate presets show the preset of the rate restored).
    virtual void rowsRestored() {}
    // The caption of a row from its table label and suffix, as the screen captions its rows (the
    // Transducer Set-up screen names some rows its own way); every relabel goes through it.
    virtual QString rowCaption(const QString& label, const QString& suffix) const { return label + suffix; }
    // The value a row's register takes for the value its table cell holds: a list whose register
    // value is offset from the entry's position keeps the position in its cell.
    virtual int32_t registerValueOfRow(int /*row*/, int32_t tableValue) { return tableValue; }
    // The value a saved record keeps for a row, in the form a restore writes back (what the
    // row's register holds; a temperature row's tenths of a degree): nothing where that is the
    // row's table value (column 12), an empty cell where the screen knows no value the unit
    // holds. A screen whose cells hold another form (the switch window keeps its switch points
    // as percentages of the span) gives the register's value.
    virtual std::optional<ParamCell> recordValueOfRow(int /*row*/) const { return std::nullopt; }
    // The register a restore writes a record's value of the row to: nothing where that is the
    // row's register in the table. The switch window's row under the application type keeps the
    // sensitivity at the register of the unit's model (481, or 4007 on the acoustic-wave switch),
    // where the table names 481 for every model of its map.
    virtual std::optional<int32_t> recordRegisterOfRow(int /*row*/) const { return std::nullopt; }
    // Whether records keep the row: false for a row the window writes to a register that a
    // record, naming only the row, cannot name (the switch window's HiSpan row, register 13).
    // Such a row is saved without a value, and the save says why.
    virtual bool rowKeptInRecords(int /*row*/) const { return true; }
    // A row about to be saved without a value: the screen reads it as its own read of that one
    // row does (the set-up screens' double click), true when the read succeeded; false where the
    // screen has no such read.
    virtual bool readRowBeforeSaving(int /*row*/) { return false; }

    // The diagnostics window's glFirstDevId: the unit its current cycle started on. Other
    // screens have none.
    virtual std::optional<int32_t> glFirstDevId() const { return std::nullopt; }

    // The parameter routines hold the screen while they run, waits included; a screen closed
    // meanwhile goes away only after the last release.
    virtual void beginUse() {}
    virtual void endUse() {}
};

// Holds a screen for the length of an operation.
class ScreenInUse {
public:
    // Also counted process-wide, so link recovery waits for every running screen sequence.
    // What the operation registers to put back in the unit belongs to the screen: its close
    // puts it back.
    explicit ScreenInUse(ParameterScreen& screen) : screen_(screen), owner_(&screen)
    {
        ++core().screensInUse;
        screen_.beginUse();
    }
    ~ScreenInUse()
    {
        screen_.endUse();
        --core().screensInUse;
    }
    ScreenInUse(const ScreenInUse&) = delete;
    ScreenInUse& operator=(const ScreenInUse&) = delete;

private:
    ParameterScreen& screen_;
    UnitUndo::OwnerScope owner_;
};

// ---- What the screens share

// Prepares rows 0 to lastRow for the current table (loadParameters' common part): each label
// reads column 0 followed by column 18 (LabelSuffix), each value box becomes a list row when
// column 14 is 1 and a numeric row otherwise, every Tag reads "False", and a row without a
// label in the table is hidden (shown otherwise). List entries are the screen's own.
void PrepareRows(ParameterScreen& screen, int menuNo, int lastRow);

// The write of a changed row: ParamWrFormat and, when a write is due, ParameterWrite of the
// row, which ends light green when the unit confirmed it and red otherwise. A text the format
// check leaves empty turns the row red and writes nothing. The Tag is not touched.
enum class RowWriteResult { NotDue, EmptyText, Written, Failed };
RowWriteResult WriteChangedRow(ParameterScreen& screen, int row, int menuNo, bool oldAmpSoftVer);

// The edit sequence of a row the user leaves (validate): nothing while the screen's read
// button is disabled, for an "N/A" row or unless the Tag reads "True"; otherwise
// WriteChangedRow. The Tag reads "False" afterwards, except after an empty text, so that
// leaving the row again checks it again. True when the row was written and confirmed.
bool RowEditSequence(ParameterScreen& screen, int row, int menuNo, bool oldAmpSoftVer);

// A refused entry undone in a row, one rule for every window: the row shows what it showed
// before the entry, never a value nobody read. A numeric row shows `unitText`, the unit's value
// as the row shows it, where the row holds one read or written since its table was loaded;
// otherwise (an identification has loaded the table afresh) the text it showed before the entry
// (`shownBefore`, the box's ShownText when the entry began), or nothing. A list row shows the
// entry it showed before.
void PutBackRow(ParamComboBox& box, const std::optional<QString>& unitText, const std::optional<QString>& shownBefore);

// The colours of a unit change (the main window's idChangeRefresh): when the screen is shown,
// the value boxes 0 to lastRow take the system colour of rows not read since the unit changed.
void MarkRowsNotRead(ParameterScreen& screen, int lastRow);

}  // namespace vz
