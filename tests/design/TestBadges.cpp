// Card chrome, row highlight and the two badges: the looks the callers
// rely on (no card shadow in dark, the accent border when selected, the
// selection tint over the hover tint), the count's locale grouping and the
// script badge's fixed frame.
#include "DesignTesting.h"

#include "design/CardChrome.h"
#include "design/CountBadge.h"
#include "design/RowHighlight.h"
#include "design/ScriptBadge.h"
#include "design/TextStyles.h"
#include "preferences/ViewOptions.h"

#include <QImage>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QTest>

#include <climits>

using namespace DesignTesting;

namespace {

// Colours are taken from the application's own light or dark palette.
DS::Colors colorsFor(bool dark)
{
    return DS::Colors::from(dark ? ViewOptions::darkPalette() : ViewOptions::lightPalette());
}

// Pixels the painter never touches read back as the window background; the default 120×100 leaves
// a margin around the 80×60 card at (20,20).
QImage canvas(const DS::Colors &colors, QSize size = QSize(120, 100))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colors.windowBackground);
    return image;
}

} // namespace

class TestBadges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { pinTheme(); }
    // countBadge changes the default locale on each row, so it goes back to C after every test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void cardChrome_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("selected");
        QTest::newRow("light") << false << false;
        QTest::newRow("light selected") << false << true;
        QTest::newRow("dark") << true << false;
        QTest::newRow("dark selected") << true << true;
    }

    void cardChrome()
    {
        QFETCH(bool, dark);
        QFETCH(bool, selected);
        const DS::Colors colors = colorsFor(dark);
        QImage image = canvas(colors);
        QPainter p(&image);
        // The card covers y 20 up to 80, so (60,50) is inside it and row 81 lies just outside its
        // bottom edge.
        const QRectF card(20, 20, 80, 60);
        CardChrome::paint(p, card, colors, selected);
        p.end();

        QCOMPARE(image.pixelColor(60, 50), colors.textBackground);
        // Just below the card: a shadow in light, none in dark.
        const QColor below = image.pixelColor(60, 81);
        if (dark)
            QCOMPARE(below, colors.windowBackground);
        else
            QVERIFY(below.lightness() < colors.windowBackground.lightness());
        // The border lies inside the edge: the accent's two pixels when selected.
        const QColor edge = image.pixelColor(60, 20), inner = image.pixelColor(60, 21);
        if (selected) {
            // Compared by rgb() alone, so alpha is left out of the match.
            QCOMPARE(edge.rgb(), colors.accent.rgb());
            QCOMPARE(inner.rgb(), colors.accent.rgb());
            // Row 22 is back to the text background, so the selected border is exactly two pixels
            // wide.
            QCOMPARE(image.pixelColor(60, 22), colors.textBackground);
        } else {
            QVERIFY(edge != colors.textBackground);
            // Unselected, only the outermost row differs, so the border is one pixel wide.
            QCOMPARE(inner, colors.textBackground);
        }
    }

    void rowHighlight_data()
    {
        QTest::addColumn<bool>("hovering");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("expected"); // 0 nothing, 1 hover tint, 2 selection tint
        QTest::newRow("plain") << false << false << 0;
        QTest::newRow("hovered") << true << false << 1;
        QTest::newRow("selected") << false << true << 2;
        // Hovered and selected shows the selection tint alone, not the two tints stacked.
        QTest::newRow("hovered and selected") << true << true << 2;
    }

    void rowHighlight()
    {
        QFETCH(bool, hovering);
        QFETCH(bool, selected);
        QFETCH(int, expected);
        const DS::Colors colors = colorsFor(false);
        // Fills a fresh window-coloured canvas with the tint, giving the colour that tint produces
        // over the window background, which the highlight's pixel must match.
        const auto paintedOver = [&](const QColor &tint) {
            QImage image = canvas(colors, QSize(10, 10));
            QPainter p(&image);
            p.fillRect(image.rect(), tint);
            return image.pixelColor(5, 5);
        };
        QImage image = canvas(colors);
        QPainter p(&image);
        RowHighlight::paint(p, QRectF(0, 0, 120, 30), colors, hovering, selected, 8);
        p.end();
        const QColor want = expected == 0 ? colors.windowBackground
                            : expected == 1 ? paintedOver(colors.primaryAt(0.06))
                                            : paintedOver(colors.accentAt(0.15));
        QCOMPARE(image.pixelColor(60, 15), want);
    }

    void countBadge_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << "en_US" << 0 << "0";
        QTest::newRow("grouped") << "en_US" << 12345 << "12,345";
        QTest::newRow("German grouping") << "de_DE" << 12345 << "12.345";
        // INT_MAX is grouped in full; a negative count keeps its sign and needs no separator.
        QTest::newRow("largest") << "en_US" << INT_MAX << "2,147,483,647";
        QTest::newRow("negative") << "en_US" << -3 << "-3";
    }

    void countBadge()
    {
        QFETCH(QString, locale);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(CountBadge::text(count), expected);
        CountBadge badge(count);
        // The badge must be at least 12 px wider than its text in the status font.
        QVERIFY(badge.sizeHint().width() >= QFontMetrics(DS::Text::status()).horizontalAdvance(expected) + 12);
        QVERIFY(!badge.grab().isNull());
    }

    void scriptBadgeKeepsItsFrame()
    {
        for (const Script &script : Script::allCases()) {
            ScriptBadge badge(script);
            // Every script's badge keeps 18×14 as both its size and its size hint.
            QCOMPARE(badge.size(), QSize(18, 14));
            QCOMPARE(badge.sizeHint(), QSize(18, 14));
        }
    }
};

QTEST_MAIN(TestBadges)
#include "TestBadges.moc"
