// Fonts for live drawing: registration once per file, lookup by file and
// PostScript name together, the substitute test, the cache by face, size,
// variations and features, and files drawn anew once they have changed.
#include "fontfiles/FontActivator.h"

#include "Shims.h"
#include "TestSupport.h"
#include "fontfiles/FontRecord.h"
#include "platform/text/FontFile.h"
#include "platform/text/FontLoader.h"
#include "platform/text/FontRegistry.h"
#include "platform/text/FontTag.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Copies of a Font share one opened face; the same face object means the
// font was built once.
bool sameFont(const Font &a, const Font &b)
{
    return &a.descriptor() == &b.descriptor();
}

const QString s_dejaVuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const quint32 s_wght = FontTag::make('w', 'g', 'h', 't');
const quint32 s_salt = FontTag::make('s', 'a', 'l', 't');
const quint32 s_smcp = FontTag::make('s', 'm', 'c', 'p');
constexpr int s_characterAlternatives = 17;
constexpr int s_lowerCase = 37;

} // namespace

class TestFontActivator : public QObject
{
    Q_OBJECT

private slots:
    void sameRequestGivesTheSameFont()
    {
        const FontRecord record = TestSupport::faceRecord(TestSupport::fixture("Features-smcp-salt-liga-ss01-kern.ttf"));
        FontActivator &activator = FontActivator::shared();
        const auto first = activator.font(record, 24, {}, {{s_lowerCase, {1}}});
        const auto second = activator.font(record, 24, {}, {{s_lowerCase, {1}}});
        QVERIFY(first && second);
        QVERIFY(sameFont(*first, *second));
        QCOMPARE(first->postScriptName(), record.postScriptName);
        QCOMPARE(first->size(), 24.0);

        // Any other size, variation or feature is a font of its own.
        QVERIFY(!sameFont(*first, *activator.font(record, 25, {}, {{s_lowerCase, {1}}})));
        QVERIFY(!sameFont(*first, *activator.font(record, 24, {}, {{s_lowerCase, {0}}})));
        QVERIFY(!sameFont(*first, *activator.font(record, 24)));
    }

    // Two files whose faces make one id ("p.ttf" + "#q.ttf#Z" and
    // "p.ttf#q.ttf" + "#Z"): each is drawn from its own file at every size,
    // in either order, and the glyphs laid out of one are never the other's.
    void facesOfFilesSharingAnIdStayApart()
    {
        QTemporaryDir dir;
        const QString one = dir.filePath(QStringLiteral("p.ttf"));
        const QString two = dir.filePath(QStringLiteral("p.ttf#q.ttf"));
        QVERIFY(QFile::copy(TestSupport::fixture("Names-Collide-One.ttf"), one));
        QVERIFY(QFile::copy(TestSupport::fixture("Names-Collide-Two.ttf"), two));
        const FontRecord first = TestSupport::faceRecord(one);
        const FontRecord second = TestSupport::faceRecord(two);
        QCOMPARE(first.id, second.id);
        FontActivator &activator = FontActivator::shared();
        for (const double size : {20.0, 24.0, 30.0}) {
            for (const FontRecord *record : {&second, &first, &second}) {
                const auto font = activator.font(*record, size);
                QVERIFY(font);
                QCOMPARE(font->familyName(), record == &first ? QStringLiteral("Collide One") : QStringLiteral("Collide Two"));
                QCOMPARE(font->size(), size);
            }
        }
        const auto a = activator.font(first, 20);
        const auto b = activator.font(second, 20);
        QVERIFY(a->faceKey() != b->faceKey());
        QVERIFY(a->cacheKey() != b->cacheKey());
        QVERIFY(a->advance(a->glyphForCharacter(U'H')) != b->advance(b->glyphForCharacter(U'H')));
    }

