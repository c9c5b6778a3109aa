/*
 * A left press hands the move to the window system when it accepts one, else records where pointer
 * and window stood for mouseMoveEvent to follow.
 */
#include "design/WindowDragArea.h"

#include <QMouseEvent>
#include <QWindow>

WindowDragArea::WindowDragArea(QWidget *parent)
    : QWidget(parent)
{
}

void WindowDragArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    QWidget *top = window();
    QWindow *handle = top->windowHandle();
    if (handle && handle->startSystemMove())
        return;
    m_movingByHand = true;
    m_pressGlobal = event->globalPosition();
    m_windowStart = top->pos();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_movingByHand)
        return;
    // Press at (100, 50) with the window at (200, 200), pointer now at (130, 60): the window goes
    // to (230, 210).
    window()->move(m_windowStart + (event->globalPosition() - m_pressGlobal).toPoint());
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_movingByHand = false;
}
