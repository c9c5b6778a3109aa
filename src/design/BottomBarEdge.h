// BottomBarEdge: the backdrop of the window's bottom bar, a wash of the text
// background colour fading from 0.85 at the bottom to nothing at the top
// (the progressive blur beneath it blurs nothing in Qt; see ProgressiveBlur).
// It takes whatever size it is given and lets every click through to what
// lies behind; the status bar puts it behind itself, taller than the bar so
// the wash rises above it. Main thread only.
#pragma once

#include "design/Colors.h"

#include <QWidget>

class BottomBarEdge : public QWidget
{
    Q_OBJECT

public:
    explicit BottomBarEdge(QWidget *parent = nullptr);

    static void paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors);

protected:
    void paintEvent(QPaintEvent *event) override;
};
