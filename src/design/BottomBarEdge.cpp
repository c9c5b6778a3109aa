/*
 * Paints the bottom bar's backdrop: paintEvent passes the widget's rect and palette colours to the
 * static paint(), which draws the fading wash.
 */
#include "design/BottomBarEdge.h"

#include <QLinearGradient>
#include <QPainter>

BottomBarEdge::BottomBarEdge(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BottomBarEdge::paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors)
{
    // The gradient starts at the bottom, so stop 0 (0.85) lies along the bottom edge.
    QLinearGradient wash(rect.bottomLeft(), rect.topLeft());
    wash.setColorAt(0, DS::Colors::withOpacity(colors.textBackground, 0.85));
    wash.setColorAt(1, DS::Colors::withOpacity(colors.textBackground, 0));
    painter.fillRect(rect, wash);
}

void BottomBarEdge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), DS::Colors::of(this));
}
