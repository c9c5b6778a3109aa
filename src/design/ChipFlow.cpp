/*
 * Lays widgets out in wrapping rows through the pure flow() arithmetic. sizeHint asks it for one
 * unbounded row, heightForWidth asks for rows within a width, and setGeometry applies its frames,
 * offset by the margins, to the visible items. The layout owns its items: the destructor deletes
 * those still held.
 */
#include "design/ChipFlow.h"

#include <QWidget>

ChipFlow::ChipFlow(int spacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

ChipFlow::~ChipFlow()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

ChipFlow::Placement ChipFlow::flow(const QList<QSize> &sizes, std::optional<int> width, int spacing)
{
    Placement placement;
    int x = 0, y = 0, rowHeight = 0;
    for (const QSize &size : sizes) {
        // Wraps only when the row already holds something (x > 0), so an item wider than the width
        // takes a row alone and overflows.
        if (width && x + size.width() > *width && x > 0) {
            y += rowHeight + spacing;
            rowHeight = 0;
            x = 0;
        }
        placement.frames.append(QRect(QPoint(x, y), size));
        rowHeight = qMax(rowHeight, size.height());
        // The spacing is added after every item, the last included, which is why an unbounded row
        // comes out one spacing wider than its items.
        x += size.width() + spacing;
    }
    placement.size = QSize(width ? *width : x, sizes.isEmpty() ? 0 : y + rowHeight);
    return placement;
}

void ChipFlow::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *ChipFlow::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

QList<QSize> ChipFlow::visibleSizes() const
{
    QList<QSize> sizes;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            sizes.append(item->sizeHint());
    }
    return sizes;
}

int ChipFlow::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return flow(visibleSizes(), qMax(0, width - m.left() - m.right()), m_spacing).size.height() + m.top() + m.bottom();
}

QSize ChipFlow::minimumSize() const
{
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize ChipFlow::sizeHint() const
{
    const QMargins m = contentsMargins();
    return flow(visibleSizes(), std::nullopt, m_spacing).size.grownBy(m);
}

void ChipFlow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const Placement placement = flow(visibleSizes(), inner.width(), m_spacing);
    int i = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // Frames exist only for visible items, so the counter i pairs them with the non-empty
        // items in the same order visibleSizes used.
        item->setGeometry(placement.frames.at(i++).translated(inner.topLeft()));
    }
}
