#pragma once

// Keys and text of entry boxes as a keyboard delivers them.
//
// A key goes to the widget that has the focus. For an editable combo box that is the box, not
// its line edit: the box hands the key on by calling the line edit's event handler directly,
// so an event filter installed on the line edit never sees it. Filters of Enter, Tab and Escape
// therefore sit on KeyReceiver(edit).
//
// Characters are checked by a validator on the line edit (EntryCharacters): it sees every way
// text gets in, whichever widget the key went to - typed keys, Ctrl+V and Shift+Insert, the
// context menu's Paste, the middle button's selection, a drop. A typed key puts in what the box's
// character rule makes of it (dropped, taken, or changed: "," as "." in a number box). A paste or
// a drop is one entry: it passes the same rule, so it ends as the same characters typed would
// end; it is taken whole when the rule drops none of its characters and the box's text with it
// is an entry the box takes, and otherwise refused whole (panel 1 says so; nothing changes).
// Editing keys (Ctrl+A, Ctrl+C/X/V/Z, Home/End, the arrows with or without Shift, Delete,
// Backspace) are no characters and act as in any field.

#include <QString>
#include <QValidator>

#include <functional>
#include <optional>

class QKeyEvent;
class QLineEdit;
class QObject;
class QWidget;

namespace vz {

// While one lives, text set into an entry box is the program's own, whatever the box's window
// marks as its own texts: taken whole, as any text the program shows (a row's entry put back
// by Escape).
class ProgramSetsText {
public:
    ProgramSetsText();
    ~ProgramSetsText();
    ProgramSetsText(const ProgramSetsText&) = delete;
    ProgramSetsText& operator=(const ProgramSetsText&) = delete;
    static bool active();

private:
    bool was_;
};

// The widget that the keyboard's keys reach for `edit`: the editable combo box it belongs to,
// or the edit itself.
QWidget* KeyReceiver(QLineEdit* edit);

// True for a key that types a character into a field: a key whose text is not a control
// character, not held with Ctrl or Ctrl+Shift (AltGr, which arrives as Ctrl+Alt, types).
// Shortcuts, Backspace, Delete, Enter, Tab, Escape and the cursor keys type nothing.
bool TypesCharacter(const QKeyEvent* key);

// True for Return or the keypad's Enter.
bool IsEnterKey(const QKeyEvent* key);

// What a key does to the entry box it reaches (a line edit, a list, a spin box): the one table of
// the keys that edit, read by the focus watch (UserFocus), Escape (EscapeRule) and a row's keys
// (RowInput). A key with none of these (Escape, Enter, Tab, the other function keys, a modifier
// alone) is aimed at the window or at nothing.
struct KeyEdit {
    bool changesText = false;   // a character, Backspace, Delete, a paste, cut, undo or redo
    bool choosesEntry = false;  // Up, Down, PageUp, PageDown, Home, End: another entry of a list, a step
    bool movesCursor = false;   // Left, Right: a move in a typed text; nothing in a list
    bool opensList = false;     // F4, Alt+Up/Down; Space on a list without a line to type into

    // The key starts a change of the box's value, or opens its list to choose one.
    bool changesValue() const { return changesText || choosesEntry || opensList; }
};

// The table's entry for `key` reaching `box` (the box decides only whether Space opens a list).
KeyEdit KeyEditOf(const QKeyEvent* key, const QWidget* box);

// The character check of one line edit, installed as its validator. `keep` returns what of a
// text typed by the user the box takes (characters dropped or changed, "," as "." where the
// box's rule says so). Text pasted or dropped is taken whole or not at all (see above). Text the
// program shows (QLineEdit::setText, QComboBox::setEditText, a list entry) is taken whole.
class EntryCharacters final : public QValidator {
public:
    using TextRule = std::function<QString(const QString& entered)>;
    using EntryRule = std::function<bool(const QString& text)>;

    EntryCharacters(QLineEdit* edit, TextRule keep);

    // Whether the box takes `text`, its whole text after a paste or a drop, as an entry (a
    // number box: a number). Without a rule every text whose characters pass `keep` is one.
    void setEntryRule(EntryRule takes) { takes_ = std::move(takes); }
    // What panel 1 says of a paste or drop refused whole; `text` is the box's text with it.
    static QString RefusedText(const QString& text);

    // By default a change is the program's when it leaves the edit without an undo step:
    // setting a text clears the edit's undo history, and every change the user makes adds one.
    // A window that marks its own texts says so here instead; a read-only edit then refuses
    // every change that is not the program's.
    void setProgramText(std::function<bool()> isProgramText) { programText_ = std::move(isProgramText); }

    State validate(QString& input, int& pos) const override;

    // The text the edit showed before the change under way.
    const QString& shownText() const { return shown_; }

private:
    // A paste or drop: the whole text the box shows with it, or nothing when it is refused.
    std::optional<QString> takeWhole(const QString& before, const QString& entered, const QString& after) const;

    QLineEdit* edit_;
    TextRule keep_;
    EntryRule takes_;
    std::function<bool()> programText_;
    QString shown_;
};

// Installs the check on `edit` and returns it (owned by the edit).
EntryCharacters* FilterEntry(QLineEdit* edit, EntryCharacters::TextRule keep);

// Runs `changed` when the user changed the text of `edit`; a change the check took back whole
// (a refused character, a paste of nothing usable) is none.
void OnUserChange(QLineEdit* edit, QObject* context, std::function<void()> changed);

}  // namespace vz
