// Large font files drawn (the CJK collections of 17-27 MB people use):
//   bench large-grid <font file> [--copies N] [--pad MB] [--seconds S]
//                   the window (1280 x 800, grid) over N copies of the file
//                   (hard links, 8), each face of each copy a family of its
//                   own, so every card opens a file of its own: memory of the
//                   process at its peak and settled S seconds (20) after the
//                   cards have painted, after the grid is scrolled to its end
//                   and back, and after the window is gone; the bytes read
//                   meanwhile; and the font files held open at each point
//                   (and 10 s after the window has gone). --pad MB first makes a copy of the file
//                   with a private table of that many megabytes (a file of
//                   that size that draws as the original does).
//   bench large-grid <folder> [--seconds S]
//                   the same over the font files of a folder as they are
//                   (their families as they group).
//   bench large-page <family> <folder>... [--sizes N]
//                   the detail page of a family (every face of that family
//                   name in the folders' files, "Noto Serif CJK JP", "Noto
//                   Sans"): the longest stop of the window and the memory as
//                   it opens, a size drag of N steps (40) over it, and the
//                   memory once it has gone; the bytes read by each; and the
//                   font files held open (also 10 s after the page has gone).
//   bench large-sizes <font file>... [--sizes N]
//                   the first face of each file asked of the activator at N
//                   sizes in turn (40), as a size drag asks for it, with a
//                   line of text shaped and its outlines drawn at each size,
//                   twice over: bytes read in each round and the longest
//                   request (the window waits for it).
// Bytes read are the process's read calls (rchar, page cache included), so
// a file read whole again shows whether or not the disk was touched.
// Figures are printed, never asserted.
#include "Bench.h"
#include "MemoryLibraryWindow.h"
#include "MemoryScanBackend.h"

#include "fontfiles/FontActivator.h"
#include "fontfiles/FontFamily.h"
#include "fontfiles/FontRecord.h"
#include "library/Library.h"
#include "mainwindow/BrowserArea.h"
#include "mainwindow/ContentView.h"
#include "mainwindow/FamilyDetailPage.h"
#include "mainwindow/FamilyCardsView.h"
#include "platform/Tasks.h"
#include "platform/text/Font.h"
#include "preferences/PreviewSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QSet>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

namespace {

double rssMb() { return Bench::procField("status", "VmRSS:") / 1024.0; }
double peakMb() { return Bench::procField("status", "VmHWM:") / 1024.0; }
double readMb() { return Bench::procField("io", "rchar:") / 1048576.0; }

// The descriptors the process holds on font files (told by their names).
int fontFilesOpen()
{
    static const QStringList kinds {QStringLiteral(".ttf"), QStringLiteral(".otf"), QStringLiteral(".ttc"),
                                    QStringLiteral(".otc"), QStringLiteral(".woff"), QStringLiteral(".woff2"),
                                    QStringLiteral(".dfont")};
    int open = 0;
    for (const QString &fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        QString target = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd);
        target.remove(QStringLiteral(" (deleted)"));
        const auto isKind = [&](const QString &kind) { return target.endsWith(kind, Qt::CaseInsensitive); };
        if (std::any_of(kinds.cbegin(), kinds.cend(), isKind))
            ++open;
    }
    return open;
}

