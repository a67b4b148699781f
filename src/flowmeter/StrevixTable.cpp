#include "flowmeter/StrevixTable.h"

#include "core/ConnectionString.h"
#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "params/ParamState.h"
#include "params/RegisterMap.h"
#include "platform/Database.h"
#include "platform/Prompts.h"
#include "platform/Waiter.h"
#include "shell/Identification.h"
#include "shell/LaterServices.h"
#include "shell/MainShell.h"
#include "tables/TableTransfer.h"

#include <QLocale>
#include <QPointer>

#include <cmath>

namespace vz {

using tables::kTopPoint;

namespace {

const QString kChanged = QStringLiteral("Changed");
const QString kCrLf = QStringLiteral("\r\n");
constexpr int kFlowUnitBase = kFlowTransmitterUnitOffset;
constexpr int kTimeUnitBase = 28;
constexpr uint16_t RegApplicationType = 16;
constexpr uint16_t RegTimeUnit = 91;
constexpr double kMaxFlowWord = 4294967295.0;
constexpr int kWriteVersion = 394;

QString Fmt(double v, const QString& picture)
{
    return FormatPicture(v, picture);
}

QString Fmt(double v, const char* picture)
{
    return FormatPicture(v, QString::fromLatin1(picture));
}

double DistFactor()
{
    return params().gdDistFactor;
}

int32_t DeviceId()
{
    return shell().glDeviceID;
}

// Val of a field's text with "," read as ".".
double Val(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return LeadingNumber(t);
}

QString Plain(double v)
{
    return QString::number(v, 'g', 15);
}

QString InfoDb()
{
    return GetConnectionString(QStringLiteral("Info"));
}

bool IsRead(const QString& mode)
{
    return mode.compare(QLatin1String("R"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// ---- Units

std::vector<StrevixFlowUnit> StrevixFlowUnits(int32_t modelCode)
{
    std::vector<StrevixFlowUnit> units{
        {QStringLiteral("Cubic Metre (Cm)"), QStringLiteral("CM"), 1.0f, QStringLiteral("0.0000")},
        {QStringLiteral("Cubic Feet (Cf)"), QStringLiteral("FT"), 35.31467f, QStringLiteral("0.0000")},
        {QStringLiteral("Litre (L)"), QStringLiteral("L"), 1000.0f, QStringLiteral("0.0")},
        {QStringLiteral("MLitre (ML)"), QStringLiteral("ML"), 0.001f, QStringLiteral("0.0000")},
        {QStringLiteral("Gallon (G)"), QStringLiteral("G"), 264.1721f, QStringLiteral("0.0")},
    };
    if (modelCode != 8)
        units.insert(units.begin() + 3, {QStringLiteral("KLitre (kL)"), QStringLiteral("KL"), 1.0f, QStringLiteral("0.0000")});
    return units;
}

const std::array<StrevixTimeUnit, 4>& StrevixTimeUnits()
{
    static const std::array<StrevixTimeUnit, 4> units{{
        {QStringLiteral("Sec"), QStringLiteral("S"), 1},
        {QStringLiteral("Min"), QStringLiteral("M"), 60},
        {QStringLiteral("Hour"), QStringLiteral("H"), 3600},
        {QStringLiteral("Day"), QStringLiteral("D"), 86400},
    }};
    return units;
}

// ---- The table

QString RecomputeFlowTablePoints(StrevixTableState& s)
{
    const double span = double(s.lLowLevel) - double(s.lHiLevel);
    if (span < 1)
        return kLowHiSpanText;
    tables::LinTable& t = s.FlowTable;
    t(kTopPoint, 0) = span;
    for (int i = 0; i <= 30; ++i) {
        t(i, 0) = span / 31 * i;
        t(i, 1) = i * 10000.0 / 31;
        t(i, 2) = t(i, 1) / 10000 * t(kTopPoint, 2);
    }
    return {};
}

void InitUniversalFlowTable(StrevixTableState& s)
{
    tables::LinTable& t = s.FlowTable;
    t(kTopPoint, 0) = double(s.lLowLevel) - double(s.lHiLevel);
    t(0, 0) = 0;
    t(0, 1) = 0;
    t(0, 2) = 0;
    t(kTopPoint, 1) = 10000;
    for (int i = 1; i <= 30; ++i)
        for (int c = 0; c < 3; ++c)
            t(i, c) = t(kTopPoint, c);
}

void FlowsFromPercent(StrevixTableState& s)
{
    for (int i = 0; i <= 30; ++i)
        s.FlowTable(i, 2) = s.FlowTable(i, 1) / 10000 * s.FlowTable(kTopPoint, 2);
}

std::optional<double> ShapeFlow(int16_t shape, const std::array<double, 8>& X, double h, double hMax, double qMax,
                                bool absolute)
{
    double q = -1;
    switch (shape) {
    case kElemPowerLaw:
        q = CalcPowerLawFlow(X[3], X[2], h, hMax, qMax, absolute);
        if (!std::isfinite(q))
            return std::nullopt;
        return q;
    case kElemVNotch:
        q = CalcVNotchFlow(X[2], X[3], X[4], h, hMax, qMax, absolute);
        break;
    case kElemRectWeir:
        q = CalcRectWeirFlow(X[2], X[3], X[4], h, hMax, qMax, absolute);
        break;
    case kElemFlume:
        q = CalcFlumeFlow(X[2], X[3], X[4], X[5], h, hMax, qMax, absolute);
        break;
    default:
        return std::nullopt;
    }
    return std::isfinite(q) ? q : -1.0;
}

namespace {

// The power law's fault as the run-time error it would have been.
const QString kInvalidCallText = QStringLiteral("Invalid procedure call or argument");
constexpr int kErrInvalidCall = 5;

}  // namespace

QString ApplyShapeFlows(StrevixTableState& s, const std::array<double, 8>& X, double topHead)
{
    tables::LinTable& t = s.FlowTable;
    const double hMax = X[0] - X[1];
    if (s.blAbsolute) {
        const auto q = ShapeFlow(s.iFlowId, X, topHead, topHead, s.dFlowMax, true);
        if (!q)
            return kInvalidCallText;
        s.dFlowMax = *q;
        t(kTopPoint, 2) = s.dFlowMax * 10000;
    }
    for (int i = 0; i <= 30; ++i) {
        const auto q = ShapeFlow(s.iFlowId, X, t(i, 0) / 1000, hMax, s.dFlowMax, s.blAbsolute);
        if (!q)
            return kInvalidCallText;
        t(i, 2) = 10000 * *q;
        if (t(kTopPoint, 2) > 0)
            t(i, 1) = t(i, 2) / t(kTopPoint, 2) * 10000;
    }
    return {};
}

FlowMaxWords SplitFlowMax(double flow31)
{
    FlowMaxWords w;
    w.rounded = tables::RoundHalfEven(flow31);
    w.high = w.rounded / 65536;
    w.low = w.rounded % 65536;
    return w;
}

std::optional<QString> FlowMaxRefusal(const StrevixTableState& s)
{
    const double f = s.FlowTable(kTopPoint, 2);
    if (f > kMaxFlowWord)
        return QStringLiteral("Max Flow must be <= ") +
               Plain(double(s.sngVolFactor) * kMaxFlowWord * s.lTimeFactor / 10000) + QStringLiteral(".") + kCrLf +
               QStringLiteral("Please change the setting and try again") + kCrLf + kCrLf;
    if (f < 0 || !std::isfinite(f))
        return QStringLiteral("Max Flow must be >= 0.") + kCrLf + QStringLiteral("Please change the setting and try again.") +
               kCrLf + kCrLf;
    return std::nullopt;
}

// ---- Grid

QStringList StrevixGridHeadings(const StrevixTableState& s)
{
    const QString flow = s.timeUnitIndex >= 0
                             ? QStringLiteral("    Flow (") + s.sVolUnit + s.sTimeUnit + QStringLiteral(")")
                             : QStringLiteral("    Flow (") + s.sVolUnit + QStringLiteral(")");
    return {QStringLiteral(" No."), QStringLiteral("Head (") + s.sDistUnit + QStringLiteral(")"), QStringLiteral("  Flow%"),
            flow};
}

QString StrevixCellText(const StrevixTableState& s, int row, int column, double distFactor)
{
    const int p = 32 - row;
    const tables::LinTable& t = s.FlowTable;
    switch (column) {
    case 0:
        return QString::number(33 - row);
    case 1:
        return Fmt(t(p, 0) / 1000 * distFactor, "0.000");
    case 2:
        return Fmt(t(p, 1) / 100, "0.00");
    default:
        return Fmt(double(s.sngVolFactor) * t(p, 2) * s.lTimeFactor / 10000, s.sFlowFormat);
    }
}

uint32_t StrevixRowColour(int row, int16_t flowId)
{
    if (flowId != kStrevixUniversal && (row == 1 || row == 32))
        return 0x008080FF;
    return row % 2 == 1 ? 0x00C0FFFF : 0x80000005;
}

CellPermission allowInput2FMTbl(int row, int column, int16_t flowId)
{
    if (row <= 0 || column <= 0 || row > 32 || column > 3)
        return {false, {}};
    if (flowId == kStrevixUniversal) {
        if (row == 1) {
            static const std::array<QString, 4> top{QString(), QStringLiteral("This value must be = LowLevel - HiLevel."),
                                                    QStringLiteral("This value must be = 100%."),
                                                    QStringLiteral("This value must be = FSV.")};
            return {false, top[std::size_t(column)]};
        }
        if (row == 32 && column == 1)
            return {false, QStringLiteral("This value must be = 0.")};
        return {true, {}};
    }
    if (row == 1 || row == 32)
        return {false, QStringLiteral("Critical Point is Locked")};
    if (column == 3)
        return {false, QStringLiteral("This value cannot be changed.")};
    return {true, {}};
}

QString CheckStrevixCell(int16_t flowId, int row, int column, float v, float above, float below)
{
    float lower = below;
    if (row == 32 && lower == 0)
        lower = -0.001f;
    const float upper = above;
    if (flowId == kStrevixUniversal) {
        if (row == 32 && column == 2) {
            if (v >= 0)
                return {};
            return QStringLiteral("Value must be >= ") + tables::SingleText(below);
        }
        if (v >= lower && v <= upper)
            return {};
        return QStringLiteral("Value must be >= ") + tables::SingleText(below) + QStringLiteral(" and <= ") +
               tables::SingleText(above);
    }
    if (v > lower && v < upper)
        return {};
    return QStringLiteral("Value must be > ") + tables::SingleText(below) + QStringLiteral(" and < ") +
           tables::SingleText(above);
}

QString CommitStrevixCell(StrevixTableState& s, int row, int column, double v, double distFactor,
                          const std::array<double, 8>& X)
{
    tables::LinTable& t = s.FlowTable;
    const int p = 32 - row;
    if (p < 0 || p > kTopPoint)
        return kStrevixUnexpectedText;
    const double unitScale = double(s.sngVolFactor) * s.lTimeFactor;
    if (s.iFlowId != kStrevixUniversal) {
        if (column != 1)
            return kStrevixUnexpectedText;
        t(p, 0) = v * 1000 / distFactor;
        const auto q = ShapeFlow(s.iFlowId, X, t(p, 0) / 1000, X[0] - X[1], s.dFlowMax, s.blAbsolute);
        if (!q)
            return kStrevixUnexpectedText;
        t(p, 2) = 10000 * *q;
        if (t(kTopPoint, 2) == 0)
            return kStrevixUnexpectedText;  // the percentage cannot be computed
        t(p, 1) = t(p, 2) / t(kTopPoint, 2) * 10000;
        return {};
    }
    // Spreads a point's percentage and flow over the untouched points up to 30.
    const auto fillFrom = [&t](int from, double percent, double flow) {
        for (int k = from; k <= 30; ++k) {
            t(k, 1) = percent;
            t(k, 2) = flow;
        }
    };
    switch (column) {
    case 1:
        t(p, 0) = v * 1000 / distFactor;
        if (row >= 3 && t(p + 1, 1) == t(p + 2, 1))
            fillFrom(p + 1, t(kTopPoint, 1), t(kTopPoint, 2));
        return {};
    case 2:
        t(p, 1) = v * 100;
        t(p, 2) = t(p, 1) / 10000 * t(kTopPoint, 2);
        if (t(p, 0) == t(30, 0))
            fillFrom(p, t(p, 1), t(p, 2));
        return {};
    case 3:
        if (unitScale == 0 || t(kTopPoint, 2) == 0)
            return kStrevixUnexpectedText;
        t(p, 2) = v * 10000 / unitScale;
        t(p, 1) = t(p, 2) / t(kTopPoint, 2) * 10000;
        if (t(p, 0) == t(30, 0))
            fillFrom(p, t(p, 1), t(p, 2));
        return {};
    default:
        return kStrevixUnexpectedText;
    }
}

tables::VolumeCurve StrevixCurve(const StrevixTableState& s, double distFactor)
{
    return tables::BuildVolumeCurve(s.FlowTable, distFactor, s.sDistUnit);
}

QString FlowShapePictureFile(int16_t shape)
{
    if (shape < kElemVNotch || shape > kElemFlume)
        return {};
    return QStringLiteral("FlowShape_%1.jpg").arg(shape);
}

// ---- The logic

class StrevixTableLogic::Busy {
public:
    explicit Busy(StrevixTableLogic& l) : l_(l) { ++l_.busy_; }
    ~Busy() { --l_.busy_; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    StrevixTableLogic& l_;
};

StrevixTableLogic::StrevixTableLogic(QObject* parent) : QObject(parent) {}

StrevixTableLogic::~StrevixTableLogic()
{
    if (!unloaded_)
        Form_Unload();
}

std::array<double, 8> StrevixTableLogic::fieldNumbers() const
{
    std::array<double, 8> X{};
    for (std::size_t i = 0; i < 8; ++i) {
        if (!c_.fields[i].visible)
            continue;
        X[i] = Val(c_.fields[i].text);
        if (c_.fields[i].caption.contains(QLatin1Char(')')))
            X[i] /= DistFactor();
    }
    return X;
}

bool StrevixTableLogic::ReadLowHiLevels()
{
    // ReadLevelSpan reads registers 12 and 13 (a block of ten) into a vessel state.
    tables::VesselState levels;
    levels.LowLevel = s_.lLowLevel;
    levels.HiLevel = s_.lHiLevel;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const bool ok = tables::ReadLevelSpan(levels);
        s_.dParamValue[0] = levels.ParamValue[0];
        s_.dParamValue[1] = levels.ParamValue[1];
        if (ok) {
            s_.lLowLevel = levels.LowLevel;
            s_.lHiLevel = levels.HiLevel;
            return true;
        }
        if (unloaded_)
            return false;
    }
    return false;
}

void StrevixTableLogic::showLevelFields()
{
    if (s_.lLowLevel >= 0)
        c_.fields[0].text = Fmt(s_.lLowLevel / 1000.0 * DistFactor(), "0.000");
    if (s_.lHiLevel >= 0)
        c_.fields[1].text = Fmt(s_.lHiLevel / 1000.0 * DistFactor(), "0.000");
}

void StrevixTableLogic::showFlowMax()
{
    c_.flowMaxText =
        Fmt(s_.FlowTable(kTopPoint, 2) / 10000 * double(s_.sngVolFactor) * s_.lTimeFactor, s_.sFlowFormat);
}

void StrevixTableLogic::showCurve(bool shown)
{
    c_.curveShown = shown;
    c_.commandTag[2] = shown ? QStringLiteral("Shown") : QString();
    c_.commandCaption[2] = shown ? QStringLiteral("Hide Graph") : QStringLiteral("Show Graph");
    c_.commandToolTip[2] = shown ? QStringLiteral("Hide Linearization") : QStringLiteral("Show Linearization");
}

void StrevixTableLogic::showShapeFields(int16_t shape)
{
    for (int i = 2; i <= 7; ++i) {
        StrevixField& f = c_.fields[std::size_t(i)];
        const FlowElementParam* e = shape == kStrevixUniversal ? nullptr : elements_.at(shape, i - 2);
        f.visible = e && !e->label.isEmpty();
        if (f.visible)
            f.caption = FlowElementName(*e, DistFactor()) + QStringLiteral(":");
    }
}

QString StrevixTableLogic::fieldDisplay(int index, double paramValue) const
{
    const FlowElementParam* e = elements_.at(s_.iFlowId, index - 2);
    if (!e || e->divisor == 0)
        return Plain(paramValue);
    return Fmt(paramValue / e->divisor * (e->length ? DistFactor() : 1.0), e->format);
}

void StrevixTableLogic::SetFlowTableControlsEnabled(bool enabled)
{
    c_.inputsEnabled = enabled;
    c_.commandEnabled[1] = enabled;
    c_.commandEnabled[2] = enabled;
    const bool write = enabled && shell().identity.SoftVersion >= kWriteVersion && s_.lLowLevel >= 0;
    c_.commandEnabled[0] = write;
    c_.commandEnabled[3] = write;
    c_.absoluteEnabled = enabled && s_.iFlowId != kStrevixUniversal;
    update();
}

void StrevixTableLogic::Form_Load()
{
    Busy busy(*this);
    QPointer<StrevixTableLogic> self(this);
    s_.lLowLevel = -1;
    s_.lHiLevel = -1;
    elements_.init();
    s_.iSavedFlowId = kStrevixUniversal;
    s_.sngVolFactor = 1000;
    s_.lTimeFactor = 1;
    c_.absoluteChecked = true;
    s_.blAbsolute = true;
    s_.dFlowMax = 100000;
    flowUnits_ = StrevixFlowUnits(shell().identity.ModelCode);
    c_.flowUnits.clear();
    for (const StrevixFlowUnit& u : flowUnits_)
        c_.flowUnits << u.entry;
    c_.timeUnits.clear();
    for (const StrevixTimeUnit& u : StrevixTimeUnits())
        c_.timeUnits << u.entry;
    s_.lAmpSerialNo = int32_t(params().gvParamTable.at(10, 0, ParamColumn::WorkingValue).toNumber());
    s_.iFlowId = s_.iSavedFlowId;
    s_.dParamLimit = 200 * DistFactor();
    showShapeFields(s_.iFlowId);
    c_.absoluteEnabled = false;

    const bool levels = ReadLowHiLevels();
    if (!self || unloaded_)
        return;
    if (!levels) {
        SetStatusPanel(kReadLowHiFailedText);
        for (int i = 0; i <= 2; ++i)
            c_.commandEnabled[std::size_t(i)] = false;
        c_.curveShown = false;
        c_.fields[0].text.clear();
        c_.fields[1].text.clear();
        update();
        return;
    }
    showLevelFields();
    for (int i = 0; i <= 2; ++i)
        c_.commandEnabled[std::size_t(i)] = true;

    s_.byFlowUnitIndex = 0;
    cboMeasure_Change(1, 0);
    cboMeasure_Change(0, 0);

    const bool unitRead = ReadRegisters(DeviceId(), RegUnitIndex, 1);
    if (!self || unloaded_)
        return;
    if (unitRead) {
        const int value = tables::ReplyWord(0);
        const int v = shell().identity.ModelCode == 8 ? value - kFlowUnitBase : value;
        if (v >= 0 && v < int(flowUnits_.size())) {
            cboMeasure_Change(0, v);
            s_.byFlowUnitIndex = v;
        } else {
            SetStatusPanel(QStringLiteral("Flow Unit value is: ") + QString::number(value) + QStringLiteral(";"));
        }
    } else {
        SetStatusPanel(QStringLiteral("Read Flow Unit Failed;"));
    }
    if (shell().identity.ModelCode == 8) {
        const bool timeRead = ReadRegisters(DeviceId(), RegTimeUnit, 1);
        if (!self || unloaded_)
            return;
        if (timeRead) {
            const int value = tables::ReplyWord(0);
            const int v = value - kTimeUnitBase;
            if (v >= 0 && v < 4)
                cboMeasure_Change(1, v);
            else
                AppendStatusPanel(QString::number(value) + QStringLiteral(";"));
        } else {
            AppendStatusPanel(QStringLiteral("Read Time Unit Failed;"));
        }
    }
    for (StrevixField& f : c_.fields)
        f.tag.clear();
    c_.flowMaxTag.clear();
    c_.picture.clear();
    if (c_.commandTag[2].isEmpty())
        showCurve(true);

    const double flowMax = ReadMultiRegisterValue(RegFlowMax, 2, QStringLiteral("Read flow max"));
    if (!self || unloaded_)
        return;
    s_.FlowTable(kTopPoint, 2) = flowMax;
    InitUniversalFlowTable(s_);
    update();
}

void StrevixTableLogic::Form_Activate()
{
    ShellState& sh = shell();
    sh.ActiveFrmNo = kWindowNumber;
    sh.gFormOpen[kWindowNumber] = kWindowNumber;
    s_.sDistUnit = DistFactor() > 1 ? QStringLiteral("ft") : QStringLiteral("m");
    c_.fields[0].caption = QStringLiteral("Low Level (") + s_.sDistUnit + QStringLiteral("): ");
    c_.fields[1].caption = QStringLiteral("Hi Level (") + s_.sDistUnit + QStringLiteral("): ");
    showLevelFields();
    if (busy_ == 0) {
        // Write Flow needs the firmware that holds the table, and the levels it writes again.
        const bool write = sh.identity.SoftVersion >= kWriteVersion && s_.lLowLevel >= 0;
        c_.commandEnabled[0] = write;
        c_.commandEnabled[3] = write;
    }
    s_.lAmpSerialNo = int32_t(params().gvParamTable.at(10, 0, ParamColumn::WorkingValue).toNumber());
    showFlowMax();
    if (s_.timeUnitIndex >= 0)
        c_.flowMaxCaption = QStringLiteral("Flow Max(") + s_.sVolUnit + s_.sTimeUnit + QStringLiteral("):");
    update();
}

void StrevixTableLogic::Form_Deactivate()
{
    if (s_.iFlowId != kStrevixUniversal && !unloaded_)
        ReadWriteShapeParams(QStringLiteral("W"));
}

void StrevixTableLogic::Form_Unload()
{
    if (unloaded_)
        return;
    if (s_.iFlowId != kStrevixUniversal)
        ReadWriteShapeParams(QStringLiteral("W"));
    unloaded_ = true;
    shell().gFormOpen[kWindowNumber] = 0;
}

// ---- Units and flow maximum

void StrevixTableLogic::unitTail()
{
    if (c_.commandTag[1] == QLatin1String("Read"))
        return;
    if (s_.timeUnitIndex >= 0)
        c_.flowMaxCaption = QStringLiteral("Flow Max: (") + s_.sVolUnit + s_.sTimeUnit + QStringLiteral(")  ");
    FlowsFromPercent(s_);
}

void StrevixTableLogic::cboMeasure_Change(int index, int listIndex)
{
    const bool reading = c_.commandTag[1] == QLatin1String("Read");
    if (index == 0) {
        if (listIndex < 0 || listIndex >= int(flowUnits_.size()))
            return;
        s_.flowUnitIndex = listIndex;
        c_.flowUnitIndex = listIndex;
        const float p = reading ? 0.0f : s_.sngVolFactor;
        const StrevixFlowUnit& u = flowUnits_[std::size_t(listIndex)];
        s_.sVolUnit = u.letters;
        s_.sngVolFactor = u.factor;
        s_.sFlowFormat = u.format;
        if (s_.sngVolFactor == p) {
            update();
            return;
        }
    } else if (index == 1) {
        if (listIndex < 0 || listIndex >= 4)
            return;
        s_.timeUnitIndex = listIndex;
        c_.timeUnitIndex = listIndex;
        if (!reading)
            s_.lPrevTimeFactor = s_.lTimeFactor;
        const StrevixTimeUnit& u = StrevixTimeUnits()[std::size_t(listIndex)];
        s_.lTimeFactor = u.factor;
        s_.sTimeUnit = u.letter;
        if (s_.lTimeFactor == s_.lPrevTimeFactor) {
            update();
            return;
        }
    } else {
        return;
    }
    showFlowMax();
    unitTail();
    update();
}

void StrevixTableLogic::cboMeasure2_Edit(const QString& text, bool mark)
{
    c_.flowMaxText = text;
    if (mark)
        c_.flowMaxTag = kChanged;
}

void StrevixTableLogic::cboMeasure_Validate(int index)
{
    if (index != 2 || busy_ > 0)
        return;
    applyFlowMaxEntry();
}

void StrevixTableLogic::applyFlowMaxEntry()
{
    if (c_.flowMaxTag.isEmpty())
        return;
    const double scale = double(s_.sngVolFactor) * s_.lTimeFactor;
    const double v = scale != 0 ? Val(c_.flowMaxText) / scale : 0;
    if (v == s_.dFlowMax)
        return;
    Busy busy(*this);
    SetFlowTableControlsEnabled(false);
    const std::array<double, 8> X = fieldNumbers();
    s_.FlowTable(kTopPoint, 2) = v * 10000;
    s_.dFlowMax = v;
    c_.flowMaxText = Fmt(double(s_.sngVolFactor) * s_.dFlowMax * s_.lTimeFactor, s_.sFlowFormat);
    if (s_.iFlowId == kStrevixUniversal) {
        FlowsFromPercent(s_);
    } else {
        const QString fault = ApplyShapeFlows(s_, X, s_.FlowTable(kTopPoint, 0) / 1000);
        if (!fault.isEmpty()) {
            ShowStatus(kErrInvalidCall, fault);
            showFlowMax();
        } else {
            c_.flowMaxText = Fmt(double(s_.sngVolFactor) * s_.dFlowMax * s_.lTimeFactor, s_.sFlowFormat);
        }
    }
    c_.flowMaxTag.clear();
    SetFlowTableControlsEnabled(true);
}

void StrevixTableLogic::chkAbsolute_Click(bool checked)
{
    c_.absoluteChecked = checked;
    s_.blAbsolute = checked;
    cboMeasure_Validate(2);
    update();
}

// ---- Buttons

void StrevixTableLogic::cmdFunction_Click(int index)
{
    if (busy_ > 0)
        return;
    Busy busy(*this);
    QPointer<StrevixTableLogic> self(this);
    SetFlowTableControlsEnabled(false);
    SetStatusPanel(QString());
    switch (index) {
    case 0:
        lastWrite_ = false;
        if (const auto refusal = FlowMaxRefusal(s_))
            Prompts::instance().message(*refusal, Prompts::OKOnly, Prompts::Critical,
                                        QStringLiteral("Invalid Full Scale Value"));
        else
            lastWrite_ = WriteFlowTableToDevice();
        break;
    case 1:
        c_.commandTag[1] = QStringLiteral("Read");
        ReadFlowTableFromDevice();
        if (!self)
            return;
        c_.commandTag[1].clear();
        FlowsFromPercent(s_);
        break;
    case 2:
        showCurve(c_.commandTag[2].isEmpty());
        break;
    default:
        break;
    }
    if (!self || unloaded_)
        return;
    SetFlowTableControlsEnabled(true);
}

void StrevixTableLogic::cmdRead_Click(const QString& address)
{
    if (busy_ > 0)
        return;
    Busy busy(*this);
    c_.dataHi.clear();
    c_.dataLo.clear();
    c_.data.clear();
    if (address.trimmed().isEmpty()) {
        SetStatusPanel(QStringLiteral("Please enter address."));
        update();
        return;
    }
    const double a = std::nearbyint(Val(address));
    const int32_t reg = a > 65535 || a < 0 ? -1 : int32_t(a);
    if (reg >= 0 && ReadRegisters(DeviceId(), reg, 1)) {
        const QByteArray& rx = core().gbyRxBuf;
        const auto hi = uint8_t(rx[3]);
        const auto lo = uint8_t(rx[4]);
        c_.dataHi = QString::number(hi);
        c_.dataLo = QString::number(lo);
        c_.data = QString::number(MakeWord(hi, lo));
    } else {
        SetStatusPanel(QStringLiteral("Cannot read from address ") + Plain(a));
    }
    update();
}

// ---- Fields and toggles

void StrevixTableLogic::txtParameter_Change(int index, const QString& text)
{
    StrevixField& f = c_.fields[std::size_t(index)];
    f.text = text;
    if (Val(text) > s_.dParamLimit) {
        const QString label = f.caption.trimmed();
        SetStatusPanel(label.left(label.size() - 1) + QStringLiteral(" must be smaller than ") + Plain(s_.dParamLimit));
        const double last = s_.dParamValue[std::size_t(index)];
        const FlowElementParam* e = index >= 2 ? elements_.at(s_.iFlowId, index - 2) : nullptr;
        if (index < 2 || (e && e->length))
            f.text = Plain(last / 1000 * DistFactor());
        else
            f.text = fieldDisplay(index, last);
    } else {
        f.tag = kChanged;
    }
    update();
}

void StrevixTableLogic::txtParameter_Validate(int index)
{
    SetStatusPanel(QString());
    StrevixField& f = c_.fields[std::size_t(index)];
    if (f.tag != kChanged || busy_ > 0)
        return;
    const double shown = Val(f.text);
    double v = shown;
    const bool length = f.caption.contains(QLatin1Char(')'));
    if (length)
        v /= DistFactor();
    const FlowElementParam* e = index >= 2 ? elements_.at(s_.iFlowId, index - 2) : nullptr;
    const double factor = index < 2 ? 1000 : (e ? e->divisor : 0);
    if (v * factor == s_.dParamValue[std::size_t(index)])
        return;
    // An element dimension outside its limits (a throat of 0, an angle of 180 degrees) would
    // turn the table into failed or meaningless flows: refused, the last good value back.
    if (e) {
        const QString refusal = FlowElementRefusal(*e, shown, DistFactor());
        if (!refusal.isEmpty()) {
            f.text = fieldDisplay(index, s_.dParamValue[std::size_t(index)]);
            f.tag.clear();
            SetStatusPanel(refusal);
            update();
            return;
        }
    }

    Busy busy(*this);
    QPointer<StrevixTableLogic> self(this);
    SetFlowTableControlsEnabled(false);
    bool ok = true;
    QString message;
    const auto writeLevel = [&](int reg, int32_t n, int32_t& level, int qsRow, const QString& failed) {
        if (!WriteRegister(DeviceId(), reg, n)) {
            message = failed;
            return false;
        }
        level = n;
        if (shell().gFormOpen[0] == 1)
            QuickStartScreens::instance().setRowText(qsRow, Fmt(n / 1000.0 * DistFactor(), "0.000"));
        return true;
    };
    const double mm = std::nearbyint(v * 1000);
    const QString tooHigh = Fmt(65.535 * DistFactor(), "0.000") + QStringLiteral(" ") + s_.sDistUnit;
    if (index == 0) {
        if (mm > 65535) {
            message = QStringLiteral("LowLevel must be <= ") + tooHigh;
            ok = false;
        } else if (s_.lHiLevel < mm) {
            ok = writeLevel(RegLowLevel, int32_t(mm), s_.lLowLevel, 0, QStringLiteral("Write LowLevel Failed"));
        } else {
            message = QStringLiteral("LowLevel must be > HiLevel");
            ok = false;
        }
    } else if (index == 1) {
        if (mm > 65535) {
            message = QStringLiteral("HiLevel must be <= ") + tooHigh;
            ok = false;
        } else if (mm < s_.lLowLevel) {
            ok = writeLevel(RegHiLevel, int32_t(mm), s_.lHiLevel, 1, QStringLiteral("Write HiLevel Failed"));
        } else {
            message = QStringLiteral("HiLevel must be < LowLevel");
            ok = false;
        }
    }
    if (!self || unloaded_)
        return;

    QString fault;
    if (ok) {
        if (index < 2)
            f.text = Fmt(v * DistFactor(), "0.000");
        else if (e)
            f.text = Fmt(v * (length ? DistFactor() : 1.0), e->format);
        if (s_.iFlowId == kStrevixUniversal) {
            if (index < 2) {
                tables::VesselState moved;
                moved.LowLevel = s_.lLowLevel;
                moved.HiLevel = s_.lHiLevel;
                moved.table = s_.FlowTable;
                tables::MoveUniversalTop(moved);
                s_.FlowTable = moved.table;
            }
        } else {
            const std::array<double, 8> X = fieldNumbers();
            const double hMax = X[0] - X[1];
            s_.dFlowMax = s_.FlowTable(kTopPoint, 2) / 10000;
            if (index < 2)
                RecomputeFlowTablePoints(s_);
            fault = ApplyShapeFlows(s_, X, hMax);
            if (s_.blAbsolute)
                showFlowMax();
        }
        s_.dParamValue[std::size_t(index)] = v * factor;
    }
    if (!ok) {
        f.text = Fmt(s_.dParamValue[std::size_t(index)] / 1000 * DistFactor(), "0.000");
        SetStatusPanel(message);
    } else if (!fault.isEmpty()) {
        ShowStatus(kErrInvalidCall, fault);
    }
    f.tag.clear();
    SetFlowTableControlsEnabled(true);
}

void StrevixTableLogic::togVessel_MouseUp(int16_t index)
{
    if (index == s_.iFlowId || busy_ > 0)
        return;
    Busy busy(*this);
    if (s_.iFlowId != kStrevixUniversal)
        ReadWriteShapeParams(QStringLiteral("W"));
    showShapeFields(index);
    s_.iFlowId = index;
    if (index == kStrevixUniversal) {
        c_.picture.clear();
        c_.absoluteEnabled = false;
        if (c_.commandTag[2].isEmpty())
            showCurve(true);
        InitUniversalFlowTable(s_);
    } else {
        c_.picture = FlowShapePictureFile(index);
        c_.absoluteEnabled = c_.inputsEnabled;
        ReadWriteShapeParams(QStringLiteral("R"));
        RecomputeFlowTablePoints(s_);
        s_.dFlowMax = 0;
        c_.flowMaxTag = kChanged;
        applyFlowMaxEntry();
    }
    update();
}

QString StrevixTableLogic::commitCell(int row, int column, const QString& text, float above, float below)
{
    SetStatusPanel(QString());
    const CellPermission allowed = allowInput2FMTbl(row, column, s_.iFlowId);
    if (!allowed.allowed) {
        if (!allowed.status.isEmpty())
            SetStatusPanel(allowed.status);
        return allowed.status.isEmpty() ? QStringLiteral(" ") : allowed.status;
    }
    Busy busy(*this);
    QPointer<StrevixTableLogic> self(this);
    const auto typed = float(Val(text));
    WaitMs(200);
    if (!self || unloaded_)
        return QStringLiteral(" ");
    const QString range = CheckStrevixCell(s_.iFlowId, row, column, typed, above, below);
    if (!range.isEmpty()) {
        SetStatusPanel(range);
        return range;
    }
    const QString fault = CommitStrevixCell(s_, row, column, Val(text), DistFactor(), fieldNumbers());
    if (!fault.isEmpty())
        SetStatusPanel(fault);
    update();
    return fault;
}

// ---- Stored settings

namespace {

QString ShapeLabelColumn(int field)
{
    return QStringLiteral("ParameterLabel%1").arg(field + 1);
}

QString ShapeValueColumn(int field)
{
    return QStringLiteral("Parameter%1").arg(field + 1);
}

QString VesselValueColumn(int field)
{
    return QStringLiteral("\"%1Parameter\"").arg(field + 1);
}

}  // namespace

void StrevixTableLogic::ReadWriteShapeParams(const QString& mode)
{
    if (s_.iFlowId == kStrevixUniversal)
        return;
    const QString failed = QStringLiteral("Get Shape Failed");
    Database db;
    if (!db.open(InfoDb(), Database::Mode::ReadWrite)) {
        SetStatusPanel(failed);
        return;
    }
    if (IsRead(mode)) {
        const auto r = db.query(QStringLiteral("SELECT * FROM FlowShape_tbl WHERE FlowID = ?"), {int(s_.iFlowId)});
        if (!r || r->isEmpty()) {
            SetStatusPanel(failed);
            return;
        }
        for (int i = 2; i <= 7; ++i) {
            if (r->value(0, ShapeLabelColumn(i)).isNull())
                continue;
            const double value = r->value(0, ShapeValueColumn(i)).toDouble();
            s_.dParamValue[std::size_t(i)] = value;
            c_.fields[std::size_t(i)].text = fieldDisplay(i, value);
        }
        return;
    }
    QStringList sets;
    QVariantList binds;
    for (int i = 2; i <= 7; ++i) {
        if (!c_.fields[std::size_t(i)].visible)
            continue;
        sets << ShapeValueColumn(i) + QStringLiteral(" = ?");
        binds << s_.dParamValue[std::size_t(i)];
    }
    const auto exists = db.query(QStringLiteral("SELECT FlowID FROM FlowShape_tbl WHERE FlowID = ?"), {int(s_.iFlowId)});
    if (!exists || exists->isEmpty()) {
        SetStatusPanel(failed);
        return;
    }
    if (sets.isEmpty())
        return;
    binds << int(s_.iFlowId);
    if (!db.exec(QStringLiteral("UPDATE FlowShape_tbl SET ") + sets.join(QStringLiteral(", ")) +
                     QStringLiteral(" WHERE FlowID = ?"),
                 binds))
        SetStatusPanel(failed);
}

bool StrevixTableLogic::ReadWriteFlowSettings(const QString& mode)
{
    const bool reading = IsRead(mode);
    const QString failed = reading ? QStringLiteral("Get flow settings failed") : QStringLiteral("Save flow settings failed");
    if (s_.lAmpSerialNo == 0) {
        SetStatusPanel(tables::kNoSerialNumberText);
        return false;
    }
    Database db;
    if (!db.open(InfoDb(), Database::Mode::ReadWrite)) {
        SetStatusPanel(failed);
        return false;
    }
    const int type = tables::kFlowRecordType;
    const auto r = db.query(QStringLiteral("SELECT * FROM Vessel_tbl WHERE AmpSerialNo = ? AND Type = ?"),
                            {s_.lAmpSerialNo, type});
    if (!r) {
        SetStatusPanel(failed);
        return false;
    }
    if (reading) {
        if (r->isEmpty()) {
            SetStatusPanel(QStringLiteral("No record saved in DB"));
            return false;
        }
        bool result = true;
        if (LeadingNumber(r->value(0, QStringLiteral("FullValue")).toString()) != s_.FlowTable(kTopPoint, 2)) {
            SetStatusPanel(QStringLiteral("Flow Max Read doesn't Match Value Saved in DB"));
            result = false;
        }
        const QVariant id = r->value(0, QStringLiteral("VesselID"));
        if (!id.isNull())
            s_.iSavedFlowId = int16_t(id.toInt());
        for (int i = 2; i <= 7; ++i) {
            const QVariant v = r->value(0, QStringLiteral("%1Parameter").arg(i + 1));
            const double value = v.isNull() ? 0 : LeadingNumber(v.toString());
            const FlowElementParam* e = elements_.at(s_.iSavedFlowId, i - 2);
            StrevixField& f = c_.fields[std::size_t(i)];
            if (value != 0 && e && e->divisor != 0) {
                f.text = Fmt(value / e->divisor * (e->length ? DistFactor() : 1.0), e->format);
                s_.dParamValue[std::size_t(i)] = value;
            } else {
                f.text = Fmt(DistFactor(), "0.000");
                s_.dParamValue[std::size_t(i)] = 1000;
            }
        }
        return result;
    }
    const auto maxVolume = RoundToLong(s_.dFlowMax);
    const auto fullValue = RoundToLong(s_.FlowTable(kTopPoint, 2));
    if (!maxVolume || !fullValue) {
        SetStatusPanel(failed);
        return false;
    }
    QStringList columns{QStringLiteral("VesselID"), QStringLiteral("MaxVolume"), QStringLiteral("FullValue")};
    QVariantList binds{int(s_.iFlowId), *maxVolume, *fullValue};
    for (int i = 2; i <= 7; ++i) {
        if (!c_.fields[std::size_t(i)].visible)
            continue;
        columns << VesselValueColumn(i);
        binds << Fmt(s_.dParamValue[std::size_t(i)], "0.000");
    }
    bool ok = false;
    if (r->isEmpty()) {
        columns << QStringLiteral("AmpSerialNo") << QStringLiteral("Type");
        binds << s_.lAmpSerialNo << type;
        QStringList marks;
        for (qsizetype k = 0; k < columns.size(); ++k)
            marks << QStringLiteral("?");
        ok = db.exec(QStringLiteral("INSERT INTO Vessel_tbl (") + columns.join(QStringLiteral(", ")) +
                         QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                     binds);
    } else {
        QStringList sets;
        for (const QString& c : columns)
            sets << c + QStringLiteral(" = ?");
        binds << s_.lAmpSerialNo << type;
        ok = db.exec(QStringLiteral("UPDATE Vessel_tbl SET ") + sets.join(QStringLiteral(", ")) +
                         QStringLiteral(" WHERE AmpSerialNo = ? AND Type = ?"),
                     binds);
    }
    if (!ok) {
        SetStatusPanel(failed);
        return false;
    }
    return true;
}

// ---- Reading the table

void StrevixTableLogic::takeSavedShape()
{
    s_.iFlowId = s_.iSavedFlowId;
    showShapeFields(s_.iFlowId);
    c_.picture = FlowShapePictureFile(s_.iFlowId);
}

bool StrevixTableLogic::ReadFlowTableFromDevice()
{
    QPointer<StrevixTableLogic> self(this);
    const auto gone = [&] { return !self || unloaded_; };
    const auto closingFailure = [&](const QString& note) {
        SetStatusPanel(note);
        AppendStatusPanel(QStringLiteral("Read Flow Table Failed"));
        return false;
    };
    bool result = true;
    s_.lPrevTimeFactor = 1;
    SetStatusPanel(QStringLiteral("Reading Flow Unit..."));
    bool ok = ReadRegisters(DeviceId(), RegUnitIndex, 1);
    if (gone())
        return false;
    if (!ok)
        return closingFailure(QStringLiteral("Read Flow Unit Failed; "));
    const int u = tables::ReplyWord(0) - kFlowUnitBase;
    if (u >= 0 && u < int(flowUnits_.size())) {
        cboMeasure_Change(0, u);
        s_.byFlowUnitIndex = u;
    }
    SetStatusPanel(QStringLiteral("Reading Flow Time Unit..."));
    ok = ReadRegisters(DeviceId(), RegTimeUnit, 1);
    if (gone())
        return false;
    if (!ok)
        return closingFailure(QStringLiteral("Read Flow Time Unit Failed; "));
    const int t = tables::ReplyWord(0) - kTimeUnitBase;
    if (t >= 0 && t < 4)
        cboMeasure_Change(1, t);

    SetStatusPanel(QStringLiteral("Reading Flow Table..."));
    ok = ReadRegisters(DeviceId(), RegFlowMax, 2);
    if (gone())
        return false;
    tables::LinTable& table = s_.FlowTable;
    if (ok) {
        table(kTopPoint, 2) = double(tables::ReplyWord(0)) * 65536 + tables::ReplyWord(1);
    } else {
        result = false;
        SetStatusPanel(QStringLiteral("Read Flow Max Failed; "));
        table(kTopPoint, 2) = 0;
    }
    showFlowMax();
    update();

    ok = ReadRegisters(DeviceId(), RegTableReadBack, 64);
    if (gone())
        return false;
    if (!ok) {
        SetStatusPanel(QStringLiteral("Read Flow Table Failed; "));
        return false;
    }
    for (int i = 0; i <= 30; ++i) {
        table(i, 0) = tables::ReplyWord(2 * i);
        table(i, 1) = tables::ReplyWord(2 * i + 1);
        table(i, 2) = table(i, 1) / 10000 * table(kTopPoint, 2);
    }

    for (;;) {
        const bool levels = ReadLowHiLevels();
        if (gone())
            return false;
        if (levels)
            break;
        c_.fields[0].text.clear();
        c_.fields[1].text.clear();
        update();
        const Prompts::Result answer = Prompts::instance().message(
            kReadLowHiFailedText + kCrLf + kCrLf +
                QStringLiteral("Select 'Retry' to Re-Read Low/Hi Level, 'Cancel' to Stop Reading.") + kCrLf,
            Prompts::RetryCancel, Prompts::Critical, tables::kReadLowHiTitle);
        if (gone() || answer != Prompts::Retry)
            return false;
    }
    c_.fields[0].text = Fmt(s_.lLowLevel / 1000.0 * DistFactor(), "0.000");
    c_.fields[1].text = Fmt(s_.lHiLevel / 1000.0 * DistFactor(), "0.000");
    table(kTopPoint, 0) = double(s_.lLowLevel) - double(s_.lHiLevel);
    table(kTopPoint, 1) = 10000;
    if (!ReadWriteFlowSettings(QStringLiteral("R")))
        result = false;
    else if (s_.iSavedFlowId != s_.iFlowId)
        takeSavedShape();
    if (s_.iFlowId != kStrevixUniversal) {
        // The fields of the shape now hold the stored dimensions.
        s_.dFlowMax = table(kTopPoint, 2) / 10000;
    }
    update();
    if (result)
        SetStatusPanel(QStringLiteral("Read Flow Table Successfully"));
    return result;
}

// ---- Writing the table

bool StrevixTableLogic::WriteFlowTableToDevice()
{
    QPointer<StrevixTableLogic> self(this);
    const tables::TableVariant& v = tables::FlowTableVariant();
    ProgressBarView* progress = MainShell::current() ? &MainShell::current()->view() : nullptr;
    const int32_t unit = DeviceId();
    bool pauseSent = false;
    bool restartSent = false;
    const auto stopped = [&] { return !self || unloaded_; };
    // Every ending with failure: the step's note, the run command after a pause (unless the
    // restart was sent), the closing text.
    const auto fail = [&](const QString& note) {
        if (progress)
            progress->hideProgressBar();
        if (!note.isEmpty())
            SetStatusPanel(note);
        if (pauseSent && !restartSent && !WriteRegister(unit, RegCommand, CmdRun))
            AppendStatusPanel(tables::kRunFailedText);
        AppendStatusPanel(v.writeFailed);
        return false;
    };
    const auto write = [&](int reg, int64_t value) {
        return value >= 0 && value <= 65535 && WriteRegister(unit, reg, int32_t(value));
    };

    const tables::TableWords words = tables::WordsOf(s_.FlowTable);
    const FlowMaxWords flowMax = SplitFlowMax(s_.FlowTable(kTopPoint, 2));
    // A point that does not fit its register is refused before anything is sent.
    for (int i = 0; i <= 30; ++i) {
        const auto out = [](int64_t w) { return w < 0 || w > 65535; };
        if (out(words.level[std::size_t(i)]) || out(words.percent[std::size_t(i)])) {
            SetStatusPanel(QStringLiteral("Point ") + QString::number(i + 1) +
                           QStringLiteral(" cannot be written: its values must lie within 0 to 65535; "));
            AppendStatusPanel(v.writeFailed);
            return false;
        }
    }

    for (;;) {
        SetStatusPanel(QStringLiteral("Pausing Transducer..."));
        pauseSent = true;
        if (!write(RegCommand, CmdPause))
            return fail(QStringLiteral("Pause Transducer Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);
        SetStatusPanel(QStringLiteral("UnLocking Data..."));
        if (!write(RegUnlock, kUnlockTableCode))
            return fail(QStringLiteral("UnLock Data Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);
        WaitMs(400);
        if (stopped())
            return fail(tables::kStoppedText);
        switch (tables::CheckTableReady(v, progress, stopped)) {
        case tables::TableReady::Yes:
            break;
        case tables::TableReady::Cancelled:
            restartSent = true;
            return fail(QString());
        case tables::TableReady::Stopped:
            return fail(tables::kStoppedText);
        }
        if (progress)
            progress->hideProgressBar();

        SetStatusPanel(v.writing);
        for (int i = 0; i <= 30; ++i) {
            if (!write(TableWriteLevelRegister(i), words.level[std::size_t(i)]))
                return fail(QStringLiteral("Write Head Failed; "));
            if (stopped())
                return fail(tables::kStoppedText);
            if (!write(TableWriteVolumeRegister(i), words.percent[std::size_t(i)]))
                return fail(v.percentFailed);
            if (stopped())
                return fail(tables::kStoppedText);
        }
        if (!write(RegFlowMax, flowMax.high))
            return fail(QStringLiteral("Write Flow Max Higher Bytes Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);
        if (!write(RegFlowMax + 1, flowMax.low))
            return fail(QStringLiteral("Write Flow Max Lower Bytes Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);

        SetStatusPanel(QStringLiteral("Confirming Data..."));
        std::array<uint16_t, 64> read{};
        bool verified = true;
        bool blockRead = ReadRegisters(unit, RegTableWrite, 62);
        if (stopped())
            return fail(tables::kStoppedText);
        if (blockRead) {
            for (int k = 0; k < 62; ++k)
                read[std::size_t(k)] = tables::ReplyWord(k);
        } else {
            SetStatusPanel(v.readBackFailed);
            verified = false;
        }
        const bool maxRead = ReadRegisters(unit, RegFlowMax, 2);
        if (stopped())
            return fail(tables::kStoppedText);
        if (maxRead) {
            read[62] = tables::ReplyWord(0);
            read[63] = tables::ReplyWord(1);
        } else {
            SetStatusPanel(QStringLiteral("Read Flow Max Failed; "));
            verified = false;
        }
        tables::VerificationRecord record = tables::Verify(words, read);
        if (!blockRead) {
            record.level.fill(-1);
            record.percent.fill(-1);
        }
        if (!maxRead)
            record.fsv = -1;
        if (!verified || record.differs()) {
            const Prompts::Result answer = Prompts::instance().message(
                tables::VerificationText(words, record, v), Prompts::RetryCancel, Prompts::Critical,
                tables::kVerifyBoxTitle);
            if (stopped())
                return fail(tables::kStoppedText);
            if (answer == Prompts::Retry)
                continue;  // a new pass, from the pause
            return fail(QString());
        }

        SetStatusPanel(QStringLiteral("Storing Data..."));
        if (!write(RegCommand, CmdStoreTable))
            return fail(QStringLiteral("Store Data Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);
        SetStatusPanel(QStringLiteral("Writing flow unit..."));
        const int model = shell().identity.ModelCode;
        if (!write(RegUnitIndex, s_.flowUnitIndex + (model == 8 ? kFlowUnitBase : 0)))
            return fail(QStringLiteral("Write Flow Unit Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);
        SetStatusPanel(QStringLiteral("Writing Flow Time Unit..."));
        if (!write(RegTimeUnit, s_.timeUnitIndex + kTimeUnitBase))
            return fail(QStringLiteral("Write Flow Time Unit Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);
        SetStatusPanel(QStringLiteral("Changing Display Mode to Flow Table..."));
        if (!write(RegDisplayMode, 0))
            return fail(QStringLiteral("Write Display Mode Failed; "));
        SetDisplayMode(0);
        if (stopped())
            return fail(tables::kStoppedText);
        SetStatusPanel(QStringLiteral("Changing Application Type..."));
        if (!write(RegApplicationType, 0))
            return fail(QStringLiteral("Write Application Type Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);
        if (shell().gFormOpen[0] == 1 && shell().identity.SoftVersion >= 393)
            QuickStartScreens::instance().setRowListIndex(10, 0);
        SetStatusPanel(QStringLiteral("Saving Low Level and Hi Level..."));
        if (!write(RegLowLevel, s_.lLowLevel))
            return fail(QStringLiteral("Save Low level Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);
        if (!write(RegHiLevel, s_.lHiLevel))
            return fail(QStringLiteral("Save Hi level Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);

        const bool saved = ReadWriteFlowSettings(QStringLiteral("W"));
        if (saved)
            SetStatusPanel(v.writeSucceeded);
        if (progress)
            progress->hideProgressBar();
        return saved;
    }
}

}  // namespace vz
