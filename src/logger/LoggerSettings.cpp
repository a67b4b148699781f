/*
 * Moves the logger's settings between the key store, the box texts and the typed values, and
 * decides which entries may change a value. ReadStoredSettings gives texts and numbers with
 * defaults filled in, the entry checks turn box texts into LoggerValues, and WriteStoredSettings
 * puts those values back under the same keys. A refused entry leaves the last accepted value in
 * place, so the values stay usable while the user is still typing. Messages gather in txtMsg,
 * while faults in stored texts gather in the problems list of the read result.
 */
#include "logger/LoggerSettings.h"

#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "platform/system/SettingsStore.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace vz::logger {

namespace {

const QString kLoggerSettingsCrLf = QStringLiteral("\r\n");

// These beginnings are shared by the change handlers and typedEntryRefused, so a damping box words
// its refusal alike in both places.
const char* const kCDampMessage = "Invalid C Damp value entered : ";
const char* const kTempDampMessage = "Invalid Temp Damp value entered : ";
const char* const kInputDampMessage = "Invalid Input Vol Damping entered : ";

QString section() { return QString::fromLatin1(kHDSettings); }

QString probeKey(const char* stem, int probe) { return QString::fromLatin1(stem) + QString::number(probe); }

// The order is year, month, day, hour, minute, second. It is also the index order of startTimeText
// and of kStartTimePictures, so the three must change together.
const std::array<const char*, 6> kStartTimeKeys = {"SDLogStartTimeY", "SDLogStartTimeM", "SDLogStartTimeD",
                                                   "SDLogStartTimeH", "SDLogStartTimeN", "SDLogStartTimeS"};
// Qt date pictures, where case matters: "MM" is the month and "mm" the minute.
const std::array<const char*, 6> kStartTimePictures = {"yy", "MM", "dd", "hh", "mm", "ss"};

QStringList numbers(std::initializer_list<int> values)
{
    QStringList out;
    for (const int v : values)
        out << QString::number(v);
    return out;
}

// Gives the ten entries 200, 400 and so on to 2000. After the six small entries of UsMaxEntries
// this makes 16 positions, 0 to 15, and stored positions depend on that order.
QStringList hundredsTo2000()
{
    QStringList out;
    for (int v = 200; v <= 2000; v += 200)
        out << QString::number(v);
    return out;
}

// Reads the store's keys in order, giving defaults for texts that are missing or unreadable.
class Reader {
public:
    // Both arguments are held by reference, so the store and the problem list must outlive the
    // reader.
    Reader(const SettingsStore& store, QStringList& problems) : store_(store), problems_(problems) {}

