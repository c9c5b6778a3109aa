// The colour roles every control paints with, read from a palette at paint
// time so a palette change (light, dark, a test's own) needs no bookkeeping:
// primary is the palette's Text, secondary and tertiary the same at half and
// a quarter opacity, accent is Highlight, the text background Base and the
// window background Window. A palette is dark when its Window colour has a
// lightness under 128.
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
    static QColor blackAt(qreal opacity) { return withOpacity(Qt::black, opacity); }
};

} // namespace DS
