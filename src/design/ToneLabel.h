// ToneLabel: a plain-text label in one of the text tones (DS::Tone: the
// primary colour, secondary and tertiary at half and a quarter of it, or
// the accent). The tone is worked out again whenever the palette changes,
// so the label follows a switch between light and dark while it is shown,
// and it holds on any background (Window or Base).
//
//   new ToneLabel(tr("Click to update"), DS::Text::status(), ToneLabel::Tone::secondary);
//
// Always Qt::PlainText: QLabel would otherwise guess rich text, and a
// release note or a file name holding "<img …>" would render as markup.
// Main thread only.
#pragma once

#include "design/Colors.h"

#include <QLabel>

class ToneLabel : public QLabel
{
    Q_OBJECT

public:
    using Tone = DS::Tone;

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