    // The stored text, or nothing when the key is missing.
    std::optional<QString> raw(const QString& key) const
    {
        // Passed as the default, this marker comes back only for an absent key, so a key stored
        // with an empty text can be told from a missing one.
        static const QString missing = QStringLiteral("\x01missing\x01");
        const QString text = store_.get(section(), key, missing);
        if (text == missing)
            return std::nullopt;
        return text;
    }
    // A box text that must read as a number: the stored text itself, or the default.
    QString numberText(const QString& key, const QString& def) const
    {
        const auto text = raw(key);
        if (!text)
            return def;
        // Only the test uses the number; the text goes back unchanged, so the box shows the
        // decimal mark that was stored.
        if (!NumericText(*text)) {
            problem(key, *text, QStringLiteral("a number"));
            return def;
        }
        return *text;
    }
    // A missing key gives the default silently, while an unreadable text also leaves a line in the
    // problem list.
    double number(const QString& key, double def) const
    {
        const auto text = raw(key);
        if (!text)
            return def;
        const auto v = NumericText(*text);
        if (!v) {
            problem(key, *text, QStringLiteral("a number"));
            return def;
        }
        return *v;
    }
    float single(const QString& key, float def) const
    {
        const double v = number(key, def);
        // A double can exceed what a float holds, and converting such a value is undefined, so the
        // size is tested before the cast.
        if (std::fabs(v) > double(std::numeric_limits<float>::max())) {
            problem(key, DoubleText(v), QStringLiteral("a single-precision number"));
            return def;
        }
        return float(v);
    }
    long long whole(const QString& key, long long def, long long min, long long max, const QString& what) const
    {
        const auto text = raw(key);
        if (!text)
            return def;
        const auto v = NumericText(*text);
        // The bounds are tested on the rounded value and before the cast. For a list of positions
        // 0 to 15, "15.4" rounds to 15 and is taken, while "15.5" rounds to 16 and gives the
        // default.
        if (!v || RoundHalfEven(*v) < double(min) || RoundHalfEven(*v) > double(max)) {
            problem(key, *text, what);
            return def;
        }
        return static_cast<long long>(RoundHalfEven(*v));
    }
    bool boolean(const QString& key, bool def) const
    {
        const auto text = raw(key);
        if (!text)
            return def;
        const QString t = text->trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        // Numbers are accepted besides the two words: "0" reads as false and any other number,
        // such as "-1", as true.
        if (const auto v = NumericText(t))
            return *v != 0;
        problem(key, *text, QStringLiteral("True or False"));
        return def;
    }
    // A two-digit start-time text: a whole number of at most two digits, or the default.
    QString twoDigits(const QString& key, const QString& def) const
    {
        const auto text = raw(key);
        if (!text)
            return def;
        const QString t = text->trimmed();
        bool ok = false;
        const int v = t.toInt(&ok);
        // The length is tested as well as the value, because "007" reads as 7 but has three
        // digits.
        if (!ok || v < 0 || v > 99 || t.size() > 2) {
            problem(key, *text, QStringLiteral("a number of two digits"));
            return def;
        }
        return *text;
    }

private:
    // The method can be const although it adds a line, because the list is a reference to the
    // caller's object.
    void problem(const QString& key, const QString& text, const QString& what) const
    {
        // Handing all four texts to one arg call fills the places in a single pass, so a "%1"
        // inside a stored text is not taken for a place to fill.
        problems_ << QStringLiteral("Setting \"%1\" of \"%2\" is \"%3\", not %4; the default is used.")
                         .arg(key, section(), text, what);
    }

    const SettingsStore& store_;
    QStringList& problems_;
};

} // namespace

QStringList UsMinEntries() { return numbers({0, 20, 40, 60, 80, 100}) + hundredsTo2000(); }
QStringList UsMaxEntries() { return numbers({20, 40, 60, 80, 100, 150}) + hundredsTo2000(); }
QStringList TempFlowMinEntries() { return numbers({0, 10, 20, 30, 40, 50, 60}); }
QStringList TempFlowMaxEntries() { return numbers({10, 20, 30, 40, 50, 60}); }

// The C locale keeps "." as the decimal mark whatever the user's locale is. Fifteen digits hide
// binary remainders, so 0.1 is written as "0.1".
QString DoubleText(double value)
{
    return QLocale::c().toString(value, 'g', 15);
}

// The float is widened first, and seven digits cut off what the widening reveals: 0.1f becomes
// 0.100000001490116 as a double but is written as "0.1".
QString SingleText(float value)
{
    return QLocale::c().toString(double(value), 'g', 7);
}

// Twelve probe keys, six start-time keys and seventeen others make the 35. Nothing ties this list
// to the calls in ReadStoredSettings, so a key added or moved there must be changed here too.
QStringList LoadKeyOrder()
{
    QStringList keys;
    for (int p = 1; p <= kProbeCount; ++p)
        keys << probeKey("RedurTempOffset", p) << probeKey("RedurUsOffset", p) << probeKey("RedurUs2Offset", p);
    for (const char* k : kStartTimeKeys)
        keys << QString::fromLatin1(k);
    for (const char* k : {"RedurStartBlock", "RedurNoOfBlock", "RedurRefTemp", "RedurFactor", "RedurDamping",
                          "RedurAlarm1", "RedurAlarm2", "RedurMaxUs", "RedurMaxFlow", "RedurFlashFile",
                          "RedurLogInterval", "CValueDamp", "TempDamp", "InputDamp", "RWMinUS", "IsTestPhase",
                          "MoreResolution"})
        keys << QString::fromLatin1(k);
    return keys;
}

