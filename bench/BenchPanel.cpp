// The filter panel inside the main window, offscreen at 1280 × 800, over a
// library of made-up families (in memory, in eight folders):
//
//   bench panel-filter [--families N] [--runs R]
//       a click on a Styles row of the Filters tab, to the end of the
//       browser's next paint (the click sets or clears the style filter);
//       and selecting All Fonts after a folder, to the end of the Filters
//       tab's next paint (hundreds of designers listed anew)
//
// The clicks are mouse events sent to the row, as a test sends them.
// Figures are the median and the worst of the runs (21 by default).
#include "Bench.h"
#include "MemoryScanBackend.h"

#include "design/AppStyle.h"
#include "fontfiles/AppFiles.h"
#include "fontfiles/FontManager.h"
#include "library/FontSelection.h"
#include "library/Library.h"
#include "library/SeededGenerator.h"
#include "mainwindow/BrowserArea.h"
#include "mainwindow/ContentView.h"
#include "platform/UserDefaults.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"
#include "sidebar/FacetRows.h"
#include "sidebar/FilterInspector.h"
#include "sidebar/FiltersTab.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// `count` families of one to four faces under `folders`, with 600
// designers (some of one family only), every licence and style class.
void fill(MemoryScanBackend &backend, const QStringList &folders, int count)
{
    SeededGenerator random(11);
    const QList<License> licenses = License::allCases();
    const QList<StyleClass> styles = StyleClass::allCases();
    const QStringList styleNames{QStringLiteral("Regular"), QStringLiteral("Italic"), QStringLiteral("Bold"),
                                 QStringLiteral("Bold Italic")};
    for (int i = 0; i < count; ++i) {
        const QString folder = folders.at(i % folders.size());
        const QString name = QStringLiteral("Family %1").arg(i, 5, 10, QLatin1Char('0'));
        const QString designer = QStringLiteral("Designer %1").arg(random.next(600));
        const int faces = int(1 + random.next(4));
        for (int f = 0; f < faces; ++f) {
            FontRecord face;
            face.familyName = name;
            face.styleName = styleNames.at(f);
            face.postScriptName = QString(name).remove(u' ') + u'-' + QString(face.styleName).remove(u' ');
            face.url = folder + u'/' + face.postScriptName + (i % 3 ? u".otf"_qs : u".ttf"_qs);
            face.id = FontRecord::makeId(face.url, face.postScriptName);
            face.scripts = {Script::latin};
            if (random.next(4) == 0)
                face.scripts.insert(Script::cyrillic);
            face.designer = designer;
            face.license = licenses.at(qsizetype(random.next(quint64(licenses.size()))));
            face.styleSmart = face.styleFromFile = styles.at(i % styles.size());
            backend.files[folder].append(
                ScanSession::File{face.url, QDateTime::fromSecsSinceEpoch(1'600'000'000 + i, Qt::UTC), {face}});
        }
    }
}

void report(const char *what, QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const double median = ms.at(ms.size() / 2);
    std::printf("  %-52s median %7.1f ms   worst %7.1f ms   (goal < 16 ms)%s\n", what, median, ms.last(),
                median < 16 ? "" : "  OVER");
}

void click(QWidget *widget, const QPoint &pos)
{
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

int benchPanelFilter(const QStringList &args)
{
    const int count = Bench::optionValue(args, QStringLiteral("--families"), 5000);
    const int runs = Bench::optionValue(args, QStringLiteral("--runs"), 21);
    // The application's own style: its slim scroll bars are what the user sees painted.
    AppStyle::apply();
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toLocal8Bit());
    AppFiles::resetForTesting();
    UserDefaults::installStandard(UserDefaults::inMemory());
    UserDefaults::standard().setString(FilterInspector::tabKey, QStringLiteral("filter"));
    UserDefaults::standard().setStringList(FiltersTab::expandedKey,
                                           {FiltersTab::authorsTitle, FiltersTab::stylesTitle, FiltersTab::typesTitle});

    QStringList folders;
    for (int i = 0; i < 8; ++i) {
        folders.append(dir.filePath(QStringLiteral("fonts/folder%1").arg(i)));
        QDir().mkpath(folders.last());
    }
    auto backend = std::make_shared<MemoryScanBackend>();
    fill(*backend, folders, count);
    Library::Options libraryOptions;
    libraryOptions.scanBackend = backend;
    libraryOptions.builtInRoots = [](BuiltInLibrary) { return QStringList(); };

    ViewOptions options;
    Library library(libraryOptions);
    PreviewSettings preview;
    FontSelection selection;
    FontManager manager;
    for (const QString &folder : folders)
        library.addSource(folder);
    library.setSelection(SidebarSelection::all());
    QElapsedTimer waited;
    waited.start();
    while ((!library.scanning().isEmpty() || library.allFamilies().size() < count) && waited.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    ContentView window({options, library, preview, selection, manager});
    window.resize(1280, 800);
    window.show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    auto *panel = qobject_cast<FilterInspector *>(window.panel());
    FacetRows *styles = panel ? panel->filtersTab()->rows(FiltersTab::stylesTitle) : nullptr;
    if (!styles || styles->rows().isEmpty()) {
        std::fprintf(stderr, "the panel or its Styles rows are missing\n");
        return 1;
    }
    std::printf("panel-filter: %lld families, %lld designers listed, %d runs (%s platform)\n",
                qlonglong(library.allFamilies().size()), qlonglong(library.designers().size()), runs,
                qPrintable(QGuiApplication::platformName()));

    QList<double> setStyle, clearStyle;
    const QPoint row = styles->rowRect(1).center();
    for (int run = 0; run < runs; ++run) {
        setStyle.append(Bench::msToPaint(window.browser(), [&] { click(styles, row); }));
        clearStyle.append(Bench::msToPaint(window.browser(), [&] { click(styles, row); }));
    }
    report("click a Styles row (filter set) to the browser's paint", setStyle);
    report("click it again (filter cleared) to the browser's paint", clearStyle);

    // The library's own work is in the figure: the visible list, the facets
    // and every view that follows them.
    QList<double> allFonts, selectionOnly;
    const SidebarSelection folder = SidebarSelection::source(library.sources().first().id);
    for (int run = 0; run < runs; ++run) {
        library.setSelection(folder);
        allFonts.append(Bench::msToPaint(panel, [&] {
            selectionOnly.append(Bench::timeMs([&] { library.setSelection(SidebarSelection::all()); }));
        }));
    }
    report("select All Fonts after a folder to the panel's paint", allFonts);
    report("  of which the selection and its signals", selectionOnly);
    return 0;
}

} // namespace

FL_BENCH("panel-filter", "[--families N] [--runs R]: the filter panel's Styles row click and All Fonts, to the paint",
         benchPanelFilter);
