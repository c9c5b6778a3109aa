// Where a popover opens: under its anchor with their leading edges lined
// up, as far left or up as it must go to stay inside the anchor's window,
// and over the anchor when the window has no room below it. A popover never
// runs past the window's edges (nor the screen's) while the window can hold
// it; wider or taller than the window, it keeps its left or top edge on the
// window's. Main thread only.
#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

namespace DS::Popover {

// The space between the anchor and the popover.
constexpr int Gap = 4;

// The global position of the top-left corner of a popover of `size`
// opened from `anchor`.
QPoint position(QSize size, const QWidget *anchor);

} // namespace DS::Popover
