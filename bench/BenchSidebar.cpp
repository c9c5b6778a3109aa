// The source sidebar over a large library: 200 folders (subfolders shown, 20
// of them open), 50 smart collections, drawn offscreen at 230 x 800.
// Medians of: a full repaint; the rebuild and repaint after the family
// counts change; the same when one folder's scan starts and when it ends; a
// page scroll. Folder presence is answered by a checker that counts calls
// made on the main thread: painting must make none.
//
//   bench sidebar [rounds]
#include "Bench.h"

#include "MemoryScanBackend.h"

#include "app/UpdateStatus.h"
#include "design/Symbols.h"
#include "fontfiles/AppFiles.h"
#include "library/Library.h"
#include "library/SourceStore.h"
#include "platform/UserDefaults.h"
#include "preferences/ViewOptions.h"
#include "sidebar/SourceSidebar.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// The memory backend with a gate: a scan of `gated` waits until it opens.
class GatedBackend : public ScanBackend
{
public:
    MemoryScanBackend inner;
    std::atomic<bool> open{true};
    QString gated;

    bool isReadable(const QString &) const override { return true; }
    std::unique_ptr<ScanSession> openSession() override
    {
        return std::make_unique<Session>(this, inner.openSession());
    }

private:
    class Session : public ScanSession
    {
    public:
        Session(GatedBackend *backend, std::unique_ptr<ScanSession> inner) : m_backend(backend), m_inner(std::move(inner)) {}
        void beginRoot(const QString &root, const CancellationToken &token) override
        {
            if (root == m_backend->gated)
                while (!m_backend->open.load())
                    QThread::msleep(1);
            m_inner->beginRoot(root, token);
        }
        std::optional<Event> next() override { return m_inner->next(); }
        void endRoot() override { m_inner->endRoot(); }
        int scannedCount() const override { return m_inner->scannedCount(); }
        void commit(const QStringList &roots, bool complete) override { m_inner->commit(roots, complete); }

    private:
        GatedBackend *m_backend;
        std::unique_ptr<ScanSession> m_inner;
    };
};

