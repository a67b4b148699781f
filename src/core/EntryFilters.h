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

// Filters one key press of an entry field: Enter becomes a move to the next field and is
// dropped; with digitsOnly only "0"-"9", "." and Backspace pass. KeyAscii := 0 drops the key.
void VellKeyPress(int16_t& KeyAscii, bool digitsOnly);
// The same, and "-" passes when minusAllowed.
void NumericKeyFilter(int16_t& KeyAscii, bool digitsOnly, bool minusAllowed);

// Text put into an entry field other than by typing (pasted): every character goes through the
// field's key filter as if typed and comes out as the filter leaves it ("," as "." where the
// filter says so) or not at all. Control characters (CR, LF, Tab, ...) are dropped before the
// filter, so a pasted line end never acts as Enter.
QString FilterEnteredText(const QString& text, const std::function<void(int16_t&)>& keyFilter);

// The trimmed text (the caller's text is trimmed in place) as a number, "," or "." as decimal
// mark; 0 for a text that does not begin with a number. A number too large for single
// precision shows "Converting <text> to decimal value failed." and gives -1.
float TextToDecimal(QString& text);
// The same in double precision, for entries that carry more than seven significant digits. No
// typed number is too large for it (one beyond a double reads as 0, as LeadingDecimal reads it).
double TextToDouble(QString& text);

// The parts of a date typed as day/month/year; a wrong entry puts its reason on panel 1.
bool CheckDateEntry(const QStringList& parts);
// The parts of a time typed as hours:minutes:seconds; a wrong entry puts its reason on panel 1.
bool CheckTimeEntry(const QStringList& parts);

// A database field as display text: "" for NULL (or no value), else its general display form.
QString FormatNullSafe(const QVariant& value);

// Room to the right of a window in twips, from its left edge, its width and the screen width.
int32_t GetSpaceRightOfForm(int32_t left, int32_t width, int32_t screenWidth);

}  // namespace vz
