#include "shell/UnitRefresh.h"

#include "core/FormRegistry.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/ParameterScreen.h"
#include "shell/LaterServices.h"
#include "core/ShellState.h"

#include <optional>

namespace vz {

namespace {

constexpr int kQuickStartWindow = 0;
constexpr int kUnitRefreshDiagnosticsWindow = 5;
constexpr int kTankViewWindow = 11;
constexpr int kLastWindow = 12;
constexpr int kFirstChooserRow = 14;  // diagnostics rows from here are named by cboDiag(row - 14)
constexpr uint8_t kUnitRefreshQuickStartOpen = 1; // gFormOpen(0) while the Quick Start screen is loaded
constexpr int32_t kFlowModel = 8;
constexpr int kFlowLastParams = 13;
constexpr int kLastFlowRow = 21;        // the flow transmitter's last element row
constexpr double kLongMax = 2147483647.0;

const ParamCell& cellOf(int menu, int row, ParamColumn column)
{
    return params().gvParamTable.at(menu, row, column);
}

// A cell read as a number: numbers as they are, texts that are wholly a number; nothing else.
std::optional<double> numberOf(const ParamCell& c)
{
    if (c.isNumber())
        return c.toNumber();
    if (c.isText())
        return NumericText(c.toText());
    return std::nullopt;
}

// Link modems and the switch family have no rows of these screens' kind.
bool modelWithoutRefresh(int32_t model)
{
    return model == 5 || (model >= 20 && model <= 26);
}

ParameterScreen* registered(FormId id)
{
    return dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(id));
}

// The loaded window of a number; nullptr for numbers without parameter rows or windows not
// loaded.
ParameterScreen* windowOf(int number)
{
    const uint8_t open = shell().gFormOpen[size_t(number)];
    if (open == 0)
        return nullptr;
    switch (number) {
    case 0:
        return open == kUnitRefreshQuickStartOpen ? registered(FormId::QuickStart) : nullptr;
    case 1:
        return registered(FormId::OutputAdjust);
    case 2:
        return registered(FormId::TxSetup);
    case 3:
        return registered(FormId::Track);
    case 4:
        return registered(FormId::Factory);
    case kUnitRefreshDiagnosticsWindow:
        return DiagnosticsWindow::instance().parameterScreen();
    case 10:
        return registered(FormId::Info);
    case 12:
        return PumpControlScreen::instance().pumpControlScreen();
    default:
        return nullptr;
    }
}

// Rows whose captions the step before the rows sets.
struct OwnCaptions {
    int first = 0;
    int last = -1;
    bool has(int row) const { return row >= first && row <= last; }
};

// What a window does before its rows are shown again. The flow transmitter's Quick Start
// captions its element rows itself (and keeps each caption in the table's Label, its ":"
// included): those rows are not captioned again from the table.
OwnCaptions stepBeforeRows(int number)
{
    if (number == kUnitRefreshDiagnosticsWindow) {
        DiagnosticsWindow& diagnostics = DiagnosticsWindow::instance();
        diagnostics.setDistScale(int16_t(diagnostics.distScaleIndex()));
    }
    if (number == kQuickStartWindow && shell().identity.ModelCode == kFlowModel) {
        QuickStartScreens::instance().loadFlowParameters(kFlowLastParams);
        return {kFlowLastParams + 1, kLastFlowRow};
    }
    return {};
}

// One row; the text of what went wrong, or nothing when the row is done. A failed relabel does
// not keep the value from being shown again.
struct RowRefresh {
    ParameterScreen& screen;
    int window;
    int row;
    QString failure;

    void fail(const QString& why)
    {
        if (failure.isEmpty())
            failure = why;
    }

