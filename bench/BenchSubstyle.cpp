// Substyle measuring: the rate of the analyser on the fixture families and on
// a folder, the main thread's share of merging one batch, a report of what
// the analyser says about every family of a folder, and the measurements
// behind one face's verdict.
#include "Bench.h"
#include "BenchFonts.h"

#include "fontfiles/FontFamily.h"
#include "fontfiles/FontRecord.h"
#include "library/FamilyBuilder.h"
#include "platform/text/Font.h"
#include "platform/text/FontFile.h"
#include "styles/GlyphRaster.h"
#include "styles/MeasuredSubstyleStore.h"
#include "styles/StyleClassifier.h"
#include "styles/SubstyleAnalyzer.h"
#include "styles/SubstyleResolver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// The families of a folder's faces as the library builds them: split
// families merged, faces and families in their display order.
QList<FontFamily> familiesIn(const QString &folder, const QString &filePrefix = {})
{
    FamilyBuilder::FaceMap faces;
    for (const QString &path : BenchFonts::fontFiles(folder)) {
        if (!filePrefix.isEmpty() && !QFileInfo(path).fileName().startsWith(filePrefix))
            continue;
        for (const FontRecord &record : FontRecord::read(path))
            faces[record.familyKey()].append(record);
    }
    return FamilyBuilder::sortedFamilies(FamilyBuilder::mergeSplitFamilies(faces, {}).faces, {}, false);
}

FontRecord heaviestOf(const FontFamily &family)
{
    FontRecord heaviest = family.faces.value(0, family.representative());
    for (const FontRecord &face : family.faces) {
        if (face.weight > heaviest.weight)
            heaviest = face;
    }
    return heaviest;
}

QString fixturesFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/fixtures");
}

QString joined(const QSet<QString> &tags)
{
    QStringList list(tags.cbegin(), tags.cend());
    std::sort(list.begin(), list.end());
    return list.join(QStringLiteral(", "));
}

void printRate(const char *label, const QList<FontFamily> &families)
{
    if (families.isEmpty()) {
        std::printf("%s: no families\n", label);
        return;
    }
    const double ms = Bench::timeMs([&] {
        for (const FontFamily &family : families)
            SubstyleAnalyzer::measure(family.representative(), heaviestOf(family));
    });
    std::printf("%s: %lld families in %.1f ms, %.1f families/s on one thread (%.2f ms per family)\n", label,
                qlonglong(families.size()), ms, families.size() * 1000.0 / ms, ms / families.size());
}

int rate(const QStringList &args)
{
    printRate("fixtures (Substyle-*)", familiesIn(fixturesFolder(), QStringLiteral("Substyle-")));
    printRate("fixtures (all)", familiesIn(fixturesFolder()));
    if (!args.isEmpty())
        printRate(qPrintable(args.first()), familiesIn(args.first()));
    return 0;
}

// The main thread's part of one batch: storing 500 verdicts into a resolver
// that already holds `stored` others, pruning against the living families,
// and handing the file write to the background. Median of five rounds, each
// with a freshly loaded resolver; "back to back" merges a second batch while
// the first one's write still runs (the main thread then copies its
// dictionary instead of sharing it with the writer).
int merge(const QStringList &args)
{
    const int existing = args.isEmpty() ? 5000 : args.first().toInt();
    QTemporaryDir dir;
    MeasuredSubstyleStore::Entries stored;
    QSet<QString> living;
    auto idOf = [](int i) { return QStringLiteral("Bench Family %1").arg(i) + FontRecord::familyKeySeparator + u's'; };
    for (int i = 0; i < existing + 1000; ++i)
        living.insert(idOf(i));
    for (int i = 0; i < existing; ++i)
        stored.insert(idOf(i), {QStringLiteral("/fonts/f%1.ttf#F%1-Regular").arg(i), idOf(i), {QStringLiteral("Humanist")}});
    MeasuredSubstyleStore::save(stored, dir.path());
    auto batch = [&](int from) {
        MeasuredSubstyleStore::Entries result;
        for (int i = from; i < from + 500; ++i)
            result.insert(idOf(i), {QStringLiteral("/fonts/f%1.ttf#F%1-Regular").arg(i), idOf(i),
                                    {QStringLiteral("Display"), QStringLiteral("Geometric")}});
        return result;
    };
    const MeasuredSubstyleStore::Entries first = batch(existing), second = batch(existing + 500);
    auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values.at(values.size() / 2);
    };
    // `shared`: the library hands out one set of living ids while its
    // families stay the same; otherwise a new set on every call.
    for (bool shared : {true, false}) {
        QList<double> single, backToBack, writes;
        for (int round = 0; round < 5; ++round) {
            SubstyleResolver resolver(dir.path());
            resolver.setLivingFamilyIDs([&living, shared] {
                if (shared)
                    return living;
                QSet<QString> fresh;
                fresh.reserve(living.size());
                for (const QString &id : living)
                    fresh.insert(id);
                return fresh;
            });
            // The first prune after a start looks at every stored verdict.
            resolver.mergeVerdicts({});
            MeasuredSubstyleStore::waitForPendingWrites();
            single.append(Bench::timeMs([&] { resolver.mergeVerdicts(first); }));
            backToBack.append(Bench::timeMs([&] { resolver.mergeVerdicts(second); }));
            writes.append(Bench::timeMs([] { MeasuredSubstyleStore::waitForPendingWrites(); }));
            MeasuredSubstyleStore::save(stored, dir.path());
        }
        std::printf("merge of a batch of 500 verdicts with %d stored, living ids %s, main thread, median of 5: "
                    "%.2f ms (back to back with a running write: %.2f ms); the background write ends %.1f ms "
                    "later\n",
                    existing, shared ? "unchanged" : "a new set each time", median(single), median(backToBack),
                    median(writes));
    }
    return 0;
}

