#include "preferences/SpecimenSize.h"

#include <algorithm>
#include <cmath>

namespace SpecimenSize {

namespace {
constexpr double step = 1.25;

double settle(double size)
{
    return std::clamp(std::round(size), minimum, maximum);
}
} // namespace

double bigger(double size)
{
    return settle(size * step);
}

double smaller(double size)
{
    return settle(size / step);
}

} // namespace SpecimenSize