// `path` with a table 'zPad' of `megabytes` appended: the faces draw as
// before (nothing reads that table), the file is that much larger. SFNT
// files only (not a collection); empty when the file is not one.
QByteArray padded(const QString &path, int megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray font = file.readAll();
    if (font.size() < 12 || font.startsWith("ttcf"))
        return {};
    const auto u16 = [&](qsizetype at) { return qFromBigEndian<quint16>(font.constData() + at); };
    const int tables = u16(4);
    const qsizetype directoryEnd = 12 + 16 * tables;
    if (font.size() < directoryEnd)
        return {};
    // The new directory is 16 bytes longer: every table moves by 16.
    QByteArray out = font.left(12);
    qToBigEndian<quint16>(quint16(tables + 1), out.data() + 4);
    for (int i = 0; i < tables; ++i) {
        QByteArray record = font.mid(12 + 16 * i, 16);
        qToBigEndian<quint32>(qFromBigEndian<quint32>(record.constData() + 8) + 16, record.data() + 8);
        out += record;
    }
    QByteArray body = font.mid(directoryEnd);
    while ((directoryEnd + 16 + body.size()) % 4)
        body += '\0';
    QByteArray record(16, '\0');
    std::memcpy(record.data(), "zPad", 4);
    qToBigEndian<quint32>(quint32(directoryEnd + 16 + body.size()), record.data() + 8);
    qToBigEndian<quint32>(quint32(qint64(megabytes) << 20), record.data() + 12);
    out += record;
    out += body;
    out += QByteArray(qsizetype(megabytes) << 20, '\1');
    return out;
}

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        Tasks::pool()->waitForDone(20);
    }
}

// The font files below the folders, sorted.
QStringList fontFiles(const QStringList &folders)
{
    QStringList paths;
    for (const QString &folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc"),
                                 QStringLiteral("*.otc")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths.append(it.next());
    }
    paths.sort();
    return paths;
}

int largeGrid(const QStringList &args)
{
    if (args.isEmpty() || !QFile::exists(args.first())) {
        std::fprintf(stderr, "usage: bench large-grid <font file> [--copies N] [--pad MB] [--seconds S]\n");
        return 1;
    }
    const int copies = Bench::optionValue(args, QStringLiteral("--copies"), 8);
    const int pad = Bench::optionValue(args, QStringLiteral("--pad"), 0);
    const int seconds = Bench::optionValue(args, QStringLiteral("--seconds"), 20);
    const double readAtStart = readMb();

    MemoryLibraryWindow w;
    // Under /tmp beside the window's folders; links, so the copies cost no disk.
    const QString folder = w.dir.filePath(QStringLiteral("Fonts"));
    QDir().mkpath(folder);
    QString original = args.first();
    if (pad > 0) {
        const QByteArray bytes = padded(original, pad);
        if (bytes.isEmpty()) {
            std::fprintf(stderr, "--pad needs a single-face SFNT file\n");
            return 1;
        }
        original = w.dir.filePath(QStringLiteral("padded.ttf"));
        QFile out(original);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return 1;
    }
    QList<ScanSession::File> files;
    qsizetype families = 0;
    if (QFileInfo(original).isDir()) {
        // The folder's files as they are, their families as they group.
        QSet<QString> names;
        for (const QString &path : fontFiles({original})) {
            const QList<FontRecord> records = FontRecord::read(path);
            for (const FontRecord &record : records)
                names.insert(record.familyName);
            files.append({path, QDateTime::currentDateTimeUtc(), records});
        }
        families = names.size();
    }
    const QList<FontRecord> faces = files.isEmpty() ? FontRecord::read(original) : QList<FontRecord>();
    if (files.isEmpty() && faces.isEmpty()) {
        std::fprintf(stderr, "no faces in %s\n", qPrintable(original));
        return 1;
    }
    for (int copy = 0; !faces.isEmpty() && copy < copies; ++copy) {
        const QString path = folder + QStringLiteral("/copy-%1.%2").arg(copy).arg(QFileInfo(original).suffix());
        if (::link(QFile::encodeName(original).constData(), QFile::encodeName(path).constData()) != 0) {
            std::perror("link");
            return 1;
        }
        QList<FontRecord> records;
        for (FontRecord face : faces) {
            face.url = path;
            face.familyName += QStringLiteral(" %1").arg(copy + 1);
            face.id = FontRecord::makeId(face.url, face.postScriptName);
            records.append(face);
        }
        files.append({path, QDateTime::currentDateTimeUtc(), records});
    }
    if (!faces.isEmpty())
        families = faces.size() * copies;
    w.startLibrary(
        folder, files, [](PreviewSettings &) {},
        [&] { return w.library->scanning().isEmpty() && w.library->visibleFamilies().size() >= families; });
    w.showWindow();
    FamilyCardsView *cards = w.window->browser()->cardsView();

    settle(seconds * 1000);
    const double peak = peakMb();
    malloc_trim(0);
    const double settled = rssMb();
    const double readShown = readMb() - readAtStart;
    const int openShown = fontFilesOpen();

    QScrollBar *bar = cards->verticalScrollBar();
    int openScrolling = 0;
    const auto scrollTo = [&](int y) {
        bar->setValue(y);
        cards->viewport()->repaint();
        settle(30);
        openScrolling = std::max(openScrolling, fontFilesOpen());
    };
    for (int y = 0; y < bar->maximum(); y += 200)
        scrollTo(y);
    for (int y = bar->maximum(); y > 0; y -= 200)
        scrollTo(y);
    bar->setValue(0);
    settle(2000);
    const double peakScrolled = peakMb();
    malloc_trim(0);
    const double scrolled = rssMb();
    const int openScrolled = fontFilesOpen();

    w.window.reset();
    settle(2000);
    malloc_trim(0);
    const double gone = rssMb();
    const int openGone = fontFilesOpen();
    settle(10000);
    const int openLater = fontFilesOpen();

    if (faces.isEmpty())
        std::printf("large-grid: %lld families over the %lld files of %s\n", qlonglong(families),
                    qlonglong(files.size()), qPrintable(original));
    else
        std::printf("large-grid: %lld families over %d copies of %s (%.1f MB each)\n", qlonglong(families), copies,
                    qPrintable(QFileInfo(args.first()).fileName()), QFileInfo(original).size() / 1048576.0);
    std::printf("  shown %d s: peak %.0f MB, settled %.0f MB, read %.0f MB, %d font files open\n", seconds, peak,
                settled, readShown, openShown);
    std::printf("  scrolled to the end and back: peak %.0f MB, settled %.0f MB, read %.0f MB in all, "
                "font files open %d at most, %d at the end\n",
                peakScrolled, scrolled, readMb() - readAtStart, openScrolling, openScrolled);
    std::printf("  window closed: %.0f MB, %d font files open, %d 10 s later\n", gone, openGone, openLater);
    return 0;
}

