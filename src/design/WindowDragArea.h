// WindowDragArea: a transparent area by which the window can be dragged,
// as on its title bar. A left press asks the window system to move the
// window (QWindow::startSystemMove); where it cannot (no window manager, the
// offscreen platform) the area moves the window itself while the button is
// held.
//
// Put the bar's content inside it (as children or in its layout), not
// beside it: a press a child ignores goes to the child's parent, never to a
// sibling behind it. Main thread only.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QWidget>

class WindowDragArea : public QWidget
{
    Q_OBJECT

public:
    explicit WindowDragArea(QWidget *parent = nullptr);

    // Whether the current press is moving the window by hand.
    bool isMovingByHand() const { return m_movingByHand; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_movingByHand = false;
    QPointF m_pressGlobal;
    QPoint m_windowStart;
};
