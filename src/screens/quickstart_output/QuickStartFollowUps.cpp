// The Quick Start window's follow-ups of a written row and its command buttons: the amplifier
// reset, the rate presets and the control-status word, the rates' derived rows of older
// firmware, the sonar transmitter's gain, threshold and echo width and its second output, and
// the flow transmitter's element rows and Flow Max.

#include "screens/quickstart_output/QuickStart.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "db/ReferenceData.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/Pause.h"
#include "params/RegisterMap.h"
#include "screens/quickstart_output/SonarSetup.h"
#include "shell/Resets.h"
#include "core/ShellState.h"

#include <cmath>
#include <exception>

namespace vz {

namespace {

// A row number means something only together with its menu: this window's own rows are read and
// written under menu 0, while menus 3 and 2 address rows of the Track and TxSetup screens.
constexpr int kMenu = kQuickStartMenu;
constexpr int kTrackMenu = 3;
constexpr int kTxSetupMenu = 2;
// Flow Max takes two registers and holds the flow times 10000, as RecalcFlowMax writes it.
constexpr int32_t kRegFlowMax = 2015;
// The last of the window's 22 rows; the element rows may fill up to here and no further.
constexpr int kLastElementRow = 21;

// The first three registers belong to the first channel's automatic setting, the next three to the
// second channel's. The last two are written by WriteOutputType2AndAppSel.
constexpr int32_t kRegGain = 447;
constexpr int32_t kRegThreshold = 450;
constexpr int32_t kRegEWidth = 445;
constexpr int32_t kRegGain2 = 461;
constexpr int32_t kRegThreshold2 = 463;
constexpr int32_t kRegEWidth2 = 462;
constexpr int32_t kRegOutputType2 = 460;
constexpr int32_t kRegAppSel = 469;

double tableNumber(int menu, int r, ParamColumn c)
{
    return params().gvParamTable.at(menu, r, c).toNumber();
}

int32_t device()
{
    return shell().glDeviceID;
}

// A distance factor of exactly 1.0 means metres, any other value feet. The closing bracket matters
// beyond the display: RecalcFlowMax recognises a length row by the ")" in its caption.
QString lengthSuffix()
{
    return params().gdDistFactor == 1.0 ? QStringLiteral("(m)") : QStringLiteral("(ft)");
}

// The texts of one channel's automatic setting.
struct ChannelTexts {
    const char* find;
    const char* gain;
    const char* threshold;
    const char* eWidth;
};

}  // namespace

// ---- Command buttons and the amplifier reset

void QuickStart::EnableCommandButtons(bool blEnabled)
{
    for (int i : {0, 1})
        if (ParamButton* b = screen_.cmdFunction(i))
            b->setEnabled(blEnabled);
    // The amplifier reset button belongs to the window and not to the parameter screen, so it is
    // reached through the view.
    view_.setAmpResetEnabled(blEnabled);
}

// Runs the shared reset with the buttons disabled. The running flag is raised before the call
// because the reset may offer a re-read that has to reach this window while its buttons are still
// off.
void QuickStart::cmdAmpReset_Click()
{
    EnableCommandButtons(false);
    ampResetRunning_ = true;
    try {
        ResetUnit(device(), model(), oldMap(), true);
    } catch (const std::exception& e) {
        // A standard exception ends here as text on panel 0, so that the flag is cleared and the
        // buttons come back after a failed reset too.
        ShowStatus(0, QString::fromUtf8(e.what()));
    }
    ampResetRunning_ = false;
    EnableCommandButtons(true);
}

void QuickStart::formUnload()
{
    formTag = QStringLiteral("unloading");
    // Marks window 0 as closed for code that tests the open marks before it uses a form.
    shell().gFormOpen[0] = 0;
}

// Returns the screen only if its open mark fits: mark 0 accepts any nonzero state, another value
// must match exactly. The result is null for a closed screen or a form of another type, so callers
// test it before use.
ParameterScreen* QuickStart::openScreen(int element, uint8_t mark, FormId id) const
{
    const uint8_t open = shell().gFormOpen[size_t(element)];
    if (open == 0 || (mark != 0 && open != mark))
        return nullptr;
    return dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(id));
}

// ---- Rate presets and control status

