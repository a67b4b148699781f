#include "shell/SavedSettingsCapture.h"

#include "core/FormRegistry.h"
#include "core/Names.h"
#include "core/Neighbours.h"
#include "core/Status.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/ParameterScreen.h"
#include "params/RegisterMap.h"
#include "params/TypeWord.h"
#include "platform/windows/StatusSink.h"
#include "shell/Identification.h"
#include "shell/LaterServices.h"
#include "core/ShellState.h"

#include <array>
#include <cmath>
#include <limits>

namespace vz {

namespace {

constexpr int kErrNoWindow = 91;     // a window registered as open that cannot be reached
constexpr int kTypeWordRow = 1;      // Info screen row of the unit type word
constexpr int kFrequencyRow = 5;     // Info screen row of the transducer frequency
constexpr double kSonarSeriesFrequency = 151;

const QString kNotApplicableText = QStringLiteral("N/A");

bool isBlank(const ParamCell& cell)
{
    return cell.isEmpty() || cell.isNull() || (cell.isText() && cell.toText().trimmed().isEmpty());
}

const ParamCell& working(int menuNo, int row)
{
    return params().gvParamTable.at(menuNo, row, ParamColumn::WorkingValue);
}

int32_t toLong(double value)
{
    const double rounded = std::nearbyint(value);
    if (!(rounded >= double(std::numeric_limits<int32_t>::min()) && rounded <= double(std::numeric_limits<int32_t>::max())))
        return 0;
    return int32_t(rounded);
}

// The raw value of cell 2: the working value times factor; a text that is not a number stays
// as it is.
QString rawText(const ParamCell& cell, int factor)
{
    if (cell.isNumber())
        return ParamCell(cell.toNumber() * factor).toText();
    bool ok = false;
    const double number = cell.toText().trimmed().toDouble(&ok);
    return ok ? ParamCell(number * factor).toText() : cell.toText();
}

bool isSonarSeries(int32_t modelCode)
{
    const ParamCell& frequency = working(kInfoMenu, kFrequencyRow);
    return modelCode == 0 && !isBlank(frequency) && frequency.toNumber() == kSonarSeriesFrequency;
}

} // namespace

std::optional<int> SettingsLastRow(int16_t menuNo, int32_t modelCode)
{
    const std::optional<FormId> id = FormIdByIndex(menuNo, modelCode);
    if (!id)
        return std::nullopt;
    switch (*id) {
    case FormId::Info: return 12;
    case FormId::CorvSetup: return 30;
    case FormId::QuickSVellLink: return 5;
    case FormId::QuickStart: return 21;
    case FormId::OutputAdjust: return 19;
    case FormId::TxSetup: return 21;
    case FormId::Track: return 34;
    case FormId::Factory: return 34;
    }
    return std::nullopt;
}

SettingsWindow CaptureSettingsWindow(ParameterScreen& screen, int16_t menuNo, int lastRow, bool longRange)
{
    const ParamTable& table = params().gvParamTable;
    SettingsWindow window;
    window.formId = menuNo;
    for (int c = 0; c <= lastRow; ++c) {
        ParamLabel* label = screen.labParameter(c);
        ParamComboBox* box = screen.cboParameter(c);
        if (!label || !box || !label->Visible())
            continue;
        const int units = int(table.at(menuNo, c, ParamColumn::Units).toNumber());
        const int factor = longRange && units == UnitsDistance ? 4 : 1;

        SettingsGroup group;
        group.label = table.at(menuNo, c, ParamColumn::Label).toText()
                      + (units == 0 ? QStringLiteral(":") : table.at(menuNo, c, ParamColumn::LabelSuffix).toText());
        group.row = c;
        const auto valueOfRow = [&] {
            return screen.recordValueOfRow(c).value_or(table.at(menuNo, c, ParamColumn::WorkingValue));
        };
        // A row of the unit that no read reached (a row read only by a double click) is read now;
        // a row that records do not keep is not.
        const bool kept = screen.rowKeptInRecords(c);
        // A row the program does not know for the unit holds no value a Load could write back.
        const bool known = RowKnown(menuNo, c, shell().identity.oldAmpSoftVer);
        if (known && kept && box->Text().trimmed() != kNotApplicableText && isBlank(valueOfRow())
            && RowAddress(menuNo, c, shell().identity.oldAmpSoftVer) > 0)
            screen.readRowBeforeSaving(c);
        const QString shown = box->Text().trimmed();
        // A row is saved with the value it holds, whatever its colour: a row whose read failed
        // holds none, and one whose write failed holds and shows the unit's value again.
        if (shown == kNotApplicableText) {
            group.shown = kNotApplicableText;
        } else if (!known) {
            group.shown = kSettingsNotRead;
            group.notKnown = true;
        } else if (const ParamCell raw = valueOfRow(); isBlank(raw)) {
            // A row without a value is saved as such, whatever it shows: its text is no value
            // the unit was read to hold.
            group.shown = kSettingsNotRead;
            group.notKept = !kept;
        } else {
            group.raw = rawText(raw, factor);
            // The shown text with "." as its decimal mark, whatever the locale: the record is
            // read on other computers and by other programs, which take "1.25".
            group.shown = QString(shown).replace(QLatin1Char(','), QLatin1Char('.'));
        }
        window.groups << group;
    }
    return window;
}

int32_t CapturedTypeWord()
{
    const ParamCell& type = working(kInfoMenu, kTypeWordRow);
    return isBlank(type) ? -1 : toLong(type.toNumber());
}

QString CapturedModelText()
{
    const int32_t modelCode = shell().identity.ModelCode;
    if (modelCode >= 20 && modelCode <= 25)
        return ModelNameFromCode(modelCode) + (GetIsRemoteSwitch() ? QStringLiteral(" Remote") : QStringLiteral(" Smart"));
    if (isSonarSeries(modelCode))
        return QStringLiteral("Sonar Series");
    return ModelNameFromCode(modelCode);
}

int32_t CapturedModelCode()
{
    return ModelCodeFromName(CapturedModelText());
}

QString CapturedMemoText()
{
    const DeviceIdentity& id = shell().identity;
    if (isSonarSeries(id.ModelCode))
        return QStringLiteral("Unit is ") + id.BrandName + QStringLiteral(" Sonar Series");
    const ParamCell& type = working(kInfoMenu, kTypeWordRow);
    const int32_t typeWord = isBlank(type) ? 0 : toLong(type.toNumber());
    return QStringLiteral("Unit is ") + GetTypeDesc(typeWord, int16_t(id.oldAmpSoftVer ? 1 : 0), 1, id.ModelCode)
           + QStringLiteral(". ");
}

namespace {

// The set-up windows a capture showed that the user did not have open close when it ends: the
// user asked for a record or a report, not for the windows. The windows the user had open stay.
class ClosesTheWindowsItOpened {
public:
    ClosesTheWindowsItOpened()
    {
        for (int f = 0; f < kFormIdCount; ++f)
            shownBefore_[size_t(f)] = shown(FormId(f));
    }
    ~ClosesTheWindowsItOpened()
    {
        for (int f = 0; f < kFormIdCount; ++f) {
            if (!shownBefore_[size_t(f)] && shown(FormId(f)))
                SetupFormWindows::instance().unloadSetupForm(FormId(f));
        }
    }
    ClosesTheWindowsItOpened(const ClosesTheWindowsItOpened&) = delete;
    ClosesTheWindowsItOpened& operator=(const ClosesTheWindowsItOpened&) = delete;

private:
    static bool shown(FormId id)
    {
        auto* screen = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(id));
        return screen && screen->Visible();
    }
    std::array<bool, kFormIdCount> shownBefore_{};
};

}  // namespace

