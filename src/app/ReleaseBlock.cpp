#include "app/ReleaseBlock.h"

#include "design/TextStyles.h"
#include "platform/text/TextCut.h"

#include <QPainter>
#include <QPaintEvent>
#include <QtMath>
#include <QTextOption>

#include <algorithm>

namespace {

// Between the heading and a section, and between sections.
constexpr int blockSpacing = 14;
// Between a section's title and its items, and between items.
constexpr int sectionSpacing = 6;
// Between the parts of the heading row; also the least room before the date.
constexpr int headingSpacing = 8;
constexpr int badgePaddingX = 6;
constexpr int badgePaddingY = 2;
// Below this the text is not laid out narrower: a long item at a width of
// a pixel or two would make a line per character.
constexpr int narrowest = 200;

QFont versionFont() { return DS::Text::semibold(DS::Text::title3()); }

QFont badgeFont()
{
    QFont font = DS::Text::status();
    font.setPixelSize(10);
    return DS::Text::semibold(font);
}

QSize badgeSize()
{
    const QFontMetrics metrics(badgeFont());
    return {metrics.horizontalAdvance(ReleaseBlock::badgeText()) + 2 * badgePaddingX,
            metrics.height() + 2 * badgePaddingY};
}

// Longer items are shown cut, with an ellipsis. No real note comes near it,
// and line breaking inside one long word costs time with the square of its
// length: a megabyte without a space would hold the sheet for minutes.
constexpr qsizetype longestItem = 10000;

QString shown(const QString &text)
{
    if (text.size() <= longestItem)
        return text;
    return TextCut::left(text, longestItem) + u'\u2026';
}

} // namespace

ReleaseBlock::ReleaseBlock(const Changelog::Release &release, bool current, QWidget *parent)
    : QWidget(parent), m_release(release), m_current(current)
{
    setObjectName(QStringLiteral("release"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    const QFont title = DS::Text::semibold(DS::Text::status());
    const QFont item = DS::Text::callout();
    for (const Changelog::Section &section : release.sections) {
        int gap = blockSpacing;
        if (!section.title.isEmpty()) {
            m_paragraphs.push_back({section.title, title, ToneLabel::Tone::secondary, gap});
            gap = sectionSpacing;
        }
        for (const QString &text : section.items) {
            m_paragraphs.push_back({shown(text), item, ToneLabel::Tone::primary, gap});
            gap = sectionSpacing;
        }
    }
}

int ReleaseBlock::headingHeight() const
{
    const QFontMetrics version(versionFont());
    int height = version.height();
    if (m_current) {
        // The badge's text sits on the version's baseline.
        const QFontMetrics badge(badgeFont());
        height = std::max(height, version.ascent() + badge.descent() + badgePaddingY);
    }
    return height;
}

int ReleaseBlock::layOut(int width) const
{
    width = std::max(width, narrowest);
    if (width == m_laidOutWidth)
        return m_laidOutHeight;

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int y = headingHeight();
    for (const Paragraph &paragraph : m_paragraphs) {
        if (!paragraph.layout) {
            paragraph.layout = std::make_unique<QTextLayout>(paragraph.text, paragraph.font);
            paragraph.layout->setTextOption(option);
            paragraph.layout->setCacheEnabled(true);
        }
        y += paragraph.gap;
        paragraph.top = y;
        QTextLayout &layout = *paragraph.layout;
        layout.beginLayout();
        qreal height = 0;
        const qreal leading = QFontMetricsF(paragraph.font).leading();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height() + leading;
        }
        layout.endLayout();
        y += qCeil(height);
    }
    m_laidOutWidth = width;
    m_laidOutHeight = y;
    m_heights.insert(width, y);
    return y;
}

// Layouts ask for heights at a few widths before they settle on one; each
// width is laid out once.
int ReleaseBlock::heightForWidth(int width) const
{
    const auto known = m_heights.constFind(std::max(width, narrowest));
    return known != m_heights.constEnd() ? *known : layOut(width);
}

QSize ReleaseBlock::sizeHint() const
{
    // Wide enough for the heading; the height follows the width given.
    return {narrowest, heightForWidth(width() > 0 ? width() : 520)};
}

QSize ReleaseBlock::minimumSizeHint() const
{
    return {narrowest, headingHeight()};
}

void ReleaseBlock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut(width());
}

void ReleaseBlock::paintHeading(QPainter &painter) const
{
    const int width = this->width();
    const QFontMetrics version(versionFont());
    const int baseline = version.ascent();

    const QFontMetrics dateMetrics(DS::Text::status());
    const QString date = dateMetrics.elidedText(m_release.date, Qt::ElideRight, width / 3);
    const int dateWidth = dateMetrics.horizontalAdvance(date);
    const QSize badge = m_current ? badgeSize() : QSize();
    int room = width - dateWidth - headingSpacing;
    if (m_current)
        room -= badge.width() + headingSpacing;
    const QString versionText = version.elidedText(m_release.version, Qt::ElideRight, std::max(room, 0));

    painter.setFont(versionFont());
    painter.setPen(ToneLabel::colour(palette(), ToneLabel::Tone::primary));
    painter.drawText(QPoint(0, baseline), versionText);

    if (m_current) {
        const QFontMetrics badgeMetrics(badgeFont());
        const QRectF rect(version.horizontalAdvance(versionText) + headingSpacing,
                          baseline - badgeMetrics.ascent() - badgePaddingY, badge.width(), badge.height());
        QColor fill = ToneLabel::colour(palette(), ToneLabel::Tone::accent);
        fill.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
        painter.setFont(badgeFont());
        painter.setPen(ToneLabel::colour(palette(), ToneLabel::Tone::accent));
        painter.drawText(QPointF(rect.left() + badgePaddingX, baseline), badgeText());
    }

    // Secondary, not the faint tertiary: the date is read, and the tertiary
    // tone stands under 3:1 on both palettes.
    painter.setFont(DS::Text::status());
    painter.setPen(ToneLabel::colour(palette(), ToneLabel::Tone::secondary));
    painter.drawText(QPoint(width - dateWidth, baseline), date);
}

void ReleaseBlock::paintEvent(QPaintEvent *event)
{
    layOut(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintHeading(painter);
    const QRect exposed = event->rect();
    for (const Paragraph &paragraph : m_paragraphs) {
        const QRectF bounds = paragraph.layout->boundingRect().translated(0, paragraph.top);
        if (bounds.bottom() < exposed.top() || bounds.top() > exposed.bottom())
            continue;
        painter.setPen(ToneLabel::colour(palette(), paragraph.tone));
        paragraph.layout->draw(&painter, QPointF(0, paragraph.top));
    }
}
