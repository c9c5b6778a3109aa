// The alternates of a face: every selector not marked default probed in
// feature order, the first setting to change a text wins it, the list stops
// at 64, and each face's list is kept for the life of the process.
#include "fontfiles/AlternatesProbe.h"

#include "TestSupport.h"
#include "fontfiles/FeatureImpact.h"
#include "fontfiles/FontFeature.h"
#include "fontfiles/FontRecord.h"
#include "platform/text/FontTag.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtConcurrent>

namespace {

// "a/17/1 g/17/1": text, type and selector of each pair.
QString describe(const QList<AlternatePair> &pairs)
{
    QStringList parts;
    for (const AlternatePair &p : pairs)
        parts << QStringLiteral("%1/%2/%3").arg(p.text).arg(p.type).arg(p.selector);
    return parts.join(QLatin1Char(' '));
}

QString run(const char *texts, int type, int selector)
{
    QStringList parts;
    for (const char *c = texts; *c; ++c)
        parts << QStringLiteral("%1/%2/%3").arg(QChar::fromLatin1(*c)).arg(type).arg(selector);
    return parts.join(QLatin1Char(' '));
}

// The feature type of the character variant cvNN: its tag as an integer.
int cv(int n)
{
    return int(FontTag::make('c', 'v', '0', char('0' + n)));
}

} // namespace

class TestAlternatesProbe : public QObject
{
    Q_OBJECT

private slots:
    void pairs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");

        // Features in name order: Character Alternatives (salt: a, g and
        // the "a e" probe, so e too), Lower Case (small caps: the first 14
        // letters, a to n, of which a, e and g are taken already), then the
        // stylistic set, whose "a" salt took already.
        QTest::newRow("first setting wins a text")
            << "Features-smcp-salt-liga-ss01-kern.ttf"
            << run("age", 17, 1) + " " + run("bcdfhijklmn", 37, 1);
        // Alternates 2 and 3 change only "a", which alternate 1 took.
        QTest::newRow("later alternates add nothing new")
            << "Features-salt-three-alternates.ttf" << run("age", 17, 1);
        QTest::newRow("stops at exactly 64")
            << "Features-alternates-by-run.ttf"
            << QStringList {run("abcdefghijklmn", 17, 1), run("opqrstuvwxyzAB", 17, 2),
                            run("CDEFGHIJKLMNOP", 17, 3), run("QRSTUVWXYZ0123", 17, 4), run("456789&@", 17, 5)}
                   .join(' ');
        // Switches list only their "on" selector, none marked default, and
        // each is compared with the plain face: cv01 (named "Alternates a to
        // n", so first) wins a to n, which are all that salt's probe, cut at
        // 14, reports; then cv02 to cv05 take their runs up to the 64th pair.
        QTest::newRow("switches are probed; each probe stops at 14")
            << "Features-every-probe.ttf"
            << QStringList {run("abcdefghijklmn", cv(1), 0), run("opqrstuvwxyzAB", cv(2), 0),
                            run("CDEFGHIJKLMNOP", cv(3), 0), run("QRSTUVWXYZ0123", cv(4), 0), run("456789&@", cv(5), 0)}
                   .join(' ');
        // Number Case (onum, lnum) and Number Spacing (tnum, pnum) mark no
        // default, so every selector is compared with the plain face: onum,
        // listed first, wins the digits and "1/2"; lnum, tnum and pnum
        // change nothing new.
        QTest::newRow("oldstyle figures without a default")
            << "Features-figures.ttf" << run("0123456789", 21, 0) + " 1/2/21/0";
        QTest::newRow("hidden features only") << "Features-hidden-only.ttf" << QString();
        QTest::newRow("no features") << "Sans-Regular-OFL.ttf" << QString();
    }

    void pairs()
    {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        const QList<AlternatePair> pairs = AlternatesProbe::shared().pairs(TestSupport::faceRecord(TestSupport::fixture(file)));
        QCOMPARE(describe(pairs), expected);
        QVERIFY(pairs.size() <= 64);
    }

    // Linux Libertine's figures are lining unless onum is on, and Number Case
    // marks no default: its oldstyle selector must be compared too, by the
    // rule the probe and the detail page's Alternates tab share.
    void libertineOldstyleFiguresAreCompared()
    {
        const QString path = QStringLiteral("/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf");
        if (!QFile::exists(path))
            QSKIP("Linux Libertine is not installed (fonts-linuxlibertine)");
        const FontRecord record = TestSupport::faceRecord(path);
        const QList<FontFeature> features = FontFeature::readDetached(record);
        const auto numberCase = std::find_if(features.cbegin(), features.cend(), [](const FontFeature &f) { return f.typeIdentifier == 21; });
        QVERIFY(numberCase != features.cend());
        const QList<FontFeature::Selector> compared = numberCase->selectorsToCompare();
        const auto onum = std::find_if(compared.cbegin(), compared.cend(), [](const FontFeature::Selector &s) { return s.otTag == QStringLiteral("onum"); });
        QVERIFY(onum != compared.cend());
        QCOMPARE(FeatureImpact::affected(record, 21, onum->identifier), QStringLiteral("0 1 2 3 4 5 6 7 8 9 1/2"));
    }

    void listIsKeptForTheProcess()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Kept.ttf");
        QVERIFY(QFile::copy(TestSupport::fixture("Features-salt-three-alternates.ttf"), path));
        const FontRecord record = TestSupport::faceRecord(path);
        const QList<AlternatePair> first = AlternatesProbe::shared().pairs(record);
        QCOMPARE(first.size(), 3);
        QVERIFY(QFile::remove(path));
        QCOMPARE(AlternatesProbe::shared().pairs(record), first);
    }

    void missingFaceGivesAnEmptyListThatIsKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Late.ttf");
        QVERIFY(QFile::copy(TestSupport::fixture("Features-salt-three-alternates.ttf"), path));
        const FontRecord record = TestSupport::faceRecord(path);
        QVERIFY(QFile::remove(path));
        QVERIFY(AlternatesProbe::shared().pairs(record).isEmpty());
        QVERIFY(QFile::copy(TestSupport::fixture("Features-salt-three-alternates.ttf"), path));
        QVERIFY(AlternatesProbe::shared().pairs(record).isEmpty());
    }

    void concurrentRequestsAgree()
    {
        const QString path = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
        const FontRecord record = TestSupport::faceRecord(QFile::exists(path) ? path : TestSupport::fixture("Features-alternates-by-run.ttf"));
        QList<int> runs(6);
        const QList<QList<AlternatePair>> results = QtConcurrent::blockingMapped(runs, [&](int) {
            return AlternatesProbe::shared().pairs(record);
        });
        QVERIFY(!results.first().isEmpty());
        for (const QList<AlternatePair> &r : results)
            QCOMPARE(r, results.first());
    }

    void deliversOnTheMainThread()
    {
        const FontRecord record = TestSupport::faceRecord(TestSupport::fixture("Features-smcp-salt-liga-ss01-kern.ttf"));
        QObject context;
        QList<AlternatePair> result;
        bool delivered = false;
        AlternatesProbe::shared().pairs(record, QString(), &context, [&](QList<AlternatePair> pairs) {
            QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
            result = pairs;
            delivered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(delivered, TestSupport::waitMs);
        QCOMPARE(result.size(), 14);
        QCOMPARE(result.first(), (AlternatePair {QStringLiteral("a"), 17, 1}));
    }
};

QTEST_GUILESS_MAIN(TestAlternatesProbe)
#include "TestAlternatesProbe.moc"
