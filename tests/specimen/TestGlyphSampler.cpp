// Samples of covered characters for symbol faces.
#include "TestSupport.h"

#include "fontfiles/FontRecord.h"
#include "platform/text/Font.h"
#include "platform/text/FontFile.h"
#include "specimen/GlyphSampler.h"

#include <QTest>

namespace {

struct Face {
    FontRecord record;
    Font font;
};

Face face(const QString &fixture)
{
    const QString path = TestSupport::fixture(fixture);
    const FontDescriptor descriptor = FontFile::read(path).descriptors().value(0);
    Face f;
    f.record.url = path;
    f.record.postScriptName = descriptor.postScriptName;
    f.record.id = FontRecord::makeId(path, descriptor.postScriptName);
    f.font = Font::open(descriptor, 16);
    return f;
}

QString characters(char32_t first, char32_t last)
{
    QStringList list;
    for (char32_t c = first; c <= last; ++c)
        list.append(QString::fromUcs4(&c, 1));
    return list.join(QLatin1Char(' '));
}

} // namespace

class TestGlyphSampler : public QObject
{
    Q_OBJECT

private slots:
    void samplesCoveredCharacters_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("sample");
        // Only "H", "I", "p", "x" in the ranges: code point order, not text order.
        QTest::newRow("few letters") << "SpecimenBox.ttf" << 48 << "H I p x";
        QTest::newRow("limit cuts") << "SpecimenNoCap.ttf" << 2 << "I p";
        // Full ASCII: the first 48 from "!" on.
        QTest::newRow("ascii") << "SpecimenSmcp.ttf" << 48 << characters(0x21, 0x21 + 47);
        // Private use first, then ASCII fills up to the limit.
        QTest::newRow("icons") << "SpecimenIcons.ttf" << 48
                               << characters(0xE000, 0xE009) + " " + characters(0x21, 0x21 + 37);
        QTest::newRow("symbols") << "Script-symbols-no-probes.ttf" << 48 << QString::fromUtf8("★ ☆ ♠ ♣ ♥ ♦");
        QTest::newRow("nothing in the ranges") << "SpecimenNoSample.ttf" << 48 << QString();
    }

    void samplesCoveredCharacters()
    {
        QFETCH(QString, fixture);
        QFETCH(int, limit);
        QFETCH(QString, sample);
        const Face f = face(fixture);
        QVERIFY(f.font.isValid());
        QCOMPARE(GlyphSampler::sample(f.record, f.font, limit), sample);
    }

    void firstAnswerIsKeptPerFace()
    {
        // Rows above ran first: whatever limit or size comes now, the first answer stands.
        const Face icons = face("SpecimenIcons.ttf");
        QCOMPARE(GlyphSampler::sample(icons.record, icons.font.withSize(40), 3),
                 GlyphSampler::sample(icons.record, icons.font, 48));
        QCOMPARE(GlyphSampler::sample(icons.record, icons.font, 3).count(QLatin1Char(' ')), 47);
        // Drawn in another face (a stand-in), the record samples what that face covers.
        const Face empty = face("SpecimenNoSample.ttf");
        const Face box = face("SpecimenBox.ttf");
        QCOMPARE(GlyphSampler::sample(empty.record, box.font, 48), QStringLiteral("H I p x"));
    }
};

QTEST_GUILESS_MAIN(TestGlyphSampler)
#include "TestGlyphSampler.moc"
