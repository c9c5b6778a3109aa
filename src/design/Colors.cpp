#include "design/Colors.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace DS {
namespace {

double luminance(const QColor &c)
{
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

} // namespace

Colors Colors::from(const QPalette &palette)
{
    Colors c;
    c.primary = palette.color(QPalette::Text);
    c.secondary = withOpacity(c.primary, 0.5);
    c.tertiary = withOpacity(c.primary, 0.25);
    c.accent = palette.color(QPalette::Highlight);
    c.textBackground = palette.color(QPalette::Base);
    c.windowBackground = palette.color(QPalette::Window);
    c.dark = c.windowBackground.lightness() < 128;
    return c;
}

Colors Colors::of(const QWidget *widget)
{
    return from(widget->palette());
}

QColor Colors::tone(Tone tone) const
{
    switch (tone) {
    case Tone::primary: return primary;
    case Tone::secondary: return secondary;
    case Tone::tertiary: return tertiary;
    case Tone::accent: return accent;
    }
    return primary;
}

QColor Colors::withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * qBound<qreal>(0, opacity, 1)));
    return color;
}

// Steps of 0.02 from 0.2: as faint as the palette allows, and never more
// than the primary colour itself. Controls also sit on grouped rows and
// chrome tinted with the primary colour at up to 0.06 (the settings' groups,
// the search field), which the edge must stand out from too.
QColor Colors::controlEdge() const
{
    const QColor grounds[] = {windowBackground, textBackground, over(primaryAt(0.06), windowBackground),
                              over(primaryAt(0.06), textBackground)};
    for (qreal opacity = 0.2; opacity < 1; opacity += 0.02) {
        const QColor edge = over(primaryAt(opacity), windowBackground);
        if (std::all_of(std::begin(grounds), std::end(grounds),
                        [&](const QColor &ground) { return contrast(edge, ground) >= 3; }))
            return edge;
    }
    return primary;
}

QColor Colors::over(const QColor &top, const QColor &bottom)
{
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

double Colors::contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace DS
