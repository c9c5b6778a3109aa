#include "design/AppStyle.h"

#include "design/Colors.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyleOptionSlider>

#include <algorithm>

namespace {

// Opaque, so a stroke laid over Fusion's own fainter edge replaces it
// instead of darkening it.
QColor edgeColor(const QStyleOption *option)
{
    return DS::Colors::from(option->palette).controlEdge();
}

bool keyboardFocused(const QStyleOption *option)
{
    return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange);
}

// Room left at each end of the track, so a thumb at either end keeps its
// rounded cap clear of the area's corner.
constexpr int TrackEndGap = 2;
// The thumb's gap to the area's outer edge.
constexpr int EdgeGap = 2;
// The thumb never gets shorter than this, however long the content.
constexpr int ThumbMinimum = 32;

bool horizontal(const QStyleOptionSlider &bar)
{
    return bar.orientation == Qt::Horizontal;
}

// The track the thumb runs along: the bar without its end gaps.
QRect trackOf(const QStyleOptionSlider &bar)
{
    return horizontal(bar) ? bar.rect.adjusted(TrackEndGap, 0, -TrackEndGap, 0)
                           : bar.rect.adjusted(0, TrackEndGap, 0, -TrackEndGap);
}

// The thumb along the track, full across it: its length tells how much of
// the content is in view, as the desktop's bars do.
QRect thumbOf(const QStyleOptionSlider &bar)
{
    const QRect track = trackOf(bar);
    const int length = horizontal(bar) ? track.width() : track.height();
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    int thumb = length;
    if (range > 0) {
        const qint64 page = std::max(1, bar.pageStep);
        thumb = int(qint64(length) * page / (range + page));
    }
    thumb = std::clamp(thumb, std::min(ThumbMinimum, length), length);
    const int offset = range > 0 ? QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                                   length - thumb, bar.upsideDown)
                                 : 0;
    return horizontal(bar) ? QRect(track.left() + offset, track.top(), thumb, track.height())
                           : QRect(track.left(), track.top() + offset, track.width(), thumb);
}

// The part of `area` across the bar that a thumb `width` wide paints in,
// kept to the scrolling area's outer edge (the bottom; the right, or the
// left in a right-to-left layout, where the bar sits on that side).
QRectF paintedAcross(const QStyleOptionSlider &bar, const QRect &area, qreal width)
{
    if (horizontal(bar))
        return QRectF(area.left(), area.bottom() + 1 - EdgeGap - width, area.width(), width);
    if (bar.direction == Qt::RightToLeft)
        return QRectF(area.left() + EdgeGap, area.top(), width, area.height());
    return QRectF(area.right() + 1 - EdgeGap - width, area.top(), width, area.height());
}

void paintScrollBar(const QStyleOptionSlider &bar, QPainter *painter)
{
    if (bar.minimum >= bar.maximum)
        return;
    const bool pressed = (bar.state & QStyle::State_Sunken) && (bar.activeSubControls & QStyle::SC_ScrollBarSlider);
    const bool hovered = (bar.state & QStyle::State_MouseOver) || pressed;
    const DS::Colors colors = DS::Colors::from(bar.palette);
    const qreal width = hovered ? AppStyle::WideThumb : AppStyle::ThinThumb;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    if (hovered) {
        // Under the pointer the whole track shows, faintly, so a click
        // beside the thumb is seen to page.
        const QRectF trough = paintedAcross(bar, trackOf(bar), width);
        painter->setBrush(colors.primaryAt(colors.dark ? 0.10 : 0.06));
        painter->drawRoundedRect(trough, width / 2, width / 2);
    }
    const QRectF thumb = paintedAcross(bar, thumbOf(bar), width);
    painter->setBrush(colors.primaryAt(pressed ? 0.6 : hovered ? 0.45 : 0.35));
    painter->drawRoundedRect(thumb, width / 2, width / 2);
    painter->restore();
}

void drawEdge(const QStyleOption *option, QPainter *painter, qreal radius)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->translate(0.5, 0.5);
    painter->setPen(edgeColor(option));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(option->rect.adjusted(0, 0, -1, -1), radius, radius);
    painter->restore();
}

} // namespace

AppStyle::AppStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void AppStyle::apply()
{
    if (!qobject_cast<AppStyle *>(QApplication::style()))
        QApplication::setStyle(new AppStyle);
}

// The shapes are Fusion's own (a square check box, a text field's rect
// rounded by 2, both on the half pixel); only their edge changes, and not
// while keyboard focus draws it in the accent.
void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    switch (element) {
    case PE_IndicatorCheckBox:
        if (!keyboardFocused(option))
            drawEdge(option, painter, 0);
        return;
    case PE_FrameLineEdit:
        if (!(option->state & State_HasFocus))
            drawEdge(option, painter, 2);
        return;
    default:
        return;
    }
}

void AppStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const
{
    if (element == CE_ProgressBarGroove) {
        // Fusion fills the groove with Base, which is what the status bar
        // and the sheets sit on: at nought per cent nothing showed.
        const DS::Colors colors = DS::Colors::from(option->palette);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->translate(0.5, 0.5);
        painter->setPen(edgeColor(option));
        painter->setBrush(colors.primaryAt(0.08));
        painter->drawRoundedRect(option->rect.adjusted(0, 0, -1, -1), 2, 2);
        painter->restore();
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return ScrollBarExtent;
    case PM_ScrollBarSliderMin:
        return ThumbMinimum;
    case PM_ScrollView_ScrollBarOverlap:
        // Over the content's edge, taking none of its width.
        return ScrollBarExtent;
    case PM_ScrollView_ScrollBarSpacing:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    // Overlay bars: a scrolling area lays them over its viewport and shows
    // them only while the content overflows, even where a view asked for
    // one always on.
    if (hint == SH_ScrollBar_Transient)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                               const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    const QRect thumb = thumbOf(*bar);
    const QRect track = trackOf(*bar);
    switch (subControl) {
    case SC_ScrollBarSlider:
        return thumb;
    case SC_ScrollBarGroove:
        return track;
    case SC_ScrollBarSubPage:
        return horizontal(*bar) ? QRect(track.topLeft(), QPoint(thumb.left() - 1, track.bottom()))
                                : QRect(track.topLeft(), QPoint(track.right(), thumb.top() - 1));
    case SC_ScrollBarAddPage:
        return horizontal(*bar) ? QRect(QPoint(thumb.right() + 1, track.top()), track.bottomRight())
                                : QRect(QPoint(track.left(), thumb.bottom() + 1), track.bottomRight());
    default:
        // No arrow buttons, no first and last buttons.
        return {};
    }
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    if (control == CC_ScrollBar) {
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            paintScrollBar(*bar, painter);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void AppStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (auto *bar = qobject_cast<QScrollBar *>(widget)) {
        // The thumb widens under the pointer; the content shows around it.
        bar->setAttribute(Qt::WA_Hover);
        bar->setAttribute(Qt::WA_OpaquePaintEvent, false);
        bar->setAutoFillBackground(false);
    } else if (auto *area = qobject_cast<QAbstractScrollArea *>(widget)) {
        // An overlay bar shows only while there is something to scroll, but
        // a scroll area still sets an always-on bar's width aside from a
        // resizable content, hidden bar or not.
        if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
            area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        if (area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}
