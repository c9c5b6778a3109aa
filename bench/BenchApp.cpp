// The application shell's windows and sheets:
//
//   bench sheets [runs]   the Preferences window, What's New over 200
//                         releases and the licences sheet, each from
//                         construction to its first painted frame; and one
//                         keystroke in a preset's name field, which rewrites
//                         the presets into a defaults file, to its repaint
//
//   bench app-start       the application's start over a library of 787
//                         families (an in-memory scan): each start-up step,
//                         then the main window to its first painted frame,
//                         also counted from the process's start
//
// Figures are the median and the worst of the runs (5 by default).
#include "Bench.h"
#include "MemoryScanBackend.h"

#include "app/Changelog.h"
#include "app/ChangelogSheet.h"
#include "app/FontlarkApp.h"
#include "app/LicencesSheet.h"
#include "app/SettingsView.h"
#include "design/TextStyles.h"
#include "library/SourceStore.h"
#include "mainwindow/ContentView.h"
#include "platform/UserDefaults.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

// Reads the first argument as the run count; a missing, non-numeric or non-positive value gives 5,
// so "bench sheets 0" runs 5 times and "bench sheets 12" runs 12.
int runsFrom(const QStringList &args)
{
    bool ok = false;
    const int runs = args.value(0).toInt(&ok);
    return ok && runs > 0 ? runs : 5;
}

