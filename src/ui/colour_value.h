// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colours between the settings' 0x00BBGGRR values and Qt's QColor.
#include <QColor>
#include <cstdint>

namespace tavrel::ui {

inline QColor qColour(std::uint32_t colour) {
    return QColor(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF));
}

inline std::uint32_t colourValue(const QColor& colour) {
    return std::uint32_t(colour.red()) | std::uint32_t(colour.green()) << 8 |
           std::uint32_t(colour.blue()) << 16;
}

}  // namespace tavrel::ui
