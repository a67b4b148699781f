/*
 * Does the register and database work behind the small engineering windows and hands the results
 * back as plain values. The device number comes from the shared shell state, register words are
 * picked out of the reply after a successful read, and several functions report their outcome
 * through the status panel. For the point editor, a span read from the unit becomes a PointTable,
 * which can then be written to the unit or saved for a tank. The last two functions only build
 * fixed help texts.
 */
#include "tables/EngineeringTools.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "params/RegisterMap.h"
#include "platform/system/Database.h"
#include "tables/TableTransfer.h"
#include "tables/VesselEntry.h"

namespace vz::tables {

namespace {

int32_t Device()
{
    // Read from the shared state on each call, so a newly selected device applies to the next
    // register access.
    return shell().glDeviceID;
}

// Column of a tank's point k (1 to 16): "1Value" ... "16Value".
QString PointColumn(int k)
{
    return QString::number(k) + QStringLiteral("Value");
}

}  // namespace

// ---- Control-flags panel

std::optional<int> ViewActivationStatus(int32_t retryWait)
{
    SetStatusPanel(QString());
    if (!ReadRegistersRetry(Device(), RegControlFlags, 1, 3, retryWait)) {
        SetStatusPanel(QStringLiteral("Read failed."));
        return std::nullopt;
    }
    // Word 0 is the single register just read. A value of 0 is a valid result, distinct from the
    // nullopt of a failed read.
    return ReplyWord(0);
}

bool ChangeActivationStatus(const QString& text, int32_t retryWait)
{
    SetStatusPanel(QString());
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        SetStatusPanel(QStringLiteral("Please enter ") + kActivationCaption);
        return false;
    }
    const std::optional<double> typed = NumericText(trimmed);
    if (!typed) {
        SetStatusPanel(ConvertFailedText(trimmed));
        return false;
    }
    const double value = *typed;
    // The range is checked on the rounded number and before it is narrowed to int32_t: 65535.4
    // becomes 65535 and is written, 65535.5 goes to the even 65536 and is refused, and -0.4
    // becomes 0.
    const int64_t word = RoundHalfEven(value);
    if (word < 0 || word > 65535) {
        SetStatusPanel(kActivationCaption + QStringLiteral(" ") + FormatGeneral(value) +
                       QStringLiteral(" does not fit the register: it must be between 0 and 65535."));
        return false;
    }
    if (!WriteRegisterRetry(Device(), RegControlFlags, int32_t(word), 3, retryWait)) {
        SetStatusPanel(QStringLiteral("Write failed."));
        return false;
    }
    SetStatusPanel(QStringLiteral("Write ") + FormatGeneral(value) + QStringLiteral(" to addr ") +
                   QStringLiteral("2024") + QStringLiteral(" was successful."));
    return true;
}

// ---- Point editor

PointTable DefaultPointTable(int low, int high)
{
    PointTable t;
    if (low == high)
        return t;
    // Subtracting in double keeps extreme int inputs from overflowing. With low 5000 and high 400
    // the span is 4600, and 4600 / 31 = 148.39 gives a step of 148.
    const double span = double(low) - high;
    const int64_t step = RoundHalfEven(span / 31);
    for (int i = 0; i < 31; ++i) {
        const int64_t level = step * i;
        t.values[std::size_t(i)] = level;
        // The percentage is taken from the rounded level, not from i / 31, so both columns
        // describe the same height: point 1 has level 148, and 148 / 4600 * 10000 = 321.7 is
        // stored as 322.
        t.values[std::size_t(kEditorPoints + i)] = RoundHalfEven(double(level) / span * 10000);
    }
    // The last point is set from the span itself because the rounded steps would miss it: 31 * 148
    // is 4588, not 4600.
    t.values[31] = int64_t(span);
    t.values[std::size_t(kEditorPoints + 31)] = 10000;
    t.filled = true;
    return t;
}

