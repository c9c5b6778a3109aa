/*
 * The slider keeps no value of its own: paintEvent reads it through the get binding on each paint
 * and hands it, with range, mark and stops, to the static paint(), so refresh() is all an outside
 * change needs. Pointer events turn x into a value (pressValueAt on press, valueAt while dragging)
 * and write it through set; the release that ends a press calls onCommit once. fraction() maps
 * values to 0...1 for both painting and snapping.
 */
#include "design/TrackSlider.h"

#include "design/Shadow.h"
#include "design/Shapes.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

TrackSlider::TrackSlider(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // 16 px: the 12 px track plus 2 px of shadow room above and below.
    setFixedHeight(Height + 2 * ShadowRoom);
}

void TrackSlider::setBinding(std::function<double()> get, std::function<void(double)> set)
{
    m_get = std::move(get);
    m_set = std::move(set);
    update();
}

void TrackSlider::setRange(double lower, double upper)
{
    m_lower = lower;
    m_upper = upper;
    update();
}

void TrackSlider::setMarkValue(std::optional<double> value)
{
    m_markValue = value;
    update();
}

void TrackSlider::setStops(const QList<double> &stops)
{
    m_stops = stops;
    update();
}

QSize TrackSlider::sizeHint() const
{
    return QSize(150, Height + 2 * ShadowRoom);
}

QSize TrackSlider::minimumSizeHint() const
{
    return QSize(2 * Inset, Height + 2 * ShadowRoom);
}

double TrackSlider::fraction(double value, double lower, double upper)
{
    // Also false when an end is NaN, so a broken range draws at the lower end; 105 in 10...200
    // gives 0.5.
    if (!(upper > lower))
        return 0;
    const double f = (value - lower) / (upper - lower);
    if (!std::isfinite(f) || f <= 0)
        return 0;
    return f > 1 ? 1 : f;
}

void TrackSlider::paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors, const Look &look)
{
    using namespace DS;
    const QRectF r(rect.left(), rect.center().y() - Height / 2.0, rect.width(), Height);
    const double w = qMax(0.0, r.width() - 2 * Inset);
    const double f = fraction(look.value, look.lower, look.upper);
    const auto dotAt = [&](double at) {
        // A 5 px dot centred on the value's point of travel and on the 12 px track (3.5 + 2.5 =
        // 6).
        return QRectF(r.left() + w * fraction(at, look.lower, look.upper) + Inset - 2.5, r.top() + 3.5, 5, 5);
    };

    painter.save();
    painter.setClipRect(rect);
    Shapes::fillCapsule(painter, r, colors.primaryAt(0.08));

    // The fill always spans both insets: at f = 0 it is still a 14 px capsule, and at width 150
    // with f = 0.5 it is 136 × 0.5 + 14 = 82 px.
    const QRectF fill(r.left(), r.top(), w * f + 2 * Inset, Height);
    Shadow::paint(painter, fill, Shapes::capsuleRadius(fill), Colors::blackAt(0.15), 1.5, QPointF(0, 0.5));
    Shapes::fillCapsule(painter, fill, Qt::white);

    for (double stop : look.stops) {
        if (!(stop > look.lower && stop < look.upper))
            continue;
        const bool covered = f >= fraction(stop, look.lower, look.upper);
        Shapes::fillCapsule(painter, dotAt(stop), covered ? Colors::blackAt(0.18) : colors.primaryAt(0.14));
    }
    if (look.markValue) {
        // A mark within a thousandth of the range of the value is hidden: in 10...200 that is
        // 0.19.
        const double margin = 0.001 * qMax(0.0, look.upper - look.lower);
        if (!(std::abs(look.value - *look.markValue) <= margin)) {
            const bool covered = f >= fraction(*look.markValue, look.lower, look.upper);
            Shapes::fillCapsule(painter, dotAt(*look.markValue),
                                covered ? Colors::blackAt(0.38) : colors.primaryAt(0.28));
        }
    }
    painter.restore();
}

void TrackSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), DS::Colors::of(this), Look{value(), m_lower, m_upper, m_markValue, m_stops});
}

bool TrackSlider::hasTravel() const
{
    return m_upper > m_lower && travel() > 0;
}

double TrackSlider::valueAt(double x) const
{
    if (!hasTravel())
        return m_lower;
    // At width 150 in 10...200, x = 75 gives t = 68 / 136 = 0.5 and so 105; an x outside the
    // travel clamps to an end.
    const double t = qBound(0.0, (x - Inset) / travel(), 1.0);
    return m_lower + (m_upper - m_lower) * t;
}

double TrackSlider::pressValueAt(double x) const
{
    if (!hasTravel())
        return m_lower;
    QList<double> candidates;
    if (m_markValue)
        candidates.append(*m_markValue);
    candidates.append(m_stops);
    // The mark is tried before the stops, and the first within SnapDistance wins even when a later
    // one lies nearer.
    for (double c : candidates) {
        const double at = travel() * fraction(c, m_lower, m_upper) + Inset;
        if (std::abs(x - at) <= SnapDistance)
            return c;
    }
    return valueAt(x);
}

void TrackSlider::write(double value)
{
    if (!std::isfinite(value) || !m_set)
        return;
    m_set(value);
    update();
}

void TrackSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    write(pressValueAt(event->position().x()));
}

void TrackSlider::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    write(m_defaultValue ? *m_defaultValue : pressValueAt(event->position().x()));
}

void TrackSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    write(valueAt(event->position().x()));
}

void TrackSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (m_onCommit)
        m_onCommit();
}