void QuickStart::SyncRatePreset(int iRow)
{
    // Brings the preset beside a rate row in line with the rate shown, then locks or frees the
    // rate row. With the application in row 2, row 3 belongs to preset row 15 and row 5 to preset
    // row 16; other rows are ignored.
    if (!((model() == 0 && soft() >= 577) || model() == 11))
        return;
    int presetRow = 0;
    if (iRow == iAppTypeRow + 1)
        presetRow = 15;
    else if (iRow == iAppTypeRow + 3)
        presetRow = 16;
    else
        return;
    // A rate that is no number matches no preset: the row is a custom one.
    const std::optional<double> typed = NumericText(row(iRow).Text());
    const float rate = float(typed.value_or(0.0));
    iAppTypeIndex = row(iAppTypeRow).ListIndex();
    // Beyond position 3 the list of model 11 runs one behind the application table, so list
    // position 4 looks up table entry 5.
    if (model() == 11 && iAppTypeIndex > 3)
        ++iAppTypeIndex;

    ParamComboBox& preset = row(presetRow);
    if (row(iRow).Text().trimmed().isEmpty()) {
        // A rate the program does not know (the row shows none) matches no preset: the preset
        // shows none.
        preset.setListIndex(-1);
        (presetRow == 15 ? iFillPreset : iEmptyPreset) = -1;
        // The lock and the tool tip of the rate row stay as they were in this case.
        return;
    }
    const auto& apps = dbState().gvAppTypeTable;
    bool matched = false;
    if (iAppTypeIndex >= 0 && iAppTypeIndex < apps.size()) {
        // Each application has three preset rates per direction in alternating columns: 5, 7 and 9
        // for row 15, and 6, 8 and 10 for row 16. The first match wins, and k is also the preset's
        // list position.
        for (int k = 0; k < 3 && !matched; ++k) {
            const int column = (presetRow == 15 ? 5 : 6) + 2 * k;
            // The test of typed keeps the 0.0 that replaces unreadable text from matching a table
            // entry of 0.
            if (typed && apps[iAppTypeIndex].value(column).toDouble() == double(rate)) {
                preset.setListIndex(k);
                matched = true;
            }
        }
    }
    // Without a match the preset goes to position 3; a preset already at 3 or beyond keeps its
    // choice.
    if (!matched && preset.ListIndex() < 3)
        preset.setListIndex(3);
    (presetRow == 15 ? iFillPreset : iEmptyPreset) = preset.ListIndex();

    const QString caption = screen_.labParameter(iRow)->Caption();
    // The lock follows the text of the chosen preset, not its position, so a list entry must
    // contain "Custom" for the rate to be editable.
    const bool custom = preset.Text().contains(QStringLiteral("Custom"));
    view_.setRowLocked(iRow, !custom);
    view_.setRowToolTip(iRow, QStringLiteral("The ") + caption + (custom ? QStringLiteral(" is editable.")
                                                                         : QStringLiteral(" is locked.")));
}

// Sets bit 3 of the unit's control word by reading it, changing it and writing it back. If either
// exchange fails, the row turns to the failed colour, nothing is read again and the result is
// false.
bool QuickStart::UpdateControlStatus(int iRow)
{
    const QString lab = screen_.labParameter(iRow)->Caption().trimmed().remove(QLatin1Char(':'));
    if (!ReadRegistersRetry(device(), RegControlFlags, 1, 3, GetRetryWait())) {
        ShowStatus(0, lab + QStringLiteral(" - Reading of control status failed."));
        row(iRow).setBackColor(kRowFailed);
        return false;
    }
    const QByteArray& buf = core().gbyRxBuf;
    const int32_t word = buf.size() > 4 ? MakeWord(uint8_t(buf[3]), uint8_t(buf[4])) : 0;
    // OR with 8 leaves the other bits of the word as read: 0x0021 becomes 0x0029, and a word with
    // the bit already set is written back unchanged.
    if (!WriteRegisterRetry(device(), RegControlFlags, word | 8, 3, GetRetryWait())) {
        ShowStatus(0, lab + QStringLiteral(" - Updating of control status failed."));
        row(iRow).setBackColor(kRowFailed);
        return false;
    }
    ShowStatus(0, lab + QStringLiteral(" - Updating of control status was successful."));
    // The unit changed the rows that follow from the application: every open screen reads again.
    screen_.cmdFunction_Click(0);
    if (ParameterScreen* tx = openScreen(2, 2, FormId::TxSetup))
        tx->cmdFunction_Click(0);
    if (ParameterScreen* track = openScreen(3, 3, FormId::Track))
        track->cmdFunction_Click(0);
    return true;
}

