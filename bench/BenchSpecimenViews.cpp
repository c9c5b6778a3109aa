// The specimen views under load, with the faces opened beforehand:
//   - 100 one-line 48-point image specimens going to 60 points: time until
//     the last new image is painted (goal: the 40 ms pause + 33 ms);
//   - a fling: the 100 handed other faces every 8 ms for 2 s: renders started
//     meanwhile, stale faces shown, the longest frame, and the final images;
//   - typing into a 48-point live specimen: key to painted, alone and with 100
//     specimens following (goals 4 and 16 ms);
//   - a size drag over 100 live specimens and an axis-slider step (goals 33
//     and 16 ms), Font::open of a TrueType face and of a WOFF2, a pasted text
//     of 100,000 characters, and the memory after the drags;
//   - wrapping in the main window's grid of cards, each card a face of its
//     own, with a custom text of 5,000 and of 40,000 characters: the longest
//     stop of the main thread as wrapping is switched on, off and on again,
//     and as a key is typed into a card (goal: each under 100 ms).
//
//   bench specimen-views [font folder] [parts: images,live,drag,fonts,wrap] [--chars N]
// Scale 2: QT_SCALE_FACTOR=2 bench specimen-views. Given a platform
// (QT_QPA_PLATFORM=xcb) the windows stay open for a person to try the views.
#include "Bench.h"

#include "MemoryLibraryWindow.h"
#include "MemoryScanBackend.h"

#include "design/AppStyle.h"
#include "fontfiles/FontActivator.h"
#include "fontfiles/FontManager.h"
#include "fontfiles/FontRecord.h"
#include "library/FontSelection.h"
#include "library/Library.h"
#include "mainwindow/BrowserArea.h"
#include "mainwindow/ContentView.h"
#include "mainwindow/FamilyCardsView.h"
#include "platform/UserDefaults.h"
#include "platform/text/Font.h"
#include "platform/text/FontFile.h"
#include "platform/text/FontTag.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"
#include "specimen/EditableSpecimen.h"
#include "specimen/SpecimenImage.h"
#include "specimen/SpecimenRenderer.h"
#include "specimen/SpecimenTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QScrollArea>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int Count = 100;
const QString Line = QStringLiteral("Sphinx of black quartz, judge my vow");