int largePage(const QStringList &args)
{
    QStringList folders;
    for (const QString &arg : args.mid(1)) {
        if (arg.startsWith(QLatin1String("--")))
            break;
        folders.append(arg);
    }
    if (args.isEmpty() || folders.isEmpty()) {
        std::fprintf(stderr, "usage: bench large-page <family> <folder>... [--sizes N]\n");
        return 1;
    }
    const int sizes = Bench::optionValue(args, QStringLiteral("--sizes"), 40);
    MemoryLibraryWindow w;
    FontFamily family;
    family.name = args.first();
    for (const QString &path : fontFiles(folders))
        for (const FontRecord &face : FontRecord::read(path))
            if (face.familyName == family.name)
                family.faces.append(face);
    if (family.faces.isEmpty()) {
        std::fprintf(stderr, "no face of %s\n", qPrintable(family.name));
        return 1;
    }
    family.id = family.faces.first().familyKey();
    const QString empty = w.dir.filePath(QStringLiteral("Fonts"));
    QDir().mkpath(empty);
    w.startLibrary(empty, {}, [](PreviewSettings &) {}, [&] { return w.library->scanning().isEmpty(); });
    settle(500);
    malloc_trim(0);
    const double before = rssMb();

    QWidget window;
    window.resize(1100, 800);
    window.show();
    settle(200);
    // Each step to the end of the window's next paint.
    const auto step = [&window](const std::function<void()> &change) {
        return Bench::timeMs([&] {
            change();
            window.repaint();
            QCoreApplication::processEvents();
        });
    };
    double read = readMb();
    FamilyDetailPage *page = nullptr;
    double opening = step([&] {
        page = new FamilyDetailPage(family, *w.preview, &window);
        page->resize(window.size());
        page->show();
    });
    // The rows that come over the next moments.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000)
        opening = std::max(opening, step([] {}));
    settle(500);
    const double openRead = readMb() - read;
    const double open = rssMb();
    const int filesOpened = fontFilesOpen();

    read = readMb();
    double longest = 0;
    const double start = w.preview->size();
    for (int i = 1; i <= sizes; ++i)
        longest = std::max(longest, step([&] { w.preview->setSize(start + i); }));
    for (int i = sizes - 1; i >= 0; --i)
        longest = std::max(longest, step([&] { w.preview->setSize(start + i); }));
    settle(500);
    const double dragRead = readMb() - read;
    const double dragged = peakMb();
    const int filesDragged = fontFilesOpen();

    delete page;
    settle(2000);
    malloc_trim(0);
    const double gone = rssMb();
    const int filesGone = fontFilesOpen();
    settle(10000);
    const int filesLater = fontFilesOpen();
    std::printf("large-page: %s, %lld faces in %lld files\n", qPrintable(family.name),
                qlonglong(family.faces.size()), qlonglong(fontFiles(folders).size()));
    std::printf("  opened: longest stop %.0f ms, %.0f MB (%.0f before), read %.0f MB, %d font files open\n", opening,
                open, before, openRead, filesOpened);
    std::printf("  size drag of %d steps and back: longest step %.0f ms, peak %.0f MB, read %.0f MB, "
                "%d font files open\n",
                sizes, longest, dragged, dragRead, filesDragged);
    std::printf("  page gone: %.0f MB, %d font files open, %d 10 s later\n", gone, filesGone, filesLater);
    return 0;
}

