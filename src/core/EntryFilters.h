#pragma once

// Small routines around user entry: the numeric key filters of entry fields (Enter moves to the
// next field), key sending, the tolerant text-to-number conversion, the date and time entry
// checks, display text of a database field and the room beside a window.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>

namespace vz {

// Key codes the filters know.
inline constexpr int16_t kKeyBackspace = 8;
inline constexpr int16_t kKeyEnter = 13;
inline constexpr int16_t kKeyMinus = 45;
inline constexpr int16_t kKeyPoint = 46;
inline constexpr int16_t kKeyComma = 44;

// Sends keys to the active window as if typed ("{TAB}", "{ENTER}", plain characters). The
// widget layer installs the real sender; until then a stand-in logs that it is not available.
class KeySender {
public:
    virtual ~KeySender();
    virtual void sendKeys(const QString& keys, bool wait) = 0;

    static KeySender& instance();
    // Installs sender (not owned; nullptr puts the stand-in back); returns the previous one.
    static KeySender* setInstance(KeySender* sender);
    // True while no real sender is installed.
    static bool isStandIn();
};

// Sends keys through the installed sender; any failure is ignored.
void SendKeysSafe(const QString& keys, bool wait);

// The character rule of every box that holds a number, one rule for all of them: Enter becomes
// a move to the next field and is dropped; Backspace, "0"-"9" and "." pass; "-" passes when
// minusAllowed; "," goes in as "." (the decimal mark a keyboard or a copied figure gives, never
// dropped so that the digits around it join). A decimal box reads the mark; a whole-number box
// keeps it and its check refuses the entry with the box's own message ("502,0" is never 5020,
// "1,5" never rounded to 2). Every other character is dropped (KeyAscii := 0). A paste passes
// the same rule (EntryCharacters), so typed and pasted text end the same.
void NumberKeyPress(int16_t& KeyAscii, bool minusAllowed = false);

// Filters one key press of an entry field: Enter becomes a move to the next field and is
// dropped; with digitsOnly the box holds a number and the key passes NumberKeyPress; otherwise
// every other key passes. KeyAscii := 0 drops the key.
void VellKeyPress(int16_t& KeyAscii, bool digitsOnly);
// The same, and "-" passes a number box when minusAllowed.
void NumericKeyFilter(int16_t& KeyAscii, bool digitsOnly, bool minusAllowed);

// Text put into an entry field other than by typing (pasted): every character goes through the
// field's key filter as if typed and comes out as the filter leaves it ("," as "." in a number
// box) or not at all. Control characters (CR, LF, Tab, ...) are dropped before the
// filter, so a pasted line end never acts as Enter.
QString FilterEnteredText(const QString& text, const std::function<void(int16_t&)>& keyFilter);

// The trimmed text (the caller's text is trimmed in place) as a number, "," or "." as decimal
// mark; 0 for a text that does not begin with a number. A number too large for single
// precision shows "Converting <text> to decimal value failed." and gives -1.
float TextToDecimal(QString& text);
// The same in double precision, for entries that carry more than seven significant digits. No
// typed number is too large for it (one beyond a double reads as 0, as LeadingDecimal reads it).
double TextToDouble(QString& text);

// The parts of a date typed as day/month/year; a wrong entry puts its reason on panel 1. A part
// that is not a number as a whole counts as 0 here.
bool CheckDateEntry(const QStringList& parts);
// The parts of a time typed as hours:minutes:seconds; a wrong entry puts its reason on panel 1.
bool CheckTimeEntry(const QStringList& parts);

// A database field as display text: "" for NULL (or no value), else its general display form.
QString FormatNullSafe(const QVariant& value);

// Room to the right of a window in twips, from its left edge, its width and the screen width.
int32_t GetSpaceRightOfForm(int32_t left, int32_t width, int32_t screenWidth);

}  // namespace vz
