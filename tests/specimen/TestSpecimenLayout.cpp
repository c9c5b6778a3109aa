// The shared specimen layout: line boxes, wrapping, alignment, letter
// spacing, dimming, bidirectional text and caret geometry. The rectangle
// faces (fx_specimen.py) have exact advances: at 100 points "H" is 60 points
// wide, "I" 30, "x" and "p" 50, the space 30; cap height 70.
#include "TestSupport.h"

#include "platform/text/Font.h"
#include "platform/text/FontFile.h"
#include "specimen/SpecimenLayout.h"

#include <QTest>

namespace {

// Returns a default-constructed Font when the file yields no descriptor at index face, so callers
// can test isValid() and then fail or skip instead of indexing past the end.
Font openFont(const QString &path, double size, int face = 0)
{
    const FontFile file = FontFile::read(path);
    if (file.descriptors().size() <= face)
        return {};
    return Font::open(file.descriptors().at(face), size);
}

// Slices the layout's own text by each line's start and length; as the expected lists below show,
// a separator lies outside every line, while a hanging trailing space stays inside.
QStringList lineTexts(const SpecimenLayout &layout)
{
    QStringList texts;
    for (const SpecimenLine &line : layout.lines())
        texts.append(layout.text().mid(line.start, line.length));
    return texts;
}

// Opened from the system font directory; each test that uses it skips when the font comes back
// invalid.
const QString DejaVuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

} // namespace

class TestSpecimenLayout : public QObject
{
    Q_OBJECT

private slots:
    // A line box here is 1.2 × size, and firstLineBox 0 leaves the first box at that height. For
    // "cap height" the box is 120 and the cap 70, so 25 lies above the cap band and the first
    // baseline sits at 25 + 70 = 95. For "no cap height" the box is 60 and the band 35, giving
    // 12.5 + 35 = 47.5. Later baselines are one pitch apart.
    void lineBoxesCentreTheCapBand_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("multiple");
        QTest::addColumn<double>("firstLineBox");
        QTest::addColumn<double>("capHeight");
        QTest::addColumn<double>("firstBaseline");
        QTest::addColumn<double>("pitch");

