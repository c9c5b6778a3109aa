#include "MemoryLibraryWindow.h"

#include "Bench.h"
#include "MemoryScanBackend.h"
#include "design/AppStyle.h"
#include "fontfiles/FontManager.h"
#include "library/FontSelection.h"
#include "library/Library.h"
#include "mainwindow/ContentView.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"

#include <QEventLoop>
#include <QTimer>

MemoryLibraryWindow::MemoryLibraryWindow()
{
    Bench::useOwnFolders(dir);
    AppStyle::apply();
}

MemoryLibraryWindow::~MemoryLibraryWindow() = default;

void MemoryLibraryWindow::startLibrary(const QString &folder, QList<ScanSession::File> files,
                                       const std::function<void(PreviewSettings &)> &prepare,
                                       const std::function<bool()> &ready)
{
    auto backend = std::make_shared<MemoryScanBackend>();
    backend->files.insert(folder, std::move(files));
    Library::Options libraryOptions;
    libraryOptions.scanBackend = backend;
    libraryOptions.builtInRoots = [folder](BuiltInLibrary location) {
        return location == BuiltInLibrary::installed ? QStringList{folder} : QStringList();
    };
    options = std::make_unique<ViewOptions>();
    library = std::make_unique<Library>(libraryOptions);
    preview = std::make_unique<PreviewSettings>();
    selection = std::make_unique<FontSelection>();
    manager = std::make_unique<FontManager>();
    prepare(*preview);

    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ready())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
}

void MemoryLibraryWindow::showWindow()
{
    window = std::make_unique<ContentView>(ContentView::Shared{*options, *library, *preview, *selection, *manager});
    window->resize(1280, 800);
    window->show();
}
