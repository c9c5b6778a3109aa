// The main window over a library whose files are held in memory
// (MemoryScanBackend), as a person sees it: sidebar, cards and panel.
#pragma once

#include "library/ScanBackend.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class ContentView;
class FontManager;
class FontSelection;
class Library;
class PreviewSettings;
class ViewOptions;

struct MemoryLibraryWindow
{
    QTemporaryDir dir;
    std::unique_ptr<ViewOptions> options;
    std::unique_ptr<Library> library;
    std::unique_ptr<PreviewSettings> preview;
    std::unique_ptr<FontSelection> selection;
    std::unique_ptr<FontManager> manager;
    std::unique_ptr<ContentView> window;

    // Data, settings and cache folders of its own in `dir`, and the
    // application's style.
    MemoryLibraryWindow();
    ~MemoryLibraryWindow();

    // The library, with `files` as the installed location's `folder`, and
    // the settings beside it; `prepare` sets the preview up before the scan
    // runs, which ends when `ready` holds (two minutes at most).
    void startLibrary(const QString &folder, QList<ScanSession::File> files,
                      const std::function<void(PreviewSettings &)> &prepare, const std::function<bool()> &ready);
    // The window, 1280 x 800, shown.
    void showWindow();
};
