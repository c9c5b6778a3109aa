// SymbolView: one symbol (DS::Symbols) as a small fixed-size widget, in a
// colour role of the palette (or a colour of its own), for layouts that
// put a symbol beside other widgets. Mouse-transparent. Main thread only.
#pragma once

#include "design/Colors.h"

#include <QColor>
#include <QWidget>

#include <optional>

class SymbolView : public QWidget
{
    Q_OBJECT

public:
    using Tone = DS::Tone;

    // `pixelSize`: the symbol's side; DS::Symbols::pixelSize(fontSize) for
    // a symbol set beside text.
    SymbolView(const QString &symbol, int pixelSize, Tone tone = Tone::secondary, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    void setTone(Tone tone);
    // A colour of its own instead of the tone; nullopt goes back to the tone.
    void setColor(const std::optional<QColor> &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    Tone m_tone;
    std::optional<QColor> m_color;
};
