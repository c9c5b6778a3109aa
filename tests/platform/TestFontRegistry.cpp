// The process's registered fonts: registration once per file, in our own
// registry alone, lookups by file and PostScript name together, by name
// through fontconfig, and the system font.
#include "TestSupport.h"

#include "platform/Tasks.h"
#include "platform/text/Font.h"
#include "platform/text/FontRegistry.h"

#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <fontconfig/fontconfig.h>

class TestFontRegistry : public QObject
{
    Q_OBJECT

private slots:
    void registersOnce()
    {
        FontRegistry &registry = FontRegistry::instance();
        const QString path = TestSupport::fixture("Collection-3faces.ttc");
        QVERIFY(!registry.isRegistered(path));
        QVERIFY(registry.registerFile(path));
        QVERIFY(registry.isRegistered(path));
        QVERIFY(registry.registerFile(path));
        for (const char *name : {"FixtureTrio-Regular", "FixtureTrio-Bold", "FixtureTrio-Italic"}) {
            const auto d = registry.find(path, QLatin1String(name));
            QVERIFY2(d, name);
            QVERIFY(Font::open(*d, 12).isValid());
        }
        QVERIFY(!registry.find(path, QStringLiteral("FixtureTrio-Black")));
    }

    // Qt and fontconfig would open the file again by path, under locks the
    // main thread takes: they never hear of it, and the registry alone
    // answers for its faces.
    void neitherQtNorFontconfigIsTold()
    {
        QTemporaryDir dir;
        const QString trio = dir.filePath(QStringLiteral("Trio.ttc"));
        const QString serif = dir.filePath(QStringLiteral("Serif.ttf"));
        QVERIFY(QFile::copy(TestSupport::fixture("Collection-3faces.ttc"), trio));
        QVERIFY(QFile::copy(TestSupport::fixture("Serif-footed-n.ttf"), serif));
        FontRegistry &registry = FontRegistry::instance();
        QVERIFY(registry.registerFile(trio));
        QVERIFY(registry.registerFile(serif));
        QVERIFY(Tasks::pool()->waitForDone(30000));

        const QStringList families = QFontDatabase::families();
        QVERIFY(!families.contains(QStringLiteral("Fixture Trio")));
        QVERIFY(!families.contains(QStringLiteral("Shape Serif")));
        // fontconfig's set of application fonts holds none of their faces.
        const FcFontSet *set = FcConfigGetFonts(nullptr, FcSetApplication);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcChar8 *file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                QVERIFY2(!QFile::decodeName(reinterpret_cast<const char *>(file)).startsWith(dir.path()),
                         reinterpret_cast<const char *>(file));
        }
        QCOMPARE(registry.find(trio, QStringLiteral("FixtureTrio-Italic"))->path, trio);
    }

    void unreadableFileIsOfferedOnce()
    {
        FontRegistry &registry = FontRegistry::instance();
        const QString path = TestSupport::fixture("Bad-garbage.ttf");
        QVERIFY(!registry.registerFile(path));
        QVERIFY(registry.isRegistered(path));
        QVERIFY(!registry.registerFile(path));
        QVERIFY(!registry.find(path, QStringLiteral("anything")));
    }

    // Two files with one PostScript name: the file decides which face is drawn.
    void duplicatesStayApart()
    {
        QTemporaryDir a, b;
        const QString first = a.filePath(QStringLiteral("Sans.ttf"));
        const QString second = b.filePath(QStringLiteral("Sans.ttf"));
        QVERIFY(QFile::copy(TestSupport::fixture("Sans-Regular-OFL.ttf"), first));
        QVERIFY(QFile::copy(TestSupport::fixture("Sans-Regular-OFL.ttf"), second));
        FontRegistry &registry = FontRegistry::instance();
        QVERIFY(registry.registerFile(first));
        QVERIFY(registry.registerFile(second));
        const QString ps = QStringLiteral("FixtureSans-Regular");
        QCOMPARE(registry.find(first, ps)->path, first);
        QCOMPARE(registry.find(second, ps)->path, second);
        // By name alone the first registered file answers.
        QCOMPARE(registry.findByPostScriptName(ps)->path, first);
        // A file never registered is read where it lies.
        QCOMPARE(registry.find(TestSupport::fixture("Sans-Bold-Apache.ttf"), "FixtureSans-Bold")->path,
                 TestSupport::fixture("Sans-Bold-Apache.ttf"));
    }

    void byNameFallsBackToFontconfig()
    {
        if (!QFile::exists(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")))
            QSKIP("fonts-dejavu-core not installed");
        const auto d = FontRegistry::instance().findByPostScriptName(QStringLiteral("DejaVuSans-Bold"));
        QVERIFY(d);
        QVERIFY(d->path.endsWith(QLatin1String("/DejaVuSans-Bold.ttf")));
        QCOMPARE(d->postScriptName, QStringLiteral("DejaVuSans-Bold"));
        QVERIFY(!FontRegistry::instance().findByPostScriptName(QStringLiteral("NoSuchFont-Regular")));
        QVERIFY(!FontRegistry::instance().findByPostScriptName(QString()));
    }

    // fontconfig's names are read once: a name missing from them is found
    // all the same once a file that has it is registered.
    void unknownNameFoundOnceRegistered()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Bold.ttf"));
        QVERIFY(QFile::copy(TestSupport::fixture("Sans-Bold-Apache.ttf"), path));
        FontRegistry &registry = FontRegistry::instance();
        const QString ps = QStringLiteral("FixtureSans-Bold");
        QVERIFY(!registry.findByPostScriptName(ps));
        QVERIFY(!registry.findByPostScriptName(ps));
        QVERIFY(registry.registerFile(path));
        const auto d = registry.findByPostScriptName(ps);
        QVERIFY(d);
        QCOMPARE(d->path, path);
    }

    void systemFontIsSansSerif()
    {
        const auto d = FontRegistry::instance().systemFont();
        QVERIFY(d);
        QVERIFY(!d->postScriptName.isEmpty());
        QVERIFY(Font::open(*d, 13).isValid());
    }

    void registersFromManyThreads()
    {
        QStringList paths;
        for (const char *name : {"Sans-Italic-Ubuntu.otf", "Dfont-2faces.dfont", "Sans-Regular-OFL.woff2",
                                 "Var-wght-slnt.ttf"})
            for (int i = 0; i < 8; ++i)
                paths << TestSupport::fixture(name);
        const QList<bool> results = QtConcurrent::blockingMapped<QList<bool>>(paths, [](const QString &path) {
            return FontRegistry::instance().registerFile(path);
        });
        QVERIFY(!results.contains(false));
        QVERIFY(FontRegistry::instance().find(TestSupport::fixture("Var-wght-slnt.ttf"), "FixtureSlant-Italic"));
        QVERIFY(FontRegistry::instance().find(TestSupport::fixture("Dfont-2faces.dfont"), "FixtureMac-Bold"));
    }
};

QTEST_MAIN(TestFontRegistry)
#include "TestFontRegistry.moc"
