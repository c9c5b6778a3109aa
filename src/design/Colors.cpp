#include "design/Colors.h"

#include <QPalette>
#include <QWidget>

namespace DS {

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

} // namespace DS
