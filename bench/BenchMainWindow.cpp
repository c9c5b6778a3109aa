// The main window:
//   bench window-start [folder] [--runs N]   fresh processes over a warm
//                   metadata cache, each timed from its start to the first
//                   painted cards and to every visible card's image
//   bench window-start [folder] --cold [--runs N]   fresh processes, each
//                   over a fresh cache: the longest stop of the main thread's
//                   event loop from the window's first paint until the scan
//                   has ended and its cards have painted (goals: under 150 ms
//                   on one core, under 50 ms on two; `taskset -c 0` / `-c 0,1`).
//                   FL_BENCH_TRACE=1 has each child print the scan's and the
//                   cards' moments, and each new longest stop's end on the
//                   monotonic clock, which `perf record -k CLOCK_MONOTONIC` uses
//   bench grid-scroll [--families N]         the grid of N made-up families
//                   (5000) in a 1280 x 800 window, images cached, scrolled
//                   end to end: frame times and live card widgets
//   bench search-typing [--families N]       a word typed into the search
//                   field and deleted, each key to the end of the window's
//                   next paint (the event loop's, of what the key made dirty)
// Frames are drawn offscreen, like the tests; figures are printed, never asserted.
#include "Bench.h"
#include "LoopGaps.h"
#include "MemoryLibraryWindow.h"
#include "MemoryScanBackend.h"

#include "design/AppStyle.h"
#include "fontfiles/FontManager.h"
#include "library/FontSelection.h"
#include "library/Library.h"
#include "library/SourceStore.h"
#include "mainwindow/BrowserArea.h"
#include "mainwindow/BrowserToolbar.h"
#include "mainwindow/ContentView.h"
#include "mainwindow/FamilyCardsView.h"
#include "mainwindow/SearchField.h"
#include "platform/Tasks.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"
#include "specimen/SpecimenRenderer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QEventLoop>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const QString s_face = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

struct Spread
{
    double median = 0, p95 = 0, worst = 0;
};

Spread spread(QList<double> ms)
{
    if (ms.isEmpty())
        return {};
    std::sort(ms.begin(), ms.end());
    return {ms.at(ms.size() / 2), ms.at(std::min<qsizetype>(ms.size() - 1, qsizetype(ms.size() * 0.95))), ms.last()};
}

// A window over N families, each one face of the same real file under a
// name of its own, so every card shows the same specimen image: one render,
// then cached. Nothing touches the disk.
struct MadeUpWindow : MemoryLibraryWindow
{
    explicit MadeUpWindow(int families, PreviewSettings::DemoLayout layout)
    {
        const QList<FontRecord> read = FontRecord::read(s_face);
        if (read.isEmpty()) {
            std::fprintf(stderr, "needs %s (fonts-dejavu-core)\n", qPrintable(s_face));
            return;
        }
        // The scans look for the folder itself; its files come from memory.
        const QString folder = dir.filePath(QStringLiteral("Fonts"));
        QDir().mkpath(folder);
        QList<ScanSession::File> files;
        for (int i = 0; i < families; ++i) {
            FontRecord face = read.first();
            face.familyName = QStringLiteral("Family %1").arg(i, 5, 10, QLatin1Char('0'));
            files.append({folder + QStringLiteral("/%1.ttf").arg(i), QDateTime::currentDateTimeUtc(), {face}});
        }
        startLibrary(
            folder, files,
            [layout](PreviewSettings &preview) {
                preview.setDemoLayout(layout);
                preview.setCustomText(QStringLiteral("Hamburgefonstiv"));
                preview.setSample(PreviewSettings::Sample::custom);
            },
            [&] { return library->scanning().isEmpty() && library->visibleFamilies().size() >= families; });
        showWindow();
        // The one image every card shows, rendered before anything is timed.
        SpecimenRenderer::shared().image(read.first(), preview->firstLine(QString()), preview->size(),
                                         window->devicePixelRatioF()).waitForFinished();
        settle();
    }

    bool ok() const { return window && cards(); }
    FamilyCardsView *cards() const { return window->browser()->cardsView(); }

    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            Tasks::pool()->waitForDone(50);
        }
    }
};