int report(const QStringList &args)
{
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: bench substyle-report <folder>\n");
        return 2;
    }
    std::printf("family\trepresentative\tstyle from file\tsmart style\tmeasured tags\n");
    for (const FontFamily &family : familiesIn(args.first())) {
        const FontRecord representative = family.representative();
        const QSet<QString> tags = SubstyleAnalyzer::measure(representative, heaviestOf(family));
        std::printf("%s\t%s\t%s\t%s\t%s\n", qPrintable(family.name), qPrintable(representative.postScriptName),
                    qPrintable(representative.styleFromFile.label()), qPrintable(representative.styleSmart.label()),
                    qPrintable(joined(tags)));
    }
    return 0;
}

void printRaster(const char *letter, const std::optional<GlyphRaster> &r)
{
    if (!r) {
        std::printf("  %s: no raster\n", letter);
        return;
    }
    QStringList ink, counters;
    for (double share : r->componentShares(true))
        ink.append(QString::number(share, 'f', 3));
    for (double share : r->componentShares(false))
        counters.append(QString::number(share, 'f', 3));
    const std::optional<double> hole = r->largestHoleCentreY();
    const std::optional<double> gap = r->rightApertureGap();
    std::printf("  %s: box %lldx%lld aspect %.3f contrast %.3f stress %.0f squareness %.3f ink %.3f "
                "holes %d centreY %s gap %s footToStem %.3f footThickness %.3f stemToHeight %.3f "
                "roundCaps %d trapSlit %d wobble %.3f pixelated %d inkParts [%s] counters [%s]\n",
                letter, qlonglong(r->right() - r->left() + 1), qlonglong(r->bottom() - r->top() + 1), r->aspect(),
                r->ovalContrast(), r->stressDeviation(), r->squareness(), r->inkShare(), r->holeCount(),
                hole ? qPrintable(QString::number(*hole, 'f', 3)) : "-",
                gap ? qPrintable(QString::number(*gap, 'f', 3)) : "-", r->footToStem(), r->footThicknessRatio(),
                r->stemToHeight(), r->hasRoundCaps(), r->hasTrapSlit(), r->edgeWobble(), r->isPixelated(),
                qPrintable(ink.join(u' ')), qPrintable(counters.join(u' ')));
}

int explain(const QStringList &args)
{
    for (const QString &path : args) {
        const FontFile file = FontFile::read(path);
        for (const FontDescriptor &descriptor : file.descriptors()) {
            const Font font = Font::open(descriptor, 100);
            std::printf("%s (%s): smart %s, from file %s, foot ratio n %.3f, caps %d\n", qPrintable(path),
                        qPrintable(descriptor.postScriptName), qPrintable(StyleClassifier::smart(font).label()),
                        qPrintable(StyleClassifier::fromFile(font).label()), StyleClassifier::footRatio(font, u'n'),
                        SubstyleAnalyzer::mapsLowercaseToCaps(font));
            for (char16_t letter : {u'o', u'n', u'a', u'c', u'l'}) {
                const char name[2] = {char(letter), 0};
                printRaster(name, GlyphRaster::create(font, letter, 200, 240));
            }
            int traps = 0;
            for (char16_t letter : {u'n', u'u', u'a', u'd', u'b', u'p', u'g', u'm', u'G', u'K', u'k', u'r'}) {
                const std::optional<GlyphRaster> r = GlyphRaster::create(font, letter, 200, 240);
                traps += r && r->hasTrapSlit();
            }
            FontRecord record;
            record.url = path;
            record.postScriptName = descriptor.postScriptName;
            std::printf("  trap letters %d; tags: %s\n", traps,
                        qPrintable(joined(SubstyleAnalyzer::measure(record, record))));
        }
    }
    return 0;
}

FL_BENCH("substyle-rate", "[folder]: substyle measuring rate on the fixtures and on a folder", rate);
FL_BENCH("substyle-merge", "[stored]: main-thread time to merge a batch of 500 verdicts", merge);
FL_BENCH("substyle-report", "<folder>: per family: representative, both style classes, measured tags", report);
FL_BENCH("substyle-explain", "<font files>: the measurements behind each face's substyle tags", explain);

} // namespace