StoredSettings ReadStoredSettings(const SettingsStore& store, const QDateTime& now)
{
    // The member initialisers of StoredSettings serve as the defaults: most calls below pass a
    // member's present value as the default for that same member.
    StoredSettings s;
    const Reader r(store, s.problems);
    const QString zero = QStringLiteral("0");
    for (int p = 0; p < kProbeCount; ++p) {
        // Key names count probes from 1 while the arrays count from 0, so index 0 is read from
        // "RedurTempOffset1".
        s.tempOffset[size_t(p)] = r.numberText(probeKey("RedurTempOffset", p + 1), zero);
        s.usOffset[size_t(p)] = r.numberText(probeKey("RedurUsOffset", p + 1), zero);
        s.us2Offset[size_t(p)] = r.numberText(probeKey("RedurUs2Offset", p + 1), zero);
    }
    // Each part falls back on its own to the same moment `now`, so one unreadable part does not
    // discard the other five.
    for (size_t i = 0; i < kStartTimeKeys.size(); ++i)
        s.startTime[i] = r.twoDigits(QString::fromLatin1(kStartTimeKeys[i]),
                                     now.toString(QString::fromLatin1(kStartTimePictures[i])));
    s.startBlock = r.numberText(QStringLiteral("RedurStartBlock"), s.startBlock);
    s.noOfBlock = r.numberText(QStringLiteral("RedurNoOfBlock"), s.noOfBlock);
    s.refTemp = r.numberText(QStringLiteral("RedurRefTemp"), s.refTemp);
    s.factor = r.numberText(QStringLiteral("RedurFactor"), s.factor);
    s.damping = r.numberText(QStringLiteral("RedurDamping"), s.damping);
    s.alarm1 = r.numberText(QStringLiteral("RedurAlarm1"), s.alarm1);
    s.alarm2 = r.numberText(QStringLiteral("RedurAlarm2"), s.alarm2);
    // The upper bound follows the length of the list, but the range named in the message is fixed
    // text and must be changed by hand with it.
    s.maxUs = int(r.whole(QStringLiteral("RedurMaxUs"), s.maxUs, 0, UsMaxEntries().size() - 1,
                          QStringLiteral("a position of the conductivity maximum list (0 to 15)")));
    s.maxFlow = int(r.whole(QStringLiteral("RedurMaxFlow"), s.maxFlow, 0, TempFlowMaxEntries().size() - 1,
                            QStringLiteral("a position of the flow maximum list (0 to 5)")));
    // Any text is allowed here, so nothing is checked; a missing key gives an empty string.
    s.flashFile = r.raw(QStringLiteral("RedurFlashFile")).value_or(QString());
    s.logInterval = int32_t(r.whole(QStringLiteral("RedurLogInterval"), s.logInterval,
                                    std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                                    QStringLiteral("a 32-bit whole number")));
    s.cDamp = r.number(QStringLiteral("CValueDamp"), s.cDamp);
    s.tempDamp = r.number(QStringLiteral("TempDamp"), s.tempDamp);
    s.inputDamp = r.number(QStringLiteral("InputDamp"), s.inputDamp);
    s.rwMinUS = r.single(QStringLiteral("RWMinUS"), s.rwMinUS);
    s.isTestPhase = r.boolean(QStringLiteral("IsTestPhase"), s.isTestPhase);
    s.moreResolution = r.boolean(QStringLiteral("MoreResolution"), s.moreResolution);
    return s;
}

