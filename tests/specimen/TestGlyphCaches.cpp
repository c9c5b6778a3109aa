// What the caches shared by every specimen keep of a font file (outlines,
// masks, character sets): nothing read from a file lost while it was drawn,
// so that the file back again unchanged is drawn whole; nothing of the
// older versions of a file saved over and over; and the outlines of each
// face apart, whatever its file and PostScript name make of its id.
#include "Shims.h"
#include "TestSupport.h"

#include "platform/text/CharacterSetCache.h"
#include "platform/text/FontFile.h"
#include "platform/text/FontLoader.h"
#include "platform/text/OpenFontFile.h"
#include "specimen/GlyphMaskCache.h"
#include "specimen/GlyphPathCache.h"
#include "specimen/SpecimenLayout.h"
#include "specimen/SpecimenPainter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <array>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using TestSupport::contents;
using TestSupport::lowerFileLimit;
using TestSupport::openFiles;
using TestSupport::saveOver;

using namespace std::chrono_literals;

const QString s_dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
// Where a child of fileBackIsDrawnWhole() makes its files, how its file goes
// away ("moved" or "no descriptor"), and what it draws before.
constexpr char s_childDir[] = "FL_TEST_CHILD_DIR";
constexpr char s_childAway[] = "FL_TEST_AWAY";
constexpr char s_childBefore[] = "FL_TEST_BEFORE";

bool drawable(const FontLoader::File &file)
{
    return file && file->holdsItsFile() && !file->descriptors().isEmpty();
}

SpecimenLayout layout(const QString &text, const Font &font)
{
    SpecimenLayoutOptions options;
    options.outlines = true;
    return SpecimenLayout::layout(text, font, options);
}

// The layout painted as the views paint it: from the shared masks.
QImage paint(const SpecimenLayout &laidOut, SpecimenPainter::Masks masks = SpecimenPainter::Masks::cached)
{
    QImage image(1200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const SpecimenLine &line : laidOut.lines())
        SpecimenPainter::paintLine(painter, line, 10, line.baseline, Qt::black, masks);
    return image;
}

// The last column with ink.
int inkRight(const QImage &image)
{
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 0)
                return x;
    return -1;
}

// Every glyph of the layout drawn, covered, with the outline that the face
// has in its file now (opened by path, through no cache).
void verifyDrawnWhole(const SpecimenLayout &laidOut, const FontDescriptor &descriptor, double size)
{
    const Font reference = Font::open(descriptor, size);
    QVERIFY(reference.isValid());
    for (const SpecimenLine &line : laidOut.lines()) {
        for (const SpecimenGlyph &glyph : line.glyphs) {
            const QPainterPath own = reference.glyphPath(glyph.id);
            if (own.isEmpty())
                continue; // a space
            QVERIFY2(!glyph.dimmed, qPrintable(QStringLiteral("glyph %1 dimmed").arg(glyph.id)));
            QVERIFY2(glyph.path == own, qPrintable(QStringLiteral("glyph %1 not its own").arg(glyph.id)));
        }
    }
}





} // namespace

