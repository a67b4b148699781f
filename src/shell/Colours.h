#pragma once

// Colours as the old windows give them: 0x00BBGGRR values, or system colours
// 0x800000nn that follow the desktop's palette.

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <cstdint>

namespace vz {

inline QColor VbColour(uint32_t value)
{
    if (value & 0x80000000u) {
        const QPalette palette = QApplication::palette();
        switch (value & 0xFFu) {
        case 0x02: return palette.color(QPalette::Highlight);   // active title bar
        case 0x05: return palette.color(QPalette::Base);        // window background
        case 0x08: return palette.color(QPalette::Text);        // window text
        case 0x0C: return palette.color(QPalette::Dark);        // application workspace
        case 0x0F: return palette.color(QPalette::Button);      // button face
        case 0x12: return palette.color(QPalette::ButtonText);  // button text
        default: return palette.color(QPalette::Window);
        }
    }
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

} // namespace vz