// Some keys are written only under a condition. A skipped key keeps what the store already held
// and is left out of the returned list.
QStringList WriteStoredSettings(SettingsStore& store, const UnloadState& st)
{
    QStringList written;
    // Saving and recording happen together here, so the returned list matches the save calls in
    // content and order.
    const auto put = [&](const QString& key, const QString& text) {
        store.save(section(), key, text);
        written << key;
    };
    const LoggerValues& v = st.values;
    for (size_t i = 0; i < kStartTimeKeys.size(); ++i)
        put(QString::fromLatin1(kStartTimeKeys[i]), v.startTimeText[i]);
    // A level still at 0 has not been accepted from its box in this window, so the stored level is
    // left as it was.
    if (v.warningLevel > 0)
        put(QStringLiteral("RedurAlarm1"), SingleText(v.warningLevel));
    if (v.highAlarmLevel > 0)
        put(QStringLiteral("RedurAlarm2"), SingleText(v.highAlarmLevel));
    // The first block is typed: only a whole number is kept for the next start.
    if (const auto first = NumericText(st.startBlockText, NumberRule::Whole); first && *first > 0)
        put(QStringLiteral("RedurStartBlock"), st.startBlockText.trimmed());
    // A block count that is not above zero leaves the stored count alone.
    if (LeadingNumber(st.noOfBlockText) > 0)
        put(QStringLiteral("RedurNoOfBlock"), st.noOfBlockText.trimmed());
    for (int p = 0; p < kProbeCount; ++p) {
        put(probeKey("RedurTempOffset", p + 1), DoubleText(v.TempOS[size_t(p)]));
        put(probeKey("RedurUsOffset", p + 1), DoubleText(v.uSOS[size_t(p)]));
        put(probeKey("RedurUs2Offset", p + 1), DoubleText(v.uS2OS[size_t(p)]));
    }
    put(QStringLiteral("RedurRefTemp"), DoubleText(v.RefTemp));
    put(QStringLiteral("RedurFactor"), DoubleText(v.Factor));
    put(QStringLiteral("RedurDamping"), DoubleText(v.uSDamp));
    // The two maximum scales are stored as list positions, not as the entries shown: position 5
    // stands for 150.
    put(QStringLiteral("RedurMaxUs"), QString::number(st.maxUs));
    put(QStringLiteral("RedurMaxFlow"), QString::number(st.maxFlow));
    put(QStringLiteral("RedurFlashFile"), v.gsFlashFile);
    put(QStringLiteral("RedurLogInterval"), QString::number(v.logInterval));
    put(QStringLiteral("CValueDamp"), DoubleText(v.CDamp));
    put(QStringLiteral("TempDamp"), DoubleText(v.TDamp));
    put(QStringLiteral("InputDamp"), DoubleText(v.InputDamp));
    put(QStringLiteral("RWMinUS"), SingleText(v.RWMinUS));
    // The words are fixed English ones, the same that Reader::boolean recognises.
    put(QStringLiteral("IsTestPhase"), v.bIsTestPhase ? QStringLiteral("True") : QStringLiteral("False"));
    put(QStringLiteral("MoreResolution"), v.bMoreResolution ? QStringLiteral("True") : QStringLiteral("False"));
    return written;
}

// The arguments are the stored texts, so "02" with "24" gives 29 and with "23" gives 28. Only
// division by four is tested, and year "00" therefore counts as a leap year.
int DaysOfMonth(const QString& storedMonth, const QString& storedYear)
{
    const double month = LeadingNumber(storedMonth);
    if (month == 1 || month == 3 || month == 5 || month == 7 || month == 8 || month == 10 || month == 12)
        return 31;
    if (month == 4 || month == 6 || month == 9 || month == 11)
        return 30;
    if (month == 2) {
        const long long year = static_cast<long long>(RoundHalfEven(LeadingNumber(storedYear)));
        return year % 4 == 0 ? 29 : 28;
    }
    // A limit of 0 makes the date check refuse every day until a valid month is stored.
    return 0;
}

// ---- Entry checks

// Every typed number is read whole by NumericText ("," or "." as decimal mark): a text that is
// no number as a whole is never cut to the number it begins with.

void LoggerSettings::txtDamping_Change(const QString& text)
{
    // An empty or half-typed text changes nothing, so the last good number stays in force during
    // typing; the boxes below do likewise.
    if (const auto v = NumericText(text))
        values.uSDamp = *v;
}

void LoggerSettings::txtFactor_Change(const QString& text)
{
    if (const auto v = NumericText(text))
        values.Factor = *v;
}

void LoggerSettings::txtRefTemp_Change(const QString& text)
{
    if (const auto v = NumericText(text))
        values.RefTemp = *v;
}

void LoggerSettings::txtRWMinUS_Change(const QString& text)
{
    const auto v = NumericText(text);
    // A number of zero or below is passed over without a message, and the previous minimum
    // remains.
    if (v && *v > 0)
        values.RWMinUS = float(*v);
}

void LoggerSettings::offset_Change(Offset which, int index, const QString& text)
{
    const auto v = NumericText(text);
    // The index is tested before it is used, because std::array does not check its subscript.
    if (index < 0 || index >= kProbeCount || !v)
        return;
    // Binding a reference to the chosen array lets one assignment serve all three kinds of offset.
    auto& target = which == Offset::Temp ? values.TempOS : which == Offset::Us ? values.uSOS : values.uS2OS;
    target[size_t(index)] = *v;
}

