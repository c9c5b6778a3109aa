// Reading font files into face records, against fontconfig's own parse:
//   bench read [folder] [--repeat N]
//                         every face of every font file under the folder
//                         (/usr/share/fonts), read on one thread and on all
//                         cores, with and without the two style classes,
//                         next to `fc-scan` over the same files (its time as
//                         a ratio of ours); then a table by package (each
//                         top-level folder): fc-scan and ours on one thread
//                         with both classes, so a slow kind of file shows at
//                         once; each figure is the fastest of N runs (5),
//                         since the machine is shared
//   bench records <folder> <out.json>
//                         every record read from every font file under the
//                         folder, as one JSON object keyed by the path below
//                         the folder (sorted), so two builds' readings of the
//                         same files can be compared with cmp or diff
#include "Bench.h"
#include "BenchFonts.h"

#include "fontfiles/FontRecord.h"
#include "fontfiles/FontScanner.h"
#include "platform/text/Font.h"
#include "platform/text/FontFile.h"
#include "styles/StyleClassifier.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

using BenchFonts::Run;
using Reader = std::function<qsizetype(const QString &path)>;

// The record without its two style classes: the same font at 16 points and
// every other measurement, so the difference is the classifiers' cost.
qsizetype readWithoutClasses(const QString &path)
{
    qsizetype faces = 0;
    const FontFile file = FontFile::read(path);
    QHash<int, QSet<Script>> scripts; // as the reader: once per face, not per instance
    for (const FontDescriptor &descriptor : file.descriptors()) {
        if (descriptor.postScriptName.isEmpty())
            continue;
        const Font font = file.openFont(descriptor, 16);
        if (!font.isValid())
            continue;
        FontRecord record;
        record.designer = font.name(FontNameId::Designer).trimmed();
        record.license = License::detect(font.name(FontNameId::License), font.name(FontNameId::Copyright),
                                         descriptor.familyName, descriptor.styleName);
        record.axes = VariationAxis::read(font);
        if (!scripts.contains(descriptor.faceIndex))
            scripts.insert(descriptor.faceIndex, Script::supported(font.characterSet()));
        record.scripts = scripts.value(descriptor.faceIndex);
        record.weight = FontRecord::weightFromName(descriptor.styleName);
        record.isItalic = FontRecord::nameSaysItalic(descriptor.styleName);
        record.isFixedPitch = FontRecord::measuredFixedPitch(font);
        ++faces;
    }
    return faces;
}

qsizetype readWithClasses(const QString &path)
{
    return FontRecord::read(path).size();
}

Run readAll(const QStringList &files, const Reader &reader, int threads)
{
    Run run;
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> faces{0};
    auto work = [&] {
        for (qsizetype i = next++; i < files.size(); i = next++)
            faces += reader(files.at(i));
    };
    run.ms = Bench::timeMs([&] {
        std::vector<std::thread> pool;
        for (int t = 1; t < threads; ++t)
            pool.emplace_back(work);
        work();
        for (std::thread &thread : pool)
            thread.join();
    });
    run.faces = faces;
    return run;
}

void print(const char *label, const Run &run, const std::optional<Run> &fc)
{
    std::printf("%-32s %6lld faces in %9.1f ms = %8.0f faces/s", label, qlonglong(run.faces), run.ms,
                run.facesPerSecond());
    if (fc && run.ms > 0)
        std::printf("   fc-scan time / ours = %5.2f", fc->ms / run.ms);
    std::printf("\n");
}

