/*
 * Paints seven horizontal guide lines across the widget's full width. setMetrics stores the
 * metrics and repaints only when they change. lines() turns them into y positions, measuring
 * heights upward from the baseline. paintEvent hands each line to guideLine.
 */
#include "SpecimenMetricGuides.h"

#include "platform/text/Font.h"
#include "specimen/SpecimenColours.h"

#include <QPainter>

SpecimenMetricGuides::SpecimenMetricGuides(QWidget *parent)
    : QWidget(parent)
{
    // Mouse events go to the widgets beneath, so the overlay never blocks the text view.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SpecimenMetricGuides::setMetrics(const Metrics &metrics)
{
    // Equal metrics would paint the same lines, so the repaint is skipped.
    if (m_metrics == metrics)
        return;
    m_metrics = metrics;
    update();
}

qreal SpecimenMetricGuides::capHeight(const Font &font)
{
    if (!font.isValid())
        return 0;
    const qreal cap = font.metrics().capHeight;
    // A 20-point face that reports no cap height gets 14.
    return cap > 0 ? cap : 0.7 * font.size();
}

QList<SpecimenMetricGuides::Line> SpecimenMetricGuides::lines(const Metrics &m, const QPalette &palette)
{
    const DS::Colors colors = DS::Colors::from(palette);
    const QColor red = DS::Colors::withOpacity(SpecimenColours::red(palette), 0.5);
    const qreal b = m.baseline;
    // The box edges sit half a point inside, so the 1-point pen stays within the box. With lineBox
    // 24 they fall at 0.5 and 23.5.
    return {
        {0.5, colors.primaryAt(0.12), false},
        {m.lineBox - 0.5, colors.primaryAt(0.12), false},
        {b, colors.primaryAt(0.3), false},
        {b - m.capHeight, colors.primaryAt(0.18), false},
        {b - m.xHeight, colors.primaryAt(0.18), false},
        {b - m.overlayCapHeight, red, true},
        {b - m.overlayXHeight, red, true},
    };
}

void SpecimenMetricGuides::guideLine(QPainter &painter, qreal y, qreal width, const QColor &colour, bool dashed)
{
    QPen pen(colour, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (dashed)
        pen.setDashPattern({3, 3}); // in units of the 1-point pen width
    painter.setPen(pen);
    painter.drawLine(QPointF(0, y), QPointF(width, y));
}

void SpecimenMetricGuides::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (const Line &line : lines(m_metrics, palette()))
        guideLine(painter, line.y, width(), line.colour, line.dashed);
}
