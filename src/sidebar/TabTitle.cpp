/*
 * Paints one header title as a button: the label in the body font, semibold while active, an
 * optional rounded "BETA" badge after it, a bar along the bottom while active and a ring while it
 * has focus. sizeHint() reserves the semibold width, the badge and BelowText pixels under the text
 * row, and paintEvent() lays the text and badge into the row above that margin. Hover changes and
 * setActive() both ask for a repaint; only setActive() also asks the layout to measure again.
 */
#include "sidebar/TabTitle.h"

#include "design/Colors.h"
#include "design/Shapes.h"
#include "design/TextStyles.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

const QString &betaText()
{
    static const QString text = QStringLiteral("BETA");
    return text;
}

const QFont &badgeFont()
{
    static const QFont font = DS::Text::system(9, QFont::DemiBold);
    return font;
}

constexpr qreal BadgePaddingX = 4;
constexpr qreal BadgePaddingY = 1;
constexpr qreal BadgeRadius = 4;

} // namespace

// Tab focus only, so a click leaves focus where it was and the focus ring appears for keyboard
// focus. WA_Hover makes Qt send the hover events that event() turns into repaints, and the fixed
// policy holds the title at its size hint.
TabTitle::TabTitle(const QString &label, const QString &help, bool isBeta, QWidget *parent)
    : QAbstractButton(parent)
    , m_beta(isBeta)
{
    setText(label);
    setToolTip(help);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TabTitle::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    updateGeometry(); // semibold is wider
    update();
}

QFont TabTitle::labelFont() const
{
    return m_active ? DS::Text::semibold(DS::Text::body()) : DS::Text::body();
}

QSizeF TabTitle::badgeSize() const
{
    const QFontMetricsF metrics(badgeFont());
    // The label's advance plus 4 px on each side by its line height plus 1 px above and below.
    return {metrics.horizontalAdvance(betaText()) + 2 * BadgePaddingX, metrics.height() + 2 * BadgePaddingY};
}

QSize TabTitle::sizeHint() const
{
    // The wider, semibold text decides the width, so a title does not move
    // its neighbours as it becomes active.
    const QFontMetricsF metrics(DS::Text::semibold(DS::Text::body()));
    qreal width = metrics.horizontalAdvance(text());
    qreal height = metrics.height();
    if (m_beta) {
        const QSizeF badge = badgeSize();
        width += Spacing + badge.width();
        height = std::max(height, badge.height());
    }
    // For example, text 30.2 px wide and 15.6 px tall without a badge gives 31 by 16 + 8 = 24.
    return QSize(int(std::ceil(width)), int(std::ceil(height)) + BelowText);
}

void TabTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const DS::Colors colors = DS::Colors::of(this);
    const QRectF row(0, 0, width(), height() - BelowText);

    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(m_active || underMouse() ? colors.primary : colors.secondary);
    const qreal textWidth = metrics.horizontalAdvance(text());
    painter.drawText(QRectF(0, row.top(), textWidth + 1, row.height()), Qt::AlignLeft | Qt::AlignVCenter, text());

    if (m_beta) {
        const QSizeF size = badgeSize();
        // The badge sits Spacing after the width of the text as drawn now, so it stays beside a
        // regular label too, centred on the text row.
        const QRectF badge(textWidth + Spacing, row.center().y() - size.height() / 2, size.width(), size.height());
        DS::Shapes::fill(painter, badge, BadgeRadius, colors.primaryAt(0.08));
        painter.setFont(badgeFont());
        painter.setPen(colors.secondary);
        painter.drawText(badge, Qt::AlignCenter, betaText());
    }

    // The bar fills the bottom BarHeight pixels, inside the BelowText margin.
    if (m_active)
        painter.fillRect(QRectF(0, height() - BarHeight, width(), BarHeight), colors.primary);
    if (hasFocus())
        DS::Shapes::strokeInside(painter, rect(), 4, colors.accentAt(0.6), 2);
}

bool TabTitle::event(QEvent *event)
{
    // The pen colour depends on underMouse(), so entering or leaving needs a repaint; the base
    // class still handles the event.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}