int gridScroll(const QStringList &args)
{
    const int families = Bench::optionValue(args, QStringLiteral("--families"), 5000);
    MadeUpWindow w(families, PreviewSettings::DemoLayout::columns);
    if (!w.ok())
        return 1;
    FamilyCardsView *cards = w.cards();
    QScrollBar *bar = cards->verticalScrollBar();
    // A brisk wheel: 200 px a frame, top to bottom.
    QList<double> frames;
    int liveMax = 0, widgetsMax = 0;
    for (int y = 0;; y = std::min(y + 200, bar->maximum())) {
        // The library's own background results (substyle tags of thousands
        // of new families) arrive between frames, not in them.
        QCoreApplication::processEvents();
        frames.append(Bench::timeMs([&] {
            bar->setValue(y);
            cards->viewport()->repaint();
        }));
        liveMax = std::max<int>(liveMax, int(cards->liveCards().size()));
        widgetsMax = std::max(widgetsMax, cards->cardWidgetCount());
        if (y == bar->maximum())
            break;
    }
    const Spread s = spread(frames);
    std::printf("grid-scroll: %d families, %d columns, %lld frames of 200 px\n", families, cards->columns(),
                qlonglong(frames.size()));
    std::printf("  frame ms: median %.2f, 95th %.2f, worst %.2f (goal: 95th under 16)\n", s.median, s.p95, s.worst);
    std::printf("  card widgets: at most %d showing a family, %d in all\n", liveMax, widgetsMax);
    return 0;
}

void typeKey(QLineEdit *edit, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &release);
}

int searchTyping(const QStringList &args)
{
    const int families = Bench::optionValue(args, QStringLiteral("--families"), 5000);
    MadeUpWindow w(families, PreviewSettings::DemoLayout::columns);
    if (!w.ok())
        return 1;
    QLineEdit *edit = w.window->toolbar()->searchField()->lineEdit();
    edit->setFocus();
    MadeUpWindow::settle();
    const QString word = QStringLiteral("family 0421");
    QList<double> typing, deleting;
    for (const QChar c : word)
        typing.append(Bench::msToPaint(w.window.get(), [&] { typeKey(edit, c.toUpper().unicode(), QString(c)); }));
    const qsizetype narrowest = w.window->families().size();
    for (qsizetype i = 0; i < word.size(); ++i)
        deleting.append(Bench::msToPaint(w.window.get(), [&] { typeKey(edit, Qt::Key_Backspace, QString()); }));
    const Spread t = spread(typing), d = spread(deleting);
    std::printf("search-typing: %d families, \"%s\" typed (%lld left) and deleted (%lld back) in the search field\n",
                families, qPrintable(word), qlonglong(narrowest), qlonglong(w.window->families().size()));
    std::printf("  typing   ms per key: median %.2f, worst %.2f\n", t.median, t.worst);
    std::printf("  deleting ms per key: median %.2f, worst %.2f (goal: under 16)\n", d.median, d.worst);
    QStringList each;
    for (double ms : typing + deleting)
        each.append(QString::number(ms, 'f', 1));
    std::printf("  each key: %s\n", qPrintable(each.join(QLatin1Char(' '))));
    return 0;
}

// ---- window-start: one fresh process per run

// Notes the first paint of any card.
class FirstCardPaint : public QObject
{
public:
    std::function<void()> painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (painted && event->type() == QEvent::Paint && qobject_cast<FamilyCardView *>(watched)) {
            painted();
            painted = nullptr;
        }
        return false;
    }
};

// Notes when cards paint: when the cards are there, the shadows behind them
// are drawn as in the program (and with them Qt's own image work).
class CardPaints : public QObject
{
public:
    std::function<void()> painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (painted && event->type() == QEvent::Paint && qobject_cast<FamilyCardView *>(watched))
            painted();
        return false;
    }
};

