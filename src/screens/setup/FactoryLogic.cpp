// The Factory screen's rules: the rows its build patches per model, the captions and locks of
// its rows, the new tops of model 0's rows, and the plan of its Read All.

#include "screens/setup/SetupLogic.h"

#include "core/ShellState.h"
#include "params/ParamState.h"

namespace vz {

namespace {

ParamCell FactoryCell(int row, ParamColumn column)
{
    return params().gvParamTable.at(kMenuFactory, row, column);
}

void SetFactoryCell(int row, ParamColumn column, const ParamCell& value)
{
    params().gvParamTable.set(kMenuFactory, row, column, value);
}

bool FactoryRowShown(int row)
{
    return FactoryCell(row, ParamColumn::AddressDec).toNumber() > 0;
}

void ShowFactoryRow(int row)
{
    SetFactoryCell(row, ParamColumn::AddressDec, FactoryCell(row, ParamColumn::AddressDecNew));
}

void HideFactoryRow(int row)
{
    SetFactoryCell(row, ParamColumn::AddressDec, ParamCell(0));
}

const QStringList kListA{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
// The display modes of the switch amplifier (register 19), in register order.
const QStringList kDisplayModes{QStringLiteral("Sensor Value"), QStringLiteral("Freq MHz"), QStringLiteral("RawData")};

QStringList ListB(int32_t model)
{
    if (model == 24 || model == 25)
        return {QStringLiteral("0"), QStringLiteral("1")};
    return {QStringLiteral("1"), QStringLiteral("2")};
}

}  // namespace

FactoryContext FactoryContextNow()
{
    const DeviceIdentity& id = shell().identity;
    FactoryContext ctx;
    ctx.model = id.ModelCode;
    ctx.softVersion = id.SoftVersion;
    ctx.oldMap = id.oldAmpSoftVer;
    ctx.remote = GetIsRemoteSwitch();
    ctx.dual = IsDualSensorMode();
    ctx.access = shell().gbyAccessPriority;
    return ctx;
}

int FactorySensorNoRow(int32_t model, float softVersion)
{
    return model == 0 && softVersion >= 578.0f ? 16 : 15;
}

namespace {

// Level units: no switch rows; the sensor-number row where two sensors are in use; model 1's
// row 15, model 11's row 9 and cable list, model 2's row 16.
void PatchLevelRows(FactoryBuild& b, int32_t m, const FactoryContext& ctx)
{
    HideFactoryRow(16);
    HideFactoryRow(17);
    b.lists.push_back({b.sensorNoRow, {}, false});
    if (ctx.dual && m == 0) {
        SetFactoryCell(b.sensorNoRow, ParamColumn::AddressDec, ParamCell(kRegSensorNo));
        b.lists.push_back({b.sensorNoRow, ListB(m), false});
    }
    if (m == 1) {
        if (ctx.access >= 6 && !ctx.oldMap)
            ShowFactoryRow(15);
        else
            HideFactoryRow(15);
    } else if (m == 11) {
        HideFactoryRow(9);
        if (ctx.access >= 4)
            ShowFactoryRow(9);
        b.lists.push_back({1, {QStringLiteral("4mm Cable"), QStringLiteral("8mm Cable")}, false});
    } else if (m == 2) {
        ShowFactoryRow(16);
    }
}

// Models 24 and 25: the noise rows in volts, and the rows the unit's kind (remote or not) shows.
void PatchNoiseRows(FactoryBuild& b, int32_t m, int modeRow, const FactoryContext& ctx)
{
    const char* const labels[3] = {"Noise Cal (V)", "Min Noise (V)", "Max Noise (V)"};
    for (int i = 0; i < 3; ++i) {
        SetFactoryCell(6 + i, ParamColumn::Label, ParamCell(QString::fromLatin1(labels[i])));
        SetFactoryCell(6 + i, ParamColumn::resolution, ParamCell(1638.0));
        SetFactoryCell(6 + i, ParamColumn::dataFormat, ParamCell(QStringLiteral("0.00")));
    }
    b.lists.push_back({modeRow, ListB(m), false});
    if (ctx.remote) {
        for (int r : {16, 17, 18})
            ShowFactoryRow(r);
    } else {
        b.row13Disabled = true;
        for (int r : {14, 15, 16})
            ShowFactoryRow(r);
    }
}

// Model 26: rows 16 to 23 redefined on registers of their own, with their limits and pictures.
void PatchModel26Rows(FactoryBuild& b, const FactoryContext& ctx)
{
    b.lists.push_back({15, kListA, false});
    // The display-mode row (register 19) that the build shows on a unit that is not
    // remote: the map's three modes, as a remote unit's row 13 has them.
    if (!ctx.remote)
        b.lists.push_back({13, kDisplayModes, true});
    struct Redefined {
        int row;
        const char* label;
        int32_t reg;
    };
    static const Redefined kRows26[8] = {{16, "Freq Trim", 4004},       {17, "Filter", 4005},
                                         {18, "ThresholdAnl(V)", 4000}, {19, "PulsePower", 4002},
                                         {20, "PulseRate", 4003},       {21, "AdvanceFilter", 4006},
                                         {22, "HV_Pwr(V)", 4014},       {23, "TxTestSW", 4025}};
    const ParamCell format0 = FactoryCell(0, ParamColumn::dataFormat);
    for (const Redefined& d : kRows26) {
        SetFactoryCell(d.row, ParamColumn::Label, ParamCell(QString::fromLatin1(d.label)));
        SetFactoryCell(d.row, ParamColumn::AddressDec, ParamCell(d.reg));
        SetFactoryCell(d.row, ParamColumn::AddressDecNew, ParamCell(d.reg));
        SetFactoryCell(d.row, ParamColumn::resolution, ParamCell(1.0));
        SetFactoryCell(d.row, ParamColumn::DisplayFactor, ParamCell(1.0));
        SetFactoryCell(d.row, ParamColumn::dataFormat, format0);
        SetFactoryCell(d.row, ParamColumn::LabelSuffix, ParamCell(QStringLiteral(":")));
    }
    for (int r = 18; r <= 23; ++r) {
        SetFactoryCell(r, ParamColumn::min, ParamCell(1.0));
        SetFactoryCell(r, ParamColumn::max, ParamCell(65535.0));
    }
    SetFactoryCell(18, ParamColumn::resolution, ParamCell(1240.7));
    SetFactoryCell(22, ParamColumn::resolution, ParamCell(413.25));
    SetFactoryCell(18, ParamColumn::dataFormat, ParamCell(QStringLiteral("0.000")));
    SetFactoryCell(22, ParamColumn::dataFormat, ParamCell(QStringLiteral("0.000")));
    SetFactoryCell(16, ParamColumn::min, ParamCell(1.0));
    SetFactoryCell(16, ParamColumn::max, ParamCell(4095.0));
    SetFactoryCell(17, ParamColumn::min, ParamCell(1.0));
    SetFactoryCell(17, ParamColumn::max, ParamCell(255.0));
}

// Point-level switches: the operating-mode row, the rows a remote unit moves or hides, and
// each switch kind's own rows.
void PatchSwitchRows(FactoryBuild& b, int32_t m, const FactoryContext& ctx)
{
    const int modeRow = ctx.remote ? 15 : 13;  // the operating-mode row
    ShowFactoryRow(modeRow);
    if (ctx.remote) {
        b.lists.push_back({13, kDisplayModes, true});
        for (int r : {16, 17, 18})
            HideFactoryRow(r);
        if (m == 21)
            b.moved = {{19, 15}, {20, 16}};
        else if (m == 22 || m == 23)
            b.moved = {{19, 16}, {20, 17}};
    } else {
        for (int r : {14, 15, 16})
            HideFactoryRow(r);
    }
    if (m == 22) {
        b.lists.push_back({modeRow, kListA, false});
        const char* const labels[4] = {"Freq Cal", "Freq Min", "Freq Max", "FactFreqCal"};
        const int rows[4] = {6, 7, 8, 11};
        for (int i = 0; i < 4; ++i)
            SetFactoryCell(rows[i], ParamColumn::Label, ParamCell(QString::fromLatin1(labels[i])));
    } else if (m == 23) {
        b.lists.push_back({modeRow, kListA, false});
    } else if (m == 24 || m == 25) {
        PatchNoiseRows(b, m, modeRow, ctx);
    } else if (m == 26) {
        PatchModel26Rows(b, ctx);
    }
    if (m == 20 || m == 21)
        HideFactoryRow(modeRow);
}

// The row pass, for the current model: model 0's Slope Min by firmware, the shown rows counted
// (model 26's row 4 on register 35).
void CountShownRows(FactoryBuild& b, const FactoryContext& ctx)
{
    for (int r = 0; r < kFactoryBuiltRows; ++r) {
        const QString label = FactoryCell(r, ParamColumn::Label).toText().trimmed().toUpper();
        if (ctx.model == 0 && label == QStringLiteral("SLOPE MIN")) {
            if (ctx.softVersion >= 578.0f) {
                ShowFactoryRow(r);
            } else {
                HideFactoryRow(r);
                b.slopeMinHidden = true;
            }
        }
        if (FactoryRowShown(r)) {
            if (ctx.model == 26 && r == 4)
                SetFactoryCell(r, ParamColumn::AddressDecNew, ParamCell(35));
            ++b.shownCount;
        }
    }
}

}  // namespace

FactoryBuild PatchFactoryTable(int32_t lModelNo, const FactoryContext& ctx)
{
    FactoryBuild b;
    b.sensorNoRow = FactorySensorNoRow(lModelNo, ctx.softVersion);
    if (!IsSwitchModel(lModelNo))
        PatchLevelRows(b, lModelNo, ctx);
    else
        PatchSwitchRows(b, lModelNo, ctx);
    CountShownRows(b, ctx);
    return b;
}

QString FactoryCaption(int32_t model, float softVersion, const QString& label, const QString& suffix)
{
    if (model == 0 && softVersion >= 578.0f && label.trimmed().toUpper() == QStringLiteral("SLOPE DIST"))
        return QStringLiteral("Slope Max") + suffix;
    return label + suffix;
}

bool FactoryRowUnlocked(int32_t model, const QString& caption, int access)
{
    const auto has = [&caption](const char* part) { return caption.contains(QString::fromLatin1(part)); };
    if (model == 11 && (has("Bias") || has("Digi") || has("PLL") || has("AdvFilter")))
        return access >= 4 && !has("Bias Zero");
    if (has("GainStep1") || has("DistStep1") || has("PulsePwr") || has("PulseRate") || has("Frequency")
        || has("Filter") || has("I-Waste"))
        return access >= 4;
    if (model == 11 && has("Mode"))
        return access >= 7;
    return access >= 2;
}

std::vector<std::pair<int, int>> FactoryRespacedTops(int32_t model, int shownCount, bool slopeMinHidden)
{
    std::vector<std::pair<int, int>> tops;
    if (model != 0)
        return tops;
    const int first = slopeMinHidden ? 2 : 1;
    for (int r = first; r <= shownCount && r < 15; ++r)
        tops.emplace_back(r, (r - first) * 385 + 439);
    return tops;
}

namespace {

// A Read All plan written as the reads it stands for.
struct ReadPlan {
    using S = FactoryReadStep;
    std::vector<S> steps;
    void rows(int first, int last) { steps.push_back({S::Rows, first, last, 0, 0}); }
    void row(int r) { rows(r, r); }
    void block(int count, int32_t start, int first, int last)
    {
        steps.push_back({S::Block, first, last, count, start});
    }
    void fromReply(int r) { steps.push_back({S::FromReply, r, r, 0, 0}); }
    void wait() { steps.push_back({S::Wait, 0, 0, 0, 0}); }
    void single(S::Kind kind, int r) { steps.push_back({kind, r, r, 0, 0}); }
};

// The start of the usual first block.
int32_t UsualStart(const FactoryContext& ctx)
{
    return ctx.oldMap ? 337 : 418;
}

// Models 19, 11 and 2 read in a plan of their own; true when the model is one of them.
bool PlanOwnModel(ReadPlan& p, const FactoryContext& ctx)
{
    const int32_t m = ctx.model;
    if (m == 19) {
        p.rows(0, 13);
        return true;
    }
    if (m == 11) {
        p.block(7, 443, 2, 6);
        p.fromReply(0);
        p.wait();
        p.row(1);
        return true;
    }
    if (m == 2) {
        p.block(50, UsualStart(ctx), 0, 12);
        p.fromReply(14);
        p.wait();
        p.block(20, 15, 15, 16);
        p.fromReply(13);
        return true;
    }
    return false;
}

// The first block of rows 0 to 12 (or 11), by model and map.
void PlanFirstBlock(ReadPlan& p, const FactoryContext& ctx)
{
    const int32_t m = ctx.model;
    if (m == 0 && ctx.softVersion >= 578.0f) {
        p.block(50, UsualStart(ctx), 0, 12);
    } else if (m >= 20 && m <= 25) {
        p.block(32, ctx.remote ? 417 : 17, 0, 12);
    } else if (m == 26) {
        p.block(26, 421, 0, 3);
        p.wait();
        p.row(4);
        p.block(22, 427, 5, 12);
    } else {
        p.block(13, UsualStart(ctx), 0, 11);
    }
    p.wait();
}

// A level unit's rows after the first block, by firmware and access level.
void PlanLevelRows(ReadPlan& p, const FactoryContext& ctx, int sensorNoRow)
{
    using S = FactoryReadStep;
    const int32_t m = ctx.model;
    const float sv = ctx.softVersion;
    if (sv >= 306.0f) {
        if (m == 0 && sv >= 578.0f) {
            p.row(14);
        } else {
            p.row(12);
            p.row(14);
        }
        p.row(15);
        if (ctx.dual && m == 0)
            p.single(S::SensorNo, sensorNoRow);
        p.wait();
        p.single(S::Enable, 12);
        p.single(S::Enable, 14);
    } else {
        p.single(S::NotApplicable, 12);
        p.single(S::NotApplicable, 14);
    }
    p.row(13);
    if (sv >= 399.0f && ctx.access >= 7) {
        if (m != 0)
            p.row(15);
        else
            p.row(sv >= 578.0f ? 17 : 16);
    }
    if (m == 1 && FactoryRowShown(15))
        p.row(15);
}

// The rows after the first block: a remote switch's, a switch's operating mode, a level unit's.
void PlanCommonRows(ReadPlan& p, const FactoryContext& ctx, int sensorNoRow)
{
    const int32_t m = ctx.model;
    if (ctx.remote) {
        p.block(3, 19, 13, 14);
        for (int r : {15, 19, 20}) {
            if (FactoryRowShown(r))
                p.row(r);
        }
    } else if (m >= 21 && m <= 26) {
        if (FactoryRowShown(13))
            p.row(13);
    } else {
        PlanLevelRows(p, ctx, sensorNoRow);
    }
}

// Switch kinds 24 to 26: their own rows last; model 26's rows on registers from 4000.
void PlanSwitchOwnRows(ReadPlan& p, const FactoryContext& ctx)
{
    const int32_t m = ctx.model;
    if (m == 24 || m == 25 || m == 26) {
        if (ctx.remote)
            p.rows(16, 19);
        else
            p.rows(14, 17);
    }
    if (m == 26) {
        for (int r : kFactoryModel26NaRows)
            p.single(FactoryReadStep::NotApplicable, r);
        // The block from 4000 begins with row 18's register (ThresholdAnl(V)), so the row is
        // filled from it with rows 19 to 26.
        p.block(26, 4000, 18, 26);
    }
}

}  // namespace

std::vector<FactoryReadStep> FactoryReadAllPlan(const FactoryContext& ctx, int sensorNoRow)
{
    ReadPlan p;
    if (PlanOwnModel(p, ctx))
        return p.steps;
    PlanFirstBlock(p, ctx);
    PlanCommonRows(p, ctx, sensorNoRow);
    PlanSwitchOwnRows(p, ctx);
    return p.steps;
}

}  // namespace vz
