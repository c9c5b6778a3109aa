// The family card, its detail page and the font actions menu:
//
//   bench glyphs-tab <font file> [--all]
//       first tiles after choosing the tab (cold renderer), then every frame
//       while scrolling to the end; --all feeds every covered character of
//       the Basic Multilingual Plane to the tiles instead of the first 600.
//   bench detail-page [folder]...
//       the family of the folders' Noto Sans faces (default
//       /usr/share/fonts/truetype/noto; copies of its files in more folders
//       make a family of that many more faces): the Styles tab opening until
//       every row is made (the window's longest stop and its stops over
//       50 ms, the main thread's processor time, the bytes read by every
//       thread), a rows card expanding, the Styles tab's first paint, each
//       tab switch.
//   bench actions-menu [--families N]
//       the menu for N selected families (5,000), then Set Style and Add
//       Substyle on 1,000 of them.
#include "Bench.h"
#include "LoopGaps.h"
#include "MemoryScanBackend.h"

#include "fontfiles/AppFiles.h"
#include "fontfiles/FaceLookup.h"
#include "fontfiles/FontManager.h"
#include "fontfiles/FontRecord.h"
#include "library/FontSelection.h"
#include "library/Library.h"
#include "mainwindow/FamilyCard.h"
#include "mainwindow/DetailTabs.h"
#include "mainwindow/FamilyDetailPage.h"
#include "mainwindow/FontActionsMenu.h"
#include "mainwindow/GlyphsTab.h"
#include "platform/UserDefaults.h"
#include "platform/text/Font.h"
#include "preferences/PreviewSettings.h"
#include "specimen/SpecimenRenderer.h"
#include "specimen/SpecimenRow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <numeric>

#include <time.h>

namespace {

void settle()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the event loop until `done`, at most `timeoutMs`; whether it is done.
// The loop sleeps between events, as the application's does, so the main
// thread's processor time is the work done.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(2);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// The time, on a running clock, at which a window's first repaint after
// being made finished; -1 until then.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *window, const QElapsedTimer &clock) : m_window(window), m_clock(clock)
    {
        window->installEventFilter(this);
    }
    double ms() const { return m_ms; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || event->type() != QEvent::UpdateRequest || m_ms >= 0)
            return false;
        // Handled here, so the time taken is read as it ends.
        m_window->removeEventFilter(this);
        QCoreApplication::sendEvent(m_window, event);
        m_ms = m_clock.nsecsElapsed() / 1e6;
        return true;
    }

private:
    QWidget *m_window;
    const QElapsedTimer &m_clock;
    double m_ms = -1;
};

// Processor time of the calling thread, in milliseconds.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void isolate(QTemporaryDir &dir)
{
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    AppFiles::resetForTesting();
    UserDefaults::installStandard(UserDefaults::inMemory());
}

// Every covered character from U+0020 to U+FFEF, surrogates excepted, in one section.
GlyphRepertoire::Contents everyCharacter(const FontRecord &face)
{
    GlyphRepertoire::Contents contents;
    const std::optional<Font> font = FaceLookup::open(face, 16);
    if (!font)
        return contents;
    QStringList all;
    for (const auto &[first, last] : font->characterSet().ranges()) {
        for (char32_t c = std::max<char32_t>(first, 0x20); c <= std::min<char32_t>(last, 0xFFEF); ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            all.append(QString::fromUcs4(&c, 1));
        }
    }
    contents.total = int(all.size());
    contents.categories.append({QStringLiteral("Other"), all});
    return contents;
}

