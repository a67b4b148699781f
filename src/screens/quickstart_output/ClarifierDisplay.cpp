/*
 * Turns the typed sludge distance into stacked shapes that share the picture height. load() must
 * run first, since it stores that height and fills the offsets tick() subtracts. Each tick then
 * builds a fresh layer table, turns thicknesses into shares and stacks the shapes.
 */
#include "screens/quickstart_output/ClarifierDisplay.h"

#include "core/NumberFormat.h"
#include "core/NumberReader.h"

#include <cmath>

namespace vz {

// The write row cycles 0, 1, 2 across calls and tables, so callers must add exactly three layers
// for the next table to start at row 0 again.
void ClarifierDisplay::AddLayer(LayerTable& table, float top, float bottom)
{
    table[size_t(layerIndex_)][0] = top;
    table[size_t(layerIndex_)][4] = bottom;
    layerIndex_ = layerIndex_ >= 2 ? 0 : layerIndex_ + 1;
}

// Counting stops at the first row whose two bounds are both 0; a layer of zero thickness such as
// 4.5 to 4.5 still counts.
int ClarifierDisplay::CountLayers(const LayerTable& table)
{
    int n = 0;
    while (n < 6 && (table[size_t(n)][0] != 0 || table[size_t(n)][4] != 0))
        ++n;
    return n;
}

void ClarifierDisplay::ComputeLayerHeights(const LayerTable& table, int count)
{
    heights_.resize(size_t(count));
    double total = 0;
    for (int r = 0; r < count; ++r) {
        heights_[size_t(r)][0] = std::fabs(double(table[size_t(r)][4]) - double(table[size_t(r)][0]));
        total += heights_[size_t(r)][0];
    }
    if (total <= 0)
        return;  // nothing to share out: the shapes keep their sizes
    for (int r = 0; r < count; ++r) {
        heights_[size_t(r)][1] = heights_[size_t(r)][0] / total;
        heights_[size_t(r)][2] = double(lPicHeight) * heights_[size_t(r)][1];
    }
}

void ClarifierDisplay::DrawLayers(int count)
{
    const int n = count > kShapes ? kShapes : count;
    for (int s = n; s < kShapes; ++s)
        shapes_[size_t(s)].visible = false;
    // Runs from the last row, the top of the picture, down to row 0, because each top needs the
    // finished shape above it.
    for (int r = n - 1; r >= 0; --r) {
        if (size_t(r) >= heights_.size())
            continue;
        Shape& shape = shapes_[size_t(r)];
        shape.height = heights_[size_t(r)][2];
        if (r == 1 && sSludgeDist > 5.7f && shape.height > 100) {
            shape.height -= 100;
            sludgeOutline_ = kSludgeColour;
        }
        shape.top = r == n - 1 ? 0 : shapes_[size_t(r + 1)].top + shapes_[size_t(r + 1)].height;
    }
}

void ClarifierDisplay::addThree(LayerTable& table)
{
    AddLayer(table, sSludgeDist, float(kTankBottom));
    AddLayer(table, sFlocDist, sSludgeDist);
    AddLayer(table, float(kClearTop), sFlocDist);
}

void ClarifierDisplay::load(int32_t picHeightTw)
{
    LayerTable table{};
    AddLayer(table, 4.5f, 6.0f);
    AddLayer(table, 4.5f, 4.5f);
    AddLayer(table, 1.0f, 4.5f);
    for (Shape& s : shapes_)
        s.visible = true;
    lPicHeight = picHeightTw;
    iLayerCount = CountLayers(table);
    ComputeLayerHeights(table, iLayerCount);
    DrawLayers(iLayerCount);
    for (int k = 0; k <= 30; ++k)
        sFlocOffset[size_t(k)] = 1.5f + float(k) / 100.0f;
    tick();
}

void ClarifierDisplay::tick()
{
    if (const std::optional<double> sludge = NumericText(sludgeText)) {
        sSludgeDist = float(*sludge);
        // Compared before the clamp: an entry of 7 counts as new once, is stored as 6, and the
        // sweep starts on the next tick.
        if (sSludgeDist == sLastSludgeDist) {
            // No new entry: the floc thickness takes one step.
            if (offsetStep >= 30)
                offsetUp = false;
            else if (offsetStep <= 0)
                offsetUp = true;
            offsetStep = int16_t(offsetUp ? offsetStep + 1 : offsetStep - 1);
        }
        if (sSludgeDist > float(kTankBottom)) {
            sSludgeDist = float(kTankBottom);
            sludgeText = QStringLiteral("6");
        }
        const float offset = sFlocOffset[size_t(offsetStep)];
        // An entry of 1.2 is less than any offset, so floc equals sludge and its layer gets no
        // height.
        if (sSludgeDist >= offset)
            flocText = FormatPicture(double(sSludgeDist - offset), QStringLiteral("0.00"));
        else
            flocText = sludgeText;
        sFlocDist = float(NumericText(flocText).value_or(0.0));
    }
    sLastSludgeDist = sSludgeDist;
    LayerTable table{};
    addThree(table);
    iLayerCount = CountLayers(table);
    // Sludge distance 0 makes row 1 all zero and the count 1, yet all three rows must be drawn.
    if (iLayerCount < 3)
        iLayerCount = 3;
    ComputeLayerHeights(table, iLayerCount);
    DrawLayers(iLayerCount);
}

}  // namespace vz
