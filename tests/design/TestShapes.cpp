// Shapes drawn from cached tiles look like the same shapes drawn directly
// by QPainter, at pixel ratios 1, 1.5 and 2, for sizes that use an exact
// tile and sizes that repeat a tile's middle; and the card's cached shadows
// fall where a direct drawing puts them.
#include "DesignTesting.h"

#include "design/CardChrome.h"
#include "design/Colors.h"
#include "design/Shapes.h"
#include "preferences/ViewOptions.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace DesignTesting;

namespace {

QImage canvas(qreal dpr)
{
    QImage image(QSize(400, 300) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    return image;
}

QImage paint(qreal dpr, const std::function<void(QPainter &)> &work)
{
    QImage image = canvas(dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    work(p);
    return image;
}

// The largest difference of any channel at any pixel.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)),
                            qAbs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

} // namespace

class TestShapes : public QObject
{
    Q_OBJECT

private slots:
    void tilesMatchDirectDrawing_data()
    {
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("line"); // 0: a fill
        for (const qreal dpr : {1.0, 1.5, 2.0}) {
            const QByteArray at = " at " + QByteArray::number(dpr);
            QTest::newRow("small capsule" + at) << dpr << QRectF(20, 30, 48, 16) << 8.0 << 0.0;
            QTest::newRow("long capsule" + at) << dpr << QRectF(20, 30, 340, 12) << 6.0 << 0.0;
            QTest::newRow("card fill" + at) << dpr << QRectF(12, 12, 280, 220) << 18.0 << 0.0;
            QTest::newRow("card border" + at) << dpr << QRectF(12, 12, 280, 220) << 18.0 << 1.0;
            QTest::newRow("thick border" + at) << dpr << QRectF(40, 40, 90, 60) << 10.0 << 2.0;
            QTest::newRow("tiny" + at) << dpr << QRectF(50, 50, 6, 6) << 3.0 << 0.0;
        }
    }

    void tilesMatchDirectDrawing()
    {
        QFETCH(qreal, dpr);
        QFETCH(QRectF, rect);
        QFETCH(qreal, radius);
        QFETCH(qreal, line);
        const QColor color(20, 60, 200, 90);
        const QImage tiled = paint(dpr, [&](QPainter &p) {
            if (line > 0)
                DS::Shapes::strokeInside(p, rect, radius, color, line);
            else
                DS::Shapes::fill(p, rect, radius, color);
        });
        const QImage direct = paint(dpr, [&](QPainter &p) {
            if (line > 0) {
                p.setPen(QPen(color, line));
                p.setBrush(Qt::NoBrush);
                const QRectF inner = rect.adjusted(line / 2, line / 2, -line / 2, -line / 2);
                p.drawRoundedRect(inner, radius - line / 2, radius - line / 2);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(color);
                p.drawRoundedRect(rect, radius, radius);
            }
        });
        // Antialiasing may differ a little along the curves; nothing more. (The
        // shapes lie on whole device pixels at every ratio: tiles snap to them.)
        QVERIFY2(largestDifference(tiled, direct) <= 12, qPrintable(QString::number(largestDifference(tiled, direct))));
    }

    void cardShadowFallsBelowTheCard()
    {
        for (const qreal dpr : {1.0, 2.0}) {
            const DS::Colors colors = DS::Colors::from(ViewOptions::lightPalette());
            const QRectF card(40, 40, 300, 200);
            const QImage image = paint(dpr, [&](QPainter &p) { CardChrome::paintBackground(p, card, colors); });
            const auto at = [&](qreal x, qreal y) { return image.pixelColor(QPointF(x * dpr, y * dpr).toPoint()); };
            QCOMPARE(at(190, 140), colors.textBackground);
            // The shadow is offset down: darker just below than just above.
            QVERIFY(at(190, 241).lightness() < at(190, 38.5).lightness());
            QVERIFY(at(190, 241).lightness() < 255);
            // Far outside, nothing.
            QCOMPARE(at(190, 270), QColor(Qt::white));
            QCOMPARE(at(10, 140), QColor(Qt::white));
        }
    }
};

QTEST_MAIN(TestShapes)
#include "TestShapes.moc"
