/*
 * Turns diagnostics values into the text of the log's lines and keeps the file those lines go to.
 * The DiagLog functions hold no state: each returns one piece, and the caller joins the pieces
 * into a header, a record or a mapped-echo line. Pieces that follow a record's start bring their
 * own leading ";", so the start must not end with one. DiagLogFile appends finished lines, reports
 * a failure with its reason, and counts timer minutes up to the next reopening.
 */
#include "diagnostics/DiagLog.h"

#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"

#include <QLocale>

namespace vz::diag {

namespace {

constexpr int kReopenMinute = 61;

bool SwitchModel(int32_t model)
{
    return model >= 20 && model <= 26;
}

}  // namespace

// Titles must come in the order in which DiagLogRowFields, DiagLogOutputFields and DiagLogEchoItem
// write their values, or the columns shift against the records.
QString DiagLogHeader(const QString& modelName, const std::vector<LogRow>& rows, int32_t model, int echoGroups)
{
    QString line = modelName + QStringLiteral(":Date;Time;Device ID;SerialNo;");
    const bool sw = SwitchModel(model);
    for (size_t i = 0; i < rows.size(); ++i) {
        const LogRow& r = rows[i];
        // DiagLogRowFields skips rows by this same test; change both together.
        if (!r.shown || (sw && i == 0 && !r.distance))
            continue;
        // The caption loses its last character, so "Dist(m):" gives the title "Dist(m)". An empty
        // caption is chopped by 0, because chopped() must not be asked for more than the length.
        line += (r.distance ? r.tableLabel + QStringLiteral("(m)") : r.caption.chopped(r.caption.isEmpty() ? 0 : 1))
            + QLatin1Char(';');
    }
    if (sw)
        return line + QStringLiteral("Sw%;RelayOn;Span");
    line += QStringLiteral("mA;");
    // Six titles for each echo, matching the mark and five values of DiagLogEchoItem. For n = 1:
    // "EchoNo1;Start Dist1(m);Peak Dist1(m);Size1(V);Gain1(%);EndDist1(m);".
    const auto group = [&line](const QString& name, int n) {
        const QString k = QString::number(n);
        line += name + k + QLatin1Char(';') + QStringLiteral("Start Dist") + k + QStringLiteral("(m);") + QStringLiteral("Peak Dist")
            + k + QStringLiteral("(m);") + QStringLiteral("Size") + k + QStringLiteral("(V);") + QStringLiteral("Gain") + k
            + QStringLiteral("(%);") + QStringLiteral("EndDist") + k + QStringLiteral("(m);");
    };
    for (int n = 1; n <= echoGroups; ++n)
        group(QStringLiteral("EchoNo"), n);
    for (int n = 1; n <= kLogSecondSetGroups; ++n)
        group(QStringLiteral("Echo2No"), n);
    return line;
}

QString DiagLogRowFields(const std::vector<LogRow>& rows, int32_t model, double distFactor)
{
    QString fields;
    const bool sw = SwitchModel(model);
    for (size_t i = 0; i < rows.size(); ++i) {
        const LogRow& r = rows[i];
        if (!r.shown || (sw && i == 0 && !r.distance))
            continue;
        if (r.distance) {
            // The row shows its number with the locale's decimal mark.
            QString number = r.text;
            // With a decimal comma, "2,5" becomes "2.5" before LeadingNumber reads it.
            number.replace(QLocale().decimalPoint(), QStringLiteral("."));
            fields += QLatin1Char(';') + FormatPicture(LeadingNumber(number) / distFactor, QStringLiteral("0.000"));
        }
        else
            fields += QLatin1Char(';') + r.text;
    }
    return fields;
}

QString DiagLogOutputFields(double output, int32_t model, bool relayOn, int32_t span)
{
    // A current is logged to the microampere the readout shows ("0.000"), in the general form:
    // 11.44, not the arithmetic's 11.4399999256.
    const double logged = SwitchModel(model) ? output : ValueAsShown(output, QStringLiteral("0.000"));
    QString fields = QLatin1Char(';') + FormatGeneral(logged);
    if (SwitchModel(model))
        fields += QLatin1Char(';') + (relayOn ? QStringLiteral("True") : QStringLiteral("False")) + QLatin1Char(';')
            + QString::number(span);
    return fields;
}

QString DiagLogEchoItem(bool secondSet, int n, const EchoRecord& echo, double distScale, double sizeDivisor,
                        double gainDivisor)
{
    // With distScale 1 a stored 2500 is divided by 1000 and logged as 2.5 m, with three decimals.
    const double toMetres = distScale * 1000.0;
    const QString metres = QStringLiteral("0.000");
    const QString volts = QStringLiteral("0.00");
    return (secondSet ? QStringLiteral(";E2-") : QStringLiteral(";E")) + QString::number(n) + QLatin1Char(';')
        + FormatPicture(echo.start / toMetres, metres) + QLatin1Char(';') + FormatPicture(echo.peak / toMetres, metres)
        + QLatin1Char(';') + FormatPicture(EchoLookOf(echo.size).amplitude / sizeDivisor, volts) + QLatin1Char(';')
        + FormatPicture(echo.gain / gainDivisor, volts) + QLatin1Char(';') + FormatPicture(echo.end / toMetres, metres);
}

QString DiagLogMapLine(const QString& start, const std::array<QString, 11>& boxTexts, const QString& mapItems)
{
    // An empty box still adds its ";", so the eleven fields keep their places. mapItems brings its
    // own leading comma.
    QString line = start;
    for (const QString& text : boxTexts)
        line += QLatin1Char(';') + text;
    return line + mapItems;
}

bool DiagLogFile::open(const QString& path, QString* why)
{
    // QFile does not allow its name to be changed while it is open.
    if (file_.isOpen())
        file_.close();
    path_ = path;
    file_.setFileName(path);
    if (file_.open(QIODevice::WriteOnly | QIODevice::Append))
        return true;
    if (why)
        *why = QStringLiteral("The log file %1 could not be opened: %2").arg(path, file_.errorString());
    return false;
}

bool DiagLogFile::writeLine(const QString& line, QString* why)
{
    const QByteArray bytes = (line + QStringLiteral("\r\n")).toLocal8Bit();
    // A short write counts as a failure, just like a failed flush.
    if (file_.isOpen() && file_.write(bytes) == bytes.size() && file_.flush())
        return true;
    if (why)
        *why = QStringLiteral("The log file %1 could not be written: %2").arg(path_, file_.errorString());
    // Closed only after errorString() was read, so that the reason is still the one from the
    // write.
    file_.close();
    return false;
}

void DiagLogFile::close()
{
    if (file_.isOpen())
        file_.close();
}

bool DiagLogFile::minutePassed()
{
    // Calls 1 to 60 return false; the 61st sets the count back to 0 and returns true.
    if (++minutes_ < kReopenMinute)
        return false;
    minutes_ = 0;
    return true;
}

}  // namespace vz::diag
