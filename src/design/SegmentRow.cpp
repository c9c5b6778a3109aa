/*
 * Draws and drives a row of equal-width tiles whose selection is never stored: every paint asks
 * the binding through selectedIndexes(). A left click counts only when press and release land on
 * the same tile, and the Left and Right keys pick a neighbour of the current selection. Both end
 * in activate(), which runs the binding's callback, emits activated and repaints, so the selection
 * is asked again after the value changes. The static paint() and tileRect() need no widget, so the
 * same drawing can be reused outside the widget.
 */
#include "design/SegmentRow.h"

#include "design/Shadow.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TextStyles.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// A function-local static, so the font is built on the first paint and shared by every row.
const QFont &tileFont()
{
    static const QFont font = DS::Text::system(13, QFont::Medium);
    return font;
}

} // namespace

SegmentRow::SegmentRow(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // 32 + 2 * 2 = 36 px. The height is fixed so the row never stretches vertically.
    setFixedHeight(TileHeight + 2 * Padding);
}

void SegmentRow::setItems(const QList<Item> &items)
{
    m_items = items;
    // sizeHint depends on the item count, so the layout must be told the hints changed.
    updateGeometry();
    update();
}

void SegmentRow::setBinding(std::function<QSet<int>()> selected, std::function<void(int)> activate)
{
    m_selected = std::move(selected);
    m_activate = std::move(activate);
    update();
}

QSize SegmentRow::sizeHint() const
{
    // 44 px per tile, counting at least one tile so an empty row still asks for width; for
    // example, 3 items give 132 x 36.
    return QSize(qMax<qsizetype>(1, m_items.size()) * 44, TileHeight + 2 * Padding);
}

QSize SegmentRow::minimumSizeHint() const
{
    return QSize(qMax<qsizetype>(1, m_items.size()) * 24, TileHeight + 2 * Padding);
}

// The width left after padding and the gaps is split evenly. For a 200 px row of 3 tiles, inner is
// 196 wide, each tile is (196 - 4) / 3 = 64, and tile 1 starts at 2 + 1 * 66 = 68. A bad count or
// index gives a null rect, which contains no point.
QRectF SegmentRow::tileRect(const QRectF &rect, int count, int index)
{
    if (count <= 0 || index < 0 || index >= count)
        return {};
    const QRectF inner = rect.adjusted(Padding, Padding, -Padding, -Padding);
    // Clamped to 0 so a row narrower than its gaps gives empty tiles rather than negative widths.
    const qreal width = qMax<qreal>(0, (inner.width() - Spacing * (count - 1)) / count);
    return QRectF(inner.left() + index * (width + Spacing), inner.top(), width, inner.height());
}

QRectF SegmentRow::tileRect(int index) const
{
    return tileRect(rect(), int(m_items.size()), index);
}

// A linear scan. Points in the padding or in the gaps between tiles match no tile and give -1.
int SegmentRow::tileAt(const QPointF &pos) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (tileRect(i).contains(pos))
            return i;
    }
    return -1;
}

void SegmentRow::paintSelectedFill(QPainter &painter, const QRectF &tile, const DS::Colors &colors)
{
    // In dark mode only a tint is drawn. In light mode the shadow goes first and the opaque white
    // covers its middle, which the shadow leaves undrawn.
    if (colors.dark) {
        DS::Shapes::fill(painter, tile, 7, colors.primaryAt(0.12));
        return;
    }
    DS::Shadow::paint(painter, tile, 7, DS::Colors::blackAt(0.12), 1.5, QPointF(0, 0.5));
    DS::Shapes::fill(painter, tile, 7, Qt::white);
}

void SegmentRow::paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors, const QList<Item> &items,
                       const QSet<int> &selected)
{
    // The tray is filled first, and tiles are drawn over it. save/restore keep the font change off
    // the caller's painter.
    DS::Shapes::fill(painter, rect, 9, colors.primaryAt(0.05));
    const int count = int(items.size());
    painter.save();
    painter.setFont(tileFont());
    // Rounded to whole pixels and centred in the tile below.
    const qreal symbolSide = qRound(DS::Symbols::pixelSize(13));
    for (int i = 0; i < count; ++i) {
        const QRectF tile = tileRect(rect, count, i);
        const bool on = selected.contains(i);
        if (on)
            paintSelectedFill(painter, tile, colors);
        const QColor ink = on ? colors.primary : colors.secondary;
        const Item &item = items.at(i);
        // A symbol wins over the label when both are set.
        if (!item.symbol.isEmpty()) {
            const QRectF box(tile.center().x() - symbolSide / 2, tile.center().y() - symbolSide / 2, symbolSide,
                             symbolSide);
            DS::Symbols::paint(painter, box, item.symbol, ink);
        } else {
            painter.setPen(ink);
            // The text is inset 4 px on each side, so it is elided to the tile width minus 8.
            painter.drawText(tile.adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextSingleLine,
                             painter.fontMetrics().elidedText(item.label, Qt::ElideRight, int(tile.width()) - 8));
        }
    }
    painter.restore();
}

void SegmentRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const DS::Colors colors = DS::Colors::of(this);
    // The selection is asked on every paint, so refresh() is all it takes to show an outside
    // change.
    paint(painter, rect(), colors, m_items, selectedIndexes());
    // The focus ring is drawn last, over the tiles.
    if (hasFocus())
        DS::Shapes::strokeInside(painter, rect(), 9, colors.accentAt(0.6), 2);
}

void SegmentRow::activate(int index)
{
    // Out-of-range indexes are dropped. The value is set before the signal, and the repaint comes
    // last so the new selection is the one drawn.
    if (index < 0 || index >= m_items.size())
        return;
    if (m_activate)
        m_activate(index);
    emit activated(index);
    update();
}

void SegmentRow::mousePressEvent(QMouseEvent *event)
{
    // Ignored so other buttons reach the parent. m_pressed is left as it was.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = tileAt(event->position());
}

void SegmentRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Cleared before activating. For example, press on tile 1, drag to tile 2 and release: tileAt
    // gives 2, not 1, so nothing is activated. A press on no tile stored -1 and also does nothing.
    const int pressed = m_pressed;
    m_pressed = -1;
    if (pressed >= 0 && tileAt(event->position()) == pressed)
        activate(pressed);
}

void SegmentRow::keyPressEvent(QKeyEvent *event)
{
    // Left gives -1 and Right gives +1. Any other key, or an empty row, goes to QWidget.
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0 || m_items.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const QSet<int> selected = selectedIndexes();
    int current = -1;
    // With several tiles selected, Right starts from the highest and Left from the lowest. The
    // min/max makes the QSet order irrelevant: with {1, 3}, Right activates 4 and Left activates
    // 0.
    for (int i : selected)
        current = current < 0 ? i : (step > 0 ? qMax(current, i) : qMin(current, i));
    // With nothing selected, Right takes the first tile and Left the last. Past either end nothing
    // happens; the keys do not wrap.
    const int next = current < 0 ? (step > 0 ? 0 : int(m_items.size()) - 1) : current + step;
    if (next >= 0 && next < m_items.size())
        activate(next);
}

bool SegmentRow::event(QEvent *event)
{
    // Each tile has its own tooltip. Outside the tiles, or on a tile without help, any tip is
    // hidden. Returning true either way keeps QWidget's own tooltip handling from running. Passing
    // the tile rect hides the tip once the mouse leaves that tile.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = tileAt(help->pos());
        if (index >= 0 && !m_items.at(index).help.isEmpty())
            QToolTip::showText(help->globalPos(), m_items.at(index).help, this, tileRect(index).toRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
