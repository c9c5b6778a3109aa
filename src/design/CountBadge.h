// CountBadge: a count in a faint capsule at the end of a row: the number
// with the locale's digit grouping (0 included, never hidden), in the
// status font and the secondary colour, 6 px in from the sides and 1 px from
// top and bottom, on the primary colour at 0.07.
//
// The widget (setCount()) for layouts; sizeFor() and paint() for item
// delegates, which draw the same. Main thread only.
#pragma once

#include "design/Colors.h"

#include <QWidget>

class CountBadge : public QWidget
{
    Q_OBJECT

public:
    explicit CountBadge(int count = 0, QWidget *parent = nullptr);

    int count() const { return m_count; }
    void setCount(int count);

    static QString text(int count);
    static QSize sizeFor(int count);
    // Paints the badge in `rect` (of sizeFor() or larger; the text is centred).
    static void paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors, int count);

    QSize sizeHint() const override { return sizeFor(m_count); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count = 0;
};