// In the child of a cold run: the window shown over a cache that is empty,
// so its first scan reads every file; the stops of the event loop from the
// window's first paint until the scan has ended and its families are listed,
// and TailMs after that (the families' first measures and their cards'
// paints), at least until cards have painted.
int windowStartColdChild(const QStringList &args)
{
    constexpr double TailMs = 2000;
    ViewOptions options;
    Library library;
    PreviewSettings preview;
    FontSelection selection;
    FontManager manager;
    if (!args.isEmpty() && !args.first().startsWith(QLatin1String("--")) && library.sources().isEmpty())
        library.addSource(args.first());
    QFontDatabase::families();
    ContentView window({options, library, preview, selection, manager});
    window.show();
    // The window's first paint, a start-up cost of its own, is not a stop.
    QCoreApplication::processEvents();

    LoopGaps gaps;
    const bool trace = gaps.tracing();
    double scanEnd = -1, firstCards = -1;
    int cardPaints = 0;
    CardPaints paints;
    paints.painted = [&] {
        if (firstCards < 0)
            firstCards = gaps.now();
        if (trace && cardPaints % 50 == 0)
            std::fprintf(stderr, "%.1f card paint %d\n", gaps.now(), cardPaints);
        ++cardPaints;
    };
    qApp->installEventFilter(&paints);
    bool sawScan = false, wasScanning = false;
    gaps.beat = [&](double now) {
        const bool scanning = !library.scanning().isEmpty() || library.isBuilding();
        if (trace && scanning != wasScanning)
            std::fprintf(stderr, "%.1f scanning %d building %d families %lld\n", now, int(library.scanning().size()),
                         int(library.isBuilding()), qlonglong(library.visibleFamilies().size()));
        wasScanning = scanning;
        sawScan = sawScan || scanning;
        if (sawScan && !scanning && scanEnd < 0 && !library.visibleFamilies().isEmpty())
            scanEnd = now;
        if (scanEnd >= 0 && now - scanEnd >= TailMs && firstCards >= 0) {
            std::printf("cold gap %.1f at %.1f over50 %d scan-end %.1f cards %.1f paints %d families %lld\n",
                        gaps.longest, gaps.longestAt, gaps.over50, scanEnd, firstCards, cardPaints,
                        qlonglong(window.families().size()));
            std::fflush(stdout);
            _exit(0);
        }
    };
    QTimer::singleShot(600000, [] { _exit(2); });
    return QApplication::exec();
}

// In the child: the application's start-up, then the two moments printed.
int windowStartChild(const QStringList &args)
{
    if (args.contains(QStringLiteral("--cold")))
        return windowStartColdChild(args);
    QElapsedTimer clock;
    clock.start();
    ViewOptions options;
    Library library;
    PreviewSettings preview;
    FontSelection selection;
    FontManager manager;
    if (!args.isEmpty() && !args.first().startsWith(QLatin1String("--")) && library.sources().isEmpty())
        library.addSource(args.first());
    const auto mark = [&clock](const char *stage) {
        std::printf("%s %.1f\n", stage, clock.nsecsElapsed() / 1e6);
        std::fflush(stdout);
    };
    // Qt reads fontconfig's whole list at its first use of a font; done here
    // on its own, so the figures tell it from the window's own work.
    QFontDatabase::families();
    mark("qt-fonts");
    ContentView window({options, library, preview, selection, manager});
    window.show();
    mark("window");
    bool listed = !library.visibleFamilies().isEmpty();
    QObject::connect(&library, &Library::visibleFamiliesChanged, [&] {
        if (!listed && !library.visibleFamilies().isEmpty()) {
            listed = true;
            mark("families");
        }
    });

    bool cardsPainted = false;
    FirstCardPaint firstPaint;
    firstPaint.painted = [&] {
        cardsPainted = true;
        std::printf("cards %.1f\n", clock.nsecsElapsed() / 1e6);
        std::fflush(stdout);
    };
    qApp->installEventFilter(&firstPaint);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        FamilyCardsView *cards = window.browser()->cardsView();
        if (!cardsPainted || !cards)
            return;
        // The cards draw their specimens as live text when they paint: once
        // they painted, the specimens are there.
        const bool all = !cards->liveCards().isEmpty();
        if (all) {
            std::printf("images %.1f families %lld\n", clock.nsecsElapsed() / 1e6, qlonglong(window.families().size()));
            std::fflush(stdout);
            _exit(0);
        }
    });
    check.start(1);
    QTimer::singleShot(120000, [] { _exit(2); });
    return QApplication::exec();
}

