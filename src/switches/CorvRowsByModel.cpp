// The switch window's rows by model: loadParameters patches menu 0 of the current table for
// the switch kind, remote or smart unit and firmware, and builds the rows from it; the relay-2
// cleaning rows (setRly2Params, ApplyRelay2Function).

#include "switches/CorvSetupLogic.h"
#include "switches/CorvCommon.h"

#include "params/ParamState.h"
#include "params/SwitchRegisters.h"

namespace vz::sw {

using namespace corv;

// ---- Rows by model

void CorvSetupLogic::resetPlaces()
{
    setComboWidth(5, 1150);
    setComboWidth(6, 1150);
    setComboWidth(7, 1150);
}

void CorvSetupLogic::loadParameters(int32_t lModelNo)
{
    const bool remote = isRemote();
    const float amp = ampVersion();
    const double sensor = sensorVersion();
    const uint8_t access = shell().gbyAccessPriority;

    startLayout(lModelNo, remote, amp);
    if (remote)
        patchRemoteRows(lModelNo, amp, sensor);
    else
        patchSmartRows(lModelNo, amp);
    patchModelRows(lModelNo);
    showTableRows();
    setEditingRights(remote, access);
    fillRows12And13(lModelNo, remote, amp);
    fillMultiplierRows(lModelNo, remote, amp, sensor);
    fillTypeRow(lModelNo, access);
    // 17 and 18
    showRow(17, remote);
    combo(22).setEnabled(false);
    changed();
}

// Steps 1 to 7: the start layout that the later steps change, the lamps and the protocols.
void CorvSetupLogic::startLayout(int32_t lModelNo, bool remote, float amp)
{
    // 1 to 5: the start layout that the later steps change.
    set(12, kType, 0);
    set(12, kLabel, QStringLiteral("Thresh Digit (V)"));
    combo(24).setEnabled(true);
    combo(28).setEnabled(true);
    resetPlaces();
    for (int row : {27, 28, 30, iSensRow_})
        hideInTable(row);
    iAppTypeRow_ = 27;
    setList(27, GetAppTypeList(lModelNo, amp));
    setRowTop(27, 1845);
    combo(6).setEnabled(false);
    combo(7).setEnabled(false);
    setRowTop(6, 645);
    setRowTop(7, 1050);
    // 6: the lamps belong to smart units.
    c_.imageAllVisible = !remote;
    // 7
    QStringList protocols{QStringLiteral("ModBus"), QStringLiteral("HART"), QStringLiteral("Profibus DP"),
                          QStringLiteral("DeviceNet")};
    if (remote && amp >= 739.0f)
        protocols << QStringLiteral("FF/PA");
    setList(15, protocols);
}

// Step 8: a remote unit's relay-2, cleaning and threshold rows by firmware.
void CorvSetupLogic::patchRemoteRows(int32_t lModelNo, float amp, double sensor)
{
    // 8
    if (amp >= 726.0f)
        openInTable(23);
    else
        hideInTable(23);
    QStringList relay2{QStringLiteral("FailSafe"), QStringLiteral("Relay2")};
    if (amp >= 740.0f && IsCleaningModel(lModelNo))
        relay2 << QStringLiteral("Maintnce Chk") << QStringLiteral("GainOpt Clng") << QStringLiteral("TimeOpt Clng");
    setList(23, relay2);
    set(23, kMax, int(relay2.size()) - 1);
    if (amp < 726.0f || !IsSwitchKind2425(lModelNo)) {
        for (int row : {24, 25, 26})
            hideInTable(row);
    } else {
        openInTable(24);
        openInTable(27);
        if (sensor > 127.0) {
            for (int row : {25, 26, 28})
                openInTable(row);
            combo(28).setEnabled(false);
        } else {
            for (int row : {25, 26, 28})
                hideInTable(row);
        }
    }
    if (sensor > 127.0 && amp >= 726.0f) {
        setRly2Params(lModelNo);
        for (int row : {5, 8, 9})
            hideInTable(row);
        setComboWidth(6, 2000);
        setComboWidth(7, 2000);
        set(6, kAddressNew, 418);
        set(7, kAddressNew, 441);
        set(6, kResolution, 1.0 / 17.8 * 1000.0);
        set(7, kResolution, 1.0 / 17.8 * 1000.0);
        combo(6).setEnabled(true);
        combo(7).setEnabled(true);
        setRowTop(6, 240);
        setRowTop(7, 645);
    } else if (amp < 726.0f && sensor > 127.0) {
        setComboWidth(5, 2000);
        for (int row : {6, 7, 8, 9})
            hideInTable(row);
    } else {
        for (int row : {6, 7, 8, 9})
            openInTable(row);
    }
}

// Step 9: a smart unit's rows by firmware.
void CorvSetupLogic::patchSmartRows(int32_t lModelNo, float amp)
{
    // 9
    const bool from128 = amp >= 128.0f;
    if (from128 && lModelNo >= 22 && lModelNo <= 25) {
        openInTable(23);
        openInTable(24);
    } else {
        hideInTable(23);
        hideInTable(24);
    }
    if (IsSwitchKind2425(lModelNo)) {
        hideInTable(16);
        if (from128) {
            openInTable(27);
            combo(24).setEnabled(false);
            placeGainMaxRows();
        }
    } else if (lModelNo == 26 && from128) {
        // The acoustic-wave switch keeps them in its own amplifier block too (bytes 83 and
        // 82), not in a sensor's.
        placeGainMaxRows();
    }
}

// Rows 25 and 26: the maximum gain and the recovery increment, bytes 83 and 82 in percent.
void CorvSetupLogic::placeGainMaxRows()
{
    const QString labels[] = {QStringLiteral("GainMax"), QStringLiteral("Recover Inc")};
    const int addresses[] = {83, 82};
    for (int k = 0; k < 2; ++k) {
        const int row = 25 + k;
        set(row, kLabel, labels[k]);
        set(row, kAddressDec, addresses[k]);
        set(row, kAddressNew, addresses[k]);
        set(row, kUnits, 1);
        set(row, kResolution, 2.55);
        set(row, kMin, 0);
        set(row, kMax, 100);
        set(row, kFormat, QStringLiteral("0.00"));
        set(row, kFactor, 1);
        set(row, kSuffix, QStringLiteral("(%):"));
    }
}

void CorvSetupLogic::patchModelRows(int32_t lModelNo)
{
    // 10: per model
    if (lModelNo == 21) {
        hideInTable(16);
        params().gvParamTable.copyRow(kMenu, 12, kMenu, 27);
        hideInTable(27);
        openInTable(12);
    } else if (lModelNo == 22) {
        set(12, kType, 1);
        set(12, kLabel, QStringLiteral("VibratePower"));
        set(12, kMax, 4);
        set(12, kMin, 0);
    } else if (lModelNo == 26) {
        hideInTable(8);
        hideInTable(9);
        const int app = iAppTypeRow_;
        set(app, kLabel, QStringLiteral("App Type"));
        set(app, kAddressDec, 45);
        set(app, kAddressNew, 45);
        set(app, kResolution, 1);
        const int rows[] = {1, 2, 3, 4, 6, 7};
        const int addresses[] = {55, 35, 35, 36, 49, 50};
        for (int k = 0; k < 6; ++k)
            set(rows[k], kAddressNew, addresses[k]);
        set(6, kResolution, 56.179775);
        set(7, kResolution, 56.179775);
        set(6, kMax, 72);
        set(7, kMax, 72);
        set(2, kMin, 2);
        set(16, kLabel, QStringLiteral("Type"));
        combo(6).setEnabled(true);
        combo(7).setEnabled(true);
    }
}

void CorvSetupLogic::showTableRows()
{
    // 11: which rows show, their kind and caption.
    for (int n = 0; n < kRawRows; ++n) {
        const ParamCell& address = params().gvParamTable.at(kMenu, n, kAddressDec);
        if (address.isNull() || address.isEmpty())
            set(n, kAddressDec, 0);
        if (num(n, kAddressDec) > 0) {
            showRow(n, true);
            combo(n).setShowDropButtonWhen(num(n, kType) == 1 ? kDropButtonFocus : kDropButtonNever);
            label(n).setCaption(text(n, kLabel) + text(n, kSuffix));
        } else {
            showRow(n, false);
        }
    }
    for (int n = kRawRows; n < kRows; ++n)
        showRow(n, false);
}

void CorvSetupLogic::setEditingRights(bool remote, uint8_t access)
{
    // 12: editing rights.
    if (remote) {
        for (int row : {0, 1, 5})
            combo(row).setEnabled(true);
    } else {
        combo(0).setEnabled(false);
        combo(2).setEnabled(false);
        combo(2).setText(kNA);
        combo(5).setEnabled(false);
        combo(1).setEnabled(access >= 4);
    }
}

void CorvSetupLogic::fillRows12And13(int32_t lModelNo, bool remote, float amp)
{
    // 13: rows 12 and 13.
    for (int row : {12, 13}) {
        showRow(row, false);
        combo(row).Clear();
    }
    if (lModelNo == 21 && amp >= 726.0f) {
        iAppTypeRow_ = 12;
        showRow(12, true);
        setList(12, GetAppTypeList(lModelNo, amp));
    } else if (IsSwitchKind2425(lModelNo)) {
        showRow(12, true);
        if (remote) {
            showRow(13, true);
            setList(13, {QStringLiteral("Remote"), QStringLiteral("Master"), QStringLiteral("Slave")});
        }
    } else if (lModelNo == 22) {
        showRow(12, true);
        setList(12, {QStringLiteral("Auto"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                     QStringLiteral("4")});
        set(12, kAddressNew, remote ? 463 : 63);
    }
}

// Steps 14 and 15.
void CorvSetupLogic::fillMultiplierRows(int32_t lModelNo, bool remote, float amp, double sensor)
{
    // 14: the multipliers and the span row.
    combo(8).Clear();
    combo(9).Clear();
    if ((!remote && sensor < 128.0) || (remote && amp < 726.0f))
        setList(10, {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                     QStringLiteral("4"), QStringLiteral("5")});
    else
        setList(10, GetSpanList(lModelNo));

    // 15
    if (lModelNo == 26) {
        combo(iAppTypeRow_).setShowDropButtonWhen(kDropButtonFocus);
        setRowTop(iAppTypeRow_, 1050);
        setRowTop(iSensRow_, c_.rows[size_t(iAppTypeRow_)].label.top + kLabelHeight + 60);
        for (int row = 0; row <= 22; ++row) {
            if (row >= 18 && row <= 21)
                continue;
            const double address = num(row, kAddressNew);
            if (address > 400)
                set(row, kAddressNew, address - 400);
        }
    } else {
        const QStringList multipliers{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8")};
        setList(8, multipliers);
        setList(9, multipliers);
    }
}

void CorvSetupLogic::fillTypeRow(int32_t lModelNo, uint8_t access)
{
    // 16: the type row.
    combo(16).Clear();
    combo(16).setEnabled(false);
    switch (lModelNo) {
    case 21: setList(16, {QStringLiteral("1"), QStringLiteral("2")}); break;
    case 22: setList(16, {QStringLiteral("Solid"), QStringLiteral("Liquid")}); break;
    case 23:
        setList(16, {QStringLiteral("1 Probe"), QStringLiteral("2 Probes")});
        combo(16).setEnabled(access >= 4);
        break;
    case 24:
    case 25: setList(16, {QStringLiteral("Remote"), QStringLiteral("Master/Slave")}); break;
    case 26: setList(16, {QStringLiteral("Remote")}); break;
    default: break;
    }
}

// ---- Relay-2 cleaning rows

void CorvSetupLogic::setRly2Params(int32_t lModelNo)
{
    RowPlace& r5 = c_.rows[5];
    RowPlace& r6 = c_.rows[6];
    RowPlace& r7 = c_.rows[7];
    RowPlace& r8 = c_.rows[8];
    RowPlace& r9 = c_.rows[9];
    // Normal layout.
    r5.label = {r6.label.left, 240, r6.label.width};
    r5.combo = {r6.combo.left, r5.label.top, r6.combo.width};
    r8.label = {2750, r6.label.top, 1050};
    r8.combo = {3825, r6.combo.top, 795};
    r9.label = {r8.label.left, r7.label.top, r8.label.width};
    r9.combo = {r8.combo.left, r7.combo.top, r8.combo.width};
    view_.setComboTyped(8, false);
    view_.setComboTyped(9, false);
    changed();
    if (ampVersion() < 740.0f || !IsCleaningModel(lModelNo))
        return;

    const int rows[] = {5, 8, 9};
    const int addresses[] = {37, 38, 40};
    const QString labels[] = {QStringLiteral("ClnGnHi"), QStringLiteral("ClnGnLow"), QStringLiteral("ClnTmr")};
    const double resolutions[] = {7.5, 7.5, 59.7651};
    const double mins[] = {double(lGain_) + 2.0, double(lGain_), 0.0};
    const double maxes[] = {100, 100, 1092};
    const QString suffixes[] = {QStringLiteral("(%):"), QStringLiteral("(%):"), QStringLiteral("(min):")};
    for (int k = 0; k < 3; ++k) {
        const int row = rows[k];
        set(row, kAddressDec, addresses[k]);
        params().gvParamTable.set(kMenu, row, kAddressNew, params().gvParamTable.at(kMenu, row, kAddressDec));
        set(row, kLabel, labels[k]);
        set(row, kResolution, resolutions[k]);
        set(row, kMin, mins[k]);
        set(row, kMax, maxes[k]);
        set(row, kFormat, QStringLiteral("0.0"));
        set(row, kSuffix, suffixes[k]);
        // Typed values (the combos take the typed style below), not the multipliers' list:
        // a write takes the number shown, not a list index.
        set(row, kType, 0);
    }
    // Cleaning layout: the high gain on the level of row 23, the cleaning time to its right, the
    // low gain below the high gain.
    r5.label = {r5.label.left, c_.rows[23].label.top, 1450};
    r5.combo = {r5.label.left + r5.label.width + 30, r5.label.top, 800};
    r8.label = {r5.label.left, r5.label.top + kLabelHeight + 50, r5.label.width};
    r8.combo = {r5.combo.left, r8.label.top, r5.combo.width};
    r9.label = {r5.combo.left + r5.combo.width + 50, r5.label.top, r5.label.width};
    r9.combo = {r9.label.left + r9.label.width + 30, r9.label.top, r5.combo.width};
    view_.setComboTyped(8, true);
    view_.setComboTyped(9, true);
    changed();
}

bool CorvSetupLogic::relay2Cleans() const
{
    return rowOf(SwitchRow::Relay2Function) >= 0 && rowOf(SwitchRow::CleanGainHigh) >= 0
        && rowOf(SwitchRow::CleanGainLow) >= 0 && rowOf(SwitchRow::CleanTime) >= 0;
}

void CorvSetupLogic::ApplyRelay2Function(int iIndex)
{
    // Only the relay-2 function row, and only where it has its cleaning rows: the same row
    // number is the filter of an integral unit, and without cleaning rows rows 5, 8 and 9 are
    // the delay and its multipliers, which this must neither hide nor overwrite.
    if (!rowIs(iIndex, SwitchRow::Relay2Function) || !relay2Cleans())
        return;
    try {
        // The high and low cleaning gain and the cleaning time, in the order of lCleanValue.
        const int rows[] = {rowOf(SwitchRow::CleanGainHigh), rowOf(SwitchRow::CleanGainLow),
                            rowOf(SwitchRow::CleanTime)};
        const int gainHigh = rows[0];
        const int time = rows[2];
        for (int row : rows)
            label(row).setCaption(text(row, kLabel) + text(row, kSuffix));
        for (int k = 0; k < 3; ++k) {
            const int row = rows[k];
            SetStatusPanel(QStringLiteral("Reading ") + text(row, kLabel) + QStringLiteral("..."));
            // The table hides these rows, so they never took their kind when the rows were
            // built: a typed value, set before the row is given its text.
            combo(row).setShowDropButtonWhen(num(row, kType) == 1 ? kDropButtonFocus : kDropButtonNever);
            setValues(row, lCleanValue_[size_t(k)], lCleanValue_[size_t(k)]);
            combo(row).setText(Fmt(double(lCleanValue_[size_t(k)]) / rowResolution(row), rowFormat(row)));
            combo(row).setBackColor(kGreen);
        }
        for (int row : rows)
            showRow(row, false);
        // The cleaning time stands right of the high gain, or in its place when it shows alone.
        RowPlace& high = c_.rows[size_t(gainHigh)];
        RowPlace& timePlace = c_.rows[size_t(time)];
        timePlace.label.left = high.combo.left + high.combo.width + 50;
        timePlace.combo.left = timePlace.label.left + timePlace.label.width + 30;
        const QString function = combo(iIndex).Text();
        if (function.contains(QLatin1String("Maintnce")) || function.contains(QLatin1String("GainOpt"))) {
            for (int row : rows)
                showRow(row, true);
        } else if (function.contains(QLatin1String("TimeOpt"))) {
            showRow(time, true);
            timePlace.label.left = high.label.left;
            timePlace.combo.left = high.combo.left;
        }
        changed();
        SetStatusPanel(QString());
    } catch (const SwitchDataError&) {
        changed();
        SetStatusPanel(StatusPanel() + QStringLiteral(" Error"));
    }
}

}  // namespace vz::sw