// Recalculates what depends on the two rates in rows 3 and 5, and writes rows 4 and 6 here and
// rows 3 to 5 of the Track menu. The result is true when the model or firmware needs none of this,
// and false for a zero rate or if one of the writes failed; a failed write does not stop the
// others.
bool QuickStart::WriteRateDerivedRows()
{
    if (!(model() == 0 && soft() >= 393))
        return true;
    // A rate not read since the connection (the window kept across Hangup and Connect) is read
    // now: the derived rows follow the unit's rates, never a value of before.
    for (const int r : {3, 5}) {
        if (!params().gvParamTable.at(kMenu, r, ParamColumn::WorkingValue).isNumber())
            ParameterRead(r, r, kMenu, screen_, oldMap());
    }
    // The rates come from the table's working values, not from the text of the rows, so they are
    // free of display formatting.
    const double F = RoundHalfEven(tableNumber(kMenu, 3, ParamColumn::WorkingValue));
    const double E = RoundHalfEven(tableNumber(kMenu, 5, ParamColumn::WorkingValue));
    // A rate of 0 has no derived values: nothing is written.
    if (F == 0 || E == 0)
        return false;
    // The time rows are 3600 divided by the rate, rounded to a whole number: a rate of 20 gives
    // 180.
    row(4).setText(FormatGeneral(RoundHalfEven(3600.0 / F)));
    row(6).setText(FormatGeneral(RoundHalfEven(3600.0 / E)));
    // Adding 0.4 before rounding takes a third of a whole rate up to the next whole number: 9
    // gives 3.4 and so 3, 10 gives 3.73 and so 4, 11 gives 4.07 and so 4.
    const double F3 = RoundHalfEven(F / 3.0 + 0.4);
    const double E3 = RoundHalfEven(E / 3.0 + 0.4);
    const int material = row(2).ListIndex();
    // The larger of the two thirds is multiplied by 12, 8 or 4 according to the choice in row 2.
    // With thirds of 4 and 3, position 1 gives 48, position 2 gives 32 and any other position 16.
    const double M = std::max(F3, E3) * (material == 1 ? 12 : material == 2 ? 8 : 4);

    bool result = true;
    const bool old = oldMap();
    for (int r : {4, 6}) {
        if (!ParamWrFormat(r, kMenu, screen_)) {
            result = false;
            continue;
        }
        if (ParameterWrite(r, r, kMenu, screen_, old))
            row(r).setBackColor(kRowOk);
        else
            result = false;
    }

    // The order must stay as it is: the entries go to Track rows 3, 4 and 5 by position.
    const double derived[] = {M, F3, E3};
    auto* track = shell().gFormOpen[3] != 0 ? dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(FormId::Track))
                                             : nullptr;
    if (track) {
        // An open Track screen takes the values through its own rows, which show thousandths: 48
        // is entered as 0.048 and then formatted and written like a typed value.
        for (int i = 0; i < 3; ++i)
            if (ParamComboBox* box = track->cboParameter(3 + i))
                box->setText(FormatGeneral(derived[i] / 1000.0));
        for (int r = 3; r <= 5; ++r) {
            if (ParamWrFormat(r, kTrackMenu, *track) && ParameterWrite(r, r, kTrackMenu, *track, old)) {
                if (ParamComboBox* box = track->cboParameter(r))
                    box->setBackColor(kRowOk);
            } else {
                result = false;
            }
        }
    } else {
        // With the Track screen closed there are no rows to go through, so the whole numbers are
        // written straight to the addresses the table gives for those rows.
        for (int i = 0; i < 3; ++i) {
            const int32_t address = int32_t(tableNumber(kTrackMenu, 3 + i, ParamColumn::AddressDecNew));
            if (!WriteRegisterRetry(device(), address, int32_t(derived[i]), 3, GetRetryWait()))
                result = false;
        }
    }
    return result;
}

// ---- The sonar transmitter