int glyphsTab(const QStringList &args)
{
    const QStringList files = args.filter(QRegularExpression(QStringLiteral("^[^-]")));
    const bool all = args.contains(QStringLiteral("--all"));
    const QString path = files.value(0, QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"));
    QList<FontRecord> faces = FontRecord::read(path);
    // The Japanese face of a CJK collection when there is one.
    auto jp = std::find_if(faces.cbegin(), faces.cend(),
                           [](const FontRecord &r) { return r.familyName.contains(QStringLiteral("JP")); });
    if (faces.isEmpty()) {
        std::fprintf(stderr, "no face in %s\n", qPrintable(path));
        return 1;
    }
    const FontRecord face = jp != faces.cend() ? *jp : faces.first();

    GlyphsTab tab;
    tab.resize(960, 720);
    tab.show();
    settle();
    if (all) {
        const GlyphRepertoire::Contents contents = everyCharacter(face);
        tab.setReader([contents](const FontRecord &, QObject *, std::function<void(GlyphRepertoire::Contents)> done) {
            done(contents);
        });
    }
    QElapsedTimer clock;
    double firstTile = -1;
    QObject::connect(&tab, &GlyphsTab::tileRendered, &tab, [&] {
        if (firstTile < 0)
            firstTile = clock.nsecsElapsed() / 1e6;
    });
    clock.start();
    tab.setFace(face);
    waitFor([&] { return tab.shown() > 0; }, 30000);
    const double listed = clock.nsecsElapsed() / 1e6;
    if (!waitFor([&] { return firstTile >= 0; }, 30000)) {
        std::fprintf(stderr, "no tile was drawn\n");
        return 1;
    }
    const auto [shownFirst, shownLast] = tab.visibleRange();
    waitFor([&, shownFirst = shownFirst, shownLast = shownLast] {
        for (int i = shownFirst; i <= shownLast; ++i)
            if (!tab.hasImage(i))
                return false;
        return true;
    }, 30000);
    const double firstView = clock.nsecsElapsed() / 1e6;
    std::printf("glyphs-tab %s: %s, %d characters listed of %d\n", all ? "--all" : "", qPrintable(face.familyName),
                tab.shown(), tab.contents().total);
    std::printf("  characters listed %.1f ms, first tile %.1f ms, all %d tiles in view %.1f ms (goal: first tiles "
                "within 150 ms)\n",
                listed, firstTile, shownLast - shownFirst + 1, firstView);

    // Scroll to the end a frame at a time; a frame is the scroll, the queue
    // and the repaint, then whatever arrived meanwhile.
    QScrollBar *bar = tab.verticalScrollBar();
    std::vector<double> frames;
    const int step = 90;
    for (int value = 0; value <= bar->maximum() + step; value += step) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(std::min(value, bar->maximum()));
        tab.viewport()->repaint();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 4);
        frames.push_back(frame.nsecsElapsed() / 1e6);
    }
    std::sort(frames.begin(), frames.end());
    const double mean = std::accumulate(frames.cbegin(), frames.cend(), 0.0) / double(frames.size());
    const auto over = std::count_if(frames.cbegin(), frames.cend(), [](double ms) { return ms >= 16; });
    std::printf("  %zu frames to the end: mean %.2f ms, median %.2f, p99 %.2f, max %.2f, %lld at 16 ms or more "
                "(goal: every frame under 16 ms)\n",
                frames.size(), mean, frames[frames.size() / 2], frames[std::min(frames.size() - 1, frames.size() * 99 / 100)],
                frames.back(), static_cast<long long>(over));
    std::printf("  pixmaps held %d; renderer cache %.1f MB of %lld MB\n", tab.imageCount(),
                SpecimenRenderer::shared().cachedBytes() / 1048576.0,
                static_cast<long long>(SpecimenRenderer::ByteBudget >> 20));
    return 0;
}

