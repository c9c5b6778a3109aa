/*
 * Sizes and paints the banner. Helpers shared by sizeHint and paint fix the title font, the symbol
 * side and the two-line text height, so the measured height and the drawn layout agree. The
 * rounded rectangle is the widget's rect less OuterMargin on the left and right. hitButton tests
 * that same rectangle, so clicks on the margins are ignored. Each setter stores its value and
 * repaints, and setTitle also updates the accessible name. paintEvent calls the static paint, then
 * strokes a ring inside the banner while it has focus.
 */
#include "design/FooterBanner.h"

#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TextStyles.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

const QFont &titleFont()
{
    // Built once on first use and reused by every banner.
    static const QFont font = DS::Text::system(12, QFont::DemiBold);
    return font;
}

int symbolSide()
{
    return qRound(DS::Symbols::pixelSize(18));
}

int textHeight()
{
    // The title line, a 1 px gap and the status line, rounded up. paint adds the same 1 px between
    // the lines, so the two must change together.
    return int(std::ceil(QFontMetricsF(titleFont()).height() + 1 + QFontMetricsF(DS::Text::status()).height()));
}

} // namespace

FooterBanner::FooterBanner(const QString &symbol, const QString &title, const QString &subtitle,
                           const std::optional<QColor> &tint, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_title(title)
    , m_subtitle(subtitle)
    , m_tint(tint)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
}

void FooterBanner::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void FooterBanner::setTitle(const QString &title)
{
    m_title = title;
    setAccessibleName(title);
    update();
}

void FooterBanner::setSubtitle(const QString &subtitle)
{
    m_subtitle = subtitle;
    update();
}

void FooterBanner::setTint(const std::optional<QColor> &tint)
{
    m_tint = tint;
    update();
}

QRectF FooterBanner::bannerRect() const
{
    return QRectF(rect()).adjusted(OuterMargin, 0, -OuterMargin, 0);
}

QSize FooterBanner::sizeHint() const
{
    // Tall enough for whichever is taller, the symbol or the two text lines, plus padding above
    // and below.
    const int height = 2 * Padding + qMax(symbolSide(), textHeight());
    // The width covers both margins, both paddings, the symbol, the 8 px gap before the text and
    // 160 px of room for text.
    return QSize(2 * OuterMargin + 2 * Padding + symbolSide() + 8 + 160, height);
}

QSize FooterBanner::minimumSizeHint() const
{
    // The minimum leaves room only for the symbol; the text then elides down to nothing.
    return QSize(2 * OuterMargin + 2 * Padding + symbolSide(), sizeHint().height());
}

bool FooterBanner::hitButton(const QPoint &pos) const
{
    return bannerRect().contains(pos);
}

void FooterBanner::paint(QPainter &painter, const QRectF &banner, const DS::Colors &colors, const QString &symbol,
                         const QString &title, const QString &subtitle, const std::optional<QColor> &tint)
{
    DS::Shapes::fill(painter, banner, Radius, tint ? DS::Colors::withOpacity(*tint, 0.12) : colors.primaryAt(0.06));
    const QRectF inner = banner.adjusted(Padding, Padding, -Padding, -Padding);
    const qreal side = symbolSide();
    DS::Symbols::paint(painter, QRectF(inner.left(), inner.center().y() - side / 2, side, side), symbol,
                       tint.value_or(colors.secondary));

    const qreal textLeft = inner.left() + side + 8;
    // Clamped at 0 so a banner narrower than its symbol gives an empty text box rather than a
    // negative width.
    const qreal textWidth = qMax<qreal>(0, inner.right() - textLeft);
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF statusMetrics(DS::Text::status());
    // The text block starts half its height above the inner centre, which centres both lines
    // together beside the symbol.
    qreal y = inner.center().y() - textHeight() / 2.0;
    painter.save();
    painter.setFont(titleFont());
    painter.setPen(colors.primary);
    // Each line is elided on the right to the text width, so a long title or subtitle never spills
    // past the padding.
    painter.drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title, Qt::ElideRight, textWidth));
    y += titleMetrics.height() + 1;
    painter.setFont(DS::Text::status());
    painter.setPen(colors.secondary);
    painter.drawText(QRectF(textLeft, y, textWidth, statusMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     statusMetrics.elidedText(subtitle, Qt::ElideRight, textWidth));
    painter.restore();
}

void FooterBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const DS::Colors colors = DS::Colors::of(this);
    const QRectF banner = bannerRect();
    paint(painter, banner, colors, m_symbol, m_title, m_subtitle, m_tint);
    // The ring shows whenever the banner has focus, whatever the reason, unlike DSChip, which
    // checks how focus arrived.
    if (hasFocus())
        DS::Shapes::strokeInside(painter, banner, Radius, colors.accentAt(0.6), 2);
}