namespace {

// Writes one looked-up setting. The register gets value as it is, while shown is only its scaled
// form for the status text. A value of 0 or less is not sent and counts as success, so it does not
// spoil the combined result of the caller.
bool writeSetting(int32_t address, int32_t value, const QString& shown, const char* name)
{
    if (value <= 0)
        return true;  // nothing looked up yet
    ShowStatus(0, QStringLiteral("Changing ") + QLatin1String(name) + QStringLiteral("=") + shown + QStringLiteral("..."));
    if (WriteRegisterRetry(device(), address, value, 3, GetRetryWait()))
        return true;
    ShowStatus(0, QStringLiteral("Set ") + QLatin1String(name) + QStringLiteral("=") + shown + QStringLiteral("% failed."));
    return false;
}

}  // namespace

// Looks up gain, threshold and echo width for the density entry at the transmitter's frequency and
// writes them. Models other than 1 have nothing to set and report success; a failed lookup writes
// nothing.
bool QuickStart::AutoSetGainThresholdEWidth(int iDensityIndex)
{
    if (model() != 1)
        return true;
    if (!FindGainThresholdEWidth(GetInfoTxFrequency(), iDensityIndex)) {
        ShowStatus(0, QStringLiteral("Find Gain, Threshold and EWidth failed."));
        return false;
    }
    bool result = true;
    // The &= does not stop at a failure, so all three settings are tried. The divisors serve the
    // status text only: a gain of 75 is reported as 10.00, a threshold of 250 as 2.50 and an echo
    // width of 120 as 0.120.
    result &= writeSetting(kRegGain, GetGain(), FormatPicture(GetGain() / 7.5, QStringLiteral("0.00")), "Gain");
    result &= writeSetting(kRegThreshold, GetThreshold(), FormatPicture(GetThreshold() / 100.0, QStringLiteral("0.00")),
                           "Threshold");
    result &= writeSetting(kRegEWidth, GetEWidth(), FormatPicture(GetEWidth() / 1000.0, QStringLiteral("0.000")),
                           "EWidth");
    // Only when nothing failed does an open TxSetup screen read the three affected rows again, so
    // that it shows what the unit now holds.
    if (result)
        if (ParameterScreen* tx = openScreen(2, 0, FormId::TxSetup))
            for (int r : {0, 3, 10})
                ParameterRead(r, r, kTxSetupMenu, *tx, oldMap());
    return result;
}

// The same sequence for the second channel, with its own lookup and registers; the rows read again
// on TxSetup are 11, 12 and 9.
bool QuickStart::AutoSetGainThresholdEWidth2(int iDensityIndex)
{
    if (model() != 1)
        return true;
    if (!FindGainThresholdEWidth2(GetInfoTxFrequency(), iDensityIndex)) {
        ShowStatus(0, QStringLiteral("Find Gain2, Threshold2 and EWidth2 failed."));
        return false;
    }
    bool result = true;
    result &= writeSetting(kRegGain2, GetGain2(), FormatPicture(GetGain2() / 7.5, QStringLiteral("0.00")), "Gain2");
    result &= writeSetting(kRegThreshold2, GetThreshold2(),
                           FormatPicture(GetThreshold2() / 100.0, QStringLiteral("0.00")), "Threshold2");
    result &= writeSetting(kRegEWidth2, GetEWidth2(), FormatPicture(GetEWidth2() / 1000.0, QStringLiteral("0.000")),
                           "EWidth2");
    if (result)
        if (ParameterScreen* tx = openScreen(2, 0, FormId::TxSetup)) {
            ParameterRead(11, 12, kTxSetupMenu, *tx, oldMap());
            ParameterRead(9, 9, kTxSetupMenu, *tx, oldMap());
        }
    return result;
}

