/*
 * Decides what happens to a stored row and turns its text into a register number, with plain
 * functions that keep no state. RestoreWindowFor picks the window; RestoreRowAction runs the
 * checks that do not depend on the window, hands the row to RestoreWindowRule and then looks at
 * the label once more. For a value, IntegerNumber rounds and limits the number and
 * RestoredRegisterValue adds the switch offset. BeginsWithNumber has to be asked separately,
 * because IntegerNumber gives 0 both for "0" and for "Error".
 */
#include "store/RestoreRules.h"

#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace vz {

bool IsStoredSwitchModel(int32_t storedModel)
{
    return (storedModel >= 20 && storedModel <= 26) || (storedModel >= 2021 && storedModel <= 2026);
}

bool IsStoredRemoteSwitch(int32_t storedModel)
{
    return storedModel >= 2000 && storedModel != 2026;
}

std::optional<RestoreWindow> RestoreWindowFor(int32_t formId, int32_t storedModel)
{
    // FormID 0 is the one case that depends on the model: code 2023 gives CorvSetup with 35 rows,
    // 5 gives QuickSVellLink with 10 and 1 gives QuickStart with 22.
    switch (formId) {
    case 10: return RestoreWindow{FormId::Info, 13};
    case 0:
        if (IsStoredSwitchModel(storedModel))
            return RestoreWindow{FormId::CorvSetup, 35};
        if (storedModel == 5)
            return RestoreWindow{FormId::QuickSVellLink, 10};
        return RestoreWindow{FormId::QuickStart, 22};
    case 1: return RestoreWindow{FormId::OutputAdjust, 20};
    case 2: return RestoreWindow{FormId::TxSetup, 22};
    case 3: return RestoreWindow{FormId::Track, 35};
    case 4: return RestoreWindow{FormId::Factory, 35};
    default: return std::nullopt;
    }
}

namespace {

bool containsAny(const QString& label, const QStringList& parts)
{
    for (const QString& p : parts) {
        if (label.contains(p, Qt::CaseSensitive))
            return true;
    }
    return false;
}

RowAction skipWhen(bool skip)
{
    return skip ? RowAction::Skip : RowAction::Write;
}

}  // namespace

RowAction RestoreWindowRule(int32_t formId, int row, int32_t storedModel, RestoreMode mode, const QString& label)
{
    const bool app = mode == RestoreMode::Application;
    const bool sw = IsStoredSwitchModel(storedModel);
    switch (formId) {
    case 0:
        // Has to stand before the sw test, which is also true for 20 to 26 and would let row 1 be
        // written as a plain number.
        if (storedModel >= 20 && storedModel <= 26)
            return row == 1 ? RowAction::SetSw4Smart : RowAction::Write;
        if (sw)
            return RowAction::Write;
        return skipWhen(app && (row == 0 || row == 1 || (row >= 7 && row <= 13)));
    case 1:
        if (app)
            return skipWhen(!(storedModel == 1 && row == 16));
        return skipWhen(row == 0 || row == 1);
    case 2: return skipWhen(!app && (row == 6 || row == 7 || (row >= 9 && row <= 12)));
    case 3: return RowAction::Write;
    case 4: {
        if (sw) {
            // Upper-cased because containsAny minds the case: "Min:" and "MIN:" both match here.
            const QString upper = label.toUpper();
            return skipWhen(containsAny(upper, {QStringLiteral("MIN:"), QStringLiteral("MAX:"), QStringLiteral("CAL:")})
                            || upper.startsWith(QStringLiteral("FACT")));
        }
        // Row 9 is written for a record but not for a template, row 12 the other way round. A
        // label match below holds a row back whatever its number.
        const bool byRow = app ? (row >= 8 && row <= 11) : (row == 8 || (row >= 10 && row <= 12));
        return skipWhen(byRow
                        || containsAny(label, {QStringLiteral("GainStep1"), QStringLiteral("DistStep1"),
                                               QStringLiteral("PulsePwr"), QStringLiteral("PulseRate"),
                                               QStringLiteral("Frequency"), QStringLiteral("Filter"),
                                               QStringLiteral("I-Waste")}));
    }
    default: return RowAction::Skip;
    }
}

RowAction RestoreRowAction(int32_t formId, int row, int32_t storedModel, RestoreMode mode, const QString& label,
                           const QString& valueText, int32_t address, bool boxEnabled)
{
    // These checks come before the window rule, so row 1 of a smart switch with a blank value or a
    // disabled box gives Skip, not SetSw4Smart.
    if (formId == 10 || !boxEnabled || valueText.trimmed().isEmpty() || address <= 0
        || label.left(10).toUpper() == QStringLiteral("COMM SPEED"))
        return RowAction::Skip;
    const RowAction rule = RestoreWindowRule(formId, row, storedModel, mode, label);
    if (rule != RowAction::Write)
        return rule;
    if (label.contains(QStringLiteral("SensorNo"), Qt::CaseSensitive))
        return RowAction::Skip;
    return RowAction::Write;
}

bool BeginsWithNumber(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i).isSpace())
        ++i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    if (i < n && text.at(i) == QLatin1Char('.'))
        ++i;
    // "-.5" and " 7 m" pass; "- 5", "." and an empty text do not.
    return i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
}

int32_t IntegerNumber(const QString& text)
{
    const double v = RoundHalfEven(LeadingNumber(text));
    // Tested first: NaN fails both comparisons below, and converting it to int32_t would be
    // undefined.
    if (std::isnan(v))
        return 0;
    // Beyond 32 bits the number stays beyond any register, so the write refuses it.
    if (v >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (v <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

int32_t RestoredRegisterValue(int32_t formId, int row, int32_t storedModel, const QString& valueText)
{
    int32_t value = IntegerNumber(valueText);
    // The limit keeps the addition from overflowing: "2" becomes 6, while a text beyond 32 bits,
    // already held at the maximum, stays there.
    if (IsStoredSwitchModel(storedModel) && formId == 0 && row == 0 && value <= std::numeric_limits<int32_t>::max() - 4)
        value += 4;
    return value;
}

}  // namespace vz