// Shared by the three damping boxes, with target as the value behind the box. If target is 2 and
// the text is "-3", target stays 2, the message ends in "-3" and "2" is returned for the box to
// show. An empty result means the box can be left as it is.
std::optional<QString> LoggerSettings::dampChange(double& target, const QString& text, const QString& message)
{
    // A text that is no number yet ("", "-", "abc") is not taken; leaving the box refuses it.
    const auto v = NumericText(text);
    if (!v)
        return std::nullopt;
    if (*v >= 0) {
        target = *v;
        return std::nullopt;
    }
    // This replaces the whole log, unlike putOnTop, which keeps the earlier messages.
    txtMsg = message + FormatGeneral(*v, QLocale::c());
    return FormatGeneral(target, QLocale::c());
}

std::optional<QString> LoggerSettings::txtCDamp_Change(const QString& text)
{
    return dampChange(values.CDamp, text, QString::fromLatin1(kCDampMessage));
}

std::optional<QString> LoggerSettings::txtTempDamp_Change(const QString& text)
{
    return dampChange(values.TDamp, text, QString::fromLatin1(kTempDampMessage));
}

std::optional<QString> LoggerSettings::txtInputDamp_Change(const QString& text)
{
    return dampChange(values.InputDamp, text, QString::fromLatin1(kInputDampMessage));
}

void LoggerSettings::txtInterval_Change(const QString& text)
{
    const auto v = NumericText(text);
    // Text that is no number takes the same branch as a value out of range, so this box reports
    // both at once and typedEntryRefused need not know it. The limits also keep the rounded value
    // within 32 bits.
    if (v && *v > 0 && *v < 65535)
        values.logInterval = int32_t(RoundHalfEven(*v));
    else
        txtMsg = QStringLiteral("Log interval must be > 0 and < 65535") + txtMsg;
}

// Works from the box's name in two stages: the damping boxes are settled first with their own
// messages, then the other boxes are matched to a caption. No value is changed here, since the
// change handlers have already ignored such a text.
bool LoggerSettings::typedEntryRefused(const QString& box, const QString& text)
{
    // The damping boxes say it with their own message, which replaces the log.
    const std::pair<const char*, const char*> dampings[] = {
        {"txtCDamp", kCDampMessage}, {"txtTempDamp", kTempDampMessage}, {"txtInputDamp", kInputDampMessage}};
    for (const auto& [name, message] : dampings) {
        if (box == QLatin1String(name)) {
            if (NumericText(text))
                return false;
            txtMsg = QString::fromLatin1(message) + text.trimmed();
            return true;
        }
    }
    // An empty caption doubles as the sign that the name matched no box.
    QString caption;
    NumberRule rule = NumberRule::Decimal;
    const std::pair<const char*, const char*> captions[] = {
        {"txtDamping", "uSiemens damping"}, {"txtFactor", "Factor"},        {"txtRefTemp", "Ref Temp"},
        {"txtRWMinUS", "RW Min uS"},        {"txtAlarm1", "Warning Alarm"}, {"txtAlarm2", "High Alarm"}};
    for (const auto& [name, title] : captions) {
        if (box == QLatin1String(name))
            caption = QString::fromLatin1(title);
    }
    const std::pair<const char*, const char*> offsets[] = {
        {"txtTempOffset", "TOS"}, {"txtuSOffset", "uSOS"}, {"txtuS2Offset", "uS2OS"}};
    for (const auto& [stem, title] : offsets) {
        for (int p = 0; p < kProbeCount; ++p) {
            // Box names count from 0 and captions from 1, so "txtTempOffset0" is reported as "TOS
            // of probe 1".
            if (box == probeKey(stem, p))
                caption = QStringLiteral("%1 of probe %2").arg(QString::fromLatin1(title)).arg(p + 1);
        }
    }
    if (box == QLatin1String("txtStartBlockNo")) {
        caption = QStringLiteral("First Block");
        rule = NumberRule::WholeTyped;
    }
    // A box without a caption is never refused, whatever its text.
    if (caption.isEmpty() || NumericText(text, rule))
        return false;
    putOnTop(QStringLiteral("%1: \"%2\" is not a %3. The last value is kept.")
                 .arg(caption, text.trimmed(),
                      rule == NumberRule::WholeTyped ? QStringLiteral("whole number") : QStringLiteral("number")));
    return true;
}