// Up to `limit` faces of the folder's TrueType and OpenType files, one per
// file, spread evenly over the sorted list (so over many families, not the
// first few folders).
QList<FontRecord> facesIn(const QString &folder, int limit)
{
    QList<FontRecord> faces;
    QStringList files;
    QDirIterator it(folder, {"*.ttf", "*.otf"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    const qsizetype stride = std::max<qsizetype>(1, files.size() / limit);
    for (qsizetype i = 0; i < files.size(); i += stride) {
        const QString &path = files.at(i);
        const QList<FontDescriptor> descriptors = FontFile::read(path).descriptors();
        if (descriptors.isEmpty() || descriptors.first().postScriptName.isEmpty())
            continue;
        FontRecord record;
        record.url = path;
        record.postScriptName = descriptors.first().postScriptName;
        record.familyName = descriptors.first().familyName;
        record.id = FontRecord::makeId(path, record.postScriptName);
        faces.append(record);
        if (faces.size() == limit)
            break;
    }
    return faces;
}

double rssMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// One key press and release, as the keyboard sends them.
void sendKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Paints the window now (what the next frame would show).
void paintNow(QWidget &window)
{
    window.repaint();
}

void waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

struct Stats
{
    QList<double> values;
    void add(double v) { values.append(v); }
    double max() const { return values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend()); }
    double median() const
    {
        if (values.isEmpty())
            return 0;
        QList<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted.at(sorted.size() / 2);
    }
};

// ---- Image specimens -----------------------------------------------------------

struct ImageGrid
{
    QWidget window;
    QList<SpecimenImage *> views;
    int delivered = 0;

    explicit ImageGrid(const QList<FontRecord> &faces)
    {
        auto *layout = new QGridLayout(&window);
        layout->setSpacing(4);
        for (int i = 0; i < Count; ++i) {
            auto *view = new SpecimenImage;
            view->setFixedSize(560, 74);
            view->setRecord(faces.at(i % faces.size()));
            view->setText(Line);
            view->setPointSize(48);
            view->onNaturalHeight = [this](qreal) { ++delivered; };
            layout->addWidget(view, i / 2, i % 2);
            views.append(view);
        }
        window.show();
    }
};

void benchImages(const QList<FontRecord> &faces)
{
    ImageGrid grid(faces);
    const double scale = grid.views.first()->devicePixelRatioF();
    std::printf("image specimens: %d one-line 48-pt images of %lld faces, scale %.2g\n", Count,
                qlonglong(std::min<qsizetype>(faces.size(), Count)), scale);
    waitUntil([&] { return grid.delivered >= Count; }, 60000);
    paintNow(grid.window);

    // 48 -> 60: every image is a new render.
    grid.delivered = 0;
    QElapsedTimer timer;
    timer.start();
    for (SpecimenImage *view : grid.views)
        view->setPointSize(60);
    const double setMs = timer.nsecsElapsed() / 1e6;
    waitUntil([&] { return grid.delivered >= Count; }, 60000);
    paintNow(grid.window);
    const double lastPainted = timer.nsecsElapsed() / 1e6;
    std::printf("  size 48 -> 60: setting %.2f ms; last image painted after %.1f ms "
                "(goal 40 + 33 = 73 ms; %.2f ms per render after the pause)\n",
                setMs, lastPainted, std::max(0.0, lastPainted - SpecimenImage::PauseMs) / Count);

    // Again from the renderer's cache: the pause alone.
    grid.delivered = 0;
    timer.restart();
    for (SpecimenImage *view : grid.views)
        view->setPointSize(48);
    waitUntil([&] { return grid.delivered >= Count; }, 60000);
    paintNow(grid.window);
    std::printf("  back to 48 (cached): last image painted after %.1f ms\n", timer.nsecsElapsed() / 1e6);

    // A fling: each view handed another face every 8 ms for 2 s (a pooled
    // list scrolling fast). Nothing should render until the views rest.
    const int rendersBefore = [&] {
        int n = 0;
        for (SpecimenImage *view : grid.views)
            n += view->renderCount();
        return n;
    }();
    Stats frames;
    int stale = 0;
    int tick = 0;
    QElapsedTimer fling;
    fling.start();
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    pace.setInterval(8);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        QElapsedTimer frame;
        frame.start();
        ++tick;
        for (int i = 0; i < Count; ++i) {
            SpecimenImage *view = grid.views[i];
            view->setRecord(faces.at((i + tick * 7) % faces.size()));
            // A pooled view never shows the face it had before.
            if (!view->image().isNull())
                ++stale;
        }
        paintNow(grid.window);
        frames.add(frame.nsecsElapsed() / 1e6);
    });
    pace.start();
    waitUntil([&] { return fling.elapsed() >= 2000; }, 3000);
    pace.stop();
    int rendersDuring = -rendersBefore;
    for (SpecimenImage *view : grid.views)
        rendersDuring += view->renderCount();
    grid.delivered = 0;
    QElapsedTimer rest;
    rest.start();
    waitUntil([&] { return grid.delivered >= Count; }, 60000);
    paintNow(grid.window);
    std::printf("  fling (%d re-targets of %d views, every 8 ms for 2 s): %d renders started meanwhile, "
                "%d stale faces shown, frames median %.2f ms, longest %.2f ms (goal 16); "
                "final images painted %.1f ms after the last re-target\n",
                tick, Count, rendersDuring, stale, frames.median(), frames.max(), rest.nsecsElapsed() / 1e6);
}

// ---- Live specimens -------------------------------------------------------------

// Live specimens in a window of the main window's size: a grid of four
// columns in a scroll area, as the browser shows cards; every specimen follows
// the settings, the visible ones paint.
struct LiveGrid
{
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    PreviewSettings preview {*defaults};
    QScrollArea window;
    QList<EditableSpecimen *> specimens;

