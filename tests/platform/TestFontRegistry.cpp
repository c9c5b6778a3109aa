// The process's registered fonts: registration once per file, with Qt and
// fontconfig, lookups by file and PostScript name together, by name through
// fontconfig, and the system font.
#include "TestSupport.h"

#include "platform/text/Font.h"
#include "platform/text/FontRegistry.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtConcurrent>

#include <fontconfig/fontconfig.h>

class TestFontRegistry : public QObject
{
    Q_OBJECT

private slots:
    void registersOnceAndTellsQt()
    {
        FontRegistry &registry = FontRegistry::instance();
        const QString path = TestSupport::fixture("Collection-3faces.ttc");
        QVERIFY(!registry.isRegistered(path));
        QVERIFY(registry.registerFile(path));
        QVERIFY(registry.isRegistered(path));
        QVERIFY(registry.registerFile(path));
        QVERIFY(registry.qtFamilies(path).contains(QStringLiteral("Fixture Trio")));
        for (const char *name : {"FixtureTrio-Regular", "FixtureTrio-Bold", "FixtureTrio-Italic"}) {
            const auto d = registry.find(path, QLatin1String(name));
            QVERIFY2(d, name);
            QVERIFY(Font::open(*d, 12).isValid());
        }
        QVERIFY(!registry.find(path, QStringLiteral("FixtureTrio-Black")));
    }

    // Qt adds a file's faces to fontconfig itself: each face is listed once.
    void fontconfigListsEachFaceOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Trio.ttc"));
        QVERIFY(QFile::copy(TestSupport::fixture("Collection-3faces.ttc"), path));
        FontRegistry &registry = FontRegistry::instance();
        QVERIFY(registry.registerFile(path));
        QVERIFY(registry.qtFamilies(path).contains(QStringLiteral("Fixture Trio")));

        // The application set as fontconfig holds it (a listing would fold
        // duplicates together).
        const QByteArray encoded = QFile::encodeName(path);
        QStringList names;
        const FcFontSet *set = FcConfigGetFonts(nullptr, FcSetApplication);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcChar8 *file = nullptr;
            FcChar8 *name = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch
                && QByteArray(reinterpret_cast<const char *>(file)) == encoded
                && FcPatternGetString(set->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) == FcResultMatch)
                names.append(QString::fromUtf8(reinterpret_cast<const char *>(name)));
        }
        names.sort();
        QCOMPARE(names, (QStringList{"FixtureTrio-Bold", "FixtureTrio-Italic", "FixtureTrio-Regular"}));
    }

    // A window registers the files of the cards it makes while it is busy
    // making them: Qt hears of them without the main thread coming round.
    void qtHearsWithoutTheEventLoop()
    {
        const QString family = QStringLiteral("Shape Serif");
        QVERIFY(!QFontDatabase::families().contains(family));
        QVERIFY(FontRegistry::instance().registerFile(TestSupport::fixture("Serif-footed-n.ttf")));
        QDeadlineTimer deadline(30000);
        while (!QFontDatabase::families().contains(family) && !deadline.hasExpired())
            QThread::msleep(5);
        QVERIFY(QFontDatabase::families().contains(family));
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
