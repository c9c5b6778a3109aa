/*
 * Implements the chip's setters, sizing and painting. Every setter stores its value and schedules
 * a repaint. Those that change the face (label, symbol) also call updateGeometry, so layouts ask
 * sizeHint again. The static sizeFor and paint let delegates size and draw a text chip without a
 * widget. paintEvent reuses paint for text chips and draws the symbol face itself. focusInEvent
 * records whether focus came from the keyboard, which showsFocusRing reads at paint time.
 */
#include "design/DSChip.h"

#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TextStyles.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QFocusEvent>
#include <QPainter>

#include <cmath>

DSChip::DSChip(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(label);
    setFont(DS::Text::body());
    setFocusPolicy(Qt::TabFocus);
    // Without this attribute Qt sends no HoverEnter or HoverLeave, and event() could not repaint
    // as the pointer crosses the chip.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DSChip::setOn(bool on)
{
    // An unchanged state returns early and costs no repaint.
    if (m_on == on)
        return;
    m_on = on;
    update();
}

void DSChip::setLabel(const QString &label)
{
    setText(label);
    updateGeometry();
    update();
}

void DSChip::setOpacity(qreal opacity)
{
    // Out-of-range values are clamped, so 1.4 is stored as 1 and -0.2 as 0.
    m_opacity = qBound<qreal>(0, opacity, 1);
    update();
}

void DSChip::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

QSize DSChip::sizeFor(const QString &label)
{
    const QFontMetricsF metrics(DS::Text::body());
    // Measures with the body font rather than the widget's own font. For example, an advance of
    // 30.2 and a height of 15.6 give ceil 31 + 20 by ceil 16 + 8, which is 51 × 24.
    return QSize(int(std::ceil(metrics.horizontalAdvance(label))) + 2 * PaddingX,
                 int(std::ceil(metrics.height())) + 2 * PaddingY);
}

QSize DSChip::sizeHint() const
{
    // A symbol chip is sized as a "+" text chip, so every symbol chip has the same size whatever
    // its symbol.
    return sizeFor(m_symbol.isEmpty() ? text() : QStringLiteral("+"));
}

void DSChip::paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors, const QString &label, bool on,
                   bool hovered)
{
    DS::Shapes::fillCapsule(painter, rect,
                            on ? colors.accentAt(0.15) : colors.primaryAt(hovered ? 0.09 : 0.06));
    painter.save();
    painter.setFont(DS::Text::body());
    painter.setPen(on ? colors.accent : colors.secondary);
    painter.drawText(rect.adjusted(PaddingX, 0, -PaddingX, 0), Qt::AlignCenter | Qt::TextSingleLine, label);
    painter.restore();
}

void DSChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    const DS::Colors colors = DS::Colors::of(this);
    const QRectF r = rect();
    if (m_symbol.isEmpty()) {
        paint(painter, r, colors, text(), m_on, underMouse());
    } else {
        DS::Shapes::fillCapsule(painter, r, colors.primaryAt(underMouse() ? 0.09 : 0.06));
        // The side is rounded to whole pixels, and the square is centred on the chip's centre.
        const qreal side = std::round(DS::Symbols::pixelSize(11));
        DS::Symbols::paint(painter, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                           m_symbol, colors.primary);
    }
    if (showsFocusRing())
        DS::Shapes::strokeCapsuleInside(painter, r, colors.accentAt(0.6), 2);
}

void DSChip::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // A mouse click or window activation gives another reason and leaves this false; it is
    // recomputed on every focus-in.
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

bool DSChip::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}
