// Laid-out text painted into images and measured: alignment and wrap widths
// where the ink lands, and the two ways of drawing glyphs (cached masks on
// plain painters, a widget's among them, outlines under any other transform)
// agreeing, also when many threads paint at once; faded edges drawn for the
// exposed part of a tall area only, as a full paint draws it there.
#include "TestSupport.h"

#include "platform/text/Font.h"
#include "platform/text/FontFile.h"
#include "specimen/SpecimenFade.h"
#include "specimen/SpecimenLayout.h"
#include "specimen/SpecimenPainter.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <QtConcurrent/QtConcurrentMap>

#include <numeric>

namespace {

Font boxFont(double size)
{
    return Font::open(FontFile::read(TestSupport::fixture("SpecimenBox.ttf")).descriptors().first(), size);
}

QImage paint(const SpecimenLayout &layout, const QSize &size, const QTransform &transform = {},
             const QColor &ink = Qt::black)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(transform);
    SpecimenPainter::paint(painter, layout, QPointF(), ink);
    return image;
}

// First and last columns with ink in rows [top, bottom).
std::pair<int, int> inkColumns(const QImage &image, int top, int bottom)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (qAlpha(image.pixel(x, y)) > 0) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// Paints a layout the way the specimen views do: from their own paintEvent.
class LayoutWidget : public QWidget
{
public:
    LayoutWidget(const SpecimenLayout &layout, const QPointF &origin, QWidget *parent)
        : QWidget(parent), m_layout(layout), m_origin(origin)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), Qt::white);
        SpecimenPainter::paint(painter, m_layout, m_origin, Qt::black);
    }

private:
    SpecimenLayout m_layout;
    QPointF m_origin;
};

} // namespace

