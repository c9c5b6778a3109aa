// A plain-text label in one of the interface's text tones: primary (the
// palette's text colour), secondary and tertiary (that colour at 50 % and
// 25 %), or accent (the highlight colour). The tone is worked out again
// whenever the palette changes, so the label follows a switch between light
// and dark while it is shown.
//
// Always Qt::PlainText: QLabel would otherwise guess rich text, and a
// release note or a file name holding "<img …>" would render as markup.
// Main thread only.
#pragma once

#include <QLabel>

class ToneLabel : public QLabel
{
    Q_OBJECT

public:
    enum class Tone { primary, secondary, tertiary, accent };

    explicit ToneLabel(const QString &text, const QFont &font, Tone tone = Tone::primary,
                       QWidget *parent = nullptr);

    Tone tone() const { return m_tone; }
    void setTone(Tone tone);

    // The colour of `tone` in `palette`.
    static QColor colour(const QPalette &palette, Tone tone);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTone();

    Tone m_tone;
    // Set while applyTone() sets the palette, whose own change event must
    // not start it again.
    bool m_applying = false;
};
