// A shown file saved over and over, as a font editor saves what a designer
// draws: written beside itself and renamed over itself, two versions in
// turn. After each save the loader is told (as the scan that reads the file
// again tells it), the card draws once more with the font it holds, and then
// with the font of the new version: a paragraph laid out and painted from
// the shared masks, and the renderer's image of it. The outline cache holds
// some 45,000 outlines of another file meanwhile. Printed every 100 saves:
// the process's memory and what the shared caches hold; at the end, how
// long telling the loader of a save took (the caches dropping the file's
// older versions included).
//
//   bench saves [font file] [--saves N]
#include "Bench.h"

#include "fontfiles/FontActivator.h"
#include "fontfiles/FontRecord.h"
#include "platform/text/CharacterSetCache.h"
#include "platform/text/FontFile.h"
#include "platform/text/FontLoader.h"
#include "specimen/GlyphMaskCache.h"
#include "specimen/GlyphPathCache.h"
#include "specimen/SpecimenLayout.h"
#include "specimen/SpecimenPainter.h"
#include "specimen/SpecimenRenderer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include <malloc.h>

namespace {

const QString Paragraph = QStringLiteral(
    "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs. "
    "How vexingly quick daft zebras jump! The five boxing wizards jump quickly. "
    "Jackdaws love my big sphinx of quartz. Sphinx of black quartz, judge my vow. 0123456789");

bool saveOver(const QString &path, const QByteArray &bytes)
{
    QFile file(path + QStringLiteral(".new"));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()
           && ::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) == 0;
}

// What a card does: its paragraph wrapped, painted from the shared masks,
// and the renderer's image of its first line.
void draw(const FontRecord &record, const Font &font)
{
    SpecimenLayoutOptions options;
    options.wraps = true;
    options.width = 600;
    const SpecimenLayout layout = SpecimenLayout::layout(Paragraph, font, options);
    QImage image(600, int(std::ceil(layout.bottom())) + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    SpecimenPainter::paint(painter, layout, QPointF(), Qt::black);
    painter.end();
    SpecimenRenderer::shared().image(record, Paragraph.left(40), font.size(), 1).waitForFinished();
}

int benchSaves(const QStringList &args)
{
    const QString given = args.value(0);
    const QString source = given.isEmpty() || given.startsWith(QLatin1String("--"))
                               ? QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf")
                               : given;
    const int saves = Bench::optionValue(args, QStringLiteral("--saves"), 1000);
    QFile original(source);
    if (!original.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(original.fileName()));
        return 1;
    }
    // The second version: the same face with a few bytes more at its end.
    const QByteArray first = original.readAll();
    const QByteArray longer = first + QByteArray(4, '\0');
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Face.ttf"));
    if (!saveOver(path, first)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const QList<FontDescriptor> faces = FontFile::read(path).descriptors();
    if (faces.isEmpty()) {
        std::fprintf(stderr, "no face in %s\n", qPrintable(original.fileName()));
        return 1;
    }
    FontRecord record;
    record.url = path;
    record.postScriptName = faces.first().postScriptName;
    record.id = FontRecord::makeId(record.url, record.postScriptName);
    FontActivator &activator = FontActivator::shared();

    // The outline cache nearly full of another file's outlines, as after a
    // while in a large collection: what a save costs it is its own.
    const QList<FontDescriptor> others =
        FontFile::read(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")).descriptors();
    for (int size = 1; !others.isEmpty() && GlyphPathCache::shared().size() < GlyphPathCache::Limit * 9 / 10; ++size) {
        const Font other = Font::open(others.first(), size);
        const QString key = other.faceKey() + QLatin1Char('@') + QString::number(size);
        for (int glyph = 0; glyph < std::min(other.glyphCount(), 2000); ++glyph)
            GlyphPathCache::shared().path(other, key, quint32(glyph));
    }
    qint64 toldNs = 0;
    qint64 longestToldNs = 0;

    std::printf("saves: %s saved over %d times, two versions in turn\n", qPrintable(original.fileName()), saves);
    std::printf("  %6s %9s %9s %9s %9s\n", "saves", "RSS MB", "outlines", "masks", "char sets");
    const auto report = [](int done) {
        ::malloc_trim(0); // what was let go counts as gone
        std::printf("  %6d %9.1f %9d %9d %9d\n", done, Bench::procField("status", "VmRSS:") / 1024.0,
                    GlyphPathCache::shared().size(), GlyphMaskCache::shared().size(), CharacterSetCache::size());
        std::fflush(stdout);
    };
    std::optional<Font> shown;
    for (int save = 0; save <= saves; ++save) {
        if (save > 0) {
            if (!saveOver(path, save % 2 ? longer : first))
                return 1;
            QElapsedTimer told;
            told.start();
            FontLoader::instance().fileChanged(path);
            toldNs += told.nsecsElapsed();
            longestToldNs = std::max(longestToldNs, told.nsecsElapsed());
            // Painted again before the card hears of it.
            if (shown)
                draw(record, *shown);
            QCoreApplication::processEvents();
        }
        for (int tries = 0; !(shown = activator.font(record, 30)) && tries < 1000; ++tries)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        if (!shown) {
            std::fprintf(stderr, "save %d: no font\n", save);
            return 1;
        }
        draw(record, *shown);
        if (save % 100 == 0)
            report(save);
    }
    std::printf("  the loader told of a save (every cache's share included): %.1f us on average, %.1f us at most\n",
                saves > 0 ? toldNs / 1e3 / saves : 0.0, longestToldNs / 1e3);
    return 0;
}

} // namespace

FL_BENCH("saves", "[font file] [--saves N]: a shown file saved over N times (1000), two versions in turn: memory and "
                  "what the caches hold every 100 saves",
         benchSaves);