int largeSizes(const QStringList &args)
{
    QStringList paths;
    for (const QString &arg : args) {
        if (arg.startsWith(QLatin1String("--")))
            break;
        paths.append(arg);
    }
    const int sizes = Bench::optionValue(args, QStringLiteral("--sizes"), 40);
    QList<FontRecord> records;
    for (const QString &path : std::as_const(paths)) {
        const QList<FontRecord> faces = FontRecord::read(path);
        if (!faces.isEmpty())
            records.append(faces.first());
    }
    if (records.isEmpty()) {
        std::fprintf(stderr, "usage: bench large-sizes <font file>... [--sizes N]\n");
        return 1;
    }
    // A line as a specimen shows it: CJK and Latin.
    const QString text = QStringLiteral("永和九年，岁在癸丑 Hamburgefonstiv 0123");
    FontActivator &activator = FontActivator::shared();
    std::printf("large-sizes: the first face of %lld files at %d sizes, twice\n", qlonglong(records.size()), sizes);
    for (int round = 1; round <= 2; ++round) {
        const double before = readMb();
        double longest = 0;
        int drawn = 0;
        QElapsedTimer clock;
        clock.start();
        for (int step = 0; step < sizes; ++step) {
            for (const FontRecord &record : std::as_const(records)) {
                std::optional<Font> font;
                // The window waits this long for the font, at most 250 ms a
                // file; a font still loading is asked for again.
                for (int tries = 0; tries < 200 && !font; ++tries) {
                    longest = std::max(longest, Bench::timeMs([&] { font = activator.font(record, 24 + step * 0.5); }));
                    if (!font)
                        settle(10);
                }
                if (!font)
                    continue;
                for (quint32 glyph : font->shapeGlyphIds(text))
                    font->glyphPath(glyph);
                ++drawn;
            }
        }
        std::printf("  round %d: %d fonts drawn in %.0f ms, read %.0f MB, longest request %.1f ms, memory %.0f MB\n",
                    round, drawn, double(clock.elapsed()), readMb() - before, longest, rssMb());
    }
    return 0;
}

} // namespace

FL_BENCH("large-grid", "<font file> [--copies N] [--pad MB] [--seconds S]: the grid over N copies of a large file: "
                       "memory shown, scrolled and closed, bytes read",
         largeGrid);
FL_BENCH("large-page", "<family> <folder>... [--sizes N]: a family's detail page opened, a size drag over it, "
                       "and gone: longest stops, memory, bytes read",
         largePage);
FL_BENCH("large-sizes", "<font file>... [--sizes N]: each file's first face at N sizes in turn, twice: bytes read "
                        "and the longest request",
         largeSizes);
