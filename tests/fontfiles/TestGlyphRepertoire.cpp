// The characters of a face by category: the range walked, the order of the
// tests (Cyrillic and Greek blocks before general categories), the 600
// listed, the total, and faces their files no longer hold.
#include "fontfiles/GlyphRepertoire.h"

#include "TestSupport.h"
#include "fontfiles/FontRecord.h"
#include "platform/text/Font.h"
#include "platform/text/FontFile.h"

#include <QFile>
#include <QTest>
#include <QThread>

using Ranges = QList<std::pair<char32_t, char32_t>>;
Q_DECLARE_METATYPE(Ranges)

namespace {

// "Uppercase 26, Lowercase 26": each category with its count.
QString summary(const GlyphRepertoire::Contents &contents)
{
    QStringList parts;
    for (const GlyphRepertoire::Category &c : contents.categories)
        parts << QStringLiteral("%1 %2").arg(c.name).arg(c.glyphs.size());
    return parts.join(QStringLiteral(", "));
}

const GlyphRepertoire::Category *find(const GlyphRepertoire::Contents &contents, const QString &name)
{
    for (const GlyphRepertoire::Category &c : contents.categories)
        if (c.name == name)
            return &c;
    return nullptr;
}

int listed(const GlyphRepertoire::Contents &contents)
{
    int n = 0;
    for (const GlyphRepertoire::Category &c : contents.categories)
        n += int(c.glyphs.size());
    return n;
}

} // namespace

class TestGlyphRepertoire : public QObject
{
    Q_OBJECT

private slots:
    void categories_data()
    {
        QTest::addColumn<Ranges>("ranges");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("total");

        QTest::newRow("Latin letters and digits, before punctuation")
            << Ranges {{'0', '9'}, {'A', 'Z'}, {'a', 'z'}, {'!', '!'}}
            << "Uppercase 26, Lowercase 26, Numerals 10, Punctuation 1" << 63;
        QTest::newRow("blocks before general categories")
            << Ranges {{0x0370, 0x03FF}, {0x0400, 0x04FF}} << "Cyrillic 256, Greek 144" << 400;
        QTest::newRow("titlecase is upper case, U+0500 is not Cyrillic")
            << Ranges {{0x01C5, 0x01C5}, {0x0500, 0x0500}} << "Uppercase 2" << 2;
        QTest::newRow("marks and modifier letters are diacritics")
            << Ranges {{0x02C6, 0x02C6}, {0x0300, 0x0301}, {0x0903, 0x0903}, {0x20DD, 0x20DD}}
            << "Diacritics 5" << 5;
        QTest::newRow("symbols of every kind")
            << Ranges {{'$', '$'}, {'+', '+'}, {'^', '^'}, {0x00A9, 0x00A9}} << "Symbols 4" << 4;
        QTest::newRow("letter and other numbers")
            << Ranges {{0x00B2, 0x00B2}, {0x2160, 0x2160}} << "Numerals 2" << 2;
        QTest::newRow("space, private use, unassigned and CJK are other")
            << Ranges {{' ', ' '}, {0x4E00, 0x4E00}, {0xE000, 0xE000}, {0xFFEF, 0xFFEF}} << "Other 4" << 4;
        QTest::newRow("controls, specials and supplementary planes not counted")
            << Ranges {{0x0000, 0x001F}, {0xFFF0, 0xFFFD}, {0x10000, 0x10FFFF}} << "" << 0;
        QTest::newRow("surrogates skipped")
            << Ranges {{0xD7FF, 0xE000}} << "Other 2" << 2;
        QTest::newRow("3,000 characters, 600 listed")
            << Ranges {{0x4E00, 0x4E00 + 2999}} << "Other 600" << 3000;
        QTest::newRow("the 600 are the lowest")
            << Ranges {{0x4E00, 0x4E00 + 598}, {0x0041, 0x0042}} << "Uppercase 2, Other 598" << 601;
        QTest::newRow("nothing") << Ranges {} << "" << 0;
    }

