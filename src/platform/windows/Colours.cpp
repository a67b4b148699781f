#include "platform/windows/Colours.h"

#include <QGuiApplication>

namespace vz {

namespace {
constexpr uint32_t kSystemFlag = 0x80000000u;
}  // namespace

std::optional<QPalette::ColorRole> SystemColourRole(uint32_t colour)
{
    if ((colour & kSystemFlag) == 0)
        return std::nullopt;
    switch (colour & 0xFFu) {
    case 0x00: return QPalette::Button;          // scroll bars
    case 0x01: return QPalette::Window;          // desktop
    case 0x02: return QPalette::Highlight;       // active title bar
    case 0x03: return QPalette::Mid;             // inactive title bar
    case 0x04: return QPalette::Window;          // menu bar
    case 0x05: return QPalette::Base;            // window background
    case 0x06: return QPalette::Shadow;          // window frame
    case 0x07: return QPalette::WindowText;      // menu text
    case 0x08: return QPalette::Text;            // window text
    case 0x09: return QPalette::HighlightedText; // active title bar text
    case 0x0A: return QPalette::Window;          // active border
    case 0x0B: return QPalette::Window;          // inactive border
    case 0x0C: return QPalette::Mid;             // application workspace
    case 0x0D: return QPalette::Highlight;       // highlight
    case 0x0E: return QPalette::HighlightedText; // highlight text
    case 0x0F: return QPalette::Button;          // button face
    case 0x10: return QPalette::Dark;            // button shadow
    case 0x11: return QPalette::PlaceholderText; // grey (disabled) text
    case 0x12: return QPalette::ButtonText;      // button text
    case 0x13: return QPalette::WindowText;      // inactive title bar text
    case 0x14: return QPalette::Light;           // button highlight
    case 0x15: return QPalette::Shadow;          // 3D dark shadow
    case 0x16: return QPalette::Midlight;        // 3D light
    case 0x17: return QPalette::ToolTipText;     // tool tip text
    case 0x18: return QPalette::ToolTipBase;     // tool tip background
    default: return std::nullopt;
    }
}

QColor ColourFromVb(uint32_t colour, const QPalette& palette)
{
    if (colour & kSystemFlag) {
        const std::optional<QPalette::ColorRole> role = SystemColourRole(colour);
        return palette.color(role.value_or(QPalette::Window));
    }
    return QColor(int(colour & 0xFFu), int((colour >> 8) & 0xFFu), int((colour >> 16) & 0xFFu));
}

QColor ColourFromVb(uint32_t colour)
{
    return ColourFromVb(colour, QGuiApplication::palette());
}

}  // namespace vz