PointTable LoadPointTable()
{
    // Of the ten registers only the first two words are used, the low level and then the high
    // level. A failed read and equal levels both give an unfilled table, which WritePointTable
    // refuses to send.
    if (!ReadRegisters(Device(), RegLowLevel, 10))
        return {};
    return DefaultPointTable(ReplyWord(0), ReplyWord(1));
}

std::optional<int> PointNumber(const QString& text)
{
    bool ok = false;
    // toInt takes the whole text or nothing: " 7 " gives 7 after trimming, while "7.5" and an
    // empty box give nullopt, as does 33 through the range test.
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 1 || n > kEditorPoints)
        return std::nullopt;
    return n;
}

std::optional<PointWords> ReadPoint(int n, const QString& pointText)
{
    // The range test comes first, so a wrong n sends nothing and indexes no reply word. It shares
    // its panel text with a failed read.
    if (n < 1 || n > kEditorPoints || !ReadRegisters(Device(), RegTableWrite, 64)) {
        SetStatusPanel(QStringLiteral("Read for volume ") + pointText + QStringLiteral(" failed"));
        return std::nullopt;
    }
    // Level and percentage alternate in the reply, so point n starts at word 2 * (n - 1): point 5
    // uses words 8 and 9, point 32 uses words 62 and 63.
    return PointWords{ReplyWord(2 * (n - 1)), ReplyWord(2 * (n - 1) + 1)};
}

bool WritePointTable(const PointTable& table)
{
    if (!table.filled) {
        SetStatusPanel(QStringLiteral("There is no table to write: the Low and Hi levels could not be read."));
        return false;
    }
    bool all = true;
    for (int i = 0; i < kEditorPoints; ++i) {
        // Both writes of a point are made before their results are combined, so a failure neither
        // skips the percentage nor stops the later points. The unit can therefore hold a partly
        // written table when the result is false.
        const bool level = WriteRegister(Device(), TableWriteLevelRegister(i), int32_t(table.level(i)));
        SetStatusPanel(level ? QStringLiteral("Write to Level successfully") : QStringLiteral("Write to Level failed"));
        const bool percent = WriteRegister(Device(), TableWriteVolumeRegister(i), int32_t(table.percent(i)));
        SetStatusPanel(percent ? QStringLiteral("Write to Volume% successfully") : QStringLiteral("Write to Volume% failed"));
        all = all && level && percent;
    }
    return all;
}

std::array<float, 16> LoadLinearizationPoints(int32_t tankId, const QString& connectionString)
{
    // Starts as sixteen zeros, which is also what a failed open or an unknown tank returns, so the
    // caller cannot tell these from stored zeros.
    std::array<float, 16> out{};
    Database db;
    if (!db.open(connectionString, Database::Mode::ReadOnly))
        return out;
    const auto r = db.query(QStringLiteral("SELECT * FROM Linearization_tbl WHERE TankID = ?"), {tankId});
    if (!r || r->isEmpty())
        return out;
    for (int k = 1; k <= 16; ++k) {
        const QVariant v = r->value(0, PointColumn(k));
        // The first column without a valid value ends the loop: the points before it are kept and
        // the rest stay 0.
        if (!v.isValid())
            return out;
        out[std::size_t(k - 1)] = v.toFloat();
    }
    return out;
}

