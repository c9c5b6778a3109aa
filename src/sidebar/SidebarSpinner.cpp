/*
 * Runs the one spinner shared by every scanning row and draws it. A repeating timer advances the
 * step every StepMs and emits stepped(). paint() draws a faint full ring, then a 100-degree arc
 * whose start turns with the step.
 */
#include "sidebar/SidebarSpinner.h"

#include <QPainter>
#include <QTimer>

SidebarSpinner::SidebarSpinner(QObject *parent) : QObject(parent)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(StepMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % Steps;
        emit stepped();
    });
}

void SidebarSpinner::setRunning(bool running)
{
    // Skipped when the state is unchanged, because start() on a running QTimer restarts it and
    // would delay the next step.
    if (running == m_timer->isActive())
        return;
    if (running)
        m_timer->start();
    else
        m_timer->stop();
}

bool SidebarSpinner::isRunning() const
{
    return m_timer->isActive();
}

void SidebarSpinner::paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors, int step)
{
    const qreal side = qMin(rect.width(), rect.height());
    const qreal pen = qMax<qreal>(1.5, side / 8);
    const QRectF ring = QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side)
                            .adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors.primaryAt(0.12), pen));
    painter.drawEllipse(ring);
    painter.setPen(QPen(colors.secondary, pen, Qt::SolidLine, Qt::RoundCap));
    // Clockwise from the top; Qt counts sixteenths of a degree, anticlockwise.
    const int start = (90 - step * 360 / Steps) * 16;
    painter.drawArc(ring, start, -100 * 16);
    painter.restore();
}
