// The application shell's windows and sheets:
//
//   bench sheets [runs]   the Preferences window, What's New over 200
//                         releases and the licences sheet, each from
//                         construction to its first painted frame; and one
//                         keystroke in a preset's name field, which rewrites
//                         the presets into a defaults file, to its repaint
//
// Figures are the median and the worst of the runs (5 by default).
#include "Bench.h"

#include "app/Changelog.h"
#include "app/ChangelogSheet.h"
#include "app/LicencesSheet.h"
#include "app/SettingsView.h"
#include "platform/UserDefaults.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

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
    bool painted = false;

protected:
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
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QWidget> widget(make());
    PaintWatch watch;
    widget->installEventFilter(&watch);
    widget->show();
    while (!watch.painted && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return timer.nsecsElapsed() / 1e6;
}

void report(const char *what, QList<double> ms, double goal)
{
    std::sort(ms.begin(), ms.end());
    const double median = ms.at(ms.size() / 2);
    std::printf("  %-40s median %7.1f ms   worst %7.1f ms   (goal < %.0f ms)%s\n", what, median, ms.last(), goal,
                median < goal ? "" : "  OVER");
}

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
    std::unique_ptr<UserDefaults> defaults = UserDefaults::openFile(dir.filePath(QStringLiteral("defaults.json")));
    ViewOptions options(*defaults);
    PreviewSettings preview(*defaults);
    for (int i = 0; i < 5; ++i)
        preview.addUserPreset(QStringLiteral("Preset %1").arg(i), QStringLiteral("Sphinx of black quartz %1").arg(i));
    const Changelog changelog(manyReleases(200));

    QList<double> preferences, whatsNew, licences, keystrokes;
    for (int run = 0; run < runs; ++run) {
        preferences.append(toFirstPaint([&] { return new SettingsView(options, preview); }));
        whatsNew.append(toFirstPaint([&] { return new ChangelogSheet(changelog, QStringLiteral("1.200.0")); }));
        licences.append(toFirstPaint([&] { return new LicencesSheet; }));
    }

    SettingsView view(options, preview);
    view.showTab(SettingsView::Tab::filters);
    view.show();
    view.activateWindow();
    QLineEdit *field = view.findChild<QLineEdit *>(QStringLiteral("presetName"));
    field->setFocus();
    QCoreApplication::processEvents();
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

} // namespace

FL_BENCH("sheets", "[runs]: Preferences, What's New (200 releases) and Licences to first paint; a preset keystroke",
         benchSheets);
