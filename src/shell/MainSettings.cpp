/*
 * Turns stored setting texts into typed values and writes nine of the program's values back at
 * unload. Free conversion functions return an empty optional and fill a SettingError on failure;
 * SettingsReader wraps them for one section, checks first that the key exists, sends a failure to
 * its error sink and falls back to the caller's default. ReadAccessPriority and ReadWindowPosition
 * are built on that reader, while SaveUnloadKeys writes straight to the store. Only
 * ReadAccessPriority and SaveUnloadKeys change stored settings.
 */
#include "shell/MainSettings.h"

#include "core/CoreState.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "platform/system/SettingsStore.h"
#include "shell/AccessPasswords.h"
#include "core/ShellState.h"

#include <QDebug>

#include <climits>
#include <cmath>

namespace vz {

namespace {

constexpr int kTypeMismatch = 13;
constexpr int kOverflow = 6;

} // namespace

// The error pointer may be null when the caller needs no reason; an empty result alone marks the
// failure.
std::optional<long long> WholeFromSetting(const QString& text, long long min, long long max, SettingError* error)
{
    const std::optional<double> n = NumericText(text);
    if (!n) {
        if (error)
            *error = {kTypeMismatch, QStringLiteral("Type mismatch")};
        return std::nullopt;
    }
    // Rounding comes before the range test, so the limits apply to the rounded number: with a
    // maximum of 255, "255.4" gives 255, but "255.5" rounds to 256 and is an overflow.
    const double r = RoundHalfEven(*n);
    if (r < double(min) || r > double(max)) {
        if (error)
            *error = {kOverflow, QStringLiteral("Overflow")};
        return std::nullopt;
    }
    return static_cast<long long>(r);
}

std::optional<double> NumberFromSetting(const QString& text, SettingError* error)
{
    const std::optional<double> n = NumericText(text);
    if (!n && error)
        *error = {kTypeMismatch, QStringLiteral("Type mismatch")};
    return n;
}

// A number is not rounded before the test, so "-1" and "0.5" are both true and only a value equal
// to zero is false.
std::optional<bool> BoolFromSetting(const QString& text, SettingError* error)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    const std::optional<double> n = NumericText(t);
    if (!n) {
        if (error)
            *error = {kTypeMismatch, QStringLiteral("Type mismatch")};
        return std::nullopt;
    }
    return *n != 0.0;
}

QString PadOrCut(const QString& text, int n)
{
    return text.leftJustified(n, QLatin1Char(' '), true);
}

QString PadToWidth(const QString& text, int n)
{
    return text.leftJustified(n, QLatin1Char(' '), false);
}

// The store is held by reference and must outlive the reader; the section name and the sink are
// the reader's own.
SettingsReader::SettingsReader(const SettingsStore& settings, const QString& section, ErrorSink onError)
    : settings_(settings)
    , section_(section)
    , onError_(std::move(onError))
{
}

// One default would not be enough: a stored text that happened to equal it would look like a
// missing key.
bool SettingsReader::has(const QString& key) const
{
    // A key holds a value when reading it with two different defaults gives the same text.
    return settings_.get(section_, key, QStringLiteral("\x01")) == settings_.get(section_, key, QStringLiteral("\x02"));
}

QString SettingsReader::text(const QString& key, const QString& defaultValue) const
{
    return settings_.get(section_, key, defaultValue);
}

// Without a sink the failure is dropped silently and the caller still gets its default. Both texts
// go into a single arg call, so a "%1" inside the stored text is not taken for a placeholder.
void SettingsReader::report(const QString& key, const QString& stored, const SettingError& error) const
{
    if (onError_)
        onError_(error.errNo, error.description + QStringLiteral(": \"%1\" = \"%2\"").arg(key, stored));
}

long long SettingsReader::whole(const QString& key, long long defaultValue, long long min, long long max) const
{
    // A missing key returns here without a report; past this point a text that does not convert
    // counts as an error.
    if (!has(key))
        return defaultValue;
    const QString stored = text(key);
    SettingError error;
    const std::optional<long long> n = WholeFromSetting(stored, min, max, &error);
    if (!n) {
        report(key, stored, error);
        return defaultValue;
    }
    return *n;
}

double SettingsReader::number(const QString& key, double defaultValue) const
{
    if (!has(key))
        return defaultValue;
    const QString stored = text(key);
    SettingError error;
    const std::optional<double> n = NumberFromSetting(stored, &error);
    if (!n) {
        report(key, stored, error);
        return defaultValue;
    }
    return *n;
}

bool SettingsReader::boolean(const QString& key, bool defaultValue) const
{
    if (!has(key))
        return defaultValue;
    const QString stored = text(key);
    SettingError error;
    const std::optional<bool> b = BoolFromSetting(stored, &error);
    if (!b) {
        report(key, stored, error);
        return defaultValue;
    }
    return *b;
}