class TestGlyphCaches : public QObject
{
    Q_OBJECT

private slots:
    // A file drawn while it was away (its folder moved out, or no
    // descriptor to be had for it) and then back as it was: the faces of
    // the file read anew draw every glyph, not only those drawn before it
    // went, and cover every letter. Each in a child, whose caches hold
    // nothing else.
    void fileBackIsDrawnWhole_data()
    {
        QTest::addColumn<QString>("away");
        QTest::addColumn<QString>("before");
        QTest::newRow("moved, one letter drawn before") << QStringLiteral("moved") << QStringLiteral("L");
        QTest::newRow("moved, nothing drawn before") << QStringLiteral("moved") << QString();
        QTest::newRow("no descriptor, one letter drawn before") << QStringLiteral("no descriptor") << QStringLiteral("L");
        QTest::newRow("no descriptor, nothing drawn before") << QStringLiteral("no descriptor") << QString();
    }
    void fileBackIsDrawnWhole()
    {
        QFETCH(QString, away);
        QFETCH(QString, before);
        if (!QFile::exists(s_dejaVu))
            QSKIP("fonts-dejavu-core is not installed");
        QTemporaryDir root;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(s_childDir), root.path());
        environment.insert(QLatin1String(s_childAway), away);
        environment.insert(QLatin1String(s_childBefore), before);
        QString output;
        QVERIFY2(Shims::runTestFunction(environment, QStringLiteral("childFileBackIsDrawnWhole"), &output),
                 qPrintable(output));
    }
    void childFileBackIsDrawnWhole()
    {
        if (!qEnvironmentVariableIsSet(s_childDir))
            QSKIP("runs in a child of fileBackIsDrawnWhole()");
        const bool moved = qEnvironmentVariable(s_childAway) == QLatin1String("moved");
        const QString before = qEnvironmentVariable(s_childBefore);
        // Letters far apart in the file: each is read from it, not from
        // what the last read brought in.
        const QString text = QStringLiteral("Lato ΩЖ");
        const QString root = qEnvironmentVariable(s_childDir);
        const QString folder = root + QStringLiteral("/Fonts");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Serif.ttf");
        QVERIFY(QFile::copy(s_dejaVu, path));
        if (!moved)
            QVERIFY(lowerFileLimit(64));

        FontLoader &loader = FontLoader::instance();
        const FontLoader::File file = loader.await(path, 10s);
        QVERIFY(drawable(file));
        const FontDescriptor descriptor = file->descriptors().first();
        // As a card holds it.
        const Font font = file->openFont(descriptor, 40);
        if (!before.isEmpty())
            verifyDrawnWhole(layout(before, font), descriptor, 40);
        QTRY_VERIFY_WITH_TIMEOUT(!openFiles().contains(path), 10000);

        QList<int> taken;
        if (moved) {
            // The folder, not the file: the file comes back with every
            // stamp it had, its change time too.
            QVERIFY(QDir().rename(folder, root + QStringLiteral("/Away")));
        } else {
            // The loader's thread idle again, to take what it is told: a
            // thread started while no descriptor is left dies in GLib.
            QTest::qWait(500);
            for (int fd; (fd = ::dup(STDERR_FILENO)) >= 0;)
                taken.append(fd);
        }
        const SpecimenLayout whileAway = layout(text, font);
        if (moved)
            QVERIFY(QDir().rename(root + QStringLiteral("/Away"), folder));
        for (const int fd : std::as_const(taken))
            ::close(fd);
        // What was drawn meanwhile lacks letters.
        int blank = 0;
        for (const SpecimenLine &line : whileAway.lines())
            for (const SpecimenGlyph &glyph : line.glyphs)
                blank += glyph.path.isEmpty() && text.at(glyph.cluster) != QLatin1Char(' ');
        QVERIFY(blank > 0);

        // Read anew once the loader has been told.
        FontLoader::File back;
        QTRY_VERIFY_WITH_TIMEOUT((back = loader.request(path)) && back != file && drawable(back), 10000);
        QCOMPARE(back->descriptors().first().postScriptName, descriptor.postScriptName);
        verifyDrawnWhole(layout(text, back->openFont(descriptor, 40)), descriptor, 40);
    }

    // A shown file saved over again and again (two versions in turn, each
    // written beside it and renamed over it), the view drawing what it
    // holds once more after each save before it gets the new version: the
    // outlines, masks and character sets kept stay as many as after the
    // first saves.
    void savedOverAndOverLeavesCachesLevel()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Face.ttf"));
        const std::array<QByteArray, 2> versions {contents(TestSupport::fixture("Names-Collide-Two.ttf")),
                                                  contents(TestSupport::fixture("Names-Collide-Two-Resaved.ttf"))};
        QVERIFY(!versions[0].isEmpty() && !versions[1].isEmpty());
        const QString text = QStringLiteral("Hamburgefonstiv");
        const auto kept = [] {
            return std::array<int, 3> {GlyphPathCache::shared().size(), GlyphMaskCache::shared().size(),
                                       CharacterSetCache::size()};
        };
        FontLoader &loader = FontLoader::instance();
        Font shown;
        std::array<int, 3> level {};
        for (int save = 0; save < 40; ++save) {
            QVERIFY(saveOver(path, versions[size_t(save % 2)]));
            loader.fileChanged(path); // as the scan that reads it again says
            if (shown.isValid())
                paint(layout(text, shown));
            const FontLoader::File file = loader.await(path, 10s);
            QVERIFY(drawable(file));
            shown = file->openFont(file->descriptors().first(), 30);
            paint(layout(text, shown));
            const std::array<int, 3> now = kept();
            if (save < 3) {
                for (size_t i = 0; i < now.size(); ++i)
                    level[i] = std::max(level[i], now[i]);
                continue;
            }
            for (size_t i = 0; i < now.size(); ++i)
                QVERIFY2(now[i] <= level[i], qPrintable(QStringLiteral("save %1: cache %2 holds %3, not %4")
                                                            .arg(save).arg(i).arg(now[i]).arg(level[i])));
        }
    }

    // Two files whose faces make one id ("p.ttf" + "#q.ttf#Z" and
    // "p.ttf#q.ttf" + "#Z"), one with narrow letters, one with wide: each
    // drawn after the other draws its own outlines, and its own masks.
    void facesSharingAnIdDrawTheirOwnOutlines()
    {
        QTemporaryDir dir;
        const QString narrowPath = dir.filePath(QStringLiteral("p.ttf"));
        const QString widePath = dir.filePath(QStringLiteral("p.ttf#q.ttf"));
        QVERIFY(QFile::copy(TestSupport::fixture("Names-Collide-One.ttf"), narrowPath));
        QVERIFY(QFile::copy(TestSupport::fixture("Names-Collide-Two.ttf"), widePath));
        const FontDescriptor narrow = FontFile::read(narrowPath).descriptors().first();
        const FontDescriptor wide = FontFile::read(widePath).descriptors().first();
        QCOMPARE(narrow.path + QLatin1Char('#') + narrow.postScriptName, wide.path + QLatin1Char('#') + wide.postScriptName);
        int rightOf[2] = {};
        for (const FontDescriptor &descriptor : {narrow, wide, narrow}) {
            const int which = descriptor.path == widePath ? 1 : 0;
            const SpecimenLayout laidOut = layout(QStringLiteral("HH"), Font::open(descriptor, 30));
            verifyDrawnWhole(laidOut, descriptor, 30);
            // Masks sit at a quarter pixel: their edge may lie a pixel off.
            const int right = inkRight(paint(laidOut));
            const int filled = inkRight(paint(laidOut, SpecimenPainter::Masks::none));
            QVERIFY2(std::abs(right - filled) <= 1, qPrintable(QStringLiteral("%1, not %2").arg(right).arg(filled)));
            rightOf[which] = right;
        }
        QVERIFY2(rightOf[1] > rightOf[0], qPrintable(QStringLiteral("%1 and %2").arg(rightOf[1]).arg(rightOf[0])));
    }
};

QTEST_MAIN(TestGlyphCaches)
#include "TestGlyphCaches.moc"
