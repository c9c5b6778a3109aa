// Colours the specimen views take from the palette.
// Stand-in until the design system's colour roles land on main: then these
// forward to them.
#pragma once

#include <QColor>
#include <QPalette>

namespace SpecimenColours {

inline bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

// The system red of the light or dark appearance.
inline QColor red(const QPalette &palette)
{
    return isDark(palette) ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

// The palette's text colour at the tertiary opacity.
inline QColor tertiary(const QPalette &palette)
{
    QColor colour = palette.color(QPalette::Text);
    colour.setAlphaF(colour.alphaF() * 0.25);
    return colour;
}

} // namespace SpecimenColours
