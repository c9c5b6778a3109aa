#include "platform/text/FontTraits.h"

#include <algorithm>
#include <array>
#include <cmath>

double FontTraits::normalisedWeight(double weightClass)
{
    static constexpr std::array<std::pair<double, double>, 9> table {{
        {100, -0.8}, {200, -0.6}, {300, -0.4}, {400, 0.0}, {500, 0.23},
        {600, 0.3}, {700, 0.4}, {800, 0.56}, {900, 0.62},
    }};
    if (!std::isfinite(weightClass) || weightClass <= table.front().first)
        return table.front().second;
    if (weightClass >= table.back().first)
        return table.back().second;
    for (size_t i = 1; i < table.size(); ++i) {
        if (weightClass <= table[i].first) {
            const auto [x0, y0] = table[i - 1];
            const auto [x1, y1] = table[i];
            return y0 + (y1 - y0) * (weightClass - x0) / (x1 - x0);
        }
    }
    return table.back().second;
}

std::optional<double> FontTraits::weightOfClass(int weightClass)
{
    if (weightClass < 100)
        return std::nullopt;
    return normalisedWeight(weightClass);
}

double FontTraits::normalisedWidth(double widthPercent)
{
    if (!std::isfinite(widthPercent))
        return 0;
    return std::clamp((widthPercent - 100.0) / 100.0, -1.0, 1.0);
}

double FontTraits::widthClassPercent(int widthClass)
{
    static constexpr std::array<double, 9> percent {50, 62.5, 75, 87.5, 100, 112.5, 125, 150, 200};
    if (widthClass < 1 || widthClass > 9)
        return 100;
    return percent[size_t(widthClass - 1)];
}
