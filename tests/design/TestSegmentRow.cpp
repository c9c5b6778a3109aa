// SegmentRow and its typed binding: which tiles show selected (none, one,
// several that share a value), what a click writes (the clicked tile's
// value, also when it is already selected), tooltips per tile, keys, and
// the raised fill's look in light and dark.
#include "DesignTesting.h"

#include "design/Colors.h"
#include "design/SegmentRow.h"
#include "preferences/ViewOptions.h"

#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

using namespace DesignTesting;

namespace {

// justified is given to no tile, so a binding that starts there selects none.
enum class Align { leading, center, trailing, justified };

} // namespace

class TestSegmentRow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { pinTheme(); }

    // Tiles 1 and 3 both map to center, so one value can select two tiles.
    void selectionAndClicks()
    {
        SegmentRow row;
        row.setItems({{{}, "text.alignleft", "Left"}, {{}, "text.aligncenter", "Centre"},
                      {{}, "text.alignright", "Right"}, {"Again", {}, "Centre again"}});
        Align value = Align::justified;
        QList<Align> writes;
        // The value list matches the items by position: tile i writes and selects the i-th value.
        bindSegmentRow<Align>(&row, {Align::leading, Align::center, Align::trailing, Align::center},
                              [&] { return value; },
                              [&](Align a) {
                                  value = a;
                                  writes.append(a);
                              });
        row.resize(300, row.sizeHint().height());
        // 36 is the height that sizeHint gives the row.
        QCOMPARE(row.height(), 36);
        QCOMPARE(row.selectedIndexes(), QSet<int>{}); // matches no tile

        QSignalSpy activated(&row, &SegmentRow::activated);
        click(&row, row.tileRect(1).center());
        QCOMPARE(value, Align::center);
        QCOMPARE(row.selectedIndexes(), (QSet<int>{1, 3})); // tiles sharing the value
        // The selected tile again writes again.
        click(&row, row.tileRect(3).center());
        // Clicking tile 3, already selected, still calls the setter, so two writes of the same
        // value are recorded.
        QCOMPARE(writes, (QList<Align>{Align::center, Align::center}));
        QCOMPARE(activated.count(), 2);
        // The signal's first argument is the index of the clicked tile, 3, and not the first tile
        // with that value.
        QCOMPARE(activated.last().first().toInt(), 3);

        // The gap between tiles and a press dragged off its tile are no click.
        const QRectF first = row.tileRect(0), second = row.tileRect(1);
        // The midpoint between tile 0's right edge and tile 1's left edge lies in the gap between
        // them.
        click(&row, QPointF((first.right() + second.left()) / 2, first.center().y()));
        press(&row, first.center());
        release(&row, second.center());
        QCOMPARE(writes.size(), 2);
    }

    // The arrow keys move the bound value one tile at a time and stop at the last tile; tile 2 has
    // an empty tooltip.
    void keysAndTooltips()
    {
        SegmentRow row;
        row.setItems({{"A", {}, "First"}, {"B", {}, "Second"}, {"C", {}, ""}});
        int value = 0;
        bindSegmentRow<int>(&row, {0, 1, 2}, [&] { return value; }, [&](int v) { value = v; });
        row.resize(240, 36);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QCOMPARE(row.focusPolicy(), Qt::TabFocus);
        QTest::keyClick(&row, Qt::Key_Right);
        QCOMPARE(value, 1);
        QTest::keyClick(&row, Qt::Key_Right);
        QTest::keyClick(&row, Qt::Key_Right); // stays at the last
        QCOMPARE(value, 2);
        QTest::keyClick(&row, Qt::Key_Left);
        QCOMPARE(value, 1);

        const QPoint pos = row.tileRect(1).center().toPoint();
        QHelpEvent help(QEvent::ToolTip, pos, row.mapToGlobal(pos));
        QApplication::sendEvent(&row, &help);
        // QTRY_COMPARE keeps polling until the tooltip shows the second tile's text.
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Second"));
    }

    // A row with no tiles reports -1 from tileAt and can be grabbed at zero width. A long label
    // and an unknown symbol in a 20 px row must still grab to an image that is not null.
    void noTilesAndNarrowRowsPaint()
    {
        SegmentRow row;
        QCOMPARE(row.tileAt(QPointF(10, 10)), -1);
        row.resize(0, 36);
        row.grab();
        row.setItems({{"A very long label for a tile", {}, {}}, {{}, "no.such.symbol", {}}});
        row.resize(20, 36);
        QVERIFY(!row.grab().isNull());
    }

    // The fill is painted over the window background for the tile from (10,10) to (50,30). Pixel
    // (30,20) is its middle and (30,30) lies on its bottom edge. In light, the middle is white and
    // the edge is darker than the background, showing the shadow. In dark, the middle is lighter
    // than the background and the edge is unchanged.
    void selectedFillIsRaisedInLightOnly()
    {
        for (const bool dark : {false, true}) {
            const DS::Colors colors = DS::Colors::from(dark ? ViewOptions::darkPalette() : ViewOptions::lightPalette());
            QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(colors.windowBackground);
            QPainter p(&image);
            SegmentRow::paintSelectedFill(p, QRectF(10, 10, 40, 20), colors);
            p.end();
            const QColor middle = image.pixelColor(30, 20);
            const QColor below = image.pixelColor(30, 30); // just under the tile: the shadow's reach
            if (dark) {
                QVERIFY(middle.lightness() > colors.windowBackground.lightness());
                QCOMPARE(below, colors.windowBackground);
            } else {
                QCOMPARE(middle, QColor(Qt::white));
                QVERIFY(below.lightness() < colors.windowBackground.lightness());
            }
        }
    }
};

QTEST_MAIN(TestSegmentRow)
#include "TestSegmentRow.moc"
