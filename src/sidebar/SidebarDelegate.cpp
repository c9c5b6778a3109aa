/*
 * Measures and paints sidebar rows from SidebarModel. Headers get a title and a turning chevron.
 * Other rows get a highlight, symbol, elided label, an optional chevron and a trailing count
 * badge, spinner or warning. geometry is the one layout routine: paint draws with it and partAt
 * hit-tests with it, so helpEvent's tooltips match what is drawn. When a SidebarRowMotion is
 * given, it scales row heights and supplies chevron turn progress, and motionStepped asks the view
 * to lay rows out again. Elided labels are cached per row key in m_elided, which is cleared once
 * it grows past a bound tied to the row count.
 */
#include "sidebar/SidebarDelegate.h"

#include "design/Colors.h"
#include "design/CountBadge.h"
#include "design/RowHighlight.h"
#include "design/Symbols.h"
#include "design/TextStyles.h"
#include "sidebar/SidebarModel.h"
#include "sidebar/SidebarRowMotion.h"
#include "sidebar/SidebarSpinner.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include <cmath>

namespace {

const QFont &headerFont()
{
    // Built on first use and reused, so elided() and paint measure and draw with the same font.
    static const QFont font = DS::Text::system(11, QFont::DemiBold);
    return font;
}

// The header's chevron: 9 px bold; the folder's: 10 px semibold.
constexpr qreal HeaderChevron = 11;
constexpr qreal FolderChevron = 12;

QRectF centredSquare(qreal left, qreal centreY, qreal side)
{
    // Square of the given side, with its left edge at left and centred vertically on centreY.
    return QRectF(left, centreY - side / 2, side, side);
}

// Draws `symbol` turned by `degrees` about the centre of `rect`.
void paintTurned(QPainter &painter, const QRectF &rect, const QString &symbol, const QColor &color, qreal degrees)
{
    // With no turn, the painter's save, translate and rotate are skipped.
    if (degrees == 0) {
        DS::Symbols::paint(painter, rect, symbol, color);
        return;
    }
    painter.save();
    painter.translate(rect.center());
    painter.rotate(degrees);
    // The rect is recentred on the origin after the translate, so the rotation turns the symbol
    // about the original centre.
    DS::Symbols::paint(painter, QRectF(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()), symbol, color);
    painter.restore();
}

} // namespace

SidebarDelegate::SidebarDelegate(SidebarModel *model, SidebarSpinner *spinner, const SidebarRowMotion *motion,
                                 QObject *parent)
    : QStyledItemDelegate(parent), m_model(model), m_spinner(spinner), m_motion(motion)
{
}

void SidebarDelegate::motionStepped()
{
    // One row is enough: the view lays every row out again, once per turn.
    if (m_model->rowCount() > 0)
        emit sizeHintChanged(m_model->index(0));
}