QString LoggerSettings::txtStartBlockNo_Validate(const QString& text)
{
    const auto v = NumericText(text, NumberRule::WholeTyped);
    // A text that is no whole number, or one below 1, becomes "1": "0" gives "1", while " 7 "
    // gives "7".
    return v && *v >= 1 ? text.trimmed() : QStringLiteral("1");
}

void LoggerSettings::putOnTop(const QString& message)
{
    txtMsg = message + kLoggerSettingsCrLf + txtMsg;
}

// Shared by the start-time boxes that have limits. The text is first brought to two digits and the
// limits are tested on that form, so what is checked is what gets stored: "7" becomes "07". A
// refusal stores nothing and returns the last accepted text of the same index.
std::optional<QString> LoggerSettings::startTimeCheck(int index, const QString& text, const QString& lowMessage,
                                                      double low, double high, const QString& highMessage,
                                                      bool highInclusive)
{
    const QString formatted = FormatPicture(LeadingNumber(text), QStringLiteral("00"), QLocale::c());
    const double v = LeadingNumber(formatted);
    QString message;
    if (v < low)
        message = lowMessage;
    else if (highInclusive ? v > high : v >= high)
        message = highMessage;
    // An empty message means accepted, so callers must pass messages that are not empty.
    if (message.isEmpty()) {
        values.startTimeText[size_t(index)] = formatted;
        return std::nullopt;
    }
    putOnTop(message);
    return values.startTimeText[size_t(index)];
}

// The year has no limits, so it is stored at once and there is no text to hand back.
void LoggerSettings::txtYr_Validate(const QString& text)
{
    values.startTimeText[0] = FormatPicture(LeadingNumber(text), QStringLiteral("00"), QLocale::c());
}

std::optional<QString> LoggerSettings::txtMon_Validate(const QString& text)
{
    return startTimeCheck(1, text, QStringLiteral("Month cannot be <= 0."), 1, 12,
                          QStringLiteral("Month cannot be > 12."), true);
}

std::optional<QString> LoggerSettings::txtDate_Change(const QString& text)
{
    // The limit comes from the month and year accepted so far, so these should be entered before
    // the day. With month "02" and year "23", day 29 is refused with "Date cannot be > 28."
    const int days = DaysOfMonth(values.startTimeText[1], values.startTimeText[0]);
    return startTimeCheck(2, text, QStringLiteral("Date cannot be <= 0."), 1, days,
                          QStringLiteral("Date cannot be > %1.").arg(days), true);
}

std::optional<QString> LoggerSettings::txtHr_Change(const QString& text)
{
    return startTimeCheck(3, text, QStringLiteral("Hour cannot be < 0."), 0, 24,
                          QStringLiteral("Hour cannot be >= 24."), false);
}

std::optional<QString> LoggerSettings::txtMin_Change(const QString& text)
{
    return startTimeCheck(4, text, QStringLiteral("Minute cannot be < 0."), 0, 60,
                          QStringLiteral("Minute cannot be > 60."), true);
}

std::optional<QString> LoggerSettings::txtSecond_Change(const QString& text)
{
    return startTimeCheck(5, text, QStringLiteral("Second cannot be < 0."), 0, 60,
                          QStringLiteral("Second cannot be > 60."), true);
}

// The result carries what drawAlarmLine needs to move the line. With a maximum of "150", a text of
// "150" is accepted and "151" is not.
std::optional<AlarmChange> LoggerSettings::alarm_Validate(int which, const QString& text, const QString& usMaxText)
{
    // The maximum is an entry of the program's own list.
    const auto v = NumericText(text);
    if (!v || *v < 0 || *v > LeadingNumber(usMaxText))
        return std::nullopt;
    // A reference, so the assignment below changes the stored level itself; any number other than
    // 1 selects the high alarm.
    float& level = which == 1 ? values.warningLevel : values.highAlarmLevel;
    AlarmChange change;
    // The old level must be copied before it is overwritten, or the old line could not be found
    // and painted over. Before the first accepted value it is 0.
    change.oldLevel = level;
    level = float(*v);
    // Read back from the float, so the line, the caption and the stored level agree on the same
    // rounded value.
    change.newLevel = level;
    change.caption = SingleText(level);
    return change;
}

} // namespace vz::logger