    void keepsTheMostRecentlyUsedFonts()
    {
        // A size drag makes one font per step and specimen: only the most
        // recently used stay cached; a font a view holds lives on.
        const FontRecord record = TestSupport::faceRecord(TestSupport::fixture("Var-wght-wdth.ttf"));
        FontActivator &activator = FontActivator::shared();
        const auto first = activator.font(record, 10);
        const auto touched = activator.font(record, 11);
        QVERIFY(first && touched);
        for (int step = 0; step < FontActivator::CacheLimit - 1; ++step) {
            QVERIFY(activator.font(record, 12 + step * 0.25));
            if (step == 100)
                QVERIFY(sameFont(*touched, *activator.font(record, 11)));
        }
        QCOMPARE(activator.cachedFontCount(), FontActivator::CacheLimit);
        QVERIFY(sameFont(*touched, *activator.font(record, 11)));
        const auto again = activator.font(record, 10);
        QVERIFY(again);
        QVERIFY(!sameFont(*first, *again));
        QCOMPARE(activator.cachedFontCount(), FontActivator::CacheLimit);
        // The dropped font still draws for whoever holds it.
        QVERIFY(first->isValid());
        QVERIFY(!first->shapeGlyphIds("H").isEmpty());
    }

    void featureListSharesThePlainFontAt16Points()
    {
        const FontRecord record = TestSupport::faceRecord(TestSupport::fixture("Features-salt-three-alternates.ttf"));
        FontActivator &activator = FontActivator::shared();
        const QList<FontFeature> features = activator.features(record);
        QCOMPARE(features.size(), 1);
        QCOMPARE(features.first().typeIdentifier, s_characterAlternatives);

        const auto plain = activator.font(record, 16);
        QVERIFY(plain);
        // Nothing applied: the plain font itself, no copy.
        QVERIFY(plain->openTypeFeatures().isEmpty());
        QVERIFY(sameFont(*plain, *activator.font(record, 16, {}, {})));
        QCOMPARE(FontFeature::read(*plain), features);

        // Once the file is gone, the font the feature list read still
        // answers, and so do other sizes: they are opened from the bytes
        // read for it, never from the file.
        QTemporaryDir dir;
        const QString path = dir.filePath("Features.ttf");
        QVERIFY(QFile::copy(TestSupport::fixture("Features-smcp-salt-liga-ss01-kern.ttf"), path));
        const FontRecord gone = TestSupport::faceRecord(path);
        QCOMPARE(activator.features(gone).size(), 3);
        QVERIFY(QFile::remove(path));
        QVERIFY(activator.font(gone, 16));
        const auto other = activator.font(gone, 17);
        QVERIFY(other);
        QVERIFY(!other->glyphPath(other->glyphForCharacter('a')).isEmpty());
    }

    void collectionFilesRegisterOnceAndEachFaceIsItsOwn()
    {
        const QString path = TestSupport::fixture("Collection-3faces.ttc");
        const FontRecord regular = TestSupport::faceRecord(path, 0);
        const FontRecord bold = TestSupport::faceRecord(path, 1);
        QCOMPARE(bold.postScriptName, QStringLiteral("FixtureTrio-Bold"));

        FontActivator &activator = FontActivator::shared();
        const auto regularFont = activator.font(regular, 16);
        QVERIFY(FontRegistry::instance().isRegistered(path));
        const auto boldFont = activator.font(bold, 16);
        QVERIFY(regularFont && boldFont);
        QVERIFY(!sameFont(*regularFont, *boldFont));
        QCOMPARE(regularFont->postScriptName(), QStringLiteral("FixtureTrio-Regular"));
        QCOMPARE(boldFont->postScriptName(), QStringLiteral("FixtureTrio-Bold"));
        QCOMPARE(boldFont->descriptor().faceIndex, 1);
    }