// One row per package: fc-scan in one process against ours on one thread
// with both classes, the goal being a ratio of at least 1 on every row.
void printPackages(const QString &folder, const QStringList &files, int repeat)
{
    std::printf("\nby package: fc-scan (one process) and ours (one thread, both classes), fastest of %d\n", repeat);
    std::printf("%-40s %6s %6s %11s %11s %8s\n", "package", "files", "faces", "fc-scan ms", "ours ms",
                "fc/ours");
    int slower = 0;
    const QMap<QString, QStringList> packages = BenchFonts::byPackage(folder, files);
    for (auto it = packages.cbegin(); it != packages.cend(); ++it) {
        const std::optional<Run> fc = BenchFonts::fastestFcScan(it.value(), 1, repeat);
        const Run ours = BenchFonts::fastest(repeat, [&] { return readAll(it.value(), readWithClasses, 1); });
        std::printf("%-40s %6lld %6lld", qPrintable(it.key()), qlonglong(it.value().size()), qlonglong(ours.faces));
        if (fc) {
            const double ratio = ours.ms > 0 ? fc->ms / ours.ms : 0;
            slower += ratio < 1 ? 1 : 0;
            std::printf(" %11.1f %11.1f %8.2f%s\n", fc->ms, ours.ms, ratio, ratio < 1 ? "  slower" : "");
        } else {
            std::printf(" %11s %11.1f\n", "-", ours.ms);
        }
    }
    std::printf("%d of %lld packages slower than fc-scan\n", slower, qlonglong(packages.size()));
}

int benchRead(const QStringList &args)
{
    QStringList rest = args;
    const int repeat = BenchFonts::takeOption(rest, QStringLiteral("--repeat"), 5);
    const QString folder = rest.value(0, QStringLiteral("/usr/share/fonts"));
    const QStringList files = BenchFonts::fontFiles(folder);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no font files under %s\n", qPrintable(folder));
        return 1;
    }
    const int cores = std::max(1, QThread::idealThreadCount());
    std::printf("%lld font files under %s; %d cores; fastest of %d runs\n", qlonglong(files.size()),
                qPrintable(folder), cores, repeat);

    // One untimed pass so that every run finds the files in the page cache.
    readAll(files, readWithoutClasses, cores);

    const std::optional<Run> fc = BenchFonts::fastestFcScan(files, 1, repeat);
    if (fc)
        std::printf("%-32s %6lld faces in %9.1f ms = %8.0f faces/s\n", "fc-scan (one process)",
                    qlonglong(fc->faces), fc->ms, fc->facesPerSecond());
    else
        std::printf("fc-scan: not available\n");

    using BenchFonts::fastest;
    print("one thread, without classes", fastest(repeat, [&] { return readAll(files, readWithoutClasses, 1); }), fc);
    print("one thread, with both classes", fastest(repeat, [&] { return readAll(files, readWithClasses, 1); }), fc);
    print("all cores, without classes", fastest(repeat, [&] { return readAll(files, readWithoutClasses, cores); }), fc);
    print("all cores, with both classes", fastest(repeat, [&] { return readAll(files, readWithClasses, cores); }), fc);
    printPackages(folder, files, repeat);
    return 0;
}

int benchRecords(const QStringList &args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bench records <folder> <out.json>\n");
        return 2;
    }
    const QDir folder(args.at(0));
    const QStringList files = BenchFonts::fontFiles(folder.path());
    std::vector<QList<FontRecord>> records(size_t(files.size()));
    std::atomic<qsizetype> next{0};
    auto work = [&] {
        for (qsizetype i = next++; i < files.size(); i = next++)
            records[size_t(i)] = FontRecord::read(files.at(i));
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < std::max(1, QThread::idealThreadCount()); ++t)
        pool.emplace_back(work);
    work();
    for (std::thread &thread : pool)
        thread.join();

    QJsonObject all;
    qsizetype faces = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        QJsonArray list;
        for (const FontRecord &record : records[size_t(i)])
            list.append(record.toJson());
        faces += list.size();
        all.insert(folder.relativeFilePath(files.at(i)), list);
    }
    QFile out(args.at(1));
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(all).toJson(QJsonDocument::Indented)) < 0) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    std::printf("%lld faces of %lld files written to %s\n", qlonglong(faces), qlonglong(files.size()),
                qPrintable(args.at(1)));
    return 0;
}

} // namespace

FL_BENCH("read", "[folder] [--repeat N]: read every face under a folder, 1 thread and all cores, vs fc-scan",
         benchRead);
FL_BENCH("records", "<folder> <out.json>: every record read under a folder, as sorted JSON (to compare builds)",
         benchRecords);