// Counts paint events of one widget tree's top-level window.
class PaintWatch : public QObject
{
public:
    // Set once and never cleared, so each watch serves a single wait for one first paint.
    bool painted = false;

protected:
    // Returns false so the paint still reaches the widget; the filter only records that a paint
    // came.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Milliseconds from making the widget to its first painted frame.
double toFirstPaint(const std::function<QWidget *()> &make)
{
    // The clock starts before `make()`, so construction is part of the figure.
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QWidget> widget(make());
    PaintWatch watch;
    // Installed before `show()`, so the first paint cannot slip past the watch.
    widget->installEventFilter(&watch);
    widget->show();
    // Pumps events in slices of at most 5 ms until the paint or 10 s; a timeout gives about 10000
    // ms, with no separate flag.
    while (!watch.painted && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The figure is taken before the widget's destructor runs at the end of the function, so its
    // teardown is left out.
    return timer.nsecsElapsed() / 1e6;
}

// Takes the list by value, so sorting leaves the caller's list alone; for an even count the median
// is the upper middle one (4 runs: the third smallest), and the list is never empty since there is
// at least one run.
void report(const char *what, QList<double> ms, double goal)
{
    std::sort(ms.begin(), ms.end());
    const double median = ms.at(ms.size() / 2);
    std::printf("  %-40s median %7.1f ms   worst %7.1f ms   (goal < %.0f ms)%s\n", what, median, ms.last(), goal,
                median < goal ? "" : "  OVER");
}

// Newest release first: for 200 releases the headings run from 1.200.0 down to 1.1.0, with a
// two-digit month from 1 + i % 12 (i = 200 gives "09"), three wrapping items under New and one
// under Fixed.
QString manyReleases(int count)
{
    QString text = QStringLiteral("# What's New\n\n");
    for (int i = count; i > 0; --i) {
        text += QStringLiteral("## 1.%1.0 \u2014 2026-%2-01\n### New\n").arg(i).arg(1 + i % 12, 2, 10, QLatin1Char('0'));
        for (int item = 0; item < 3; ++item)
            text += QStringLiteral("- Release %1 brings change %2, described in a sentence long enough to wrap "
                                   "onto a second line of the sheet.\n").arg(i).arg(item);
        text += QStringLiteral("### Fixed\n- A fault of release %1 is mended.\n").arg(i - 1);
    }
    return text;
}

int benchSheets(const QStringList &args)
{
    const int runs = runsFrom(args);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QTemporaryDir dir;
    // A defaults file in the temporary folder, so the preset rewrites in the keystroke test go to
    // disk and not to the user's settings.
    std::unique_ptr<UserDefaults> defaults = UserDefaults::openFile(dir.filePath(QStringLiteral("defaults.json")));
    ViewOptions options(*defaults);
    PreviewSettings preview(*defaults);
    for (int i = 0; i < 5; ++i)
        preview.addUserPreset(QStringLiteral("Preset %1").arg(i), QStringLiteral("Sphinx of black quartz %1").arg(i));
    // Parsed once, outside the timed loop, so only the sheet's making and painting are measured.
    const Changelog changelog(manyReleases(200));

    QList<double> preferences, whatsNew, licences, keystrokes;
    // Each run makes a fresh window of each kind, times it to its first paint, then deletes it.
    for (int run = 0; run < runs; ++run) {
        preferences.append(toFirstPaint([&] { return new SettingsView(options, preview); }));
        whatsNew.append(toFirstPaint([&] { return new ChangelogSheet(changelog, QStringLiteral("1.200.0")); }));
        licences.append(toFirstPaint([&] { return new LicencesSheet; }));
    }

    SettingsView view(options, preview);
    view.showTab(SettingsView::Tab::filters);
    view.show();
    view.activateWindow();
    // The field is found by its object name; the empty `processEvents()` after the focus drains
    // the showing's posted work, keeping it out of the first keystroke.
    QLineEdit *field = view.findChild<QLineEdit *>(QStringLiteral("presetName"));
    field->setFocus();
    QCoreApplication::processEvents();
    // Twenty keystrokes per run; each press and release is delivered at once, and the following
    // `processEvents()` puts the rewrite and repaint in the figure.
    for (int i = 0; i < 20 * runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
        QCoreApplication::processEvents();
        keystrokes.append(timer.nsecsElapsed() / 1e6);
    }

    std::printf("sheets, %d runs (%s platform)\n", runs, qPrintable(QGuiApplication::platformName()));
    report("Preferences to first paint", preferences, 100);
    report("What's New, 200 releases, to first paint", whatsNew, 100);
    report("Licences to first paint", licences, 100);
    report("keystroke in a preset row", keystrokes, 16);
    return 0;
}

// Milliseconds since the process started, from /proc (to 10 ms).
double sinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat")), uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command's closing parenthesis; starttime is the
    // 22nd field of the line, the 20th of these.
    const QByteArray line = stat.readAll();
    // `lastIndexOf` finds the command's closing parenthesis even when the name holds spaces or
    // parentheses; +2 skips the ") " so index 0 is the third field.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Start time is in clock ticks since boot and uptime is in seconds since boot: with 100 ticks
    // per second, a start at 150 ticks (1.50 s) and an uptime of 1.85 give 350 ms.
    const double started = fields.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    const double now = uptime.readAll().split(' ').value(0).toDouble();
    return (now - started) * 1000;
}

int benchAppStart(const QStringList &)
{
    // As main() does before the application object.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setFont(DS::Text::body());
    QTemporaryDir dir;
    // Keeps the source list that `SourceStore::save` writes, and the app's settings, inside the
    // temporary folder.
    Bench::useOwnFolders(dir);

    // 787 families of two to four faces in one folder.
    const QString folder = dir.filePath(QStringLiteral("fonts"));
    QDir().mkpath(folder);
    auto backend = std::make_shared<MemoryScanBackend>();
    const QStringList styles{QStringLiteral("Regular"), QStringLiteral("Bold"), QStringLiteral("Italic"),
                             QStringLiteral("Bold Italic")};
    // Families get 2, 3 or 4 faces by `family % 3`: 263 families of two, 262 of three and 262 of
    // four, 2360 faces in all.
    for (int family = 0; family < 787; ++family) {
        for (int s = 0; s < 2 + family % 3; ++s) {
            FontRecord face;
            face.familyName = QStringLiteral("Start Family %1").arg(family);
            face.styleName = styles.at(s);
            face.postScriptName = QStringLiteral("StartFamily%1-%2").arg(family).arg(s);
            face.url = folder + QStringLiteral("/f%1-%2.ttf").arg(family).arg(s);
            face.id = FontRecord::makeId(face.url, face.postScriptName);
            face.scripts = {Script::latin};
            // No font file is written; the in-memory backend answers the scan of the folder with
            // one face per listed file.
            backend->files[folder].append({face.url, QDateTime::currentDateTimeUtc(), {face}});
        }
    }
    SourceStore::save({FontSource::make(folder)});

    FontlarkApp::Config config;
    config.library.scanBackend = backend;
    // No built-in folders, so the saved folder is the only source scanned.
    config.library.builtInRoots = [](BuiltInLibrary) { return QStringList(); };
    const double beforeApp = sinceProcessStart();
    QElapsedTimer timer;
    timer.start();
    FontlarkApp app(config);
    // `steps` is the application's construction alone; `built` adds showing the main window, and
    // `window` adds the event loop up to its first paint.
    const double steps = timer.nsecsElapsed() / 1e6;
    app.showMainWindow();
    const double built = timer.nsecsElapsed() / 1e6;
    PaintWatch watch;
    app.mainWindow()->installEventFilter(&watch);
    while (!watch.painted && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double window = timer.nsecsElapsed() / 1e6;
    const double fromProcessStart = sinceProcessStart();

    std::printf("app-start, 787 families (%s platform)\n", qPrintable(QGuiApplication::platformName()));
    double withoutLibrary = 0;
    for (const FontlarkApp::Step &step : app.steps()) {
        std::printf("  step %-36s %7.2f ms\n", qPrintable(step.name), step.ms);
        // The library step is left out of the sum that is held to the 20 ms goal.
        if (step.name != QLatin1String("library"))
            withoutLibrary += step.ms;
    }
    std::printf("  %-41s %7.2f ms   (goal < 20 ms)%s\n", "every step but the library's", withoutLibrary,
                withoutLibrary < 20 ? "" : "  OVER");
    std::printf("  %-41s %7.2f ms\n", "all steps", steps);
    std::printf("  %-41s %7.1f ms\n", "to the main window built and shown", built);
    std::printf("  %-41s %7.1f ms\n", "to the main window's first paint", window);
    std::printf("  %-41s %7.0f ms   (goal < 250 ms; process start to the application %.0f ms)%s\n",
                "process start to the first paint", fromProcessStart, beforeApp,
                fromProcessStart < 250 ? "" : "  OVER");
    return 0;
}

} // namespace

// Static registrations run before `main`, so each command is known by name with its help line.
FL_BENCH("app-start", ": start-up steps over 787 families, then the main window to its first paint", benchAppStart);
FL_BENCH("sheets", "[runs]: Preferences, What's New (200 releases) and Licences to first paint; a preset keystroke",
         benchSheets);