    void categories()
    {
        QFETCH(Ranges, ranges);
        QFETCH(QString, expected);
        QFETCH(int, total);
        const GlyphRepertoire::Contents contents = GlyphRepertoire::fromCharacterSet(CharacterSet(ranges));
        QCOMPARE(summary(contents), expected);
        QCOMPARE(contents.total, total);
    }

    void charactersInCodePointOrder()
    {
        const GlyphRepertoire::Contents contents = GlyphRepertoire::fromCharacterSet(
            CharacterSet({{'!', '/'}, {' ', ' '}, {0x4E00, 0x4E01}, {0x01C5, 0x01C5}, {'A', 'C'}}));
        QCOMPARE(find(contents, "Other")->glyphs, (QStringList {" ", QString(QChar(0x4E00)), QString(QChar(0x4E01))}));
        QCOMPARE(find(contents, "Uppercase")->glyphs, (QStringList {"A", "B", "C", QString(QChar(0x01C5))}));
        QCOMPARE(find(contents, "Punctuation")->glyphs.first(), QStringLiteral("!"));
    }

    void readsTheFace()
    {
        const GlyphRepertoire::Contents contents =
            GlyphRepertoire::read(TestSupport::faceRecord(TestSupport::fixture("Sans-Regular-OFL.ttf")));
        QCOMPARE(summary(contents), "Uppercase 26, Lowercase 26, Numerals 10, Punctuation 23, Symbols 9, Other 1");
        QCOMPARE(contents.total, 95);
        QCOMPARE(find(contents, "Other")->glyphs, QStringList {" "});

        const GlyphRepertoire::Contents cyrillic =
            GlyphRepertoire::read(TestSupport::faceRecord(TestSupport::fixture("Script-cyrillic.ttf")));
        QVERIFY(find(cyrillic, "Cyrillic"));
    }

    void faceMissingFromItsFileIsEmpty()
    {
        FontRecord renamed = TestSupport::faceRecord(TestSupport::fixture("Sans-Regular-OFL.ttf"));
        renamed.postScriptName = QStringLiteral("FixtureSans-Bold");
        QCOMPARE(GlyphRepertoire::read(renamed), GlyphRepertoire::Contents {});
        QCOMPARE(GlyphRepertoire::read(TestSupport::faceRecord("/nonexistent/Font.ttf")), GlyphRepertoire::Contents {});
    }

    void realFont()
    {
        const QString path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        if (!QFile::exists(path))
            QSKIP("font package not installed (scripts/setup.sh installs it)");
        const FontRecord record = TestSupport::faceRecord(path);
        const GlyphRepertoire::Contents contents = GlyphRepertoire::read(record);
        QCOMPARE(listed(contents), 600);

        // The total is the face's coverage from U+0020 to U+FFEF, surrogates aside.
        const FontFile file = FontFile::read(path);
        const CharacterSet set = Font::open(file.descriptors().first(), 16).characterSet();
        int expected = 0;
        for (char32_t c = 0x20; c <= 0xFFEF; ++c)
            if ((c < 0xD800 || c > 0xDFFF) && set.contains(c))
                ++expected;
        QVERIFY(expected > 3000);
        QCOMPARE(contents.total, expected);
        QCOMPARE(contents.categories.first().name, QStringLiteral("Uppercase"));
    }

    void deliversOnTheMainThread()
    {
        const FontRecord record = TestSupport::faceRecord(TestSupport::fixture("Script-greek.ttf"));
        QObject context;
        GlyphRepertoire::Contents result;
        bool delivered = false;
        GlyphRepertoire::read(record, &context, [&](GlyphRepertoire::Contents contents) {
            QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
            result = contents;
            delivered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(delivered, TestSupport::waitMs);
        QVERIFY(find(result, "Greek"));
        QCOMPARE(result, GlyphRepertoire::read(record));
    }
};

QTEST_GUILESS_MAIN(TestGlyphRepertoire)
#include "TestGlyphRepertoire.moc"
