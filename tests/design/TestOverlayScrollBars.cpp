// The application's overlay scroll bars: shown only while the content
// overflows (even where a view asks for a bar always on), laid over the
// content instead of narrowing it, a slim thumb that runs the bar's whole
// length (no arrow buttons) and widens under the pointer, and a thumb that
// is grabbed where it is painted.
#include "DesignTesting.h"
#include "TestSupport.h"

#include "design/AppStyle.h"
#include "preferences/ViewOptions.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

struct Area
{
    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    QWidget *content = new QWidget;

    Area(int contentHeight, Qt::ScrollBarPolicy policy)
    {
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(policy);
        area->viewport()->setBackgroundRole(QPalette::Base);
        content->setMinimumHeight(contentHeight);
        area->setWidget(content);
        area->resize(200, 300);
        area->show();
    }

    QScrollBar *bar() const { return area->verticalScrollBar(); }

    // The rows and columns of the bar's strip that the thumb paints over
    // the content's background, in the area's own coordinates.
    QRect paintedThumb() const
    {
        QCoreApplication::processEvents();
        const QImage image = area->grab().toImage();
        const QRgb background = image.pixel(area->width() / 2, area->height() / 2);
        const int stripLeft = area->width() - AppStyle::ScrollBarExtent;
        QRect painted;
        for (int y = 0; y < image.height(); ++y)
            for (int x = stripLeft; x < image.width(); ++x)
                if (image.pixel(x, y) != background)
                    painted |= QRect(x, y, 1, 1);
        return painted;
    }
};

} // namespace

class TestOverlayScrollBars : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppStyle::apply();
        QApplication::setPalette(ViewOptions::lightPalette());
    }

    void shownOnlyWhileTheContentOverflows_data()
    {
        QTest::addColumn<Qt::ScrollBarPolicy>("policy");
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<bool>("shown");
        QTest::newRow("as needed, fits") << Qt::ScrollBarAsNeeded << 100 << false;
        QTest::newRow("as needed, overflows") << Qt::ScrollBarAsNeeded << 900 << true;
        QTest::newRow("always on, fits") << Qt::ScrollBarAlwaysOn << 100 << false;
        QTest::newRow("always on, overflows") << Qt::ScrollBarAlwaysOn << 900 << true;
    }

    void shownOnlyWhileTheContentOverflows()
    {
        QFETCH(Qt::ScrollBarPolicy, policy);
        QFETCH(int, contentHeight);
        QFETCH(bool, shown);
        Area a(contentHeight, policy);
        QVERIFY(QTest::qWaitForWindowExposed(a.area.get()));
        QTRY_COMPARE(a.bar()->isVisible(), shown);
        // Over the content, not beside it: the content keeps the full width.
        QCOMPARE(a.area->viewport()->width(), a.area->width());
        QCOMPARE(a.content->width(), a.area->width());
        QCOMPARE(a.paintedThumb().isEmpty(), !shown);
    }

    void slimThumbAlongTheWholeBar()
    {
        Area a(3000, Qt::ScrollBarAsNeeded);
        QVERIFY(QTest::qWaitForWindowExposed(a.area.get()));
        QTRY_VERIFY(a.bar()->isVisible());
        QCOMPARE(a.bar()->width(), AppStyle::ScrollBarExtent);

        // No arrow buttons take the ends: the thumb reaches them.
        QRect thumb = a.paintedThumb();
        QVERIFY2(thumb.top() <= 3, qPrintable(QString::number(thumb.top())));
        QVERIFY2(thumb.width() <= AppStyle::ThinThumb + 1, qPrintable(QString::number(thumb.width())));
        // Its length says how much is in view, down to a floor.
        QVERIFY(thumb.height() >= 30 && thumb.height() < a.area->height() / 2);
        a.bar()->setValue(a.bar()->maximum());
        thumb = a.paintedThumb();
        QVERIFY2(thumb.bottom() >= a.area->height() - 4, qPrintable(QString::number(thumb.bottom())));

        // Wider under the pointer, slim again once it leaves.
        const QPoint over(a.bar()->width() / 2, a.bar()->height() / 2);
        QTest::mouseMove(a.bar(), over);
        QTRY_VERIFY(a.bar()->underMouse());
        QTRY_COMPARE_WITH_TIMEOUT(a.paintedThumb().width() >= AppStyle::WideThumb, true, TestSupport::waitMs);
        QTest::mouseMove(a.area->viewport(), QPoint(20, 20));
        QTRY_COMPARE_WITH_TIMEOUT(a.paintedThumb().width() <= AppStyle::ThinThumb + 1, true, TestSupport::waitMs);
    }

    // The thumb is taken where it shows: dragging it scrolls, and a press
    // beside it pages.
    void dragsWhereItPaints()
    {
        Area a(3000, Qt::ScrollBarAsNeeded);
        QVERIFY(QTest::qWaitForWindowExposed(a.area.get()));
        QTRY_VERIFY(a.bar()->isVisible());
        const QRect thumb = a.paintedThumb().translated(-a.bar()->x(), -a.bar()->y());
        const QPoint grip(a.bar()->width() / 2, thumb.center().y());
        QTest::mousePress(a.bar(), Qt::LeftButton, {}, grip);
        QTest::mouseMove(a.bar(), grip + QPoint(0, 100));
        QTest::mouseRelease(a.bar(), Qt::LeftButton, {}, grip + QPoint(0, 100));
        QVERIFY2(a.bar()->value() > a.bar()->maximum() / 4, qPrintable(QString::number(a.bar()->value())));

        a.bar()->setValue(0);
        const QPoint below(a.bar()->width() / 2, a.bar()->height() - 20);
        QTest::mouseClick(a.bar(), Qt::LeftButton, {}, below);
        QCOMPARE(a.bar()->value(), a.bar()->pageStep());
    }
};

QTEST_MAIN(TestOverlayScrollBars)
#include "TestOverlayScrollBars.moc"
