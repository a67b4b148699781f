#include "core/EntryFilters.h"

#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/Status.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "core/ShellState.h"

#include <QDebug>
#include <QMetaType>

#include <cfloat>
#include <cmath>

namespace vz {

namespace {

// Until the widget layer installs its sender: says once that keys cannot be sent.
class StandInKeySender final : public KeySender {
public:
    void sendKeys(const QString& keys, bool) override
    {
        if (!told_) {
            told_ = true;
            qWarning() << "Sending keys" << keys << "is not available yet: no window has installed a key sender.";
        }
    }

private:
    bool told_ = false;
};

KeySender* installedSender = nullptr;

StandInKeySender& standInSender()
{
    // One object for the whole run, so its told_ flag limits the warning to a single log line.
    static StandInKeySender standIn;
    return standIn;
}

bool isDigit(int16_t key)
{
    return key >= '0' && key <= '9';
}


// The run-time error of a time part that is not a number.
constexpr int kErrTypeMismatch = 13;

}  // namespace

KeySender::~KeySender()
{
    // A sender that has already been replaced must leave its successor installed, hence the
    // comparison; without the reset, later key presses would reach a destroyed object.
    if (installedSender == this)
        installedSender = nullptr;
}

KeySender& KeySender::instance()
{
    return installedSender ? *installedSender : static_cast<KeySender&>(standInSender());
}

KeySender* KeySender::setInstance(KeySender* sender)
{
    KeySender* previous = installedSender;
    installedSender = sender;
    return previous;
}

bool KeySender::isStandIn()
{
    return installedSender == nullptr;
}

void SendKeysSafe(const QString& keys, bool wait)
{
    try {
        KeySender::instance().sendKeys(keys, wait);
    } catch (...) {
        // Key sending never stops the caller.
    }
}

void NumberKeyPress(int16_t& KeyAscii, bool minusAllowed)
{
    if (KeyAscii == kKeyEnter) {
        SendKeysSafe(QStringLiteral("{TAB}"), false);
        KeyAscii = 0;
        return;
    }
    // Has to be handled before the final line, since the comma is not among the keys passed below
    // and would otherwise be dropped.
    if (KeyAscii == kKeyComma) {
        KeyAscii = kKeyPoint;
        return;
    }
    if (KeyAscii == kKeyBackspace || KeyAscii == kKeyPoint || isDigit(KeyAscii))
        return;
    if (KeyAscii == kKeyMinus && minusAllowed)
        return;
    KeyAscii = 0;
}

void NumericKeyFilter(int16_t& KeyAscii, bool digitsOnly, bool minusAllowed)
{
    if (digitsOnly) {
        NumberKeyPress(KeyAscii, minusAllowed);
        return;
    }
    // In a text box only Enter is special; a comma stays a comma here, unlike in a number box.
    if (KeyAscii == kKeyEnter) {
        SendKeysSafe(QStringLiteral("{TAB}"), false);
        KeyAscii = 0;
    }
}

void VellKeyPress(int16_t& KeyAscii, bool digitsOnly)
{
    NumericKeyFilter(KeyAscii, digitsOnly, false);
}

QString FilterEnteredText(const QString& text, const std::function<void(int16_t&)>& keyFilter)
{
    QString kept;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            continue;
        // Characters above 0x7FFF become negative in this type, but the key is compared with the
        // same converted value, so an untouched one is still recognised and the original character
        // is kept.
        const auto typed = int16_t(c.unicode());
        int16_t key = typed;
        keyFilter(key);
        // Three outcomes: unchanged, replaced or dropped. With the number filter, "1,5 m" ends as
        // "1.5": the comma comes back as 46, while the space and the "m" come back as 0.
        if (key == typed)
            kept += c;
        else if (key != 0)
            kept += QChar(char16_t(key));
    }
    return kept;
}

float TextToDecimal(QString& text)
{
    text = text.trimmed();
    const double value = LeadingDecimal(text);
    // Tested in double precision before narrowing, because a value beyond the float range, such as
    // 1e39, cannot be represented by the cast below.
    if (std::fabs(value) > double(FLT_MAX)) {
        Prompts::instance().message(QStringLiteral("Converting ") + text + QStringLiteral(" to decimal value failed."),
                                    Prompts::OKOnly);
        return -1.0f;
    }
    return float(value);
}

double TextToDouble(QString& text)
{
    text = text.trimmed();
    return LeadingDecimal(text);
}

bool CheckDateEntry(const QStringList& parts)
{
    // The count is checked first because the parts are indexed below. The month is tested before
    // the day, so 32/13/24 reports the month.
    if (parts.size() != 3) {
        SetStatusPanel(QStringLiteral("Date entered must be dd/mm/yy."));
        return false;
    }
    // A part that is not a number as a whole counts as 0 here; it is never cut to its leading
    // digits ("13abc" is no month 13). The caller refuses it as no whole number.
    if (NumericText(parts[1]).value_or(0) > 12) {
        SetStatusPanel(QStringLiteral("Month entered must be <= 12."));
        return false;
    }
    if (NumericText(parts[0]).value_or(0) > 31) {
        SetStatusPanel(QStringLiteral("Date entered is invalid."));
        return false;
    }
    return true;
}

bool CheckTimeEntry(const QStringList& parts)
{
    if (parts.size() != 3) {
        SetStatusPanel(QStringLiteral("Date entered must be hh:mm:ss."));
        return false;
    }
    // All three parts are converted before a limit is tested, so 25:xx:00 reports the type
    // mismatch and not the hours.
    double value[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::optional<double> v = NumericText(parts[i]);
        if (!v) {
            // A part that is not a number: its error joins the text already on the panel.
            SetStatusPanel(StatusSink::instance().panelText(kPanelStatus) + QString::number(kErrTypeMismatch)
                   + QStringLiteral("-Type mismatch"));
            return false;
        }
        value[i] = *v;
    }
    if (value[0] > 24) {
        SetStatusPanel(QStringLiteral("Hours entered must be <= 24."));
        return false;
    }
    if (value[1] > 59) {
        SetStatusPanel(QStringLiteral("Minutes entered must be <= 59."));
        return false;
    }
    if (value[2] > 59) {
        SetStatusPanel(QStringLiteral("Seconds entered must be <= 59."));
        return false;
    }
    return true;
}

QString FormatNullSafe(const QVariant& value)
{
    // A variant can have a type and still be null; without this test a null integer field would
    // show as 0 and a null Boolean as False.
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    // Handled separately because QVariant's own text for a Boolean is in lower case.
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return FormatGeneral(value.toDouble());
    default:
        return value.toString();
    }
}

int32_t GetSpaceRightOfForm(int32_t left, int32_t width, int32_t screenWidth)
{
    // A window at 2000 that is 5000 wide on a screen of 15000 leaves 8000.
    if (left > 0)
        return screenWidth - left - width;
    if (left == 0)
        return screenWidth - width;
    return left + width;
}

}  // namespace vz
