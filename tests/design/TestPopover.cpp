// Where a popover opens from an anchor: under it, lined up with its leading
// edge, and always inside the anchor's window (an anchor near the window's
// right edge once put the new-preset popover 120 px past it).
#include "design/Popover.h"

#include <QTest>
#include <QWidget>

class TestPopover : public QObject
{
    Q_OBJECT

private slots:
    void staysInsideTheWindow_data()
    {
        QTest::addColumn<QRect>("anchor"); // in the window, which is 600 × 400
        QTest::addColumn<QSize>("popover");
        QTest::addColumn<QPoint>("expected"); // in the window's coordinates
        QTest::newRow("room below") << QRect(100, 40, 30, 20) << QSize(280, 150) << QPoint(100, 64);
        QTest::newRow("near the right edge") << QRect(560, 40, 30, 20) << QSize(280, 150) << QPoint(320, 64);
        QTest::newRow("near the bottom: above") << QRect(100, 360, 30, 20) << QSize(280, 150) << QPoint(100, 206);
        QTest::newRow("no room either way: on the window") << QRect(100, 180, 30, 20) << QSize(280, 300)
                                                          << QPoint(100, 100);
        QTest::newRow("wider than the window") << QRect(560, 40, 30, 20) << QSize(700, 150) << QPoint(0, 64);
        QTest::newRow("fills the rest exactly") << QRect(320, 40, 30, 20) << QSize(280, 336) << QPoint(320, 64);
    }

    void staysInsideTheWindow()
    {
        QFETCH(QRect, anchor);
        QFETCH(QSize, popover);
        QFETCH(QPoint, expected);
        QWidget window;
        window.setGeometry(60, 50, 600, 400);
        auto *chip = new QWidget(&window);
        chip->setGeometry(anchor);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(DS::Popover::position(popover, chip), window.mapToGlobal(expected));
    }
};

QTEST_MAIN(TestPopover)
#include "TestPopover.moc"
