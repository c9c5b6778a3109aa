// The symbol table over the icon theme: every name the views use resolves
// in Adwaita, availableSymbol() picks by the table, painting tints, and a
// missing symbol or theme paints nothing, logs once and breaks nothing.
#include "DesignTesting.h"

#include "design/Symbols.h"

#include <QIcon>
#include <QImage>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace DesignTesting;

class TestSymbols : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { pinTheme(); }
    // Restores the theme after each test, since one test switches to a theme that does not exist.
    void cleanup() { pinTheme(); }

    void everyNameResolves()
    {
        const QStringList names = DS::Symbols::names();
        QVERIFY(names.size() >= 40);
        // Equal sizes of the set and the list mean no name appears twice.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        for (const QString &name : names) {
            QVERIFY2(DS::Symbols::has(name), qPrintable(name));
            // Each name must also render a 16 px image, not just be listed.
            QVERIFY2(!DS::Symbols::image(name, 16, Qt::black).isNull(), qPrintable(name));
        }
        QVERIFY(QIcon::themeSearchPaths().contains(QStringLiteral("/usr/share/icons")));
    }

    void availableSymbol_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("expected");
        // An empty list falls back to questionmark.
        QTest::newRow("none") << QStringList{} << "questionmark";
        QTest::newRow("first exists") << QStringList{"star", "folder"} << "star";
        QTest::newRow("newer name missing") << QStringList{"finder", "macwindow"} << "macwindow";
        QTest::newRow("newer arrows") << QStringList{"arrow.trianglehead.2.clockwise", "arrow.triangle.2.circlepath"}
                                      << "arrow.triangle.2.circlepath";
        // When none of the names exists, the last one is returned.
        QTest::newRow("none exists: the last") << QStringList{"no.such", "nor.this"} << "nor.this";
    }

    void availableSymbol()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        QString got;
        // Rows hold either no names or exactly two, so the first two are all that ever need
        // passing.
        switch (names.size()) {
        case 0: got = ::availableSymbol({}); break;
        default: got = ::availableSymbol({names.at(0), names.at(1)}); break;
        }
        QCOMPARE(got, expected);
    }

    void paintingTints()
    {
        QList<double> coverage;
        for (const qreal dpr : {1.0, 2.0}) {
            const QImage image = DS::Symbols::image(QStringLiteral("checkmark"), 16, QColor(200, 30, 40), dpr);
            // The pixel size scales with the ratio: 16 px at 2.0 is 32 px.
            QCOMPARE(image.size(), QSize(16, 16) * dpr);
            QCOMPARE(image.devicePixelRatio(), dpr);
            double alpha = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // The summed alpha measures how much ink the symbol covers.
                    alpha += c.alphaF();
                    // Only nearly opaque pixels are checked for the exact tint. Edge pixels blend
                    // with transparency.
                    if (c.alpha() > 250)
                        QCOMPARE(c.rgb(), QColor(200, 30, 40).rgb());
                }
            }
            // At least ten fully covered pixels' worth of ink, scaled by the pixel-ratio squared.
            QVERIFY(alpha > 10 * dpr * dpr);
            coverage.append(alpha);
        }
        // The same picture at twice the pixels: four times the ink.
        QVERIFY2(coverage.at(1) > 3.5 * coverage.at(0) && coverage.at(1) < 4.5 * coverage.at(0),
                 qPrintable(QStringLiteral("%1 and %2").arg(coverage.at(0)).arg(coverage.at(1))));
        // The action icon follows the application palette when drawn.
        const QIcon icon = DS::Symbols::icon(QStringLiteral("plus"));
        const QImage normal = icon.pixmap(QSize(16, 16), 1.0).toImage();
        const QImage disabled = icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage();
        QCOMPARE(normal.size(), QSize(16, 16));
        const QPoint centre(8, 8);
        // The centre of the plus is drawn in the application palette's Text colour.
        QCOMPARE(normal.pixelColor(centre).rgb(), QGuiApplication::palette().color(QPalette::Text).rgb());
        // The disabled state draws the same pixel more transparently.
        QVERIFY(disabled.pixelColor(centre).alpha() < normal.pixelColor(centre).alpha());
    }

    void missingSymbolPaintsNothingAndLogsOnce()
    {
        QImage canvas(32, 32, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        // The warning is expected once. The failOnWarning below then fails the test if it shows
        // again, so the second paint must stay silent.
        QTest::ignoreMessage(QtWarningMsg, "No icon in the theme for the symbol \"no.such.symbol\"");
        QTest::failOnWarning(QRegularExpression("no\\.such\\.symbol"));
        QPainter p(&canvas);
        DS::Symbols::paint(p, canvas.rect(), QStringLiteral("no.such.symbol"), Qt::black);
        DS::Symbols::paint(p, canvas.rect(), QStringLiteral("no.such.symbol"), Qt::black);
        // A zero-width rectangle paints nothing even for a symbol that exists.
        DS::Symbols::paint(p, QRectF(0, 0, 0, 10), QStringLiteral("star"), Qt::black);
        p.end();
        // The canvas must still match a freshly cleared one pixel for pixel.
        QCOMPARE(canvas, [] {
            QImage empty(32, 32, QImage::Format_ARGB32_Premultiplied);
            empty.fill(Qt::transparent);
            return empty;
        }());
        QVERIFY(!DS::Symbols::has(QStringLiteral("no.such.symbol")));
    }

    void noThemeLeavesEverythingElseWorking()
    {
        // With an unknown theme no symbol resolves; the calls below must still return without
        // failing.
        DS::Symbols::useTheme(QStringLiteral("no-such-theme"));
        QVERIFY(!DS::Symbols::has(QStringLiteral("star")));
        // Since neither name is available, the last one, folder, is returned.
        QCOMPARE(::availableSymbol({QStringLiteral("star"), QStringLiteral("folder")}), QStringLiteral("folder"));
        QVERIFY(DS::Symbols::image(QStringLiteral("star"), 16, Qt::black).isNull());
        // The icon still yields a 16 × 16 pixmap, only a fully transparent one.
        const QPixmap pixmap = DS::Symbols::icon(QStringLiteral("star")).pixmap(16, 16);
        QCOMPARE(pixmap.size(), QSize(16, 16));
        QVERIFY(pixmap.toImage().pixelColor(8, 8).alpha() == 0);
    }
};

QTEST_MAIN(TestSymbols)
#include "TestSymbols.moc"