// Derives the second output type from the two application choices, then stores both choices in one
// register on firmware from 562. The two parts are independent, and a failure shows only on the
// status panel: the result is true in every case.
bool QuickStart::WriteOutputType2AndAppSel(int iApp1Index, int iApp2Index)
{
    const int code = GetTxOutputType2(iApp1Index, iApp2Index);
    // A code of 0 or more is written, -1 passes silently without a write, and anything lower is
    // reported as an error.
    if (code >= 0) {
        if (!WriteRegisterRetry(device(), kRegOutputType2, code, 3, GetRetryWait())) {
            ShowStatus(0, QStringLiteral("Changing of TxOutputType2 failed."));
        } else if (ParameterScreen* tx = openScreen(2, 2, FormId::TxSetup)) {
            int32_t shown = code;
            ParameterUpdate(14, shown, kTxSetupMenu, *tx);
        }
    } else if (code < -1) {
        ShowStatus(0, QStringLiteral("Error during getting TxOutputType2."));
    }
    if (soft() >= 562) {
        // The first application goes into the low byte and the second into the high byte:
        // positions 3 and 2 give 3 + 2 * 256 = 515.
        int32_t value = row(2).ListIndex() + row(13).ListIndex() * 256;
        if (!WriteRegisterRetry(device(), kRegAppSel, value, 3, GetRetryWait())) {
            ShowStatus(0, QStringLiteral("Changing of AppSel failed."));
        } else if (ParameterScreen* tx = openScreen(2, 0, FormId::TxSetup)) {
            // If row 15 of the open screen is visible but cannot take the value through the normal
            // update, it shows the plain number instead.
            ParamComboBox* fifteen = tx->cboParameter(15);
            if (fifteen && fifteen->Visible() && !ParameterUpdate(15, value, kTxSetupMenu, *tx))
                fifteen->setText(QString::number(value));
        }
    }
    return true;
}

// ---- The flow transmitter's element rows

void QuickStart::InitFlowElementTable()
{
    gvPrimElemTable_.init();
}

// Fits the rows after iLastParams to the primary element chosen in row 2: the rows it needs are
// captioned and shown, the rest down to row 21 hidden. An element that none of the branches covers
// leaves the visibility alone. Captions must be settled here before an element row is read or
// written, since those methods take the name from them.
void QuickStart::loadFlowParameters(int iLastParams)
{
    const int L = iLastParams;
    const int element = row(2).ListIndex();
    auto show = [this](int r, const QString& caption) {
        if (r > kLastElementRow)
            return;
        screen_.labParameter(r)->setCaption(caption);
        screen_.labParameter(r)->setVisible(true);
        row(r).setVisible(true);
    };
    auto hideFrom = [this](int first) {
        for (int r = first; r <= kLastElementRow; ++r) {
            screen_.labParameter(r)->setVisible(false);
            row(r).setVisible(false);
        }
    };
    if (element == kElemFlowTable) {
        hideFrom(L + 1);
    } else if (element == kElemPowerLaw) {
        // The exponent comes first and the K factor second; RecalcFlowMax relies on this order.
        // The K factor shows only while row 12 stands on its first entry.
        show(L + 1, QStringLiteral("Exponent:"));
        screen_.labParameter(L + 2)->setCaption(QStringLiteral("K Factor:"));
        const bool absolute = row(12).ListIndex() == 0;
        screen_.labParameter(L + 2)->setVisible(absolute);
        row(L + 2).setVisible(absolute);
        hideFrom(L + 3);
    } else if (element >= kElemVNotch && element <= kElemFlume) {
        const int n = gvPrimElemTable_.count(element);
        for (int k = 0; k < n; ++k) {
            const FlowElementParam* p = gvPrimElemTable_.at(element, k);
            // The colon must stay the last character, because reading and writing cut one
            // character off the caption to get the name.
            show(L + 1 + k, p->label + (p->length ? lengthSuffix() : QString()) + QStringLiteral(":"));
        }
        hideFrom(L + 1 + n);
    }
    // The parameter table takes over the captions so that both agree. Empty captions and a bare
    // "Type" are left out and keep the label the table has.
    for (int r = L + 1; r <= kLastElementRow; ++r) {
        const QString caption = screen_.labParameter(r)->Caption();
        if (!caption.trimmed().isEmpty() && caption.trimmed() != QStringLiteral("Type"))
            params().gvParamTable.set(kMenu, r, ParamColumn::Label, ParamCell(caption));
    }
}

// Turns a register value into the row's text. Temperatures lose an offset of 2732 before the
// division, so 2982 with a divisor of 10 shows 25; lengths are multiplied by the distance factor
// to appear in the chosen unit. The divisor must not be 0.
void QuickStart::flowRowShows(int r, const FlowElementParam& p, double raw)
{
    double shown = 0;
    if (p.temperature)
        shown = (raw - 2732) / p.divisor;
    else
        shown = raw / p.divisor * (p.length ? params().gdDistFactor : 1.0);
    row(r).setText(FormatPicture(shown, p.format));
}

