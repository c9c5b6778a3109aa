/*
 * Shows one symbol at a fixed square size. It repaints on each setter, and its colour is the
 * override if one is set, otherwise the tone taken from the widget's palette at paint time.
 */
#include "design/SymbolView.h"

#include "design/Symbols.h"

#include <QPainter>

SymbolView::SymbolView(const QString &symbol, int pixelSize, Tone tone, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_tone(tone)
{
    setFixedSize(pixelSize, pixelSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolView::setTone(Tone tone)
{
    m_tone = tone;
    update();
}

void SymbolView::setColor(const std::optional<QColor> &color)
{
    m_color = color;
    update();
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The tone is looked up on each paint, so palette changes show on the next repaint.
    DS::Symbols::paint(painter, rect(), m_symbol, m_color.value_or(DS::Colors::of(this).tone(m_tone)));
}
