// Window chrome and the footer banner: the bottom bar's wash lets clicks
// through to what lies behind, the drag area moves its window by hand where
// the window system cannot (offscreen), also from a press on the content it
// holds, and the banner clicks on its rectangle but not on its margins.
#include "DesignTesting.h"

#include "design/BottomBarEdge.h"
#include "design/FooterBanner.h"
#include "design/ProgressiveBlur.h"
#include "design/WindowDragArea.h"
#include "preferences/ViewOptions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace DesignTesting;

class TestWindowChrome : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { pinTheme(); }

    void bottomEdgeLetsClicksThrough()
    {
        QWidget window;
        window.resize(300, 120);
        auto *behind = new QPushButton(QStringLiteral("Behind"), &window);
        behind->setGeometry(0, 0, 300, 120);
        auto *edge = new BottomBarEdge(&window);
        edge->setGeometry(0, 44, 300, 76);
        auto *blur = new ProgressiveBlur(ProgressiveBlur::Edge::bottom, 36, &window);
        blur->setGeometry(0, 44, 300, 76);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicked(behind, &QPushButton::clicked);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(150, 100));
        QCOMPARE(clicked.count(), 1);
    }

    void dragAreaMovesTheWindowByHand()
    {
        QWidget window;
        window.resize(400, 100);
        auto *area = new WindowDragArea(&window);
        area->setGeometry(0, 72, 400, 28);
        auto *layout = new QHBoxLayout(area);
        layout->setContentsMargins(8, 0, 8, 0);
        auto *label = new QLabel(QStringLiteral("12 families"));
        layout->addWidget(label);
        layout->addStretch();
        window.move(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint start = window.pos();

        // A press on the label, which ignores it, reaches the area.
        QWindow *handle = window.windowHandle();
        const QPoint onLabel = label->mapTo(&window, label->rect().center());
        QTest::mousePress(handle, Qt::LeftButton, {}, onLabel);
        QVERIFY(area->isMovingByHand());
        // Moves as the window system reports them: the pointer's place on the
        // screen, wherever the window has got to meanwhile.
        const QPointF pressed = window.mapToGlobal(QPointF(onLabel));
        const auto moveTo = [&](QPointF global, QEvent::Type type = QEvent::MouseMove) {
            QMouseEvent event(type, area->mapFromGlobal(global), global, Qt::LeftButton,
                              type == QEvent::MouseMove ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(area, &event);
        };
        moveTo(pressed + QPointF(10, -5));
        moveTo(pressed + QPointF(30, -20));
        QCOMPARE(window.pos(), start + QPoint(30, -20));
        moveTo(pressed + QPointF(30, -20), QEvent::MouseButtonRelease);
        QVERIFY(!area->isMovingByHand());
        // Without a held button nothing moves.
        moveTo(pressed + QPointF(80, 40));
        QCOMPARE(window.pos(), start + QPoint(30, -20));
    }

    void bannerClicksOnItsRectangleOnly()
    {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *banner = new FooterBanner(QStringLiteral("arrow.down.circle.fill"), QStringLiteral("A new version is out"),
                                        QStringLiteral("Click to update"), QColor(0x0A, 0x64, 0xD8));
        layout->addWidget(banner);
        window.resize(260, banner->sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicked(banner, &FooterBanner::clicked);
        const QRectF r = banner->bannerRect();
        QCOMPARE(r.left(), 10.0);
        QCOMPARE(r.right(), banner->width() - 10.0);

        QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(int(r.right()) - 3, banner->height() / 2)); // empty end
        QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(int(r.left()) + 1, 1));                      // a corner
        QCOMPARE(clicked.count(), 2);
        QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(4, banner->height() / 2));                   // margin
        QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(banner->width() - 4, banner->height() / 2));
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(banner->focusPolicy(), Qt::TabFocus);
    }

    void bannerBackground_data()
    {
        QTest::addColumn<bool>("tinted");
        QTest::newRow("neutral") << false;
        QTest::newRow("tinted") << true;
    }

    void bannerBackground()
    {
        QFETCH(bool, tinted);
        const QColor tint(200, 40, 40);
        const DS::Colors colors = DS::Colors::from(ViewOptions::lightPalette());
        QImage image(300, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(colors.windowBackground);
        QPainter p(&image);
        FooterBanner::paint(p, QRectF(10, 0, 280, 60), colors, QStringLiteral("star"), QString(), QString(),
                            tinted ? std::optional<QColor>(tint) : std::nullopt);
        p.end();
        // An empty spot of the banner: the tint laid over the window.
        QImage reference(1, 1, QImage::Format_ARGB32_Premultiplied);
        reference.fill(colors.windowBackground);
        QPainter r(&reference);
        r.fillRect(reference.rect(), tinted ? DS::Colors::withOpacity(tint, 0.12) : colors.primaryAt(0.06));
        r.end();
        QCOMPARE(image.pixelColor(250, 30), reference.pixelColor(0, 0));
    }
};

QTEST_MAIN(TestWindowChrome)
#include "TestWindowChrome.moc"