    void duplicatesInOtherFilesNeverStandIn()
    {
        // Three files, one PostScript name: each record draws its own file.
        QTemporaryDir dir;
        const QString copy = dir.filePath("Sans copy.ttf");
        QVERIFY(QFile::copy(TestSupport::fixture("Sans-Regular-OFL.ttf"), copy));
        const QStringList paths {TestSupport::fixture("Sans-Regular-OFL.ttf"),
                                 TestSupport::fixture("Sans-Regular-OFL.woff2"), copy};
        for (const QString &path : paths) {
            const FontRecord record = TestSupport::faceRecord(path);
            QCOMPARE(record.postScriptName, QStringLiteral("FixtureSans-Regular"));
            const auto font = FontActivator::shared().font(record, 12);
            QVERIFY(font);
            QCOMPARE(font->descriptor().path, path);
        }
    }

    void faceThatCannotBeFoundIsAbsentEveryTime()
    {
        FontRecord stranger = TestSupport::faceRecord(TestSupport::fixture("Sans-Bold-Apache.ttf"));
        stranger.postScriptName = QStringLiteral("FixtureSans-Black"); // not in that file
        stranger.id = FontRecord::makeId(stranger.url, stranger.postScriptName);
        FontActivator &activator = FontActivator::shared();
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(!activator.font(stranger, 16));
            QVERIFY(activator.features(stranger).isEmpty());
        }
        // The file itself was registered and its real face is there.
        QVERIFY(activator.font(TestSupport::faceRecord(stranger.url), 16));