    // The row's caption as its screen captions it: the table label and its new suffix.
    void relabel(const QString& text, const QString& suffix)
    {
        if (window == kUnitRefreshDiagnosticsWindow && row >= kFirstChooserRow) {
            if (!DiagnosticsWindow::instance().setExtraValueChooserText(row - kFirstChooserRow, text + suffix))
                fail(QStringLiteral("The window has no chooser cboDiag(%1).").arg(row - kFirstChooserRow));
            return;
        }
        if (ParamLabel* label = screen.labParameter(row))
            label->setCaption(screen.rowCaption(text, suffix));
        else
            fail(QStringLiteral("The window has no labParameter(%1).").arg(row));
    }

    void showValue(const QString& labelText)
    {
        ParamComboBox* combo = screen.cboParameter(row);
        if (!combo) {
            fail(QStringLiteral("The window has no cboParameter(%1).").arg(row));
            return;
        }
        if (labelText == QStringLiteral("Company") || combo->Text() == kNotApplicable)
            return;
        const ParamCell& working = cellOf(window, row, ParamColumn::WorkingValue);
        // A row without a value has none to show again, and keeps no text of one either: a text
        // left in it would be saved and shown as the unit's.
        if (working.isEmpty()) {
            const bool unitRow = RowAddress(window, row, false) != 0 || RowAddress(window, row, true) != 0;
            if (unitRow && !combo->Text().isEmpty())
                ShowNoValue(window, row, *combo);
            return;
        }
        const std::optional<double> raw = numberOf(working);
        if (!raw) {
            fail(QStringLiteral("The raw value of row %1 is not a number.").arg(row));
            return;
        }
        if (*raw > kLongMax) {
            const std::optional<double> resolution = numberOf(cellOf(window, row, ParamColumn::resolution));
            const std::optional<double> factor = numberOf(cellOf(window, row, ParamColumn::DisplayFactor));
            if (!resolution || *resolution == 0.0 || !factor) {
                fail(QStringLiteral("The value of row %1 cannot be scaled.").arg(row));
                return;
            }
            combo->setText(FormatPicture(*raw / *resolution * *factor,
                                         cellOf(window, row, ParamColumn::dataFormat).toText()));
            return;
        }
        const double units = numberOf(cellOf(window, row, ParamColumn::Units)).value_or(0.0);
        if (units == 0.0 || units == double(UnitsTemperature))
            return;
        std::optional<int32_t> value = RoundToLong(*raw);
        if (!value) {
            fail(QStringLiteral("The raw value of row %1 does not fit 32 bits.").arg(row));
            return;
        }
        ParameterUpdate(row, *value, window, screen);
    }
};

// The rows of one window; false (with the reason) when a failed row could not be marked red.
bool refreshRows(ParameterScreen& screen, int window, OwnCaptions own, QString* errorText)
{
    for (int row = 0; row < ParamTable::kRows; ++row) {
        const ParamCell& label = cellOf(window, row, ParamColumn::Label);
        if (label.isEmpty())
            continue;
        RowRefresh r{screen, window, row, {}};
        if (!own.has(row))
            r.relabel(label.toText(), cellOf(window, row, ParamColumn::LabelSuffix).toText());
        r.showValue(label.toText());
        if (r.failure.isEmpty())
            continue;
        if (ParamComboBox* combo = screen.cboParameter(row)) {
            combo->setBackColor(kRowFailed);
            continue;
        }
        if (errorText)
            *errorText = r.failure;
        return false;
    }
    return true;
}

} // namespace

bool RefreshOpenFormsUnits(QString* errorText)
{
    if (!shell().connected)
        return true;
    if (modelWithoutRefresh(shell().identity.ModelCode))
        return true;
    for (int window = 0; window <= kLastWindow; ++window) {
        if (window == kTankViewWindow)
            continue;
        ParameterScreen* screen = windowOf(window);
        if (!screen)
            continue;
        ScreenInUse use(*screen);
        const OwnCaptions own = stepBeforeRows(window);
        if (!refreshRows(*screen, window, own, errorText))
            return false;
    }
    return true;
}

} // namespace vz