SidebarDelegate::Geometry SidebarDelegate::geometry(const SidebarRow &row, const QRect &rect)
{
    Geometry g;
    const QRectF r(rect);
    const qreal cy = r.center().y();
    // The highlight is inset by SideInset on each side and 1 px at top and bottom; content is
    // placed inside it by ContentInset.
    g.highlight = r.adjusted(SideInset, 1, -SideInset, -1);
    const qreal left = g.highlight.left() + ContentInset;
    const qreal right = g.highlight.right() - ContentInset;

    if (row.kind == SidebarRow::Kind::header) {
        // 8 px of air above the title: the text sits in the lower part.
        const QRectF body = r.adjusted(0, 8, 0, 0);
        // The header chevron sits at the right edge, and the label runs from the left to Spacing
        // before it.
        g.chevron = centredSquare(right - ChevronFrame, body.center().y(), ChevronFrame);
        g.label = QRectF(left, body.top(), g.chevron.left() - Spacing - left, body.height());
        return g;
    }

    // Each depth level shifts the symbol right by IndentPerDepth: a row at depth 2 starts at left
    // + 2 * IndentPerDepth.
    const qreal indent = left + IndentPerDepth * row.depth;
    g.symbol = centredSquare(indent, cy, SymbolSize);
    qreal trailingWidth = 0;
    // Spinner, warning and none keep the spinner height; only the count badge brings its own size.
    qreal trailingHeight = SidebarSpinner::Size;
    switch (row.trailing) {
    case SidebarRow::Trailing::count: {
        const QSize badge = CountBadge::sizeFor(row.count);
        trailingWidth = badge.width();
        trailingHeight = badge.height();
        break;
    }
    case SidebarRow::Trailing::spinner:
    case SidebarRow::Trailing::warning: trailingWidth = SidebarSpinner::Size; break;
    case SidebarRow::Trailing::none: break;
    }
    g.trailing = QRectF(right - trailingWidth, cy - trailingHeight / 2, trailingWidth, trailingHeight);
    // Without a trailing item the label may run to the right edge; otherwise it stops Spacing
    // before the trailing item.
    qreal end = trailingWidth > 0 ? g.trailing.left() - Spacing : right;
    if (row.chevron != SidebarRow::Chevron::none) {
        g.chevron = centredSquare(end - ChevronFrame, cy, ChevronFrame);
        end = g.chevron.left() - Spacing;
    }
    const qreal labelLeft = g.symbol.right() + Spacing;
    // The width is held at 0, so a deep row in a narrow sidebar gets an empty label rect rather
    // than a negative one.
    g.label = QRectF(labelLeft, r.top(), qMax<qreal>(0, end - labelLeft), r.height());
    return g;
}

SidebarDelegate::Part SidebarDelegate::partAt(const SidebarRow &row, const QRect &rect, const QPointF &pos)
{
    // A point outside the row is Part::none, which tooltip maps to an empty string.
    if (!rect.contains(pos.toPoint()))
        return Part::none;
    const Geometry g = geometry(row, rect);
    // Headers toggle from anywhere; a folder's chevron only from its frame.
    if (row.kind != SidebarRow::Kind::header && !g.chevron.isEmpty() && g.chevron.contains(pos))
        return Part::chevron;
    if (!g.trailing.isEmpty() && g.trailing.contains(pos))
        return Part::trailing;
    return Part::body;
}

QString SidebarDelegate::tooltip(const SidebarRow &row, Part part)
{
    switch (part) {
    case Part::chevron: return row.chevronTooltip;
    // Only a warning has a trailing tooltip; a count or spinner gives empty text, and helpEvent
    // then hides the tooltip.
    case Part::trailing: return row.trailing == SidebarRow::Trailing::warning ? row.warningTooltip : QString();
    case Part::body: return row.tooltip;
    case Part::none: break;
    }
    return QString();
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // An invalid or out-of-range index gets the plain RowHeight.
    if (!index.isValid() || index.row() >= m_model->rowCount())
        return QSize(option.rect.width(), RowHeight);
    const SidebarRow &row = m_model->row(index.row());
    const qreal factor = m_motion ? m_motion->heightFactor(row.key) : 1;
    // The height is scaled by the motion factor: a row of height 28 at factor 0.5 asks for 14 px.
    return QSize(option.rect.width(), int(std::lround(height(row) * factor)));
}

const QString &SidebarDelegate::elided(const SidebarRow &row, qreal width) const
{
    // Width is cut to whole pixels, so sub-pixel changes reuse the cached text.
    const int w = int(width);
    Elided &entry = m_elided[row.key];
    // The cache is refreshed when either the width or the label changes, so a renamed row with the
    // same key is not shown stale.
    if (entry.width != w || entry.label != row.label) {
        const QFont &font = row.kind == SidebarRow::Kind::header ? headerFont() : DS::Text::body();
        entry.label = row.label;
        entry.width = w;
        entry.text = QFontMetricsF(font).elidedText(row.label, Qt::ElideRight, w);
    }
    return entry.text;
}

void SidebarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_model->rowCount())
        return;
    // Keys of rows that are gone would pile up; with 10 rows the cache is cleared past 104 entries
    // and refilled as rows paint.
    if (m_elided.size() > 4 * m_model->rowCount() + 64)
        m_elided.clear();
    const SidebarRow &row = m_model->row(index.row());
    const DS::Colors colors = DS::Colors::from(option.palette);
    const qreal factor = m_motion ? m_motion->heightFactor(row.key) : 1;
    // A row that grows or shrinks is laid out at its full height from its
    // top, shown as far as it reaches, and faded with it.
    const QRect full(option.rect.topLeft(), QSize(option.rect.width(), height(row)));
    const Geometry g = geometry(row, full);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Clipping and fading apply only while the row is below full height.
    if (factor < 1) {
        painter->setClipRect(option.rect);
        painter->setOpacity(painter->opacity() * factor);
    }
    // Holds the chevron's opening progress while a turn is running, and nullopt otherwise.
    const std::optional<qreal> turning = m_motion ? m_motion->chevronOpening(row.key) : std::nullopt;

    if (row.kind == SidebarRow::Kind::header) {
        painter->setFont(headerFont());
        painter->setPen(colors.secondary);
        painter->drawText(g.label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided(row, g.label.width()));
        const qreal side = HeaderChevron;
        // The HeaderChevron-sized symbol is centred inside the larger ChevronFrame that geometry
        // reserved.
        const QRectF chevron = centredSquare(g.chevron.center().x() - side / 2, g.chevron.center().y(), side);
        paintTurned(*painter, chevron, QStringLiteral("chevron.down"), colors.tertiary,
                    row.chevron == SidebarRow::Chevron::open ? 0 : -90);
        // Headers have no highlight, symbol or trailing item, so painting ends here.
        painter->restore();
        return;
    }

    const bool selected = m_model->selectedRow() == index.row();
    const bool hovering = option.state & QStyle::State_MouseOver;
    RowHighlight::paint(*painter, g.highlight, colors, hovering, selected, HighlightRadius);
    // The fade comes after the highlight, so a dimmed row keeps a full-strength hover or
    // selection.
    if (row.dimmed)
        painter->setOpacity(painter->opacity() * 0.5);

    DS::Symbols::paint(*painter, g.symbol, row.symbol, colors.accent);
    painter->setFont(DS::Text::body());
    painter->setPen(colors.primary);
    painter->drawText(g.label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided(row, g.label.width()));

    if (row.chevron != SidebarRow::Chevron::none) {
        const qreal side = FolderChevron;
        const QRectF chevron = centredSquare(g.chevron.center().x() - side / 2, g.chevron.center().y(), side);
        // Opening runs from 0 to 1 and becomes 0 to 90 degrees, from pointing right to pointing
        // down; halfway through a turn it is at 45 degrees.
        const qreal opening = turning ? *turning : row.chevron == SidebarRow::Chevron::open ? 1 : 0;
        paintTurned(*painter, chevron, QStringLiteral("chevron.right"), colors.tertiary, 90 * opening);
    }

    switch (row.trailing) {
    case SidebarRow::Trailing::count: CountBadge::paint(*painter, g.trailing, colors, row.count); break;
    // Every spinner row paints the same step of the shared spinner, so they turn together.
    case SidebarRow::Trailing::spinner: SidebarSpinner::paint(*painter, g.trailing, colors, m_spinner->step()); break;
    case SidebarRow::Trailing::warning:
        DS::Symbols::paint(*painter, g.trailing, QStringLiteral("exclamationmark.triangle"), colors.secondary);
        break;
    case SidebarRow::Trailing::none: break;
    }
    painter->restore();
}

bool SidebarDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    // Events other than tooltips go to the base class unchanged.
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString text;
    if (index.isValid() && index.row() < m_model->rowCount()) {
        const SidebarRow &row = m_model->row(index.row());
        text = tooltip(row, partAt(row, option.rect, event->pos()));
    }
    // An empty tooltip hides any tooltip already shown, and returning true stops the base class
    // from showing its own.
    if (text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // Escaped: a folder called "<b>" is shown as it is named.
    QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal), view->viewport(),
                       option.rect);
    return true;
}