    LiveGrid(const QList<FontRecord> &faces, int count)
    {
        window.resize(1280, 800);
        window.setWidgetResizable(true);
        auto *content = new QWidget;
        auto *layout = new QGridLayout(content);
        layout->setSpacing(16);
        preview.setEdited(Line);
        for (int i = 0; i < count; ++i) {
            auto *specimen = new EditableSpecimen(preview);
            specimen->setRecord(faces.at(i % faces.size()));
            specimen->setFamilyName(faces.at(i % faces.size()).familyName);
            specimen->setPointSize(48);
            layout->addWidget(specimen, i / 4, i % 4);
            specimens.append(specimen);
        }
        window.setWidget(content);
        window.show();
        QCoreApplication::processEvents();
        paintNow(window);
    }

    int visibleCount() const
    {
        int visible = 0;
        for (const EditableSpecimen *specimen : specimens)
            visible += !specimen->visibleRegion().isEmpty();
        return visible;
    }
};

Stats typeKeys(LiveGrid &column, const QString &keys, Stats *handling = nullptr)
{
    SpecimenTextView *view = column.specimens.first()->textView();
    view->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    sendKey(view, Qt::Key_End);
    Stats stats;
    for (QChar c : keys) {
        QElapsedTimer timer;
        timer.start();
        sendKey(view, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A + (c.toUpper().unicode() - 'A'), {},
                QString(c));
        if (handling)
            handling->add(timer.nsecsElapsed() / 1e6);
        paintNow(column.window);
        stats.add(timer.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }
    return stats;
}

void benchLive(const QList<FontRecord> &faces, const QStringList &parts)
{
    std::printf("live specimens (48 pt, defaults kept in memory)\n");
    {
        LiveGrid one(faces, 1);
        const Stats alone = typeKeys(one, QStringLiteral(" and the five boxing wizards"));
        std::printf("  typing, one specimen: key to painted median %.2f ms, longest %.2f ms (goal 4)\n",
                    alone.median(), alone.max());
    }
    LiveGrid column(faces, Count);
    std::printf("  %d specimens in a 1280 x 800 scroll area, %d of them visible\n", Count, column.visibleCount());
    Stats handling;
    const Stats following = typeKeys(column, QStringLiteral(" and the five boxing wizards"), &handling);
    std::printf("  typing, %d specimens following: median %.2f ms (%.2f ms before painting), longest %.2f ms (goal 16)\n",
                Count, following.median(), handling.median(), following.max());

    if (!parts.contains(QLatin1String("drag")))
        return;
    // A size drag: 10 -> 200 in steps of 2, every specimen a new font.
    Stats steps;
    for (int size = 10; size <= 200; size += 2) {
        QElapsedTimer timer;
        timer.start();
        for (EditableSpecimen *specimen : column.specimens)
            specimen->setPointSize(size);
        QCoreApplication::processEvents();
        paintNow(column.window);
        steps.add(timer.nsecsElapsed() / 1e6);
    }
    std::printf("  size drag 10 -> 200 over %d specimens: step median %.1f ms, longest %.1f ms (goal 33); "
                "fonts cached %d; memory %.0f MB\n",
                Count, steps.median(), steps.max(), FontActivator::shared().cachedFontCount(), rssMegabytes());
    for (EditableSpecimen *specimen : column.specimens)
        specimen->setPointSize(48);
    QCoreApplication::processEvents();

    // An axis slider step on one specimen of a variable face, if there is one.
    const auto variable = std::find_if(faces.cbegin(), faces.cend(), [](const FontRecord &r) {
        const QList<FontDescriptor> d = FontFile::read(r.url).descriptors();
        return !d.isEmpty() && !Font::open(d.first(), 12).variationAxes().isEmpty();
    });
    if (variable != faces.cend()) {
        EditableSpecimen *specimen = column.specimens.first();
        specimen->setRecord(*variable);
        const QList<FontVariationAxis> axes =
            Font::open(FontFile::read(variable->url).descriptors().first(), 12).variationAxes();
        const FontVariationAxis axis = axes.first();
        Stats slider;
        for (int i = 0; i <= 100; ++i) {
            QElapsedTimer timer;
            timer.start();
            specimen->setVariation(axis.tag, axis.minimum + (axis.maximum - axis.minimum) * i / 100);
            paintNow(column.window);
            slider.add(timer.nsecsElapsed() / 1e6);
        }
        std::printf("  axis slider, 100 steps on %s: median %.2f ms, longest %.2f ms (goal 16); memory %.0f MB\n",
                    qPrintable(variable->postScriptName), slider.median(), slider.max(), rssMegabytes());
    }

    // A pasted text of 100,000 characters, every specimen following.
    QString pasted;
    while (pasted.size() < 100000)
        pasted += Line + QLatin1Char(' ');
    pasted.truncate(100000);
    QGuiApplication::clipboard()->setText(pasted);
    SpecimenTextView *view = column.specimens.first()->textView();
    view->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    sendKey(view, Qt::Key_A, Qt::ControlModifier);
    sendKey(view, Qt::Key_V, Qt::ControlModifier);
    paintNow(column.window);
    std::printf("  paste of 100,000 characters with %d specimens following: painted after %.0f ms "
                "(goal: within a second); memory %.0f MB\n",
                Count, timer.nsecsElapsed() / 1e6, rssMegabytes());
}

// ---- Wrapping in the grid of cards ------------------------------------------------

// The longest stretch the main thread spends away from the event loop, over
// `act` and the `settleMs` after it: a zero timer notes every turn of the
// loop, and the widest gap between two notes is the longest time the window
// could neither paint nor take input.
double longestStop(const std::function<void()> &act, int settleMs)
{
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 widest = 0;
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        widest = std::max(widest, now - last);
        last = now;
    });
    beat.start();
    last = clock.nsecsElapsed();
    act();
    QEventLoop loop;
    QTimer::singleShot(settleMs, &loop, &QEventLoop::quit);
    loop.exec();
    return widest / 1e6;
}

