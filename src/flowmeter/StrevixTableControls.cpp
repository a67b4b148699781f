/*
 * Converts the table's state into the texts, captions and enabled flags of the controls, and reads
 * the typed fields back as numbers. The functions keep nothing between calls; they work on the
 * controls and state passed in. ShowShapeFields sets the visibility and captions that
 * StrevixFieldNumbers relies on, so after a change of shape it must run before the numbers are
 * read.
 */
#include "flowmeter/StrevixTableControls.h"

#include "core/LeadingNumber.h"
#include "flowmeter/StrevixText.h"

namespace vz {

using strevix::Fmt;
using strevix::Plain;
using tables::kTopPoint;

namespace {

constexpr int32_t kWriteVersion = 394;

}  // namespace

std::array<double, 8> StrevixFieldNumbers(const StrevixTableControls& c, double distFactor)
{
    std::array<double, 8> X{};
    for (std::size_t i = 0; i < 8; ++i) {
        if (!c.fields[i].visible)
            continue;
        X[i] = LeadingDecimal(c.fields[i].text);
        // A ")" in the caption is the only mark of a length, so rewording a caption can change the
        // conversion. With a factor of 2, a shown 3.0 becomes 1.5.
        if (c.fields[i].caption.contains(QLatin1Char(')')))
            X[i] /= distFactor;
    }
    return X;
}

std::array<bool, 8> StrevixFieldsShown(const StrevixTableControls& c)
{
    std::array<bool, 8> shown{};
    for (std::size_t i = 0; i < 8; ++i)
        shown[i] = c.fields[i].visible;
    return shown;
}

void ShowLevelFields(StrevixTableControls& c, const StrevixTableState& s, double distFactor)
{
    // A negative level leaves the field's text as it was. A level of 1500 with a factor of 2 is
    // formatted from 3.0.
    if (s.lLowLevel >= 0)
        c.fields[0].text = Fmt(s.lLowLevel / 1000.0 * distFactor, "0.000");
    if (s.lHiLevel >= 0)
        c.fields[1].text = Fmt(s.lHiLevel / 1000.0 * distFactor, "0.000");
}

QString StrevixFlowMaxText(const StrevixTableState& s)
{
    return Fmt(s.FlowTable(kTopPoint, 2) / 10000 * double(s.sngVolFactor) * s.lTimeFactor, s.sFlowFormat);
}

void ShowCurve(StrevixTableControls& c, bool shown)
{
    c.curveShown = shown;
    c.commandTag[2] = shown ? QStringLiteral("Shown") : QString();
    c.commandCaption[2] = shown ? QStringLiteral("Hide Graph") : QStringLiteral("Show Graph");
    c.commandToolTip[2] = shown ? QStringLiteral("Hide Linearization") : QStringLiteral("Show Linearization");
}

void ShowShapeFields(StrevixTableControls& c, const FlowElementTable& elements, int16_t shape, double distFactor)
{
    for (int i = 2; i <= 7; ++i) {
        StrevixField& f = c.fields[std::size_t(i)];
        // Fields 2 to 7 map to the shape's parameters 0 to 5; a null element hides the field and
        // its old caption stays.
        const FlowElementParam* e = shape == kStrevixUniversal ? nullptr : elements.at(shape, i - 2);
        f.visible = e && !e->label.isEmpty();
        if (f.visible)
            f.caption = FlowElementName(*e, distFactor) + QStringLiteral(":");
    }
}

QString StrevixFieldText(const FlowElementTable& elements, int16_t shape, int index, double paramValue,
                         double distFactor)
{
    const FlowElementParam* e = elements.at(shape, index - 2);
    // Without an element or with a zero divisor there is nothing to scale by, so the value is
    // shown unscaled.
    if (!e || e->divisor == 0)
        return Plain(paramValue);
    return Fmt(paramValue / e->divisor * (e->length ? distFactor : 1.0), e->format);
}

bool StrevixWriteOffered(const StrevixTableState& s, float softVersion)
{
    return softVersion >= kWriteVersion && s.lLowLevel >= 0;
}

void EnableTableControls(StrevixTableControls& c, const StrevixTableState& s, bool enabled, float softVersion)
{
    c.inputsEnabled = enabled;
    c.commandEnabled[1] = enabled;
    c.commandEnabled[2] = enabled;
    // Commands 0 and 3 also need a low level that is not negative, so call this again once the
    // level or version changes.
    const bool write = enabled && StrevixWriteOffered(s, softVersion);
    c.commandEnabled[0] = write;
    c.commandEnabled[3] = write;
    c.absoluteEnabled = enabled && s.iFlowId != kStrevixUniversal;
}

}  // namespace vz
