// TrackSlider: a flat slider 12 px high over a number the caller owns, with
// optional snap points (a mark and stops) and a reset by double-click. The
// widget is ShadowRoom taller above and below the track: the white fill's
// shadow falls there, and without it a fill on a white card (a slider at its
// upper end) would show nothing at all.
//
//   auto *s = new TrackSlider(parent);
//   s->setBinding([&] { return prefs.size(); }, [&](double v) { prefs.setSize(v); });
//   s->setRange(10, 200);
//   s->setDefaultValue(48); s->setMarkValue(48); s->setStops({...});
//   s->setOnCommit([&] { ... });           // once when a press or drag ends
//   connect(&prefs, &Prefs::sizeChanged, s, &TrackSlider::refresh);
//
// A press snaps to the mark, else the first stop, within 5 px of the
// pointer, else jumps to the pointer; dragging follows the pointer without
// snapping or rounding; a double-click writes defaultValue (unclamped), or
// acts as a press without one. Rounding and snapping to steps are the
// caller's (in its set). The first and last 7 px of the track are its ends.
// A range with equal or reversed ends, or a slider under 14 px, has no
// travel: it draws the value at the lower end and a press sets the lower end.
// The slider never takes keyboard focus. Main thread only.
#pragma once

#include "design/Colors.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class TrackSlider : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Height = 12;    // the track's
    static constexpr int ShadowRoom = 2; // above and below the track
    static constexpr int Inset = 7;     // the travel starts and ends this far in
    static constexpr int SnapDistance = 5;

    explicit TrackSlider(QWidget *parent = nullptr);

    void setBinding(std::function<double()> get, std::function<void(double)> set);
    void setRange(double lower, double upper);
    void setDefaultValue(std::optional<double> value) { m_defaultValue = value; }
    void setMarkValue(std::optional<double> value);
    void setStops(const QList<double> &stops);
    void setOnCommit(std::function<void()> onCommit) { m_onCommit = std::move(onCommit); }
    // Repaints from the binding; connect the caller's notify signal here.
    void refresh() { update(); }

    double lower() const { return m_lower; }
    double upper() const { return m_upper; }
    double value() const { return m_get ? m_get() : m_lower; }

    // Where `value` lies between the ends, 0...1; 0 without travel.
    static double fraction(double value, double lower, double upper);

    struct Look
    {
        double value = 0;
        double lower = 0;
        double upper = 1;
        std::optional<double> markValue;
        QList<double> stops;
    };
    // Track, fill, stop dots and mark dot, the track 12 px high centred in
    // `rect`; the fill's shadow reaches ShadowRoom beyond the track.
    static void paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors, const Look &look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool hasTravel() const;
    double travel() const { return width() - 2 * Inset; }
    double valueAt(double x) const;
    double pressValueAt(double x) const;
    void write(double value);

    std::function<double()> m_get;
    std::function<void(double)> m_set;
    std::function<void()> m_onCommit;
    double m_lower = 0;
    double m_upper = 1;
    std::optional<double> m_defaultValue;
    std::optional<double> m_markValue;
    QList<double> m_stops;
    bool m_pressed = false; // a gesture is running: its release commits
};
