// A face's traits in the platform engine's terms: normalised weight and width
// in -1..1 and the symbolic bits. A plain value.
#pragma once

#include <QtGlobal>

#include <optional>

struct FontTraits
{
    static constexpr quint32 Italic = 0x1;
    static constexpr quint32 Bold = 0x2;
    static constexpr quint32 Monospace = 0x400;

    // From OS/2 usWeightClass (100 and above), or a named instance's wght;
    // absent without either.
    std::optional<double> weight;
    // From OS/2 usWidthClass, or a named instance's wdth; absent without either.
    std::optional<double> width;
    quint32 symbolic = 0;

    bool isItalic() const { return symbolic & Italic; }
    bool isBold() const { return symbolic & Bold; }
    bool isMonospace() const { return symbolic & Monospace; }

    // OS/2 usWeightClass -> weight; none under 100 (0 = unset, or the old
    // 1..9 scale), so that the style name decides instead.
    static std::optional<double> weightOfClass(int weightClass);
    // usWeightClass-scale value (100..900) -> -1..1, piecewise linear through
    // 100 -0.8, 200 -0.6, 300 -0.4, 400 0, 500 0.23, 600 0.3, 700 0.4, 800 0.56,
    // 900 0.62, clamped at both ends.
    static double normalisedWeight(double weightClass);
    // Width in percent of normal (50..200) -> clamp((percent - 100) / 100, -1, 1).
    static double normalisedWidth(double widthPercent);
    // usWidthClass 1..9 -> percent (50, 62.5, 75, 87.5, 100, 112.5, 125, 150, 200);
    // 100 for values outside 1..9.
    static double widthClassPercent(int widthClass);

    bool operator==(const FontTraits &) const = default;
};