// Reads one element row from the unit, shows it and records it in the parameter table. Hidden
// rows, elements above 4 and rows that are refused for reading are left untouched.
void QuickStart::ReadFlowElementRow(int iRow, int iLastParams)
{
    const int element = row(2).ListIndex();
    if (!screen_.labParameter(iRow)->Visible() || element > 4)
        return;
    if (RefuseRowNotKnown(kMenu, iRow, row(iRow), oldMap(), RowAccess::Read))
        return;
    // The first row after iLastParams is parameter 0 of the element, the same order in which
    // loadFlowParameters captions the rows.
    FlowElementParam* p = gvPrimElemTable_.at(element, iRow - iLastParams - 1);
    if (!p)
        return;
    const QString caption = screen_.labParameter(iRow)->Caption();
    // The name is the caption without its final colon; a negative result stands for a failed read.
    const double raw = ReadMultiRegisterValue(p->address, 1, caption.left(caption.size() - 1));
    if (raw < 0) {
        row(iRow).setBackColor(kRowFailed);
    } else if (p->divisor > 0) {
        // Kept so that a refused entry can be replaced by this value without asking the unit
        // again.
        p->lastRaw = raw;
        flowRowShows(iRow, *p, raw);
        row(iRow).setBackColor(kRowOk);
    } else {
        ShowStatus(0, caption + QStringLiteral("Incorrect resolution."));
        row(iRow).setBackColor(kRowFailed);
    }
    auto& table = params().gvParamTable;
    table.set(kMenu, iRow, ParamColumn::resolution, ParamCell(p->divisor));
    table.set(kMenu, iRow, ParamColumn::dataFormat, ParamCell(p->format));
    // The table holds the value before division: a temperature register of 2982 is kept as 250,
    // with its divisor stored beside it as the resolution.
    const double kept = p->temperature ? raw - 2732 : raw;
    table.set(kMenu, iRow, ParamColumn::ConfirmedValue, ParamCell(kept));
    table.set(kMenu, iRow, ParamColumn::WorkingValue, ParamCell(kept));
}

// Checks the text of an element row, converts it to the register's scale and writes it. A refused
// entry gives way to the last known value, whereas a failed write leaves the entry standing in the
// failed colour.
QuickStart::ElementWrite QuickStart::WriteFlowElementRow(int iRow, int iLastParams)
{
    FlowElementParam* p = gvPrimElemTable_.at(row(2).ListIndex(), iRow - iLastParams - 1);
    if (!p)
        return ElementWrite::Failed;
    const double factor = p->length ? params().gdDistFactor : 1.0;
    const QString caption = screen_.labParameter(iRow)->Caption();
    const QString name = caption.left(caption.size() - 1);
    ShowStatus(0, QStringLiteral("Writing ") + name + QStringLiteral("..."));
    // The whole entry is the number ("," read as "."): "45abc" is refused, not cut to 45.
    const QString typed = row(iRow).Text();
    const std::optional<double> entry = NumericText(typed);
    if (!entry) {
        ShowStatus(0, ConvertFailedText(typed));
        flowRowShows(iRow, *p, p->lastRaw);
        return ElementWrite::Refused;
    }
    const double value = *entry;
    // The limits are converted to the unit on display, so that they compare directly with the
    // typed number and read correctly in the message. A rawMax of 1000 with a divisor of 100 is 10
    // in metres, and 10 times the distance factor in feet.
    const double low = p->rawMin / p->divisor * factor;
    const double high = p->rawMax / p->divisor * factor;
    // The negated comparison also refuses a value that is not a number, since every comparison
    // with one is false.
    if (!(value >= low) || value > high) {
        ShowStatus(0, FormatGeneral(value) + QStringLiteral(" must be >= ") + FormatPicture(low, p->format)
                          + QStringLiteral(" and <= ") + FormatPicture(high, p->format));
        flowRowShows(iRow, *p, p->lastRaw);
        return ElementWrite::Refused;
    }
    // Only the text is rounded to the row's format; the register value below is computed from the
    // number as typed. A temperature of 25 with a divisor of 10 becomes 25 * 10 + 2732 = 2982.
    row(iRow).setText(FormatPicture(value, p->format));
    // The register holds whole numbers: the nearest one (an entry in feet rarely gives one).
    const double raw = RoundHalfEven(p->temperature ? value * p->divisor + 2732 : value * p->divisor / factor);
    if (!WriteMultiRegisterValue(p->address, raw, 1, name)) {
        row(iRow).setBackColor(kRowFailed);
        return ElementWrite::Failed;
    }
    // Updated only after a successful write, so that it goes on standing for what the unit holds.
    p->lastRaw = raw;
    row(iRow).setBackColor(kRowOk);
    return ElementWrite::Written;
}

