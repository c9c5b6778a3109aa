/*
 * Sizes and paints a count badge through static helpers shared by the widget and by item
 * delegates. The widget keeps only the count and repaints through the same paint().
 */
#include "design/CountBadge.h"

#include "design/Shapes.h"
#include "design/TextStyles.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include <cmath>

CountBadge::CountBadge(int count, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CountBadge::setCount(int count)
{
    if (m_count == count)
        return;
    m_count = count;
    // The text width changes with the count, so the layout must ask for sizeHint again, not just
    // repaint.
    updateGeometry();
    update();
}

QString CountBadge::text(int count)
{
    return QLocale().toString(count);
}

QSize CountBadge::sizeFor(int count)
{
    const QFontMetricsF metrics(DS::Text::status());
    // 12 is 6 px of padding on each side and 2 is 1 px above and below; ceil keeps fractional text
    // widths from clipping.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text(count)))) + 12, int(std::ceil(metrics.height())) + 2);
}

void CountBadge::paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors, int count)
{
    DS::Shapes::fillCapsule(painter, rect, colors.primaryAt(0.07));
    painter.save();
    painter.setFont(DS::Text::status());
    painter.setPen(colors.secondary);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text(count));
    painter.restore();
}

void CountBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), DS::Colors::of(this), m_count);
}
