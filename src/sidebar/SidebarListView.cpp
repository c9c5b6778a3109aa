/*
 * Turns mouse, key, context-menu and drag input on the sidebar list into signals that carry row
 * numbers. It reads rows from the model and finds the chevron with SidebarDelegate::partAt.
 * Presses and double clicks share press(), while moves and releases are swallowed. Keys find their
 * target with selectableRow(), starting from the model's highlighted row and then from the view's
 * current index. Drag state is m_dragHasFolders, set on entering and cleared on leaving or
 * dropping, plus m_dropsBlocked, which is set from outside.
 */
#include "sidebar/SidebarListView.h"

#include "platform/DroppedFolders.h"
#include "sidebar/SidebarDelegate.h"
#include "sidebar/SidebarModel.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace {

// Reduces a drag's payload to the folders it holds; a null or URL-less payload gives an empty
// list, which every drag handler treats as "nothing to drop".
QStringList folders(const QMimeData *data)
{
    return data && data->hasUrls() ? DroppedFolders::from(data->urls()) : QStringList();
}

} // namespace

SidebarListView::SidebarListView(SidebarModel *model, QWidget *parent) : QListView(parent), m_model(model)
{
    setModel(model);
    setObjectName(QStringLiteral("sidebarList"));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    viewport()->setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    // The column's background shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

// Returns the furthest selectable row reached, even when fewer than |steps| exist before an end.
// For example, from 10 with steps -9 and only rows 4 and 2 selectable above, it returns 2.
int SidebarListView::selectableRow(int from, int steps) const
{
    const int count = m_model->rowCount();
    if (count == 0 || steps == 0)
        return -1;
    const int direction = steps > 0 ? 1 : -1;
    int found = -1;
    int left = std::abs(steps);
    // The walk starts one past `from`, so callers pass -1 or count to search from the very top or
    // bottom.
    for (int row = from + direction; row >= 0 && row < count && left > 0; row += direction) {
        if (m_model->row(row).selectable()) {
            found = row;
            --left;
        }
    }
    return found;
}

void SidebarListView::press(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Focus is taken by hand because the press is not passed to the base class, which would
    // otherwise do it.
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    const SidebarRow &row = m_model->row(index.row());
    if (row.kind == SidebarRow::Kind::header) {
        emit groupToggled(index.row());
        return;
    }
    // Only non-header rows get this hit test; a header toggles from anywhere on it, as handled
    // above.
    if (SidebarDelegate::partAt(row, visualRect(index), event->position()) == SidebarDelegate::Part::chevron) {
        emit folderToggled(index.row());
        return;
    }
    if (row.selectable())
        emit selectRequested(index.row());
}

void SidebarListView::mousePressEvent(QMouseEvent *event)
{
    press(event);
    event->accept();
}

// The second press of a double click opens or closes once more, as a quick
// second click should.
void SidebarListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    press(event);
    event->accept();
}

// No rubber band, no drag of rows: hovering is tracked by the viewport's
// hover events.
void SidebarListView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void SidebarListView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

int SidebarListView::rowsPerPage() const
{
    // One row less than fits, so a page step keeps a row of context. For example, a 300 px
    // viewport gives 300/28 = 10, minus 1, so 9; a viewport shorter than two rows still gives 1.
    return qMax(1, viewport()->height() / SidebarDelegate::RowHeight - 1);
}

void SidebarListView::keyPressEvent(QKeyEvent *event)
{
    // Modified keys skip the navigation below and go to QWidget, so shortcuts reach the window.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int count = m_model->rowCount();
    int from = m_model->selectedRow();
    if (from < 0)
        from = currentIndex().isValid() ? currentIndex().row() : -1;
    int target = -1;
    switch (event->key()) {
    // With nothing highlighted, Up starts below the last row and lands on the last selectable one;
    // Down starts at -1 and lands on the first.
    case Qt::Key_Up: target = selectableRow(from < 0 ? count : from, -1); break;
    case Qt::Key_Down: target = selectableRow(from, 1); break;
    case Qt::Key_Home: target = selectableRow(-1, 1); break;
    case Qt::Key_End: target = selectableRow(count, -1); break;
    case Qt::Key_PageUp: {
        // Short of a full page, selectableRow stops at the topmost selectable row, so the Home
        // fallback is used only when nothing selectable lies above.
        target = selectableRow(from < 0 ? count : from, -rowsPerPage());
        if (target < 0)
            target = selectableRow(-1, 1);
        break;
    }
    case Qt::Key_PageDown: {
        target = selectableRow(from, rowsPerPage());
        if (target < 0)
            target = selectableRow(count, -1);
        break;
    }
    default:
        // Not the base class: its type-to-search would move a selection of its own.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // The view only asks; the highlight moves when the model's selection is set, and an unchanged
    // target sends nothing.
    if (target >= 0 && target != m_model->selectedRow())
        emit selectRequested(target);
}

void SidebarListView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    // Empty space yields an invalid index, reported as row -1.
    emit menuRequested(index.isValid() ? index.row() : -1, event->globalPos());
    event->accept();
}

void SidebarListView::dragEnterEvent(QDragEnterEvent *event)
{
    m_dragHasFolders = !folders(event->mimeData()).isEmpty();
    // Ignored, the drag goes on to the window, which has no folder either:
    // "no drop". Accepted, the list stays the target, so the window's own
    // drop (which adds without asking) never sees it.
    if (!m_dragHasFolders) {
        event->ignore();
        return;
    }
    // A folder drag while blocked is still accepted, with no action, so the list stays the target
    // and shows "no drop" instead of letting the window take it.
    if (m_dropsBlocked)
        event->setDropAction(Qt::IgnoreAction);
    else
        event->acceptProposedAction();
    event->accept();
}

void SidebarListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_dragHasFolders && !m_dropsBlocked)
        event->acceptProposedAction();
    else
        event->ignore();
}

void SidebarListView::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dragHasFolders = false;
    event->accept();
}

void SidebarListView::dropEvent(QDropEvent *event)
{
    m_dragHasFolders = false;
    // Blocked drops are refused even if a drag began before blocking, because the payload is
    // ignored here.
    const QStringList dropped = m_dropsBlocked ? QStringList() : folders(event->mimeData());
    if (dropped.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit foldersDropped(dropped);
}
