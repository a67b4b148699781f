/*
 * Runs the diagnostics window for switch models: it lays out the controls, decodes the live block,
 * and draws the switch lines, the bar and the traces. arrange writes the model's row edits into
 * the parameter table and then places either the engineering or the compact layout. For live data,
 * decode notes the percent and drops the known switch points when the unit's change count moves;
 * setSwOnOff reads them again and draws their lines, traces adds one step to the scenes and the
 * history, and rowsAfterTraces rewrites the row texts. The percent scale is shared by the lines
 * and the bar.
 */
#include "diagnostics/SwitchView.h"

#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "diagnostics/DiagLogicSupport.h"
#include "params/ParamState.h"
#include "params/ParameterScreen.h"
#include "params/RegisterMap.h"
#include "params/SwitchRegisters.h"

#include <QPointer>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <variant>

namespace vz::diag {

using namespace detail;

SwitchViewHost::~SwitchViewHost() = default;

DiagSwitchView::DiagSwitchView(DiagControls& controls, PlotScene& chart, PlotScene& echo, ReadingsHistory& history,
                               SwitchViewHost& host)
    : controls_(controls)
    , chartScene_(chart)
    , echoScene_(echo)
    , history_(history)
    , host_(host)
{
}

void DiagSwitchView::resetCounts()
{
    // With the counts at 0, the next decode takes any nonzero change count as a change and has the
    // switch points read again, and any positive measure count lights the lamp.
    SwitchSpan = -1;
    ChangeCount = MeasureCount = 0;
}

void DiagSwitchView::applyRowEdits()
{
    const int32_t model = Model();
    ParamTable& t = Table();
    // The model's diagnostics rows in the parameter table.
    for (const SwitchRowEdit& e : SwitchRowEdits(model)) {
        t.set(kDiagMenu, e.row, ParamColumn::Label, ParamCell(e.label));
        // An empty field is skipped, so the table keeps the value it had for that column.
        if (e.resolution) {
            if (const auto* whole = std::get_if<int32_t>(&*e.resolution))
                t.set(kDiagMenu, e.row, ParamColumn::resolution, ParamCell(int(*whole)));
            else
                t.set(kDiagMenu, e.row, ParamColumn::resolution, ParamCell(std::get<double>(*e.resolution)));
        }
        if (e.format)
            t.set(kDiagMenu, e.row, ParamColumn::dataFormat, ParamCell(*e.format));
        if (e.addressNew)
            t.set(kDiagMenu, e.row, ParamColumn::AddressDecNew, ParamCell(int(*e.addressNew)));
    }
    if (model == 26) {
        // A factor above 1 stands for feet. Row 0 gets the factor as well but no suffix, because
        // its caption comes from the value kind.
        const double factor = params().gdDistFactor;
        const bool feet = factor > 1.0;
        for (int r : {1, 6, 11})
            t.set(kDiagMenu, r, ParamColumn::LabelSuffix, ParamCell(feet ? QStringLiteral("(ft):") : QStringLiteral("(m):")));
        // In metres the factor is written as 1 too, so that a switch back from feet shows metres.
        for (int r : {0, 1, 6, 11})
            t.set(kDiagMenu, r, ParamColumn::DisplayFactor, ParamCell(feet ? factor : 1.0));
    }
}

void DiagSwitchView::arrange()
{
    const int32_t model = Model();
    ParameterScreen& screen = host_.switchScreen();
    // The common part goes first: it writes the labels and new addresses that the compact layout
    // copies, and it sets row heights that the compact layout then lowers for its own stack.
    arrangeCommon(model, screen);
    if (picture2Clicked_)
        arrangeEngineering(screen);
    else
        arrangeCompact(model, screen);
    // Raised once the whole layout stands, so that a new version number goes with finished places.
    ++controls_.layoutVersion;
    changed();
}

void DiagSwitchView::arrangeCommon(int32_t model, ParameterScreen& screen)
{
    controls_.switchView = true;
    controls_.echoControlsVisible = false;
    controls_.mapControlsVisible = false;

    applyRowEdits();

    controls_.valueKinds = ValueKindEntries(model);
    // Set back to the first kind because the list was just replaced; the caption of row 0 below
    // relies on entry 0 being the chosen one.
    controls_.valueKindIndex = 0;
    controls_.thirdSelectorVisible = false;
    controls_.analogMidScale = false;
    controls_.analogLabel1Colour = kRelayColour;
    controls_.analogLabel1Tag.clear();
    controls_.analogScaleLabels[1] = QStringLiteral("Relay");
    controls_.analogScaleLabels[0] = QStringLiteral("0%");
    controls_.analogScaleTops[0] = 2120;
    controls_.analogScaleLabels[4] = QStringLiteral("100%");
    controls_.analogScaleTops[4] = 400;
    // The old lines are painted over here and drawnLines_ is emptied, so the next drawSwitchLines
    // draws them anew even at the same height.
    eraseSwitchLines();
    if (ParamLabel* label = screen.labParameter(0))
        label->setCaption(controls_.valueKinds[0] + QStringLiteral(": "));

    // Only x, width and height are common to both layouts; the y places are left to the layout
    // that follows.
    for (int i = 0; i < kLiveRows; ++i) {
        controls_.rowPlaces[size_t(i)].label.setX(9400);
        controls_.rowPlaces[size_t(i)].box.setX(10550);
        controls_.rowPlaces[size_t(i)].boxWidth = 1300;
        controls_.rowPlaces[size_t(i)].height = 330;
    }
    controls_.percentBoxWidth = 1100;
    for (int k = 0; k < 3; ++k) {
        controls_.switchRowPlaces[size_t(k)].label.setX(9400);
        controls_.switchRowPlaces[size_t(k)].box.setX(10550);
        controls_.switchRowPlaces[size_t(k)].boxWidth = 1300;
    }
}

// Engineering layout: the switch rows below the visible rows.
void DiagSwitchView::arrangeEngineering(ParameterScreen& screen)
{
    controls_.engineeringView = true;
    // Counts the visible live rows to find the first free slot. With 14 of them the switch rows
    // start at 14 x 345 + 15 = 4845, the height corvEngView uses as a fixed place.
    int n = 0;
    for (int i = 0; i < kLiveRows; ++i)
        if (ParamComboBox* box = screen.cboParameter(i); box && box->Visible())
            ++n;
    for (int k = 0; k < 3; ++k) {
        const double top = (n + k) * 345.0 + 15;
        controls_.switchRowPlaces[size_t(k)].label.setY(top);
        controls_.switchRowPlaces[size_t(k)].box.setY(top);
    }
    controls_.percentBoxesAt = QPointF(9400, (n + 3) * 345.0 + 15);
    controls_.togLogAt = QPointF(10620, 6330);
    controls_.echoViewVisible = true;
    controls_.clientSizeTw = QSizeF(11900, 6770);
}

// Compact switch view.
void DiagSwitchView::arrangeCompact(int32_t model, ParameterScreen& screen)
{
    ParamTable& t = Table();
    controls_.engineeringView = false;
    // First choice of place by model; it may still move down below, once the height of the stack
    // is known.
    controls_.togLogAt = model >= 24 ? QPointF(10640, 3450) : QPointF(10620, 2170);
    controls_.echoViewVisible = false;
    controls_.clientSizeTw = QSizeF(11900, CompactSwitchHeight(model, Soft()) - 462);
    // Labels of the stack are 255 high, their boxes 270, so that the stack ends above the "Log"
    // toggle's place.
    constexpr double kLabelHeight = 255;
    for (int k = 0; k < 3; ++k) {
        const double top = k * 345.0 + 360;
        controls_.switchRowPlaces[size_t(k)].label.setY(top);
        controls_.switchRowPlaces[size_t(k)].box.setY(top);
    }
    // The stack starts 10 below the third switch row, whose top is 2 x 345 + 360 = 1050.
    double top = controls_.switchRowPlaces[2].label.y() + controls_.switchRowPlaces[2].height + 10;
    const std::vector<int> rows = CompactSwitchRows(model, Soft());
    std::array<bool, kLiveRows> shown{};
    for (int r : rows) {
        shown[size_t(r)] = true;
        controls_.rowPlaces[size_t(r)].label.setY(top);
        // The box sits 10 above its label. With a pitch of 275 and a box height of 270, 5 units
        // stay free between one box and the next.
        controls_.rowPlaces[size_t(r)].box.setY(top - 10);
        controls_.rowPlaces[size_t(r)].height = 270;
        top += kLabelHeight + 20;
    }
    // The percent boxes under the stack at their whole width. Where they reach the "Log" toggle's
    // line, the toggle goes a line lower and the window grows by as much, so that neither the
    // boxes nor the toggle are squeezed.
    controls_.percentBoxesAt = QPointF(9400, top);
    // With the toggle at 2170 and the boxes at 1940, their lower edge 2210 passes it: lower is
    // 1940 + 345 - 2170 = 115, so the toggle goes to 2285 and the window grows by 115.
    if (top + 270 > controls_.togLogAt.y()) {
        const double lower = top + 345 - controls_.togLogAt.y();
        controls_.togLogAt.ry() += lower;
        controls_.clientSizeTw.rheight() += lower;
    }
    // Starts at 1, so row 0 keeps its visibility and the caption arrangeCommon gave it.
    for (int r = 1; r < kLiveRows; ++r) {
        ParamComboBox* box = screen.cboParameter(r);
        ParamLabel* label = screen.labParameter(r);
        if (!box || !label)
            continue;
        box->setVisible(shown[size_t(r)]);
        label->setVisible(shown[size_t(r)]);
        if (!shown[size_t(r)])
            continue;
        label->setCaption(t.at(kDiagMenu, r, ParamColumn::Label).toText()
                          + t.at(kDiagMenu, r, ParamColumn::LabelSuffix).toText());
        // Copied for shown rows only; a hidden row has left the loop above and keeps its address.
        t.set(kDiagMenu, r, ParamColumn::AddressDec, t.at(kDiagMenu, r, ParamColumn::AddressDecNew));
    }
}

void DiagSwitchView::setPercentTexts(const QString& bottom, const QString& top)
{
    // The texts are compared as written, so "80" in place of "80%" counts as a change. The tag is
    // what makes setSwitchPercentScale erase the old lines before it takes the new scale.
    if (bottom != controls_.percent1Text || top != controls_.percent2Text)
        controls_.percent2Tag = QStringLiteral("Changed");
    controls_.percent1Text = bottom;
    controls_.percent2Text = top;
    changed();
}

int DiagSwitchView::firstSwitchRow() const
{
    // With the percent kind chosen, decode fills row 0 from the live block itself, so the rows to
    // be handled separately begin at 1.
    return IsSwitchModel(Model()) && controls_.valueKindIndex == 0 ? 1 : 0;
}

void DiagSwitchView::eraseSwitchLines()
{
    if (!scaleTaken_ || !drawnLines_)
        return;
    // The lines drawn last, drawn again in the chart's back colour.
    const double on = SwitchChartY(SwOnPercent, scale_.top, scale_.range);
    const double off = SwitchChartY(SwOffPercent, scale_.top, scale_.range);
    chartScene_.line({0, on}, {kChartWidth, on}, kBlack);
    chartScene_.line({0, off}, {kChartWidth, off}, kBlack);
    drawnLines_.reset();
}

void DiagSwitchView::drawSwitchLines(uint32_t onColour, uint32_t offColour)
{
    // Without a scale taken from the boxes, scale_ would not match what they show, so the first
    // drawing takes it.
    if (!scaleTaken_)
        setSwitchPercentScale();
    const double on = SwitchChartY(SwOnPercent, scale_.top, scale_.range);
    const double off = SwitchChartY(SwOffPercent, scale_.top, scale_.range);
    // A line already standing at its place is not drawn again.
    const bool standing = drawnLines_ && drawnLinesClears_ == chartScene_.clearCount() && drawnLines_->first == on
        && drawnLines_->second == off;
    if (!standing) {
        chartScene_.line({0, on}, {kChartWidth, on}, onColour);
        chartScene_.line({0, off}, {kChartWidth, off}, offColour);
        drawnLines_ = std::make_pair(on, off);
        drawnLinesClears_ = chartScene_.clearCount();
    }
    controls_.switchLineLabels = {QStringLiteral("SwOn"), QStringLiteral("SwOff")};
    // The SwOn text goes 200 above its line and the SwOff text starts at its own line.
    controls_.switchLineTops = {on - 200, off};
}

// Works out the switch points in percent and shows them as lines and texts. Returns false when the
// span rounds to 0, when the view or its host goes away during a read, or when the switch points
// could not be read; in the last case the texts are still filled, on the failed back colour. A
// model that is no switch returns true with nothing drawn.
bool DiagSwitchView::setSwOnOff(const SwitchReadings& in)
{
    // Kept as a whole number; it is the divisor of both percents below, so a span of 0 has to end
    // the call here.
    SwitchSpan = int32_t(RoundHalfEven(std::abs(in.highPoint - in.lowPoint)));
    if (SwitchSpan <= 0)
        return false;
    const int32_t model = Model();
    if (!IsSwitchModel(model))
        return true;
    // Checked after each register read, before any member is used: the view may be destroyed while
    // the read runs. The null test must stand left of the host test, because host_ is itself a
    // member.
    QPointer<DiagSwitchView> self(this);
    bool result = true;
    // A negative raw value means not read yet; decode sets one after a change in the unit. A
    // failed read leaves the values as they were, so the next call tries again.
    if (SwOnRaw < 0 || SwOffRaw < 0) {
        const uint16_t address = SwitchSensorRegister(RegSwitchOnPoint, GetIsRemoteSwitch() && model != 26);
        const bool ok = ReadRegisters(shell().glDeviceID, address, 2);
        if (self.isNull() || host_.switchHostUnloaded())
            return false;
        if (ok) {
            SwOnRaw = ReplyRegister(0);
            SwOffRaw = ReplyRegister(1);
        } else {
            SetStatusPanel(QStringLiteral("Reading of Sw On/Off failed."));
            result = false;
        }
    }

    ShellState& sh = shell();
    double probeCal = sh.ProbeCal;
    if (host_.switchSensorSoftVersion() > 127 && model != 21) {
        // The span stands in for a missing calibration in the local value only; the shell's
        // ProbeCal is left alone on this branch.
        if (probeCal < 1)
            probeCal = SwitchSpan;
    } else {
        ReadProbeCal();
        if (self.isNull() || host_.switchHostUnloaded())
            return false;
        sh.ProbeCal = GetProbeCal();
        probeCal = sh.ProbeCal;
    }
    // Counts fall as the percent rises: with probeCal 2000, span 2000 and a raw 500 the result is
    // 75. The lines and texts below read these percents, so they come after.
    SwOnPercent = (probeCal - SwOnRaw) / SwitchSpan * 100;
    SwOffPercent = float((probeCal - SwOffRaw) / SwitchSpan * 100);

    drawSwitchLines(kSwOnColour, kSwOffColour);
    controls_.switchPointBack = result ? kBlack : kRowFailed;
    const int kind = controls_.valueKindIndex;
    controls_.switchPointTexts = {SwitchPointText(kind, model, SwOnRaw, SwOnPercent),
                                  SwitchPointText(kind, model, SwOffRaw, SwOffPercent)};
    changed();
    return result;
}

void DiagSwitchView::setSwitchPercentScale()
{
    if (!IsSwitchModel(Model()))
        return;
    // The old lines must be erased while scale_ still holds the scale they were drawn with. Before
    // the first scale there are none to erase, and the tag stays set for the next call.
    if (scaleTaken_ && controls_.percent2Tag == QLatin1String("Changed")) {
        eraseSwitchLines();
        controls_.percent2Tag.clear();
    }
    scale_ = SwitchPercentScale(controls_.percent1Text, controls_.percent2Text);
    scaleTaken_ = true;
    // The scale labels show the boxes as they were; rewritten boxes show from the next call.
    controls_.analogScaleLabels[0] = scale_.bottomLabel;
    controls_.analogScaleLabels[4] = scale_.topLabel;
    controls_.percent1Text = scale_.bottomText;
    controls_.percent2Text = scale_.topText;
    changed();
}

void DiagSwitchView::DrawSwitchBar()
{
    // The bar's picture shows the bar range over 1850 units, top at 0.
    barScene_.clear();
    const double range = scale_.range;
    const double unit = 1850.0 / range;
    // The level is the distance from the top, in percent. On a scale from 20 to 80, a percent of
    // 50 gives 60 - 30 = 30, so the box fills the lower half, from 925 to 1850. The clamp keeps a
    // percent below the scale as an empty bar and one above it as a full bar.
    const double level = std::clamp(range - (SwitchPercent - scale_.bottom), 0.0, range);
    barScene_.box({0, level * unit}, {kBarWidth, kBarHeight}, kGreen);
    const auto line = [&](const QString& text, uint32_t colour) {
        const double v = LeadingNumber(text);
        const double y = (range - (v - scale_.bottom)) * unit;
        barScene_.line({0, y}, {kBarWidth, y}, colour);
    };
    // The marks are taken from the texts shown in the switch rows, so setSwOnOff has to fill those
    // first. They are not clamped as the level is.
    line(controls_.switchPointTexts[0], kSwOnColour);
    line(controls_.switchPointTexts[1], kSwOffColour);
}

void DiagSwitchView::corvEngView()
{
    ShellState& sh = shell();
    // Below access priority 7 nothing changes at all, neither places nor addresses.
    if (sh.gbyAccessPriority < 7)
        return;
    ParameterScreen& screen = host_.switchScreen();
    ParamTable& t = Table();
    for (int i = 0; i < kLiveRows; ++i) {
        ParamComboBox* box = screen.cboParameter(i);
        ParamLabel* label = screen.labParameter(i);
        if (!box || !label)
            continue;
        box->setVisible(true);
        label->setVisible(true);
        label->setCaption(t.at(kDiagMenu, i, ParamColumn::Label).toText()
                          + t.at(kDiagMenu, i, ParamColumn::LabelSuffix).toText());
        // A row of type 1 offers a list, so its drop button appears on focus; other rows never
        // show one.
        const bool list = int(t.at(kDiagMenu, i, ParamColumn::Type).toNumber()) == 1;
        box->setShowDropButtonWhen(list ? kDropButtonFocus : kDropButtonNever);
        // Every row is read at its new-map address from now on.
        t.set(kDiagMenu, i, ParamColumn::AddressDec, t.at(kDiagMenu, i, ParamColumn::AddressDecNew));
        controls_.rowPlaces[size_t(i)].label.setX(9400);
        controls_.rowPlaces[size_t(i)].box.setX(10550);
        controls_.rowPlaces[size_t(i)].boxWidth = 1300;
    }
    for (int k = 0; k < 3; ++k) {
        controls_.switchRowPlaces[size_t(k)].label = QPointF(9400, k * 345.0 + 4845);
        controls_.switchRowPlaces[size_t(k)].box = QPointF(10550, k * 345.0 + 4845);
        controls_.switchRowPlaces[size_t(k)].boxWidth = 1300;
    }
    controls_.percentBoxesAt = QPointF(9400, 3 * 345.0 + 4845);
    controls_.togLogAt = QPointF(10620, 6330);
    controls_.clientSizeTw = QSizeF(11900, 6770);
    controls_.echoViewVisible = true;
    controls_.engineeringView = true;
    // Until these are set, the entries may be 0, which traces draws in black.
    for (int r = 1; r <= 6; ++r)
        controls_.engineeringColours[size_t(r - 1)] = kEngineeringColours[r - 1];
    controls_.mapControlsVisible = false;
    ++controls_.layoutVersion;
    changed();
}

void DiagSwitchView::decode(const LiveBlockPlan& plan)
{
    // Finds a register in the reply by its distance from RegLowPoint. The plan's offset counts two
    // per register, hence the halving: with offset 10, the register two after RegLowPoint is reply
    // register 5 + 2 = 7.
    const auto reg = [&plan](uint16_t r) { return ReplyRegister(plan.offset / 2 + (r - RegLowPoint)); };
    ParameterScreen& screen = host_.switchScreen();
    if (ParamComboBox* box = screen.cboParameter(kFirstValueBox)) {
        box->setText(QString::number(reg(RegSwitchState)));
        box->setBackColor(kRowOk);
    }
    // The unit counts in tenths of a percent: 755 becomes 75.5.
    SwitchPercent = reg(RegSwitchPercent) / 10.0;
    if (ParamComboBox* box = screen.cboParameter(kFirstValueBox + 1)) {
        box->setText(FormatPicture(SwitchPercent, QStringLiteral("0.00")));
        box->setBackColor(kRowOk);
    }
    if (controls_.valueKindIndex == 0) {
        if (ParamComboBox* row0 = screen.cboParameter(0)) {
            row0->setText(FormatGeneral(SwitchPercent));
            row0->setBackColor(kRowOk);
        }
    }
    // A change of the switch points in the unit: they are read again.
    const int32_t changes = reg(RegSwitchChangeCount);
    // One negative value is enough, as setSwOnOff reads both points again when either is below 0.
    if (changes != ChangeCount)
        SwOnRaw = -1;
    ChangeCount = changes;
    const int32_t measures = reg(RegSwitchMeasureCount);
    // Only a rising count lights the lamp; a lower one, as after a restart of the count, just
    // becomes the new base.
    if (measures > MeasureCount)
        controls_.lampColour = kGreen;
    MeasureCount = measures;
    changed();
}

// Draws one step, from x - step to the current chart x, and stores the same heights in the
// history. The history row must have been begun before the call, since set writes to the row at
// index() and throws when the table is full.
void DiagSwitchView::traces(int32_t step, const SwitchReadings& in)
{
    ShellState& sh = shell();
    const double x = sh.glChartX;
    // Engineering traces of rows 1 to 6 on the echo picture, while the span is valid.
    if (in.lowPoint > in.highPoint) {
        const double top = kEngineeringTraceTop;
        for (int r = 1; r <= 6; ++r) {
            const double raw = Table().at(kDiagMenu, r, ParamColumn::WorkingValue).toNumber();
            const double y = SwitchTraceY(raw, in.lowPoint, in.highPoint, top);
            const uint32_t colour = controls_.engineeringColours[size_t(r - 1)] ? controls_.engineeringColours[size_t(r - 1)]
                                                                               : kBlack;
            echoScene_.line({x - step, SwitchTracePrevY[size_t(r - 1)]}, {x, y}, colour);
            // Both ends are stored in the columns from which RedrawSwitchHistory draws row r, so a
            // redraw gives the same line. The new height then becomes the start of the next step.
            history_.set(2 * r + 2, SwitchTracePrevY[size_t(r - 1)]);
            history_.set(2 * r + 3, y);
            SwitchTracePrevY[size_t(r - 1)] = y;
        }
    }
    // The relay trace, its label and its edges.
    const double level = in.relayOn ? kRelayOnLevel : kRelayOffLevel;
    chartScene_.line({x - step, level}, {x, level}, kRelayColour);
    // The tag is empty after each layout, so the label is placed on the first step even when the
    // relay has not changed. With the tops from arrangeCommon, on gives 400 - 200 = 200 and off
    // gives 2120 + 200 = 2320.
    if (controls_.analogLabel1Tag.isEmpty() || in.relayOn != RelayOnPrev) {
        controls_.analogScaleTops[1] = in.relayOn ? controls_.analogScaleTops[4] - 200 : controls_.analogScaleTops[0] + 200;
        controls_.analogLabel1Tag = QStringLiteral("Set");
    }
    // The edge stands at the start of the step, where the old level ends. RelayOnPrev may be
    // updated only after this test.
    if (in.relayOn != RelayOnPrev) {
        if (in.relayOn)
            chartScene_.line({x - step, kRelayOffLevel}, {x - step, kRelayOnLevel}, kRelayColour);
        else
            chartScene_.line({x - step, kRelayOnLevel}, {x - step, kRelayOffLevel}, kRelayColour);
    }
    history_.set(16, level);
    RelayOnPrev = in.relayOn;
    // endSample has not yet counted this row, so index 0 means the first sample, whose time labels
    // the chart's left end.
    if (history_.index() == 0)
        controls_.distanceLabels[0] = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

// Writes the converted texts over the plain row values. The order matters, as later steps
// overwrite earlier ones: the "N/A" texts of the engineering view come last.
void DiagSwitchView::rowsAfterTraces(const SwitchReadings& in)
{
    const int32_t model = Model();
    ParameterScreen& screen = host_.switchScreen();
    const ParamTable& t = Table();
    const auto raw = [&t](int row) { return int32_t(t.at(kDiagMenu, row, ParamColumn::WorkingValue).toNumber()); };
    const auto show = [&screen](int row, const QString& text) {
        if (ParamComboBox* box = screen.cboParameter(row))
            box->setText(text);
    };
    if (in.lowPoint > in.highPoint) {
        DrawSwitchBar();
        ParamComboBox* row0 = screen.cboParameter(0);
        // The back colour serves as the row's status: only a row that was read well is converted,
        // so a failed one keeps its text.
        if (row0 && row0->BackColor() == kRowOk && controls_.valueKindIndex == 1) {
            show(0, SwitchRowZeroText(model, raw(0)));
            // SwitchRowText has no conversion for model 21, so the loop further down leaves these
            // frequencies standing.
            if (model == 21)
                for (int r = 1; r <= 6; ++r)
                    show(r, SwitchFrequencyText(raw(r)));
        }
    }
    // Runs whatever the span or value kind; a row without a conversion keeps the text it has.
    for (int r = 1; r <= 6; ++r)
        if (const std::optional<QString> text = SwitchRowText(model, r, raw(r)))
            show(r, *text);
    if (picture2Clicked_ && shell().gbyAccessPriority > 1) {
        for (int r = 1; r <= 6; ++r)
            if (ParamComboBox* box = screen.cboParameter(r))
                box->setBackColor(kBlack);
        if (model == 22 || model == 23) {
            show(6, QStringLiteral("N/A"));
            show(11, QStringLiteral("N/A"));
        } else if (model == 21) {
            show(11, QStringLiteral("N/A"));
        }
    }
    changed();
}

}  // namespace vz::diag
