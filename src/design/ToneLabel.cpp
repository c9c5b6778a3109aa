#include "design/ToneLabel.h"

#include <QEvent>

ToneLabel::ToneLabel(const QString &text, const QFont &font, Tone tone, QWidget *parent)
    : QLabel(parent), m_tone(tone)
{
    setTextFormat(Qt::PlainText);
    // A widget without a role of its own paints text in Text, not
    // WindowText, when an ancestor fills with Base (the card list, the
    // panel, the browser): the tone set on WindowText would be passed over.
    setForegroundRole(QPalette::WindowText);
    setText(text);
    setFont(font);
    applyTone();
}

void ToneLabel::setTone(Tone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    applyTone();
}

QColor ToneLabel::colour(const QPalette &palette, Tone tone)
{
    return DS::Colors::from(palette).tone(tone);
}

void ToneLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_applying)
        applyTone();
}

// Only WindowText is set on the label itself (a fresh palette resolves
// nothing else); Text and Highlight stay inherited, so a new palette of the
// window or the application still reaches this label and its change event.
void ToneLabel::applyTone()
{
    m_applying = true;
    QPalette own;
    own.setColor(QPalette::WindowText, colour(palette(), m_tone));
    setPalette(own);
    m_applying = false;
}
