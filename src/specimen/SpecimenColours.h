// The compare overlay's red, in the light and the dark appearance.
// The design system's colour roles have no red yet; when they gain one this
// forwards to it.
#pragma once

#include "design/Colors.h"

#include <QColor>
#include <QPalette>

namespace SpecimenColours {

inline QColor red(const QPalette &palette)
{
    return DS::Colors::from(palette).dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

} // namespace SpecimenColours