FontRecord face(const QString &family, const QString &path)
{
    FontRecord r;
    r.familyName = family;
    r.styleName = QStringLiteral("Regular");
    r.postScriptName = QString(family).remove(QLatin1Char(' ')) + QStringLiteral("-Regular");
    r.url = path;
    r.id = FontRecord::makeId(path, r.postScriptName);
    r.scripts = {Script::latin};
    return r;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

void line(const char *what, const QList<double> &ms)
{
    const double m = median(ms);
    std::printf("  %-46s median %7.3f ms   (goal < 4 ms)%s\n", what, m, m < 4 ? "" : "  OVER");
}

// Runs the event loop until `done` holds, at most 60 s.
void waitFor(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    tick.start();
    loop.exec();
}

int sidebarBench(const QStringList &args)
{
    const int rounds = args.isEmpty() ? 30 : std::max(3, args.first().toInt());
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    AppFiles::resetForTesting();
    UserDefaults::installStandard(UserDefaults::inMemory());
    DS::Symbols::useTheme(QStringLiteral("Adwaita"));

    // 200 folders, each with two subfolders holding a family, one of which
    // has a subfolder of its own.
    auto backend = std::make_shared<GatedBackend>();
    QList<FontSource> sources;
    for (int s = 0; s < 200; ++s) {
        const QString folder = dir.filePath(QStringLiteral("Folder %1").arg(s, 3, 10, QLatin1Char('0')));
        QDir().mkpath(folder);
        sources.append(FontSource::make(folder));
        QList<ScanSession::File> &files = backend->inner.files[folder];
        const QStringList paths{folder + QStringLiteral("/a.ttf"), folder + QStringLiteral("/Serif/b.ttf"),
                                folder + QStringLiteral("/Sans/c.ttf"), folder + QStringLiteral("/Sans/Old/d.ttf")};
        for (int i = 0; i < paths.size(); ++i)
            files.append(ScanSession::File{paths.at(i), QDateTime::currentDateTimeUtc(),
                                           {face(QStringLiteral("F%1 %2").arg(s).arg(i), paths.at(i))}});
    }
    SourceStore::save(sources);

    Library::Options options;
    options.scanBackend = backend;
    options.builtInRoots = [](BuiltInLibrary) { return QStringList(); };
    Library library(options);
    ViewOptions viewOptions;
    library.setShowsSubfolders(true);
    for (int c = 0; c < 50; ++c) {
        SmartCollection collection;
        collection.name = QStringLiteral("Collection %1").arg(c);
        collection.rules.first().text = QString::number(c);
        library.addCollection(collection);
    }
    waitFor([&] { return library.scanning().isEmpty() && !library.folderChildren().isEmpty(); });

    std::atomic<int> presenceOnMain{0};
    QThread *main = QThread::currentThread();
    SourceSidebar::Options sidebarOptions;
    sidebarOptions.presenceChecker = [&presenceOnMain, main](const QString &) {
        if (QThread::currentThread() == main)
            ++presenceOnMain;
        return true;
    };
    UpdateStatus status;
    SourceSidebar sidebar(library, viewOptions, &status, {}, sidebarOptions);
    sidebar.setAttribute(Qt::WA_DontShowOnScreen);
    sidebar.resize(230, 800);
    sidebar.show();
    QCoreApplication::processEvents();
    for (int s = 0; s < 20; ++s) {
        sidebar.toggleFolder(sources.at(s * 10).url);
        sidebar.toggleFolder(sources.at(s * 10).url + QStringLiteral("/Sans"));
    }
    QListView *list = sidebar.list();
    QWidget *viewport = list->viewport();
    const auto repaint = [viewport] { viewport->repaint(); };
    repaint();
    std::printf("sidebar: %d folders (20 open), %lld collections, %d rows, 230 x 800 offscreen\n",
                int(sources.size()), qlonglong(library.collections().size()), list->model()->rowCount());

    QList<double> full, counts, scanStart, scanEnd, scroll;
    QScrollBar *bar = list->verticalScrollBar();
    const QString scanned = sources.at(5).url;
    backend->gated = scanned;
    // Lets the library's own posted work (family builds after a scan) finish
    // before a measurement, so only the sidebar's share is timed.
    const auto settle = [] {
        QEventLoop idle;
        QTimer::singleShot(30, &idle, &QEventLoop::quit);
        idle.exec();
    };
    for (int round = 0; round < rounds; ++round) {
        settle();
        full.append(Bench::timeMs(repaint));

        settle();
        emit library.familyCountsChanged();
        counts.append(Bench::timeMs([&] {
            QCoreApplication::processEvents();
            repaint();
        }));

        settle();
        // Start: the library has marked the folder as scanning and the
        // sidebar's rebuild waits in the event queue.
        backend->open = false;
        library.refreshAfterRemoval({scanned + QStringLiteral("/a.ttf")});
        scanStart.append(Bench::timeMs([&] {
            QCoreApplication::processEvents();
            repaint();
        }));
        // End: the loop stops as soon as the library says so, before the
        // sidebar's rebuild has run.
        QEventLoop ended;
        const auto connection = QObject::connect(&library, &Library::scanningChanged, &ended, [&] {
            if (library.scanning().isEmpty())
                ended.quit();
        });
        backend->open = true;
        ended.exec();
        QObject::disconnect(connection);
        scanEnd.append(Bench::timeMs([&] {
            QCoreApplication::processEvents();
            repaint();
        }));

        settle();
        const int page = bar->pageStep();
        scroll.append(Bench::timeMs([&] {
            bar->setValue(bar->value() + page >= bar->maximum() ? 0 : bar->value() + page);
            repaint();
        }));
    }
    line("full repaint", full);
    line("after familyCountsChanged (rebuild + repaint)", counts);
    line("one folder's scan starts", scanStart);
    line("one folder's scan ends", scanEnd);
    line("page scroll", scroll);
    std::printf("  presence checks made on the main thread: %d\n", presenceOnMain.load());
    return 0;
}

FL_BENCH("sidebar", "the source sidebar over 200 folders and 50 collections: repaint, count change, scan start and end, "
                    "page scroll [rounds]",
         sidebarBench);

} // namespace
