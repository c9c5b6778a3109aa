#include "design/Popover.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace DS::Popover {
namespace {

// `from` moved into [low, high - length]; onto `low` when it cannot fit.
int clampInto(int from, int length, int low, int high)
{
    return std::max(low, std::min(from, high - length));
}

} // namespace

QPoint position(QSize size, const QWidget *anchor)
{
    const QRect at(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QWidget *window = anchor->window();
    QRect bounds(window->mapToGlobal(QPoint(0, 0)), window->size());
    if (const QScreen *screen = anchor->screen())
        bounds = bounds.intersected(screen->availableGeometry());
    // Exclusive right and bottom edges: a popover may end on them.
    const int right = bounds.left() + bounds.width(), bottom = bounds.top() + bounds.height();

    int y = at.bottom() + 1 + Gap;
    if (y + size.height() > bottom) {
        const int above = at.top() - Gap - size.height();
        y = above >= bounds.top() ? above : clampInto(y, size.height(), bounds.top(), bottom);
    }
    return {clampInto(at.left(), size.width(), bounds.left(), right), y};
}

} // namespace DS::Popover