bool SaveLinearizationPoints(int32_t tankId, const PointTable& table, const QString& connectionString)
{
    Database db;
    if (!db.open(connectionString, Database::Mode::ReadWrite))
        return false;
    // An SQL UPDATE that matches no row is not an error, so the row is looked up first to let a
    // missing tank return false.
    const auto r = db.query(QStringLiteral("SELECT TankID FROM Linearization_tbl WHERE TankID = ?"), {tankId});
    if (!r || r->isEmpty())
        return false;  // the row is updated, never added
    QStringList sets;
    QVariantList binds;
    for (int k = 1; k <= 16; ++k) {
        sets << PointColumn(k) + QStringLiteral(" = ?");
        // Levels of points 0 to 15 go to columns 1 to 16; percentages and the upper sixteen points
        // are not stored.
        binds << double(table.level(k - 1));
    }
    // Values are bound by position, so the tank number must follow the sixteen levels to reach the
    // WHERE clause.
    binds << tankId;
    return db.exec(QStringLiteral("UPDATE Linearization_tbl SET ") + sets.join(QStringLiteral(", ")) +
                       QStringLiteral(" WHERE TankID = ?"),
                   binds);
}

// ---- Volume assistant

QString ParameterDefinitionsText()
{
    static const char* const items[] = {
        "1. LowLevel = Distance from the Face of the transducer that corresponds to the low level in the vessel (4mA Analog output).",
        "2. HiLevel = Distance from the face of the transducer that corresponds to the high level in the vessel (20mA analog output).",
        "3. h3 = Distance from the face of the transducer to the top of the vessel.",
        "4. h2 = Total height of the vessel.",
        "5. h1= Height of the bottom section (cone or pyramid base).",
        "6. d = Diameter of the Cylinder Section.",
        "7. d2 = Diameter of the Cone Base at the bottom.",
        "8. w = Width of the rectangular section.",
        "9. L = Breadth of the rectangular section.",
        "10.MaxVolume = Maximum Calculated Volume of the Vessel.",
        "11.Density = Density of the material inside the vessel.",
        "12.Full Scale Value (FSV) = Maximum Capacity of the Vessel.",
    };
    QStringList lines;
    for (const char* item : items)
        lines << QString::fromLatin1(item);
    return lines.join(QStringLiteral("\r\n\r\n"));
}

QString VolumeUserGuideText()
{
    const QString crlf = QStringLiteral("\r\n");
    const QString blank = crlf + crlf;
    // A blank line separates the numbered steps, while a single line break keeps a remark with its
    // step. The tabs indent the formula and the rule of 36 equals signs under it.
    return QStringLiteral("1. Choose the Vessel Shape.") + blank +
           QStringLiteral("2. Set the LowLevel and HiLevel according to your application.") + blank +
           QStringLiteral("3. Set the Vessel parameters such as L, w, d, and h1. Refer to the vessel figure for the "
                          "definition of each parameter.") + blank +
           QStringLiteral("4. Set the values of h2 and h3 if required (optional). Select Enabled Box to modify h2 and h3.") +
           crlf + QStringLiteral("By default h3=HiLevel and h2=(LowLevel - HiLevel).") + blank +
           QStringLiteral("5. Choose the Volume unit.") + blank +
           QStringLiteral("6. Enter Density or Full Scale Values if necessary (optional).") + crlf + QStringLiteral("\t") +
           QStringLiteral("Full Scale Value (FSV) = MaxVolume * Density") + crlf + QStringLiteral("\t") +
           QString(36, QLatin1Char('=')) + crlf +
           QStringLiteral("In the above equation, MaxVolume is calculated by software and can not be modified. The user "
                          "may enter Density or FSV to determine the other parameter.") + blank +
           QStringLiteral("7. Except the critical points that are shown with red colour, any pair of  (Level, Volume) "
                          "points can be modified. Double Click on the points to modify.") + blank +
           QStringLiteral("8. Click on Write Volume to write the Level/Volume table to the unit. This also saves the "
                          "application setting to the database.") + crlf +
           QStringLiteral("To write successfully, unit must be on RUN mode and amplifier software version must be 3.72 or "
                          "above.") + blank +
           QStringLiteral("9. After writing to the unit, make sure that the display of the unit changes to Volume and the "
                          "volume unit shown on the display is the same as what you selected from Volume form.") + blank +
           QStringLiteral("10.Click on Read Volume to read the volume table from the unit if required.");
}

}  // namespace vz::tables
