#pragma once

// Colours as the program writes them, 0x00BBGGRR (red is 0x000000FF), and the system colours
// 0x800000nn, which follow the user's palette.

#include <QColor>
#include <QPalette>

#include <cstdint>
#include <optional>

namespace vz {

// The palette role that stands for system colour nn (0x800000nn); nothing for a plain colour
// or an index without a role.
std::optional<QPalette::ColorRole> SystemColourRole(uint32_t colour);

// The colour: plain values by their red, green and blue bytes, system colours from palette.
QColor ColourFromVb(uint32_t colour, const QPalette& palette);
// The same from the application's palette.
QColor ColourFromVb(uint32_t colour);

}  // namespace vz