class TestSpecimenPainter : public QObject
{
    Q_OBJECT

private slots:
    void inkLandsWhereAlignmentAndWrappingSay_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("firstLeft");  // of "HH HH " (270 wide, the space hanging)
        QTest::addColumn<int>("secondLeft"); // of "HH" (120 wide)
        // Ink of "H" starts 5 points into its 60-point advance and ends 5 before.
        QTest::newRow("left") << int(Qt::AlignLeft) << 5 << 5;
        QTest::newRow("centre") << int(Qt::AlignHCenter) << 15 + 5 << 90 + 5;
        QTest::newRow("right") << int(Qt::AlignRight) << 30 + 5 << 180 + 5;
    }

    void inkLandsWhereAlignmentAndWrappingSay()
    {
        QFETCH(int, alignment);
        QFETCH(int, firstLeft);
        QFETCH(int, secondLeft);
        SpecimenLayoutOptions options;
        options.wraps = true;
        options.width = 300;
        options.alignment = Qt::Alignment(alignment);
        const SpecimenLayout layout = SpecimenLayout::layout(QStringLiteral("HH HH HH"), boxFont(100), options);
        QCOMPARE(layout.lines().size(), 2);
        const QImage image = paint(layout, QSize(300, 240));
        // Line boxes of 120: the first holds "HH HH", the second "HH".
        QCOMPARE(inkColumns(image, 0, 120), std::make_pair(firstLeft, firstLeft + 260 - 1));
        QCOMPARE(inkColumns(image, 120, 240), std::make_pair(secondLeft, secondLeft + 110 - 1));
    }

    void masksAndOutlinesAgree()
    {
        const QString path = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        const QList<FontDescriptor> faces = FontFile::read(path).descriptors();
        if (faces.isEmpty())
            QSKIP("DejaVu Sans not installed");
        const Font font = Font::open(faces.first(), 30.3);
        SpecimenLayoutOptions options;
        options.letterSpacing = 0.37;
        const SpecimenLayout layout = SpecimenLayout::layout(QString::fromUtf8("Hamburg 中 ok"), font, options);
        const QImage masks = paint(layout, QSize(400, 50), QTransform::fromTranslate(3.3, 0.6), QColor(200, 40, 40));
        // A rotation of next to nothing takes the outline path.
        QTransform turned;
        turned.translate(3.3, 0.6);
        turned.rotate(1e-9);
        QVERIFY(turned.type() > QTransform::TxScale);
        const QImage outlines = paint(layout, QSize(400, 50), turned, QColor(200, 40, 40));
        qint64 inkMasks = 0, inkOutlines = 0;
        int worst = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 400; ++x) {
                inkMasks += qAlpha(masks.pixel(x, y));
                inkOutlines += qAlpha(outlines.pixel(x, y));
                worst = std::max(worst, std::abs(qAlpha(masks.pixel(x, y)) - qAlpha(outlines.pixel(x, y))));
            }
        QVERIFY(inkMasks > 0);
        // Masks sit on a quarter-pixel grid: small differences at the edges only.
        QVERIFY2(std::abs(inkMasks - inkOutlines) < inkOutlines / 50, qPrintable(QString::number(inkMasks - inkOutlines)));
        QVERIFY2(worst < 128, qPrintable(QString::number(worst)));
        // The uncovered ideograph is dimmed in both: at most 0.3 of the ink's alpha.
        const SpecimenCluster &ideograph = layout.lines()[0].clusters[8];
        QVERIFY(ideograph.dimmed);
        for (const QImage &image : {masks, outlines}) {
            int most = 0;
            for (int x = int(ideograph.left + 3.3) + 2; x < int(ideograph.right + 3.3) - 2; ++x)
                for (int y = 0; y < 50; ++y)
                    most = std::max(most, qAlpha(image.pixel(x, y)));
            QVERIFY2(std::abs(most - 77) <= 1, qPrintable(QString::number(most)));
        }
    }

    // A widget's painter reaches its window shifted by the widget's place in
    // it. The glyphs must still come from the masks: pixel for pixel what a
    // plain painter draws, where outlines at the same fractional origin
    // differ at every edge.
    void widgetsInAWindowDrawFromMasks()
    {
        const SpecimenLayout layout = SpecimenLayout::layout(QStringLiteral("HIxp"), boxFont(40));
        const QPointF origin(0.4, 0.3);
        const QRect place(17, 23, 200, 60);
        QWidget window;
        window.resize(260, 100);
        auto *view = new LayoutWidget(layout, origin, &window);
        view->setGeometry(place);
        const QImage shown = window.grab().toImage().copy(place);
        QImage plain(place.size(), shown.format());
        plain.fill(Qt::white);
        QPainter painter(&plain);
        painter.setRenderHint(QPainter::Antialiasing);
        SpecimenPainter::paint(painter, layout, origin, Qt::black);
        painter.end();
        QImage blank(place.size(), shown.format());
        blank.fill(Qt::white);
        QVERIFY(plain != blank);
        QCOMPARE(shown, plain);
    }

    void dimmedInkHasAlphaPointThree_data()
    {
        QTest::addColumn<int>("inkAlpha");
        QTest::addRow("opaque ink") << 255;
        QTest::addRow("translucent ink") << 128;
    }

    void dimmedInkHasAlphaPointThree()
    {
        // "H" is covered, "z" is not: its .notdef box is drawn in the ink at
        // alpha 0.3, whatever the ink's own alpha.
        QFETCH(int, inkAlpha);
        const SpecimenLayout layout = SpecimenLayout::layout(QStringLiteral("Hz"), boxFont(100));
        const QImage image = paint(layout, QSize(120, 120), {}, QColor(0, 0, 255, inkAlpha));
        QCOMPARE(qAlpha(image.pixel(30, 60)), inkAlpha);
        QVERIFY2(std::abs(qAlpha(image.pixel(60 + 7, 60)) - 77) <= 1, qPrintable(QString::number(qAlpha(image.pixel(67, 60)))));
    }

    void bigGlyphsAreFilled()
    {
        // An "H" 8400 pixels high, too big for a mask: a window into the
        // middle of its left stem must still be solid ink.
        const SpecimenLayout layout = SpecimenLayout::layout(QStringLiteral("H"), boxFont(12000));
        const QImage image = paint(layout, QSize(100, 100), QTransform::fromTranslate(-1000, -5000));
        QCOMPARE(qAlpha(image.pixel(50, 50)), 255);
        QCOMPARE(qAlpha(image.pixel(0, 99)), 255);
    }

    void fadesDrawOnlyWhatIsExposed_data()
    {
        QTest::addColumn<QRect>("exposed");
        // The area is 300 x 4,000: the bottom fade starts at 3,280, the
        // trailing one at x 268.
        QTest::addRow("in the middle") << QRect(0, 1000, 300, 120);
        QTest::addRow("across the bottom fade's start") << QRect(40, 3230, 200, 100);
        QTest::addRow("the trailing strip alone") << QRect(270, 2000, 30, 50);
        QTest::addRow("the last rows") << QRect(0, 3900, 300, 100);
    }

    void fadesDrawOnlyWhatIsExposed()
    {
        // A wrapped specimen many screens tall is repainted a strip at a
        // time: neither the drawing nor the faded strips' layers may cover
        // more than that strip, and the fades there fall off as they do over
        // the whole area.
        QFETCH(QRect, exposed);
        const QRect area(0, 0, 300, 4000);
        SpecimenFade::Edges edges;
        edges.trailing = true;
        edges.bottom = true;
        QList<QRectF> clips;
        QList<QSize> layers;
        QImage target(area.size(), QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        {
            QPainter painter(&target);
            SpecimenFade::paint(painter, area, edges, [&](QPainter &p) {
                clips.append(p.clipBoundingRect());
                if (p.device() != &target)
                    layers.append(QSize(p.device()->width(), p.device()->height()));
                p.fillRect(area, Qt::black);
            }, exposed);
        }
        QVERIFY(!clips.isEmpty());
        for (const QRectF &clip : std::as_const(clips))
            QVERIFY(QRectF(exposed).contains(clip));
        for (const QSize &layer : std::as_const(layers))
            QVERIFY(layer.width() <= exposed.width() && layer.height() <= exposed.height());
        // Opaque ink, faded over the last 32 points across and the lower 18 % down.
        const auto falloff = [](qreal at, qreal start, qreal end) {
            return std::clamp<qreal>((end - at) / (end - start), 0, 1);
        };
        for (int y = 0; y < area.height(); y += 7)
            for (int x = 0; x < area.width(); x += 3) {
                const int alpha = qAlpha(target.pixel(x, y));
                if (!exposed.contains(x, y)) {
                    QCOMPARE(alpha, 0);
                    continue;
                }
                const qreal expected = 255 * falloff(x + 0.5, 268, 300) * falloff(y + 0.5, 3280, 4000);
                QVERIFY2(std::abs(alpha - expected) <= 3, qPrintable(QString("%1,%2: %3, not %4")
                                                                     .arg(x).arg(y).arg(alpha).arg(expected)));
            }
    }

    void manyThreadsShareTheCaches()
    {
        // One Font shared by every thread, layouts and masks from the shared caches.
        const Font font = boxFont(37.5);
        QList<int> jobs(64);
        std::iota(jobs.begin(), jobs.end(), 0);
        const QList<QImage> images = QtConcurrent::blockingMapped(jobs, [&](int i) {
            SpecimenLayoutOptions options;
            options.wraps = true;
            options.width = 150 + (i % 4) * 10;
            const SpecimenLayout layout = SpecimenLayout::layout(QStringLiteral("HIxp pxIH HH II"), font, options);
            return paint(layout, QSize(200, 200), QTransform::fromTranslate((i % 4) * 0.25, 0));
        });
        for (int i = 4; i < images.size(); ++i)
            QCOMPARE(images[i], images[i % 4]);
    }
};

QTEST_MAIN(TestSpecimenPainter)
#include "TestSpecimenPainter.moc"
