// The guide lines drawn over a specimen's text while a comparison font is
// overlaid: the top and bottom of the first line box, the baseline, and the
// cap and x heights of the specimen's font (primary colour) and of the
// comparison font (red, dashed). Mouse events pass through. Main thread only.
#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class Font;
class QPainter;

class SpecimenMetricGuides : public QWidget
{
    Q_OBJECT

public:
    // Heights in points; the baseline is measured from the top.
    struct Metrics
    {
        qreal lineBox = 0;   // first line box
        qreal baseline = 0;  // first baseline of the specimen's text
        qreal capHeight = 0; // of the specimen's font
        qreal xHeight = 0;
        qreal overlayCapHeight = 0;
        qreal overlayXHeight = 0;

        bool operator==(const Metrics &) const = default;
    };
    struct Line
    {
        qreal y = 0;
        QColor colour;
        bool dashed = false;
    };

    explicit SpecimenMetricGuides(QWidget *parent = nullptr);

    void setMetrics(const Metrics &metrics);
    const Metrics &metrics() const { return m_metrics; }

    // The seven lines in drawing order, in the palette's colours.
    static QList<Line> lines(const Metrics &metrics, const QPalette &palette);
    // One line across `width`, 1 point wide; dashed 3 on, 3 off.
    static void guideLine(QPainter &painter, qreal y, qreal width, const QColor &colour, bool dashed);
    // A font's cap height, or 0.7 x its size when it reports none (the line
    // layout's rule).
    static qreal capHeight(const Font &font);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Metrics m_metrics;
};