        const FontRecord nowhere = TestSupport::faceRecord(QStringLiteral("/nonexistent/Font.ttf"));
        QVERIFY(!activator.font(nowhere, 16));
        QVERIFY(activator.features(nowhere).isEmpty());
    }

    // A file missing when first asked for is drawn once it is there: a view
    // asks again as it lays out, and is told when to.
    void fileThatComesLaterIsDrawn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Late.ttf");
        QVERIFY(QFile::copy(TestSupport::fixture("Sans-Bold-Apache.ttf"), path));
        const FontRecord record = TestSupport::faceRecord(path);
        QVERIFY(QFile::remove(path));

        FontActivator &activator = FontActivator::shared();
        QSignalSpy loaded(&activator, &FontActivator::fileLoaded);
        QVERIFY(!activator.font(record, 16));
        QVERIFY(!activator.isLoading(path));
        QVERIFY(QFile::copy(TestSupport::fixture("Sans-Bold-Apache.ttf"), path));
        QTRY_VERIFY_WITH_TIMEOUT(activator.font(record, 16), 10000);
        QVERIFY(loaded.contains({path}));
    }

    void emptySelectorSetStillMakesACopy()
    {
        const FontRecord record = TestSupport::faceRecord(TestSupport::fixture("Features-smcp-salt-liga-ss01-kern.ttf"));
        FontActivator &activator = FontActivator::shared();
        const auto plain = activator.font(record, 30);
        const auto empty = activator.font(record, 30, {}, {{s_lowerCase, {}}});
        QVERIFY(plain && empty);
        QVERIFY(!sameFont(*plain, *empty));
        QVERIFY(sameFont(*empty, *activator.font(record, 30, {}, {{s_lowerCase, {}}})));
        QVERIFY(empty->openTypeFeatures().isEmpty());
    }

    void settingsAreAppliedInTypeThenSelectorOrder()
    {
        const FontRecord record = TestSupport::faceRecord(TestSupport::fixture("Features-smcp-salt-liga-ss01-kern.ttf"));
        const auto font = FontActivator::shared().font(
            record, 20, {}, {{s_lowerCase, {1, 0}}, {s_characterAlternatives, {1}}});
        QVERIFY(font);
        // (17, 1), then (37, 0) turning smcp off, then (37, 1) turning it on.
        const QList<OpenTypeFeature> expected {{s_salt, 1}, {s_smcp, 0}, {s_smcp, 1}};
        QCOMPARE(font->openTypeFeatures(), expected);

        const auto plain = FontActivator::shared().font(record, 20);
        QVERIFY(plain->shapeGlyphIds("ag") != font->shapeGlyphIds("ag"));
    }

    void variationsAreApplied()
    {
        const FontRecord record = TestSupport::faceRecord(TestSupport::fixture("Var-wght-wdth.ttf"));
        QCOMPARE(record.postScriptName, QStringLiteral("FixtureVar-Thin"));
        FontActivator &activator = FontActivator::shared();
        const auto thin = activator.font(record, 16);
        const auto heavier = activator.font(record, 16, {{s_wght, 700}});
        QVERIFY(thin && heavier);
        QCOMPARE(thin->variations().value(s_wght), 100.0);
        QCOMPARE(heavier->variations().value(s_wght), 700.0);
        QVERIFY(sameFont(*heavier, *activator.font(record, 16, {{s_wght, 700}})));
        QVERIFY(!sameFont(*heavier, *activator.font(record, 16, {{s_wght, 701}})));
    }

    // What is drawn reads the file opened for the first request, at this
    // size or any other: a file saved over it (renamed in its place) does
    // not reach it. Once a scan has read the file again, it is drawn anew.
    void fontsKeepTheFileTheyOpened()
    {
        const QString original = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
        if (!QFile::exists(original))
            QSKIP("fonts-dejavu-core is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath("Serif.ttf");
        QVERIFY(QFile::copy(original, path));
        const FontRecord record = TestSupport::faceRecord(path);
        const Font reference = FontFile::read(original).openFont(FontFile::read(original).descriptors().first(), 40);
        FontActivator &activator = FontActivator::shared();
        const auto font = activator.font(record, 40);
        QVERIFY(font);

        const QString saved = dir.filePath("Saved.ttf");
        QVERIFY(QFile::copy(TestSupport::fixture("Sans-Regular-OFL.ttf"), saved));
        QCOMPARE(::rename(QFile::encodeName(saved).constData(), QFile::encodeName(path).constData()), 0);
        for (char32_t c : {U'g', U'\u0416', U'\u03A9'}) {
            const quint32 glyph = reference.glyphForCharacter(c);
            QVERIFY(glyph != 0);
            QCOMPARE(font->glyphForCharacter(c), glyph);
            QCOMPARE(font->glyphPath(glyph), reference.glyphPath(glyph));
        }
        const auto larger = activator.font(record, 80, {}, {{s_lowerCase, {1}}});
        QVERIFY(larger);
        QCOMPARE(larger->glyphPath(reference.glyphForCharacter(U'\u0416')),
                 reference.withSize(80).glyphPath(reference.glyphForCharacter(U'\u0416')));

        // A scan read it again: the views are told, and the face is gone
        // from the file now (another face saved in its place).
        QSignalSpy loaded(&activator, &FontActivator::fileLoaded);
        FontLoader::instance().fileChanged(path);
        QTRY_VERIFY(loaded.contains({path}));
        QVERIFY(!activator.font(record, 40));
        const FontRecord saver = TestSupport::faceRecord(path);
        QCOMPARE(saver.postScriptName, QStringLiteral("FixtureSans-Regular"));
        QVERIFY(activator.font(saver, 40));
    }

    // The sizes of a size drag share the face opened for the first: none
    // opens or reads the file again, so a file cut short meanwhile still
    // draws at every size, scaled from the same outlines.
    void sizesShareTheOpenedFace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Sans.ttf");
        QVERIFY(QFile::copy(TestSupport::fixture("Sans-Regular-OFL.ttf"), path));
        const FontRecord record = TestSupport::faceRecord(path);
        FontActivator &activator = FontActivator::shared();
        const auto first = activator.font(record, 20);
        QVERIFY(first);
        const quint32 a = first->glyphForCharacter('a');
        const QPainterPath at20 = first->glyphPath(a);
        QVERIFY(!at20.isEmpty());
        QCOMPARE(::truncate(QFile::encodeName(path).constData(), 100), 0);
        for (int size = 21; size <= 60; ++size) {
            const auto font = activator.font(record, size);
            QVERIFY(font);
            QCOMPARE(font->size(), double(size));
            QCOMPARE(font->glyphPath(a), QTransform::fromScale(size / 20.0, size / 20.0).map(at20));
        }
    }

    // Copies of files (on a share, run in a child whose shim makes a folder
    // NFS): the fonts of one file share one copy, and the cache keeps copies
    // of at most its byte budget alive, the least recently used fonts going.
    void copiesHeldWithinTheByteBudget()
    {
        if (!QFile::exists(s_dejaVuSans))
            QSKIP("fonts-dejavu-core is not installed");
        QTemporaryDir root;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QVERIFY(QFileInfo(Shims::shareUnder(environment, QStringLiteral(FL_SLOW_OPEN), root.path())).isDir());
        QString output;
        QVERIFY2(Shims::runTestFunction(environment, QStringLiteral("childCopiesHeldWithinTheByteBudget"), &output),
                 qPrintable(output));
    }
    void childCopiesHeldWithinTheByteBudget()
    {
        if (!qEnvironmentVariableIsSet("FL_SLOW_OPEN_UNDER"))
            QSKIP("runs in a child of copiesHeldWithinTheByteBudget");
        const QString share = qEnvironmentVariable("FL_SLOW_OPEN_UNDER");
        const QString original = share + QStringLiteral("/Sans.ttf");
        QVERIFY(QFile::copy(s_dejaVuSans, original));
        const qint64 size = QFileInfo(original).size();
        const int files = int(FontActivator::ByteBudget / size) + 4;
        QList<FontRecord> records;
        for (int i = 0; i < files; ++i) {
            // Links: each path is a file of its own to the activator.
            const QByteArray link = QFile::encodeName(share + QStringLiteral("/%1.ttf").arg(i));
            QCOMPARE(::link(QFile::encodeName(original).constData(), link.constData()), 0);
            records.append(TestSupport::faceRecord(QFile::decodeName(link)));
        }
        FontActivator &activator = FontActivator::shared();
        const auto first = activator.font(records.first(), 20);
        QVERIFY(first);
        const qint64 before = activator.cachedFileBytes();
        QCOMPARE(before, size);
        for (double step : {21.0, 22.0, 23.0})
            QVERIFY(activator.font(records.first(), step, {}, {{s_lowerCase, {1}}}));
        QCOMPARE(activator.cachedFileBytes(), before);

        for (const FontRecord &record : std::as_const(records))
            QVERIFY(activator.font(record, 20));
        QVERIFY(activator.cachedFileBytes() <= FontActivator::ByteBudget);
        QVERIFY(activator.cachedFileBytes() > FontActivator::ByteBudget - 2 * size);
        QVERIFY(sameFont(*activator.font(records.last(), 20), *activator.font(records.last(), 20)));
        // The first file's fonts went; its font drawn meanwhile still draws.
        QVERIFY(!sameFont(*first, *activator.font(records.first(), 20)));
        QVERIFY(!first->glyphPath(first->glyphForCharacter('a')).isEmpty());
    }

    void realVariableFont()
    {
        const QString path = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
        if (!QFile::exists(path))
            QSKIP("font package not installed (scripts/setup.sh installs it)");
        const FontFile file = FontFile::read(path);
        QVERIFY(file.descriptors().size() > 1);
        // A named instance that is not the file's first face.
        const int last = int(file.descriptors().size()) - 1;
        const FontRecord record = TestSupport::faceRecord(path, last);
        const auto font = FontActivator::shared().font(record, 16);
        QVERIFY(font);
        QCOMPARE(font->postScriptName(), record.postScriptName);
        QCOMPARE(font->variations(), file.descriptors().at(last).variations);
        QVERIFY(!FontActivator::shared().features(record).isEmpty());
    }
};

QTEST_MAIN(TestFontActivator)
#include "TestFontActivator.moc"
