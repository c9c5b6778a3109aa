// The steps of the shared specimen size: the View menu's Bigger and Smaller
// and the main window's own enlarge key all go through these, so every way
// of changing the size lands on the same whole numbers.
// Pure functions: any thread.
#pragma once

namespace SpecimenSize {

inline constexpr double minimum = 10;
inline constexpr double maximum = 200;
// What "Default Size" restores.
inline constexpr double standard = 48;

// size × 1.25, rounded to a whole number (halves away from zero), kept
// within minimum..maximum: 48 → 60 → 75 → 94 → … → 200.
double bigger(double size);
// size ÷ 1.25, likewise: 48 → 38 → 30 → 24 → … → 10.
double smaller(double size);

} // namespace SpecimenSize
