// What one feature selector changes: the probes whose glyphs differ, the
// limit of 14, how they are joined, and a face its file no longer holds.
#include "fontfiles/FeatureImpact.h"

#include "TestSupport.h"
#include "fontfiles/FontRecord.h"
#include "platform/text/FontTag.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

constexpr int s_ligatures = 1;
constexpr int s_commonLigaturesOff = 3;
constexpr int s_characterAlternatives = 17;
constexpr int s_lowerCase = 37;
const int s_numerators = int(FontTag::make('n', 'u', 'm', 'r'));

} // namespace

class TestFeatureImpact : public QObject
{
    Q_OBJECT

private slots:
    void affectedProbes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("selector");
        QTest::addColumn<QString>("expected");

        const QString features = "Features-smcp-salt-liga-ss01-kern.ttf";
        // salt changes a and g; the probe "a e" holds an a, so it changes
        // too and the result is joined with spaces.
        QTest::newRow("salt on a and g") << features << s_characterAlternatives << 1 << "a g a e";
        QTest::newRow("small caps stop at 14 letters") << features << s_lowerCase << 1 << "abcdefghijklmn";
        QTest::newRow("ligatures off") << features << s_ligatures << s_commonLigaturesOff << "fi fl ffi";
        QTest::newRow("numerators: digits and the fraction")
            << features << s_numerators << 0 << "0 1 2 3 4 5 6 7 8 9 1/2";
        QTest::newRow("default selector changes nothing") << features << s_characterAlternatives << 0 << "";
        QTest::newRow("type the font lacks") << features << 999 << 1 << "";
        QTest::newRow("alternate beyond g's only one")
            << "Features-salt-three-alternates.ttf" << s_characterAlternatives << 3 << "a a e";
        QTest::newRow("every probe changes, 14 reported")
            << "Features-every-probe.ttf" << s_characterAlternatives << 1 << "abcdefghijklmn";
        QTest::newRow("fewer than 14, single characters only")
            << "Features-alternates-by-run.ttf" << s_characterAlternatives << 5 << "456789&@?!";
        QTest::newRow("no layout tables") << "Sans-Regular-OFL.ttf" << s_lowerCase << 1 << "";
    }

    void affectedProbes()
    {
        QFETCH(QString, file);
        QFETCH(int, feature);
        QFETCH(int, selector);
        QFETCH(QString, expected);
        QCOMPARE(FeatureImpact::affected(TestSupport::faceRecord(TestSupport::fixture(file)), feature, selector), expected);
    }

    void faceMissingFromItsFileChangesNothing()
    {
        FontRecord renamed = TestSupport::faceRecord(TestSupport::fixture("Features-smcp-salt-liga-ss01-kern.ttf"));
        renamed.postScriptName = QStringLiteral("Elsewhere-Regular");
        QCOMPARE(FeatureImpact::affected(renamed, s_lowerCase, 1), QString());

        QTemporaryDir dir;
        const QString copy = dir.filePath("gone.ttf");
        QVERIFY(QFile::copy(TestSupport::fixture("Features-smcp-salt-liga-ss01-kern.ttf"), copy));
        const FontRecord gone = TestSupport::faceRecord(copy);
        QCOMPARE(FeatureImpact::affected(gone, s_lowerCase, 1), QStringLiteral("abcdefghijklmn"));
        QVERIFY(QFile::remove(copy));
        QCOMPARE(FeatureImpact::affected(gone, s_lowerCase, 1), QString());
    }

    void realFont()
    {
        const QString path = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
        if (!QFile::exists(path))
            QSKIP("font package not installed (scripts/setup.sh installs it)");
        // Diagonal fractions turn "1/2" into a fraction and nothing else.
        QCOMPARE(FeatureImpact::affected(TestSupport::faceRecord(path), 11, 2), QStringLiteral("1/2"));
    }

    void deliversOnTheMainThread()
    {
        const FontRecord record = TestSupport::faceRecord(TestSupport::fixture("Features-smcp-salt-liga-ss01-kern.ttf"));
        QObject context;
        QString result;
        bool delivered = false;
        FeatureImpact::affected(record, s_ligatures, s_commonLigaturesOff, &context, [&](QString affected) {
            QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
            result = affected;
            delivered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(delivered, TestSupport::waitMs);
        QCOMPARE(result, QStringLiteral("fi fl ffi"));
    }
};

QTEST_GUILESS_MAIN(TestFeatureImpact)
#include "TestFeatureImpact.moc"