long long SettingsReader::inRange(const QString& key, long long defaultValue, long long min, long long max,
                                  const QString& what) const
{
    // The halved limits leave room for rounding in double: LLONG_MAX / 2 becomes 2^62, which still
    // fits a long long. The narrow range is tested below, so a stored "7" for 0 to 5 is reported
    // as error 380 and not as an overflow. The default should itself lie in the range, or an
    // unreadable text is reported twice.
    const long long n = whole(key, defaultValue, LLONG_MIN / 2, LLONG_MAX / 2);
    if (n < min || n > max) {
        if (onError_)
            onError_(380, QStringLiteral("Invalid property value: \"%1\" = %2 is not %3; %4 is used")
                              .arg(key)
                              .arg(n)
                              .arg(what)
                              .arg(defaultValue));
        return defaultValue;
    }
    return n;
}

// The level comes from the stored password alone; "AccessPriority" is read last and only compared
// with it.
StartAccess ReadAccessPriority(SettingsStore& settings, uint8_t editionCode, const SettingsReader::ErrorSink& onError)
{
    const QString section = QString::fromLatin1(kPropertiesSection);
    const SettingsReader props(settings, section, onError);
    // The table: never from the user's own settings.
    const AccessTableFile table = ReadSystemAccessTable();
    // A problem with the table is reported, but the start goes on with the entries the table
    // holds.
    if (!table.problem.isEmpty()) {
        qWarning().noquote() << table.problem;
        if (onError)
            onError(75, QStringLiteral("Path/File access error: ") + table.problem);
    }
    const AccessPasswords passwords(editionCode, table.entries);
    StartAccess access;
    access.credential = props.text(QStringLiteral("Password"));
    int level = 0;
    // Three cases: a text in credential form is looked up directly, other non-blank text is
    // checked as a password, and a blank one is cleared and leaves level 0.
    if (AccessPasswords::isCredential(access.credential)) {
        level = passwords.levelOfCredential(access.credential);
    } else if (!access.credential.trimmed().isEmpty()) {
        // Kept in clear by an older version: checked once, then only its credential stays.
        QString credential;
        // A negative result counts as level 0, which also keeps the later cast to uint8_t from
        // wrapping.
        level = std::max(0, passwords.levelOfPassword(access.credential, &credential));
        access.credential = credential;
        // If this save fails, the level and the new credential still hold for this run; only the
        // stored text stays as it was.
        if (!settings.save(section, QStringLiteral("Password"), credential) && onError)
            onError(75, QStringLiteral("Path/File access error: the stored password could not be replaced by its "
                                       "credential (%1)").arg(settings.errorText()));
    } else {
        access.credential.clear();
    }
    access.level = uint8_t(level);
    // A missing or unusable entry reads as 0. With a password that gives level 3, a stored "9" is
    // therefore reported twice: as out of range, then as 0 differing from 3.
    const long long stored =
        props.inRange(QStringLiteral("AccessPriority"), 0, 0, 8, QStringLiteral("an access level (0 to 8)"));
    if (stored != level && onError)
        onError(5, QStringLiteral("Invalid procedure call: \"AccessPriority\" = %1 is not the level the stored "
                                  "password gives (%2); %2 is used").arg(stored).arg(level));
    return access;
}

WindowPosition ReadWindowPosition(const SettingsStore& settings, const SettingsReader::ErrorSink& onError)
{
    const SettingsReader window(settings, QString::fromLatin1(kWindowSection), onError);
    // Twips of a 16-bit coordinate space are far beyond any screen; the window is kept on screen by the view.
    constexpr long long kLimit = 32767LL * 15;
    WindowPosition p;
    // The limit, 491505, fits an int, so the casts lose nothing. Left and top may be negative; a
    // height below 1 is rejected and gives 2000.
    p.leftTw = int(window.whole(QStringLiteral("MainLeft"), 0, -kLimit, kLimit));
    p.topTw = int(window.whole(QStringLiteral("MainTop"), 0, -kLimit, kLimit));
    p.heightTw = int(window.inRange(QStringLiteral("MainHeight"), 2000, 1, kLimit, QStringLiteral("a window height")));
    return p;
}

bool SaveUnloadKeys(SettingsStore& settings, const QString& portSettings)
{
    const ShellState& sh = shell();
    const QString section = QString::fromLatin1(kPropertiesSection);
    // The values pair with kUnloadKeys by position, so a change to the order of either array must
    // be made in both.
    const std::array<QString, 9> values{
        QString::number(sh.glDeviceID),         portSettings,
        QString::number(sh.gbyCommType),        QString::number(core().gbyResponseTime),
        QString::number(sh.glTCPServerPortNo),  QString::number(sh.glTCPServerTimeout),
        QString::number(sh.giProtocolID),       QString::number(sh.giInfoFilePath),
        QString::number(sh.giCheckIsPaused),
    };
    bool ok = true;
    // The save stands before "&& ok" so that it runs for each key even after an earlier one
    // failed; the other way round, the first failure would skip the rest.
    for (size_t i = 0; i < kUnloadKeys.size(); ++i)
        ok = settings.save(section, QString::fromLatin1(kUnloadKeys[i]), values[i]) && ok;
    return ok;
}

} // namespace vz
