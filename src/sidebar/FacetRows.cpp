/*
 * Implements the facet rows' geometry, painting and clicks. Every row has the height rowHeight()
 * gives, with Spacing between rows, so rowRect, rowAt, labelRect, sizeHint and the painted range
 * all come from index arithmetic rather than stored positions. paintEvent reads only what setRows
 * and setLitKey stored. A click is a press and a release joined through m_pressed, and it emits
 * activated only when both fall on the same row. A tooltip appears only for a label wider than its
 * labelRect.
 */
#include "sidebar/FacetRows.h"

#include "design/Colors.h"
#include "design/CountBadge.h"
#include "design/ScriptBadge.h"
#include "design/Shapes.h"
#include "design/TextStyles.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// ItemSpacing separates the script badge from the label, MinimumGap keeps the label off the count
// badge, and LitRadius rounds the corners of the lit row's fill.
constexpr int ItemSpacing = 6;
constexpr int MinimumGap = 4;
constexpr qreal LitRadius = 6;

} // namespace

FacetRows::FacetRows(QWidget *parent)
    : QWidget(parent)
{
    // This is the same body font that rowHeight measures, so painting and geometry agree; the
    // fixed vertical policy makes the layout give exactly sizeHint's height.
    setFont(DS::Text::body());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

bool FacetRows::setRows(const QList<Row> &rows)
{
    // Equal rows return false with no repaint.
    if (rows == m_rows)
        return false;
    // Only a change in row count changes sizeHint's height, so only then is the layout told.
    const bool resized = rows.size() != m_rows.size();
    m_rows = rows;
    // A pending press is dropped, since its index may now name a different row.
    m_pressed = -1;
    if (resized)
        updateGeometry();
    update();
    return true;
}

void FacetRows::setLitKey(const std::optional<QString> &key)
{
    if (key == m_lit)
        return;
    m_lit = key;
    update();
}

// Static, so it measures DS::Text::body() rather than the widget's font. For example, if the
// tallest of the text line and the two badges is 16, the row is 16 + 2 × 4 = 24 high and the
// stride is 32.
int FacetRows::rowHeight()
{
    const int text = QFontMetrics(DS::Text::body()).height();
    return std::max({text, CountBadge::sizeFor(0).height(), int(ScriptBadge::Height)}) + 2 * PaddingY;
}

QRect FacetRows::rowRect(int index) const
{
    // Row i starts at i × (rowHeight + Spacing); with 24-high rows, row 2 starts at y = 64 and
    // spans the full width.
    return QRect(0, index * (rowHeight() + Spacing), width(), rowHeight());
}

int FacetRows::rowAt(const QPoint &pos) const
{
    // Negative y is refused here because integer division rounds toward zero: -5 / 32 would give
    // row 0.
    if (pos.x() < 0 || pos.x() >= width() || pos.y() < 0)
        return -1;
    // A point in a gap maps to the row above it but fails the contains test: y = 28 with a 24-high
    // row and a 32 stride gives index 0, and rowRect(0) ends at 23, so the result is -1.
    const int index = pos.y() / (rowHeight() + Spacing);
    return index < m_rows.size() && rowRect(index).contains(pos) ? index : -1;
}

QSize FacetRows::sizeHint() const
{
    const int n = int(m_rows.size());
    // n rows have n − 1 gaps: three rows of 24 give 3 × 24 + 2 × 8 = 88.
    return QSize(120, n == 0 ? 0 : n * rowHeight() + (n - 1) * Spacing);
}

QSize FacetRows::minimumSizeHint() const
{
    // Labels elide, so the width may shrink to nothing, but the height never drops below all the
    // rows.
    return QSize(0, sizeHint().height());
}

QRect FacetRows::labelRect(int index) const
{
    const Row &row = m_rows.at(index);
    const QRect r = rowRect(index).adjusted(PaddingX, PaddingY, -PaddingX, -PaddingY);
    const int left = row.script ? r.left() + ScriptBadge::Width + ItemSpacing : r.left();
    // The label starts after the badge plus ItemSpacing, if there is a badge, and ends MinimumGap
    // before the count badge sized for this row's count.
    const int right = r.right() - CountBadge::sizeFor(row.count).width() - MinimumGap;
    return QRect(QPoint(left, r.top()), QPoint(right, r.bottom()));
}

void FacetRows::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const DS::Colors colors = DS::Colors::of(this);
    const QFontMetrics metrics(font());
    painter.setFont(font());
    // Only the rows in the exposed area: the section may be taller than the panel.
    const int stride = rowHeight() + Spacing;
    // With an exposed rect from y 70 to 130 and a stride of 32, rows 2 to 4 are painted; last is
    // clamped to the final row, and with no rows the loop does not run.
    const int first = std::max(0, event->rect().top() / stride);
    const int last = std::min(int(m_rows.size()) - 1, event->rect().bottom() / stride);
    for (int i = first; i <= last; ++i) {
        const Row &row = m_rows.at(i);
        const QRect r = rowRect(i);
        if (m_lit && *m_lit == row.key)
            DS::Shapes::fill(painter, r, LitRadius, colors.accentAt(0.2));
        const QRect content = r.adjusted(PaddingX, PaddingY, -PaddingX, -PaddingY);
        if (row.script) {
            ScriptBadge::paint(painter, QRectF(content.left(), content.top(), ScriptBadge::Width, content.height()),
                               colors, *row.script);
        }
        const QRect label = labelRect(i);
        painter.setPen(colors.primary);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(row.label, Qt::ElideRight, label.width()));
        const QSize badge = CountBadge::sizeFor(row.count);
        // The badge's right edge lies on content's right edge, because QRect::right() is one less
        // than left + width, and the badge is centred vertically on the content.
        CountBadge::paint(painter,
                          QRectF(content.right() + 1 - badge.width(), content.center().y() + 1 - badge.height() / 2.0,
                                 badge.width(), badge.height()),
                          colors, row.count);
        // Restored on each row, so the next label draws in the widget's font whatever the badge
        // painters left set.
        painter.setFont(font());
    }
}

void FacetRows::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A press between rows or outside them records -1, and that can never match a release.
    m_pressed = rowAt(event->position().toPoint());
}

void FacetRows::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Pressing one row and releasing on another, or off the rows, emits nothing; the press is
    // cleared either way.
    const int index = rowAt(event->position().toPoint());
    const int pressed = m_pressed;
    m_pressed = -1;
    if (index >= 0 && index == pressed)
        emit activated(m_rows.at(index).key);
}

bool FacetRows::event(QEvent *event)
{
    // The full label of an elided row.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = rowAt(help->pos());
        if (index >= 0) {
            const Row &row = m_rows.at(index);
            // Only a label wider than its slot, that is an elided one, gets a tooltip; passing the
            // row's rect hides the tooltip once the pointer leaves that row.
            if (QFontMetrics(font()).horizontalAdvance(row.label) > labelRect(index).width()) {
                QToolTip::showText(help->globalPos(), row.label, this, rowRect(index));
                return true;
            }
        }
        // Otherwise any tooltip still showing is hidden, and returning true keeps the base class
        // from showing one of its own.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}