// Computes Flow Max from the levels in rows 0 and 1 and the element rows, writes it and reads row
// 13 again. With row 12 on its second entry there is nothing to compute and the result is true.
bool QuickStart::RecalcFlowMax()
{
    if (row(12).ListIndex() == 1)
        return true;
    ShowStatus(0, QStringLiteral("Re-calculating Flow Max..."));
    const double factor = params().gdDistFactor;
    // The rows show numbers in the locale's form ("," or "."): the one reader takes either.
    const double low = NumericText(row(0).Text()).value_or(0) / factor;
    const double high = NumericText(row(1).Text()).value_or(0) / factor;
    // The head is row 0 minus row 1, both first divided by the distance factor to get metres: 5
    // and 2 in metres give 3. Text that is no number counts as 0.
    const double head = low - high;
    double prm[6] = {0, 0, 0, 0, 0, 0};
    // Rows 14 to 19 map to prm[0] to prm[5], so this holds only while the element rows start at
    // 14. Hidden rows leave their entry at 0.
    for (int r = 14; r <= 19; ++r) {
        if (!row(r).Visible())
            continue;
        double v = NumericText(row(r).Text()).value_or(0);
        // Only length captions carry a bracket, so only those values are converted back to metres.
        if (screen_.labParameter(r)->Caption().contains(QLatin1Char(')')))
            v /= factor;
        prm[r - 14] = v;
    }
    // Stays -1 when the head is negative or the element has no formula here, such as the flow
    // table; nothing is then written.
    double flowMax = -1;
    if (head >= 0) {
        switch (row(2).ListIndex()) {
        case kElemPowerLaw:
            // The K factor in prm[1] is passed before the exponent in prm[0], the reverse of the
            // row order.
            flowMax = CalcPowerLawFlow(prm[1], prm[0], head, head, 0, true);
            break;
        case kElemVNotch:
            flowMax = CalcVNotchFlow(prm[0], prm[1], prm[2], head, head, 0, true);
            break;
        case kElemRectWeir:
            flowMax = CalcRectWeirFlow(prm[0], prm[1], prm[2], head, head, 0, true);
            break;
        case kElemFlume:
            flowMax = CalcFlumeFlow(prm[0], prm[1], prm[2], prm[3], head, head, 0, true);
            break;
        default:
            flowMax = -1;
            break;
        }
    } else {
        ShowStatus(0, QStringLiteral("Low level must be >= Hi level."));
    }
    // This test has to come before the one for negative results: a value that is not a number is
    // not less than 0 and would go on to the write.
    if (std::isnan(flowMax)) {
        ShowUnexpectedError(QStringLiteral("Flow Calculation"), 5, QStringLiteral("Invalid procedure call or argument"));
        return false;
    }
    if (flowMax < 0) {
        ShowStatus(0, QStringLiteral("Flow Max re-calculated is = ") + FormatGeneral(flowMax) + QStringLiteral("CMS."));
        return false;
    }
    ShowStatus(0, QStringLiteral("Changing Flow Max..."));
    // The flow is scaled by 10000 and rounded to a whole number: 1.2345 is sent as 12345 over two
    // registers.
    if (!WriteMultiRegisterValue(kRegFlowMax, RoundHalfEven(flowMax * 10000), 2, QStringLiteral("Flow Max")))
        return false;
    // Row 13 is read back from the unit, as by a double click, instead of showing the computed
    // number.
    cboParameter_DblClick(13);
    return true;
}

}  // namespace vz
