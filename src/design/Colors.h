// The colour roles every control paints with, read from a palette at paint
// time so a palette change (light, dark, a test's own) needs no bookkeeping:
// primary is the palette's Text, secondary and tertiary the same at half and
// a quarter opacity, accent is Highlight, the text background Base and the
// window background Window. A palette is dark when its Window colour has a
// lightness under 128. The edge of a control (a check box, a text field, a
// progress track) is the opaque mix of the primary colour into the window
// colour, as faint as it can be while it stands 3:1 against both
// backgrounds and the faint tints laid on them, so the control can be
// found wherever it sits.
//
// A plain value, usable from any thread; Colors::of() reads a widget, so
// call it on the main thread.
#pragma once

#include <QColor>

class QPalette;
class QWidget;

namespace DS {

// The text tones: the primary colour, secondary, tertiary, or the accent.
enum class Tone { primary, secondary, tertiary, accent };

struct Colors
{
    QColor primary;
    QColor secondary;
    QColor tertiary;
    QColor accent;
    QColor textBackground;
    QColor windowBackground;
    bool dark = false;

    static Colors from(const QPalette &palette);
    // The widget's own palette (which follows its parents and the application).
    static Colors of(const QWidget *widget);

    // `color` with its alpha multiplied by `opacity` (0...1).
    static QColor withOpacity(QColor color, qreal opacity);
    QColor tone(Tone tone) const;
    QColor primaryAt(qreal opacity) const { return withOpacity(primary, opacity); }
    QColor accentAt(qreal opacity) const { return withOpacity(accent, opacity); }
    // Worked out on each call (a few dozen steps): for painting controls,
    // not for every frame of a list.
    QColor controlEdge() const;
    static QColor blackAt(qreal opacity) { return withOpacity(Qt::black, opacity); }

    // `top` laid over the opaque `bottom`: the opaque colour that shows.
    static QColor over(const QColor &top, const QColor &bottom);
    // The contrast ratio of two opaque colours as WCAG defines it, 1...21.
    static double contrast(const QColor &a, const QColor &b);
};

} // namespace DS
