#pragma once

#include <cmath>

namespace vz {

// Sizes and positions of the old windows are in twips; 15 twips make one
// device-independent pixel.
inline constexpr int kTwipsPerPixel = 15;

inline constexpr int TwipsToPx(double twips)
{
    return int(twips >= 0 ? twips / kTwipsPerPixel + 0.5 : twips / kTwipsPerPixel - 0.5);
}

inline constexpr int PxToTwips(int px)
{
    return px * kTwipsPerPixel;
}

} // namespace vz