bool SaveCurrentSettings(int32_t lDeviceId, const QString& sDeviceNo)
{
    StatusSink::instance().setPanelText(kPanelStatus, QString());
    const bool longRange = checkLongRange();
    // The set-up windows are shown and activated one by one to be read; those the user had not
    // open close again when it ends, and the window the capture was started from comes back in
    // front, with what it shows next (the report, the question whether to save).
    const KeepInFront front;
    // Ends before the window the capture started from comes back in front.
    const ClosesTheWindowsItOpened closes;
    // The capture reads the unit window by window: the hourglass for the whole of it.
    const BusyPointer busy;
    if (!SetupFormsLoader::instance().OpenSetupForms(true))
        return false;

    ShellState& sh = shell();
    const int32_t modelCode = sh.identity.ModelCode;
    WorkingCopy copy;
    copy.customerId = sh.glClientID;
    copy.siteId = sh.glSiteID;
    copy.deviceId = lDeviceId;
    copy.deviceNo = sDeviceNo;
    copy.type = CapturedTypeWord();
    copy.model = CapturedModelText();
    copy.memo = CapturedMemoText();

    for (const int16_t f : sh.giSettingFormNos) {
        if (f < 0 || f >= kSpareFormId || f >= ShellState::kWindowCount || sh.gFormOpen[size_t(f)] == 0)
            continue;
        const std::optional<int> lastRow = SettingsLastRow(f, modelCode);
        auto* screen = dynamic_cast<ParameterScreen*>(GetFormByIndex(f, modelCode));
        if (!lastRow || !screen) {
            ShowStatus(kErrNoWindow, QStringLiteral("The set-up window %1 is not loaded.").arg(f));
            return false;
        }
        copy.windows << CaptureSettingsWindow(*screen, f, *lastRow, longRange);
    }
    return WriteWorkingCopy(copy);
}

} // namespace vz