int detailPage(const QStringList &args)
{
    QStringList folders = args.filter(QRegularExpression(QStringLiteral("^[^-]")));
    if (folders.isEmpty())
        folders.append(QStringLiteral("/usr/share/fonts/truetype/noto"));
    QTemporaryDir dir;
    isolate(dir);
    FontFamily family;
    family.name = QStringLiteral("Noto Sans");
    for (const QString &folder : std::as_const(folders)) {
        const QStringList names = QDir(folder).entryList({QStringLiteral("NotoSans-*.ttf")}, QDir::Files, QDir::Name);
        for (const QString &name : names) {
            for (const FontRecord &face : FontRecord::read(QDir(folder).filePath(name)))
                family.faces.append(face);
        }
    }
    if (family.faces.isEmpty()) {
        std::fprintf(stderr, "no NotoSans-*.ttf in %s\n", qPrintable(folders.join(QStringLiteral(", "))));
        return 1;
    }
    family.id = family.faces.first().familyKey();

    Library::Options options;
    options.scanBackend = std::make_shared<MemoryScanBackend>();
    options.builtInRoots = [](BuiltInLibrary) { return QStringList(); };
    Library library(options);
    PreviewSettings preview;
    FontSelection selection;
    FontManager manager;
    std::printf("detail-page: %s, %lld faces\n", qPrintable(family.name), static_cast<long long>(family.faces.size()));

    {
        // The Styles tab's opening, first, so that no font of the family is
        // open yet: from the page's making until every row is made and a
        // second more has passed (the rows' last loads and heights).
        QWidget window;
        window.resize(1100, 800);
        window.show();
        waitFor([] { return false; }, 200);
        const qint64 readBefore = Bench::procField("io", "rchar:");
        const double workBefore = threadCpuMs();
        LoopGaps gaps;
        QElapsedTimer clock;
        clock.start();
        FamilyDetailPage page(family, preview, &window);
        page.resize(window.size());
        page.show();
        const auto *tab = qobject_cast<const StylesTab *>(page.tabWidget());
        waitFor([&] { return tab && tab->specimens().size() == family.faces.size(); }, 600000);
        const double made = clock.nsecsElapsed() / 1e6;
        waitFor([] { return false; }, 1000);
        const double work = threadCpuMs() - workBefore;
        const double read = (Bench::procField("io", "rchar:") - readBefore) / 1048576.0;
        std::printf("  Styles tab opening, until all %lld rows are made (%.1f s) and a second after: longest stop "
                    "%.0f ms, %d stops over 50 ms, main thread %.0f ms of processor, read %.0f MB (goals: the "
                    "longest stop of a page of few styles, the work in proportion to the rows)\n",
                    static_cast<long long>(tab ? tab->specimens().size() : 0), made / 1000, gaps.longest,
                    gaps.over50, work, read);
    }

    {
        // The card as the rows view holds it: a child of a window the size of
        // the view, as tall as its rows, measured again when its height changes.
        QWidget view;
        view.resize(1000, 800);
        FamilyCard card(FamilyCardContext{library, preview, selection, manager, true, nullptr}, &view);
        const auto fit = [&card] { card.resize(1000, card.heightForWidth(1000)); };
        QObject::connect(&card, &FamilyCardView::heightChanged, &card, fit);
        card.setFamily(family, {family});
        fit();
        view.show();
        waitFor([] { return false; }, 200);

        QElapsedTimer clock;
        FirstPaint painted(&view, clock);
        clock.start();
        card.toggleExpand();
        fit();
        const double expanded = clock.nsecsElapsed() / 1e6;
        const qsizetype made = card.rows().size();
        waitFor([&] { return painted.ms() >= 0; }, 10000);
        const auto inView = std::count_if(card.rows().cbegin(), card.rows().cend(),
                                          [&view](const SpecimenRow *row) { return row->y() < view.height(); });
        std::printf("  card expands: %.1f ms to the window's first paint, %lld rows made, %lld of them in view "
                    "(the expand itself %.1f ms) (goal: within 100 ms)\n",
                    painted.ms(), static_cast<long long>(made), static_cast<long long>(inView), expanded);
        waitFor([&] { return card.rows().size() == family.faces.size(); }, 60000);
        std::printf("  all %lld rows made: %.1f ms\n", static_cast<long long>(card.rows().size()),
                    clock.nsecsElapsed() / 1e6);
    }

    // Each figure runs from the change to the end of the window's next paint.
    QWidget window;
    window.resize(1100, 800);
    window.show();
    waitFor([] { return false; }, 200);
    const auto untilPainted = [&window](const std::function<void()> &change) {
        QElapsedTimer clock;
        FirstPaint painted(&window, clock);
        clock.start();
        change();
        waitFor([&] { return painted.ms() >= 0; }, 10000);
        return painted.ms();
    };
    FamilyDetailPage *page = nullptr;
    const double styles = untilPainted([&] {
        page = new FamilyDetailPage(family, preview, &window);
        page->resize(window.size());
        page->show();
    });
    const auto *stylesTab = qobject_cast<const StylesTab *>(page->tabWidget());
    std::printf("  Styles tab, first rows painted: %.1f ms, %lld rows made then (goal: within 200 ms)\n", styles,
                static_cast<long long>(stylesTab ? stylesTab->specimens().size() : 0));
    for (const FamilyDetailPage::Tab tab : {FamilyDetailPage::Tab::waterfall, FamilyDetailPage::Tab::glyphs,
                                            FamilyDetailPage::Tab::alternates, FamilyDetailPage::Tab::about,
                                            FamilyDetailPage::Tab::styles}) {
        // Let the tab's background loads and rows land before the switch.
        waitFor([] { return false; }, 300);
        const double ms = untilPainted([&] { page->setTab(tab); });
        std::printf("  switch to %-10s %.1f ms (goal: within 50 ms)\n", qPrintable(FamilyDetailPage::rawValue(tab)), ms);
    }
    return 0;
}