// The main window over a library of the faces' files, each face's family a
// card of its own, as a person sees it: sidebar, grid and panel, 1280 x 800.
struct CardWindow : MemoryLibraryWindow
{
    CardWindow(const QString &folder, const QList<FontRecord> &faces)
    {
        QList<ScanSession::File> files;
        QSet<QString> seen;
        for (const FontRecord &face : faces) {
            if (seen.contains(face.url))
                continue;
            seen.insert(face.url);
            files.append({face.url, QDateTime::currentDateTimeUtc(), FontRecord::read(face.url)});
        }
        startLibrary(
            folder, files,
            [](PreviewSettings &preview) { preview.setDemoLayout(PreviewSettings::DemoLayout::columns); },
            [&] { return library->scanning().isEmpty() && !library->visibleFamilies().isEmpty(); });
        showWindow();
        settle(1000);
    }

    FamilyCardsView *cards() const { return window->browser()->cardsView(); }

    static void settle(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

QString longText(int length)
{
    const QString words = QStringLiteral("Sphinx of black quartz, judge my vow. The five boxing wizards jump quickly. "
                                         "How vexingly quick daft zebras jump! ");
    QString text;
    while (text.size() < length)
        text += words;
    text.truncate(length);
    return text;
}

void benchWrap(const QString &folder, const QList<FontRecord> &faces, const QList<int> &lengths)
{
    CardWindow w(folder, faces);
    if (!w.cards()) {
        std::fprintf(stderr, "no grid of cards\n");
        return;
    }
    std::printf("wrapping in the grid: %lld families, %d columns, 48 pt, 1280 x 800 window\n",
                qlonglong(w.window->families().size()), w.cards()->columns());
    const int settleMs = 3000;
    for (int length : lengths) {
        PreviewSettings &preview = *w.preview;
        preview.setWrapsSample(false);
        preview.setSample(PreviewSettings::Sample::familyName);
        CardWindow::settle(500);
        const double set = longestStop([&] {
            preview.setCustomText(longText(length));
            preview.setSample(PreviewSettings::Sample::custom);
        }, settleMs);
        const double on = longestStop([&] { preview.setWrapsSample(true); }, settleMs);
        const int cardHeight = w.cards()->liveCards().isEmpty() ? 0 : w.cards()->liveCards().first()->height();
        const double off = longestStop([&] { preview.setWrapsSample(false); }, settleMs);
        const double again = longestStop([&] { preview.setWrapsSample(true); }, settleMs);
        // A key typed at the end of the first visible line of a card.
        double typing = 0;
        if (!w.cards()->liveCards().isEmpty()) {
            SpecimenTextView *view = w.cards()->liveCards().first()->findChild<SpecimenTextView *>();
            view->setFocus(Qt::MouseFocusReason);
            CardWindow::settle(300);
            sendKey(view, Qt::Key_End);
            for (const QChar c : QStringLiteral("ab")) {
                typing = std::max(typing, longestStop([&] {
                    sendKey(view, Qt::Key_A + (c.unicode() - 'a'), {}, QString(c));
                }, 1000));
            }
            w.window->setFocus();
            CardWindow::settle(500);
        }
        std::printf("  %d characters: longest main-thread stop (goal 100 ms each): text set %.0f ms, "
                    "wrapping on %.0f ms, off %.0f ms, on again %.0f ms, a key typed in a card %.0f ms; "
                    "wrapped card %d px high, %lld cards live; memory %.0f MB\n",
                    length, set, on, off, again, typing, cardHeight,
                    qlonglong(w.cards()->liveCards().size()), rssMegabytes());
    }
}

void benchOpen()
{
    const QStringList files {QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                             QStringLiteral("/usr/share/fonts/woff/material-design-icons-iconfont/MaterialIcons-Regular.woff2")};
    for (const QString &path : files) {
        const QList<FontDescriptor> faces = FontFile::read(path).descriptors();
        if (faces.isEmpty())
            continue;
        const int runs = 200;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < runs; ++i)
            Font::open(faces.first(), 48 + i).glyphForCharacter('a');
        std::printf("  Font::open of %s (%lld KB): %.0f us\n", qPrintable(path.section('/', -1)),
                    qlonglong(QFile(path).size() / 1024), timer.nsecsElapsed() / 1e3 / runs);
    }
}

int benchSpecimenViews(const QStringList &args)
{
    const QString folder = args.value(0, QStringLiteral("/usr/share/fonts/truetype"));
    const QStringList parts = args.value(1, QStringLiteral("images,live,drag,fonts,wrap")).split(QLatin1Char(','));
    const QList<FontRecord> faces = facesIn(folder, Count);
    if (faces.isEmpty()) {
        std::fprintf(stderr, "no faces in %s\n", qPrintable(folder));
        return 1;
    }
    // Faces opened beforehand: registered, and each renderer font made once.
    for (const FontRecord &face : faces) {
        FontActivator::shared().font(face, 48);
        SpecimenRenderer::shared().image(face, QStringLiteral("H"), 48, 1).waitForFinished();
    }
    std::printf("specimen-views: %lld faces from %s; memory %.0f MB\n", qlonglong(faces.size()), qPrintable(folder),
                rssMegabytes());
    if (parts.contains(QLatin1String("images")))
        benchImages(faces);
    if (parts.contains(QLatin1String("live")))
        benchLive(faces, parts);
    if (parts.contains(QLatin1String("wrap")))
        benchWrap(folder, faces, args.contains(QLatin1String("--chars"))
                      ? QList<int>{Bench::optionValue(args, QStringLiteral("--chars"), 5000)} : QList<int>{5000, 40000});
    if (parts.contains(QLatin1String("fonts"))) {
        std::printf("fonts\n");
        benchOpen();
    }
    std::printf("memory at the end: %.0f MB\n", rssMegabytes());

    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        // A person can try the views: a column of live specimens.
        LiveGrid column(faces, 40);
        column.window.setWindowTitle(QStringLiteral("Specimen views"));
        return QApplication::exec();
    }
    return 0;
}

FL_BENCH("specimen-views", "[font folder] [parts] [--chars N]: image and live specimens under load (sizes, flings, typing, drags, "
                           "wrapping long texts in the grid)",
         benchSpecimenViews);

} // namespace