        // 1.2 x 100 = 120; cap band 70 centred: baseline at 60 + 35.
        QTest::newRow("cap height") << "SpecimenBox.ttf" << 100.0 << 1.0 << 0.0 << 70.0 << 95.0 << 120.0;
        // No cap height at all: 0.7 x size stands in.
        QTest::newRow("no cap height") << "SpecimenNoCap.ttf" << 50.0 << 1.0 << 0.0 << 35.0 << 47.5 << 60.0;
        // The multiple scales only the pitch, 1.5 × 120 = 180; the first baseline stays at 95
        // because the first box is not scaled by it.
        QTest::newRow("line height 1.5") << "SpecimenBox.ttf" << 100.0 << 1.5 << 0.0 << 70.0 << 95.0 << 180.0;
        // 0.8 × 120 = 96: a pitch shorter than the box leaves the first line's cap band centred as
        // before.
        QTest::newRow("line height 0.8") << "SpecimenBox.ttf" << 100.0 << 0.8 << 0.0 << 70.0 << 95.0 << 96.0;
        // A 200-point first box centres the cap band inside it, (200 − 70) / 2 + 70 = 135; the
        // later lines still follow 120 apart.
        QTest::newRow("taller first box") << "SpecimenBox.ttf" << 100.0 << 1.0 << 200.0 << 70.0 << 135.0 << 120.0;
    }

    void lineBoxesCentreTheCapBand()
    {
        QFETCH(QString, fixture);
        QFETCH(double, size);
        QFETCH(double, multiple);
        QFETCH(double, firstLineBox);
        QFETCH(double, capHeight);
        QFETCH(double, firstBaseline);
        QFETCH(double, pitch);
        const Font font = openFont(TestSupport::fixture(fixture), size);
        QVERIFY(font.isValid());
        SpecimenLayoutOptions options;
        options.lineHeightMultiple = multiple;
        options.firstLineBox = firstLineBox;
        // Three paragraphs give exactly three lines, so the baselines can be checked as first + k
        // × pitch.
        const SpecimenLayout layout = SpecimenLayout::layout(QStringLiteral("xI\nII\nI"), font, options);
        QCOMPARE(layout.capHeight(), capHeight);
        QCOMPARE(layout.lines().size(), 3);
        QCOMPARE(layout.lines()[0].baseline, firstBaseline);
        QCOMPARE(layout.lines()[1].baseline, firstBaseline + pitch);
        // For "cap height" the last baseline is 95 + 240 = 335 and its box reaches (120 − 70) / 2
        // = 25 further, so bottom() is 360; that tail uses 1.2 × size, whatever the multiple or
        // firstLineBox.
        QCOMPARE(layout.lines()[2].baseline, firstBaseline + 2 * pitch);
        // The last line box ends (L - C) / 2 below its baseline.
        QCOMPARE(layout.bottom(), firstBaseline + 2 * pitch + (1.2 * size - capHeight) / 2);
    }

    void everySeparatorEndsALine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // Empty text still yields one empty line, which later tests rely on when they read
        // lines()[0].
        QTest::newRow("empty") << QString() << QStringList{QString()};
        QTest::newRow("two line feeds") << "H\n\nI" << QStringList{"H", "", "I"};
        // CR followed by LF counts as one break, so "\r\n\r\n" leaves a single empty line between
        // "II" and "x".
        QTest::newRow("CR LF is one break") << "HH\r\nII\r\n\r\nx" << QStringList{"HH", "II", "", "x"};
        // LF then CR is not a pair: each ends a line, leaving an empty one between them.
        QTest::newRow("LF CR is two") << "HH\n\rII" << QStringList{"HH", "", "II"};
        QTest::newRow("lone CR") << "HH\rII" << QStringList{"HH", "II"};
        // A separator at the very end still opens a final empty line.
        QTest::newRow("trailing separator") << QString("H\u2029") << QStringList{"H", ""};
        QTest::newRow("NEL and LS") << QString("H\u0085I\u2028x") << QStringList{"H", "I", "x"};
    }

    void everySeparatorEndsALine()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        const Font font = openFont(TestSupport::fixture("SpecimenBox.ttf"), 100);
        QCOMPARE(lineTexts(SpecimenLayout::layout(text, font)), lines);
    }

    // At 100 points "H" is 60 and the space 30; the expected widths leave out a hanging trailing
    // space.
    void wrapsAtOpportunitiesAndBreaksLongWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<double>>("widths");
        // "HH " is 120 wide plus a hanging space.
        QTest::newRow("fits") << "HH HH" << 300.0 << QStringList{"HH HH"} << QList<double>{270};
        // At width 120, "HH " fits only because its space hangs: the reported width is 120, not
        // 150.
        QTest::newRow("space hangs") << "HH HH" << 120.0 << QStringList{"HH ", "HH"} << QList<double>{120, 120};
        // "HH HH " measures 270 without its space and exactly fills 270; the third word moves
        // down.
        QTest::newRow("three words") << "HH HH HH" << 270.0 << QStringList{"HH HH ", "HH"} << QList<double>{270, 120};
        // A word wider than the line is split between clusters: two H (120) fit in 130 and three
        // (180) do not, giving 2 + 2 + 1.
        QTest::newRow("word too long") << "HHHHH" << 130.0 << QStringList{"HH", "HH", "H"} << QList<double>{120, 120, 60};
        // "HHHH" (240) does not fit after "I ", so it starts a new line before it is split.
        QTest::newRow("long word after short") << "I HHHH" << 130.0 << QStringList{"I ", "HH", "HH"} << QList<double>{30, 120, 120};
        // A width below a single letter still places one cluster on each line.
        QTest::newRow("narrower than a letter") << "HI" << 10.0 << QStringList{"H", "I"} << QList<double>{60, 30};
        // The line feed ends "HH" before wrapping applies; the second paragraph then wraps on its
        // own.
        QTest::newRow("hard breaks kept") << "HH\nHH HH" << 130.0 << QStringList{"HH", "HH ", "HH"} << QList<double>{120, 120, 120};
    }

    void wrapsAtOpportunitiesAndBreaksLongWords()
    {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(QStringList, lines);
        QFETCH(QList<double>, widths);
        const Font font = openFont(TestSupport::fixture("SpecimenBox.ttf"), 100);
        SpecimenLayoutOptions options;
        options.wraps = true;
        options.width = width;
        const SpecimenLayout layout = SpecimenLayout::layout(text, font, options);
        QCOMPARE(lineTexts(layout), lines);
        // Widths are checked only for as many lines as the row lists.
        for (int i = 0; i < widths.size(); ++i)
            QCOMPARE(layout.lines()[i].width, widths[i]);
        // Without wrapping it stays one line per paragraph.
        options.wraps = false;
        // With wrapping off, lines come only from the line feeds in the text.
        QCOMPARE(SpecimenLayout::layout(text, font, options).lines().size(), text.count('\n') + 1);
    }

    void alignsWithinTheWidth_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<double>("x");
        QTest::newRow("left") << int(Qt::AlignLeft) << 0.0;
        // The line "HH " is 120 wide because its space hangs, so centring in 300 starts it at (300
        // − 120) / 2 = 90 and right alignment at 300 − 120 = 180; counting the space would give 75
        // and 150.
        QTest::newRow("centre") << int(Qt::AlignHCenter) << 90.0;
        QTest::newRow("right") << int(Qt::AlignRight) << 180.0;
    }

    void alignsWithinTheWidth()
    {
        QFETCH(int, alignment);
        QFETCH(double, x);
        const Font font = openFont(TestSupport::fixture("SpecimenBox.ttf"), 100);
        SpecimenLayoutOptions options;
        options.width = 300;
        options.alignment = Qt::Alignment(alignment);
        // The trailing space hangs: it does not push the text left.
        const SpecimenLayout layout = SpecimenLayout::layout(QStringLiteral("HH "), font, options);
        // The line's x and the caret at position 0 agree, and position 2, after both H, lies 120
        // further right.
        QCOMPARE(layout.lines()[0].x, x);
        QCOMPARE(layout.positionToX(0), x);
        QCOMPARE(layout.positionToX(2), x + 120);
    }

    void letterSpacingFollowsEveryCluster()
    {
        const Font font = openFont(TestSupport::fixture("SpecimenBox.ttf"), 100);
        SpecimenLayoutOptions options;
        options.letterSpacing = 10;
        const SpecimenLayout layout = SpecimenLayout::layout(QStringLiteral("HIx"), font, options);
        const SpecimenLine &line = layout.lines()[0];
        // Spacing follows the last cluster too, so the advance is 170 rather than 160.
        QCOMPARE(line.advance, 60.0 + 10 + 30 + 10 + 50 + 10);
        QCOMPARE(line.glyphs.size(), 3);
        // Origins add each advance plus its spacing: 60 + 10 = 70, then 70 + 30 + 10 = 110.
        QCOMPARE(line.glyphs[1].origin.x(), 70.0);
        QCOMPARE(line.glyphs[2].origin.x(), 110.0);
        // Wrapping counts the spacing: "HI" + 20 = 110 fits 110, "HIx" does not.
        options.wraps = true;
        options.width = 110;
        QCOMPARE(lineTexts(SpecimenLayout::layout(QStringLiteral("HIx"), font, options)),
                 (QStringList{"HI", "x"}));
    }

    void dimsClustersTheFaceDoesNotCover_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<bool>>("dimmed"); // per grapheme cluster
        // One flag per grapheme cluster, not per UTF-16 unit, so "HIx" has three flags.
        QTest::newRow("covered") << "HIx" << QList<bool>{false, false, false};
        QTest::newRow("uncovered letter") << QString("H\u00C4I") << QList<bool>{false, true, false};
        // A cluster of two scalars, only the second uncovered: dimmed whole.
        QTest::newRow("uncovered mark") << QString("HI\u0301x") << QList<bool>{false, true, false};
        QTest::newRow("outside the BMP") << QString("H\U0001F600") << QList<bool>{false, true};
        // A high surrogate with no low half forms a cluster of its own and is dimmed.
        QTest::newRow("a lone surrogate") << (QStringLiteral("H") + QChar(0xD83D) + QStringLiteral("I"))
                                          << QList<bool>{false, true, false};
    }

    void dimsClustersTheFaceDoesNotCover()
    {
        QFETCH(QString, text);
        QFETCH(QList<bool>, dimmed);
        const Font font = openFont(TestSupport::fixture("SpecimenBox.ttf"), 100);
        const SpecimenLayout layout = SpecimenLayout::layout(text, font);
        const SpecimenLine &line = layout.lines()[0];
        // Each flag is checked on the cluster and on every glyph whose cluster index falls in that
        // cluster's start..start + length range, so all of a cluster's glyphs share its flag.
        QCOMPARE(line.clusters.size(), dimmed.size());
        for (int i = 0; i < dimmed.size(); ++i) {
            QCOMPARE(line.clusters[i].dimmed, dimmed[i]);
            for (const SpecimenGlyph &g : line.glyphs)
                if (g.cluster >= line.clusters[i].start && g.cluster < line.clusters[i].start + line.clusters[i].length)
                    QCOMPARE(g.dimmed, dimmed[i]);
        }
        // Never another font: an uncovered character keeps the face's .notdef.
        if (dimmed.contains(true)) {
            // At least one dimmed glyph must have id 0.
            bool notdef = false;
            for (const SpecimenGlyph &g : line.glyphs)
                notdef = notdef || (g.dimmed && g.id == 0);
            QVERIFY(notdef);
        }
    }

    // Width 150 holds "HH " (120 with its space hanging) but not "HH HH" (270), so each word takes
    // a line; the extra height is the lines after the first times 120 × multiple.
    void extraHeightCountsLinesBelowTheFirstBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("multiple");
        QTest::addColumn<double>("extra");
        QTest::newRow("one line") << "HH" << 1.0 << 0.0;
        // A single line gives 0 whatever the multiple, since only lines below the first box count.
        QTest::newRow("one line, tall multiple") << "HH" << 2.0 << 0.0;
        QTest::newRow("two lines") << "HH HH" << 1.0 << 120.0;
        QTest::newRow("three lines") << "HH HH HH" << 1.0 << 240.0;
        // Two lines below, each 1.25 × 120 = 150 apart: 300.
        QTest::newRow("three lines at 1.25") << "HH HH HH" << 1.25 << 300.0;
        // 2 x 0.8 x 120 = 192; 0.7: 2 x 84 = 168.
        QTest::newRow("three lines at 0.8") << "HH HH HH" << 0.8 << 192.0;
        // 1.01 × 120 = 121.2 is rounded up to the whole point, 122.
        QTest::newRow("rounded up") << "HH HH" << 1.01 << 122.0; // 121.2
    }

    void extraHeightCountsLinesBelowTheFirstBox()
    {
        QFETCH(QString, text);
        QFETCH(double, multiple);
        QFETCH(double, extra);
        const Font font = openFont(TestSupport::fixture("SpecimenBox.ttf"), 100);
        SpecimenLayoutOptions options;
        options.wraps = true;
        options.width = 150;
        options.lineHeightMultiple = multiple;
        QCOMPARE(SpecimenLayout::layout(text, font, options).extraHeight(), extra);
    }

    void arabicRunsRightToLeft()
    {
        const Font font = openFont(DejaVuSans, 40);
        if (!font.isValid())
            QSKIP("DejaVu Sans (fonts-dejavu-core) is not installed");
        const QString salam = QString::fromUtf8("سلام");
        const SpecimenLayout layout = SpecimenLayout::layout(salam, font);
        const SpecimenLine &line = layout.lines()[0];
        // No option sets the direction here; it comes from the text itself.
        QVERIFY(line.rightToLeft);
        // Visual order: the first letter is drawn rightmost.
        QVERIFY(line.glyphs.size() >= 3);
        // Glyphs are stored left to right, so the logical first letter, cluster 0, is the last
        // glyph.
        QCOMPARE(line.glyphs.last().cluster, 0);
        QVERIFY(line.glyphs.first().cluster > 0);
        for (const SpecimenGlyph &g : line.glyphs) {
            // No glyph of the word falls back to id 0 or is dimmed.
            QVERIFY(g.id != 0);
            QVERIFY(!g.dimmed);
        }
        // Joined forms differ from the isolated ones.
        const QList<quint32> isolated = font.glyphsForCharacters(salam);
        // glyphsForCharacters maps characters one by one; the shaped line must differ at one end
        // or the other, showing that contextual forms were chosen.
        QVERIFY(line.glyphs.first().id != isolated.last() || line.glyphs.last().id != isolated.first());
        // The caret before the first letter sits at the right end.
        QCOMPARE(layout.positionToX(0), line.x + line.advance);
        QCOMPARE(layout.positionToX(salam.size()), line.x);
    }

    void mixedDirectionsKeepReadingOrder()
    {
        const Font font = openFont(DejaVuSans, 40);
        if (!font.isValid())
            QSKIP("DejaVu Sans (fonts-dejavu-core) is not installed");
        // Left-to-right paragraph: "ab ", the Arabic word reversed, " cd".
        const QString text = QString::fromUtf8("ab سلام cd");
        // Indices: "a" 0, "b" 1, space 2, Arabic 3 to 6, space 7, "c" 8, "d" 9.
        const SpecimenLayout layout = SpecimenLayout::layout(text, font);
        const SpecimenLine &line = layout.lines()[0];
        QVERIFY(!line.rightToLeft);
        QList<int> clusters;
        for (const SpecimenGlyph &g : line.glyphs)
            clusters.append(g.cluster);
        // The first glyph is "a" and the last is "d", index 9.
        QCOMPARE(clusters.first(), 0);
        QCOMPARE(clusters.last(), text.size() - 1);
        const int alef = text.indexOf(QChar(0x0633)); // first Arabic letter
        // alef holds 3 and alef + 3 is 6, the word's last letter; its glyph comes first, so the
        // Arabic run is reversed inside the left-to-right line.
        QVERIFY(clusters.indexOf(alef) > clusters.indexOf(alef + 3));
        // Right-to-left paragraph with a Latin word: the Latin stays readable.
        const QString rtl = QString::fromUtf8("سلام ab");
        // Here the Arabic takes indices 0 to 3, the space 4, "a" 5 and "b" 6.
        const SpecimenLayout rtlLayout = SpecimenLayout::layout(rtl, font);
        const SpecimenLine &rtlLine = rtlLayout.lines()[0];
        QVERIFY(rtlLine.rightToLeft);
        QList<int> order;
        for (const SpecimenGlyph &g : rtlLine.glyphs)
            order.append(g.cluster);
        QVERIFY(order.indexOf(5) < order.indexOf(6)); // "a" left of "b"
        QVERIFY(order.indexOf(5) < order.indexOf(0)); // Latin left of the Arabic
    }

    void brokenLinesAreShapedOnTheirOwn_data()
    {
        QTest::addColumn<QString>("text");
        // Widths at 40 points narrow enough to force several lines, which the test verifies before
        // comparing.
        QTest::addColumn<double>("width");
        // One long Arabic word broken between letters: each piece joins as if alone.
        QTest::newRow("arabic word") << QString::fromUtf8("سلامعليكمسلامعليكم") << 60.0;
        QTest::newRow("arabic words") << QString::fromUtf8("سلام عليكم سلام عليكم") << 90.0;
        // The same check for Latin: a substitution across letters must not span a break either.
        QTest::newRow("latin word") << QStringLiteral("Affiffluentofficeflow") << 70.0;
    }

    void brokenLinesAreShapedOnTheirOwn()
    {
        QFETCH(QString, text);
        QFETCH(double, width);
        const Font font = openFont(DejaVuSans, 40);
        if (!font.isValid())
            QSKIP("DejaVu Sans (fonts-dejavu-core) is not installed");
        SpecimenLayoutOptions options;
        options.wraps = true;
        options.width = width;
        const SpecimenLayout layout = SpecimenLayout::layout(text, font, options);
        QVERIFY(layout.lines().size() > 1);
        for (const SpecimenLine &line : layout.lines()) {
            const QString piece = text.mid(line.start, line.length);
            // The piece is laid out alone with default options, as one unwrapped line; equal glyph
            // ids in order mean no joining or substitution reaches across a break.
            const SpecimenLine alone = SpecimenLayout::layout(piece, font).lines()[0];
            QList<quint32> ids, aloneIds;
            for (const SpecimenGlyph &g : line.glyphs)
                ids.append(g.id);
            for (const SpecimenGlyph &g : alone.glyphs)
                aloneIds.append(g.id);
            QCOMPARE(ids, aloneIds);
        }
    }

    void positionsAndXAgree_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fontPath");
        QTest::newRow("latin") << "HI xp" << TestSupport::fixture("SpecimenBox.ttf");
        QTest::newRow("arabic") << QString::fromUtf8("سلام عليكم") << DejaVuSans;
        QTest::newRow("mixed") << QString::fromUtf8("ab سلام cd") << DejaVuSans;
        // "e" followed by a combining acute forms one cluster, so no boundary lies between them.
        QTest::newRow("mark") << QString("ae\u0301o") << DejaVuSans;
    }

    void positionsAndXAgree()
    {
        QFETCH(QString, text);
        QFETCH(QString, fontPath);
        const Font font = openFont(fontPath, 40);
        if (!font.isValid())
            QSKIP("font not installed");
        const SpecimenLayout layout = SpecimenLayout::layout(text, font);
        // Every cluster boundary maps to an x, and a click just inside the
        // cluster on its leading side gives the boundary back.
        for (const SpecimenCluster &c : layout.lines()[0].clusters) {
            // Each cluster start maps to an x, and half a point into the cluster on its leading
            // side must hit-test back to that start.
            const qreal x = layout.positionToX(c.start);
            // A right-to-left cluster starts at its right edge, so its inside lies to the left of
            // x.
            const qreal inside = c.rightToLeft ? x - 0.5 : x + 0.5;
            QCOMPARE(layout.xToPosition(0, inside), c.start);
        }
        // Far outside the line: its visual ends.
        const SpecimenLine &line = layout.lines()[0];
        // Points far past either end snap to the positions at the line's visual left and right
        // ends, whatever their logical order in a mixed or right-to-left line.
        const int leftEnd = layout.xToPosition(0, -1000);
        const int rightEnd = layout.xToPosition(0, 10000);
        QCOMPARE(layout.positionToX(leftEnd), line.x);
        QCOMPARE(layout.positionToX(rightEnd), line.x + line.advance);
    }

    void hitTestingFindsLinesAndClusters()
    {
        const Font font = openFont(TestSupport::fixture("SpecimenBox.ttf"), 100);
        SpecimenLayoutOptions options;
        options.wraps = true;
        options.width = 130;
        // "HH |II|xp": lines at baselines 95, 215, 335.
        const SpecimenLayout layout = SpecimenLayout::layout(QStringLiteral("HH II xp"), font, options);
        QCOMPARE(layout.lines().size(), 3);
        QCOMPARE(layout.hitTest(QPointF(10, 60)), 0);          // H|H ... left half of the first H
        // x 50 is past the first H's midpoint at 30, so the boundary after it wins.
        QCOMPARE(layout.hitTest(QPointF(50, 60)), 1);          // right half of the first H
        QCOMPARE(layout.hitTest(QPointF(40, 200)), 4);         // line 2, right half of the first I
        QCOMPARE(layout.hitTest(QPointF(500, 300)), 8);        // past the end of the text
        // Past a wrapped line the position stops before its hanging space at 2, not at 3, which
        // belongs to the next line.
        QCOMPARE(layout.hitTest(QPointF(500, 60)), 2);         // past a wrapped line: before its space
        // Points above and left of the text clamp to the first line's start.
        QCOMPARE(layout.hitTest(QPointF(-5, -100)), 0);
        QCOMPARE(layout.lineForPosition(3), 1);                 // a wrapped line starts its own
        QCOMPARE(layout.caretRect(3), QRectF(0, 120, 0, 120));
        const QList<QRectF> selection = layout.selectionRects(1, 5);
        QCOMPARE(selection.size(), 2);
        QCOMPARE(selection[0], QRectF(60, 0, 90, 120));         // "H " of line 1
        QCOMPARE(selection[1], QRectF(0, 120, 60, 120));        // "II" of line 2
    }

    // Edge cases for indexing: unpaired surrogates, a cluster of 5000 marks, C0 controls and NUL,
    // explicit bidi controls, an emoji sequence, spaces alone and separators alone.
    void oddTextStaysInBounds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("lone high surrogate") << QString(QChar(0xD800)) + "H";
        QTest::newRow("lone low surrogate") << "H" + QString(QChar(0xDC00));
        QTest::newRow("many marks") << "H" + QString(QChar(0x0301)).repeated(5000);
        QTest::newRow("controls") << QString("H\tI") + QChar(0) + QString("x\u001Fp");
        QTest::newRow("bidi overrides") << QString::fromUtf8("\u202EHI\u202C \u2067سلام\u2069 x");
        QTest::newRow("emoji sequence") << QString::fromUtf8("👩‍👩‍👧‍👦 H 🇩🇪");
        QTest::newRow("only spaces") << QString("   ");
        QTest::newRow("separators only") << QString("\n\r\n\u2029");
    }

    void oddTextStaysInBounds()
    {
        QFETCH(QString, text);
        const Font font = openFont(TestSupport::fixture("SpecimenBox.ttf"), 24);
        // At 24 points an H advances 14.4, so a spacing of −30 gives clusters a negative net
        // advance; a width of 1 point is narrower than any cluster.
        for (const qreal spacing : {0.0, -30.0, 5.0}) {
            SpecimenLayoutOptions options;
            options.wraps = true;
            options.width = 1;
            options.letterSpacing = spacing;
            const SpecimenLayout layout = SpecimenLayout::layout(text, font, options);
            QVERIFY(!layout.lines().isEmpty());
            int covered = 0;
            for (const SpecimenLine &line : layout.lines()) {
                // Each line's range must lie inside the text and each glyph's cluster inside its
                // line; max(length, 1) lets a zero-length line hold a glyph indexed at its start.
                QVERIFY(line.start >= 0 && line.start + line.length <= text.size());
                covered += line.length;
                for (const SpecimenGlyph &g : line.glyphs)
                    QVERIFY(g.cluster >= line.start && g.cluster < line.start + std::max(line.length, 1));
            }
            // Lengths may sum to less than the text size because separators belong to no line.
            QVERIFY(covered <= text.size());
            for (int i = 0; i < layout.lines().size(); ++i)
                for (qreal x : {-50.0, 0.0, 7.5, 1000.0}) {
                    // Hit-testing every line, inside it and far outside, must give a position in
                    // 0..size whose x is finite.
                    const int position = layout.xToPosition(i, x);
                    QVERIFY(position >= 0 && position <= text.size());
                    QVERIFY(std::isfinite(layout.positionToX(position)));
                }
            QVERIFY(layout.extraHeight() >= 0);
        }
    }

    void buildsOnlyWhereShown_data()
    {
        QTest::addColumn<bool>("wraps");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QRectF>("shown");
        // 20-point text wrapped to 200 points: about 80 lines, 24 apart.
        QTest::addRow("wrapped, a band in the middle") << true << int(Qt::AlignLeft) << QRectF(0, 600, 200, 120);
        QTest::addRow("wrapped and centred, the top") << true << int(Qt::AlignHCenter) << QRectF(0, -50, 200, 100);
        QTest::addRow("wrapped, nothing") << true << int(Qt::AlignLeft) << QRectF();
        // One line thousands of points long, cut at the view's edge.
        QTest::addRow("one line, its start") << false << int(Qt::AlignLeft) << QRectF(0, 0, 200, 30);
        QTest::addRow("one line right-aligned, its start") << false << int(Qt::AlignRight) << QRectF(0, 0, 200, 30);
    }

    void buildsOnlyWhereShown()
    {
        // A text the view shows a part of: the lines (and, along one long
        // line, the glyphs) out of sight are not made, and everything else
        // is as a layout of the whole.
        QFETCH(bool, wraps);
        QFETCH(int, alignment);
        QFETCH(QRectF, shown);
        const Font font = openFont(TestSupport::fixture("SpecimenBox.ttf"), 20);
        QString text;
        // "HIxp pH " is 8 characters, so 188 repetitions give 1504.
        while (text.size() < 1500)
            text += QStringLiteral("HIxp pH ");
        SpecimenLayoutOptions options;
        options.wraps = wraps;
        options.width = 200;
        options.alignment = Qt::Alignment(alignment);
        // A 30-point first box differs from the 24-point pitch, so line tops are not simply
        // multiples of the pitch.
        options.firstLineBox = 30;
        const SpecimenLayout whole = SpecimenLayout::layout(text, font, options);
        options.shown = shown;
        // The only difference from the whole layout is options.shown.
        const SpecimenLayout part = SpecimenLayout::layout(text, font, options);

        // Every line and the extra height are kept even when not built, so the text's total height
        // does not depend on the area shown.
        QCOMPARE(part.lines().size(), whole.lines().size());
        QCOMPARE(part.extraHeight(), whole.extraHeight());
        // covers() is true for the shown rectangle and false for one far below the built lines.
        QVERIFY(part.covers(shown));
        QVERIFY(!part.covers(QRectF(0, 5000, 10, 10)));
        int built = 0;
        for (int i = 0; i < whole.lines().size(); ++i) {
            const SpecimenLine &w = whole.lines()[i];
            const SpecimenLine &p = part.lines()[i];
            QCOMPARE(p.start, w.start);
            QCOMPARE(p.length, w.length);
            QCOMPARE(p.baseline, w.baseline);
            QVERIFY(qAbs(p.x - w.x) < 1e-6);
            QVERIFY(qAbs(p.width - w.width) < 1e-6);
            // Built: the line box within a point size (20) of the area.
            const qreal top = whole.lineTop(i);
            // A line is built when its box, widened by 20 on each side, overlaps the area: with
            // the area at y 600–720, a top of 700 qualifies since 680 < 720 and 700 + box + 20 >
            // 600. An empty area builds nothing.
            const bool near = !shown.isEmpty() && top - 20 < shown.bottom() && top + whole.lineBox() + 20 > shown.top();
            QCOMPARE(p.built, near);
            if (!p.built) {
                // Unbuilt lines keep their geometry but carry no glyphs or clusters.
                QVERIFY(p.glyphs.isEmpty() && p.clusters.isEmpty());
                continue;
            }
            ++built;
            QCOMPARE(p.clusters.size(), w.clusters.size());
            for (int c = 0; c < w.clusters.size(); ++c)
                QVERIFY(p.clusters[c].start == w.clusters[c].start && p.clusters[c].left == w.clusters[c].left);
            // The glyphs made are the whole layout's, in order; those that
            // start before the area's right edge (all areas start at 0) are
            // all there.
            int at = 0;
            // Walks the whole layout's glyphs in order, advancing at on each match, so the part's
            // glyphs must be an ordered subset; every glyph that starts left of the area's right
            // edge must be among the matches.
            for (const SpecimenGlyph &g : w.glyphs) {
                const bool reaches = w.x + g.origin.x() < shown.right();
                const bool made = at < p.glyphs.size() && p.glyphs[at].id == g.id && p.glyphs[at].origin == g.origin;
                if (reaches)
                    QVERIFY(made);
                at += made;
            }
            // Every glyph of the part was matched, so it holds none that the whole lacks.
            QCOMPARE(at, p.glyphs.size());
            // Along the one long unwrapped line, fewer than a tenth of the glyphs may be made.
            if (!wraps)
                QVERIFY(p.glyphs.size() < w.glyphs.size() / 10);
        }
        // A shown area of this size builds at least one line and fewer than ten.
        QVERIFY(shown.isEmpty() ? built == 0 : built > 0 && built < 10);
    }

    void glyphOutlinesComeWithTheLayout()
    {
        const Font font = openFont(TestSupport::fixture("SpecimenBox.ttf"), 100);
        const SpecimenLayout layout = SpecimenLayout::layout(QStringLiteral("Hp"), font);
        const SpecimenLine &line = layout.lines()[0];
        // y down: "H" from the baseline up to the cap height, "p" 20 below.
        QCOMPARE(line.glyphs[0].path.boundingRect(), QRectF(5, -70, 50, 70));
        // "p" spans y −50 to 20: 50 above the baseline and 20 below, 70 in all.
        QCOMPARE(line.glyphs[1].path.boundingRect(), QRectF(5, -50, 40, 70));
        // With outlines off the layout still runs but leaves each glyph's path empty.
        SpecimenLayoutOptions measuring;
        measuring.outlines = false;
        QVERIFY(SpecimenLayout::layout(QStringLiteral("Hp"), font, measuring).lines()[0].glyphs[0].path.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSpecimenLayout)
#include "TestSpecimenLayout.moc"