int actionsMenu(const QStringList &args)
{
    const int count = Bench::optionValue(args, QStringLiteral("--families"), 5000);
    QTemporaryDir dir;
    isolate(dir);
    auto backend = std::make_shared<MemoryScanBackend>();
    const QString folder = dir.filePath(QStringLiteral("fonts"));
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        FontRecord r;
        r.familyName = QStringLiteral("Family %1").arg(i, 5, 10, QLatin1Char('0'));
        r.styleName = QStringLiteral("Regular");
        r.postScriptName = QStringLiteral("Family%1-Regular").arg(i);
        r.url = folder + QStringLiteral("/%1.ttf").arg(i);
        r.id = FontRecord::makeId(r.url, r.postScriptName);
        backend->files[folder].append(ScanSession::File{r.url, QDateTime::currentDateTimeUtc(), {r}});
    }
    Library::Options options;
    options.scanBackend = backend;
    options.builtInRoots = [](BuiltInLibrary) { return QStringList(); };
    Library library(options);
    library.addSource(folder);
    if (!waitFor([&] { return library.scanning().isEmpty() && library.allFamilies().size() >= count; }, 60000)) {
        std::fprintf(stderr, "the library did not build its families\n");
        return 1;
    }
    FontSelection selection;
    FontManager manager;
    const QList<FontFamily> families = library.allFamilies();
    QSet<QString> ids;
    for (const FontFamily &f : families)
        ids.insert(f.id);
    selection.setIds(ids);
    std::printf("actions-menu: %lld families selected\n", static_cast<long long>(families.size()));

    double best = 1e300, bestModel = 1e300;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        const FontActionsModel model = FontActionsModel::make(families.first(), families, ids, manager, library);
        bestModel = std::min(bestModel, clock.nsecsElapsed() / 1e6);
        delete FontActionsMenu::build(model, {library, selection, manager}, nullptr);
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    std::printf("  menu for %lld targets: %.2f ms, of which the model %.2f ms (goal: under 16 ms)\n",
                static_cast<long long>(families.size()), best, bestModel);

    const QList<FontFamily> thousand = families.mid(0, 1000);
    QSet<QString> thousandIds;
    for (const FontFamily &f : thousand)
        thousandIds.insert(f.id);
    const FontActionsModel model = FontActionsModel::make(thousand.first(), families, thousandIds, manager, library);
    const double setStyle = Bench::timeMs([&] { model.setStyle(StyleClass::serif, library); });
    std::printf("  Set Style on %lld targets: %.1f ms (goal: under 500 ms)\n",
                static_cast<long long>(model.targets.size()), setStyle);
    const QString tag = library.substyleVocabulary().first();
    const double addTag = Bench::timeMs([&] { model.toggleSubstyle({tag, false}, library); });
    std::printf("  Add Substyle \"%s\" on %lld targets: %.1f ms (goal: under 500 ms)\n", qPrintable(tag),
                static_cast<long long>(model.targets.size()), addTag);
    return 0;
}

} // namespace

FL_BENCH("glyphs-tab", "<font file> [--all]: Glyphs tab, first tiles and frames scrolling to the end", glyphsTab);
FL_BENCH("detail-page", "[folder]...: Noto Sans card expanding, Styles tab first paint and opening, tab switches",
         detailPage);
FL_BENCH("actions-menu", "[--families N]: font actions menu for N selected families; Set Style and Add Substyle on 1,000",
         actionsMenu);