// Fresh processes, each over a cache of its own that starts empty.
int windowStartCold(const QStringList &folder, int runs)
{
    QList<double> longest;
    QList<QByteArray> lines;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir;
        QProcess child;
        child.setProcessEnvironment(Bench::childEnvironment(dir.path(), false));
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("window-start-child")} + folder + QStringList{QStringLiteral("--cold")});
        QByteArray found;
        if (child.waitForFinished(660000)) {
            for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
                if (line.startsWith("cold gap "))
                    found = line.trimmed();
        }
        if (found.isEmpty()) {
            std::fprintf(stderr, "window-start --cold: run %d did not finish\n", run);
            return 1;
        }
        const QList<QByteArray> words = found.split(' ');
        longest.append(words.value(2).toDouble());
        lines.append(found);
    }
    const Spread g = spread(longest);
    std::printf("window-start --cold: %s, %d runs from an empty cache, %d cores\n",
                folder.isEmpty() ? "the system's fonts" : qPrintable(folder.first()), runs,
                QThread::idealThreadCount());
    std::printf("  longest stop of the main thread's event loop ms: median %.0f, worst %.0f "
                "(goals: one core under 150, two cores under 50)\n",
                g.median, g.worst);
    std::printf("  each run (ms from the window's first paint: the longest stop began at `at`; the scan ended at\n"
                "  scan-end, the first card painted at cards):\n");
    for (const QByteArray &line : lines)
        std::printf("    %s\n", line.constData() + 5);
    return 0;
}

int windowStart(const QStringList &args)
{
    const bool cold = args.contains(QStringLiteral("--cold"));
    const int runs = Bench::optionValue(args, QStringLiteral("--runs"), cold ? 5 : 7);
    QStringList folder;
    if (!args.isEmpty() && !args.first().startsWith(QLatin1String("--")))
        folder.append(QDir(args.first()).absolutePath());
    if (cold)
        return windowStartCold(folder, runs);
    QTemporaryDir dir;
    const QProcessEnvironment env = Bench::childEnvironment(dir.path(), false);

    QList<double> cards, images;
    // The child's own marks, on its clock: Qt's font list read, the window
    // shown, the first families listed by the library.
    QHash<QByteArray, QList<double>> stages;
    QString families;
    // The first run fills the metadata cache; the others start warm.
    for (int run = 0; run <= runs; ++run) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        double cardsAt = -1, imagesAt = -1;
        QHash<QByteArray, double> marks;
        QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] {
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                const QList<QByteArray> words = line.split(' ');
                if (words.size() == 2 && (words[0] == "qt-fonts" || words[0] == "window" || words[0] == "families"))
                    marks.insert(words[0], words[1].toDouble());
                if (line.startsWith("cards"))
                    cardsAt = clock.nsecsElapsed() / 1e6;
                if (line.startsWith("images")) {
                    imagesAt = clock.nsecsElapsed() / 1e6;
                    families = QString::fromUtf8(line.mid(line.indexOf("families") + 9));
                }
            }
        });
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("window-start-child")} + folder);
        if (!child.waitForFinished(180000) || cardsAt < 0 || imagesAt < 0) {
            std::fprintf(stderr, "window-start: run %d did not finish\n", run);
            return 1;
        }
        if (run > 0) {
            cards.append(cardsAt);
            images.append(imagesAt);
            for (auto it = marks.cbegin(); it != marks.cend(); ++it)
                stages[it.key()].append(it.value());
        }
    }
    const Spread c = spread(cards), i = spread(images);
    std::printf("window-start: %s families (%s), %d warm runs, from process start\n", qPrintable(families),
                folder.isEmpty() ? "the system's fonts" : qPrintable(folder.first()), runs);
    std::printf("  first painted cards ms: median %.0f, worst %.0f (goal at ~800 families: under 400)\n", c.median, c.worst);
    std::printf("  all visible images  ms: median %.0f, worst %.0f\n", i.median, i.worst);
    std::printf("  in the process, medians: Qt's font list read at %.0f, window shown at %.0f, families listed at %.0f\n",
                spread(stages.value("qt-fonts")).median, spread(stages.value("window")).median,
                spread(stages.value("families")).median);
    return 0;
}

} // namespace

FL_BENCH("window-start",
         "[folder] [--cold] [--runs N]: fresh processes over a warm cache, to first cards and their images; "
         "--cold: over an empty cache, the longest stop of the event loop until the scan's cards have painted",
         windowStart);
FL_BENCH("window-start-child", "(run by window-start)", windowStartChild);
FL_BENCH("grid-scroll", "[--families N]: the grid scrolled end to end, frame times and card widgets", gridScroll);
FL_BENCH("search-typing", "[--families N]: a word typed and deleted in the search field, each key to its repaint",
         searchTyping);
