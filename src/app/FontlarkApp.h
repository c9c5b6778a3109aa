// The application: makes every long-lived shared object once, in a fixed
// order, and the windows over them. Start-up, in order, each step done
// before the next:
//   1. UpdateStatus (FL_FAKE_UPDATE seeds a known update)
//   2. ViewOptions, which applies the stored appearance
//   3. Library, whose scans and watcher start here, before any window
//   4. PreviewSettings
//   5. FontSelection, empty
//   6. FontManager, which reads the activated files and from then on hears
//      of every folder the library follows (the start's come a moment later)
//   7-9. the network services: crash reporting when the user allows it, the
//      updater's delegate and the updater
// main() applies a pending settings import before making this object, so
// none of these can write its old state over the import.
//
// showMainWindow() builds the main window (1280 x 800) with the File, Edit,
// View and Help menus, the What's New and licences flows over it, and the
// alerts of the data stores (the damaged files set aside at start, a save
// that failed). The Preferences window is made on first use and closing it
// ends nothing; closing the main window quits, as Linux programs do. Every
// object writes its files when its state changes; as the application quits,
// the settings and the folder list's bookmarks written behind are flushed,
// every save that failed is made once more, and the user is told of what
// still could not be saved.
//
// Main thread only; made once by main() (tests and benchmarks make their own).
#pragma once

#include "app/SettingsView.h"
#include "library/Library.h"
#include "mainwindow/MainWindowParts.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ChangelogFlow;
class ContentView;
class FontManager;
class FontSelection;
class LicencesFlow;
class PreviewSettings;
class StoreAlerts;
class UpdateStatus;
class Updater;
class UpdaterDelegate;
class ViewOptions;

class FontlarkApp : public QObject
{
    Q_OBJECT

public:
    // What the application never changes but tests and benchmarks do.
    struct Config
    {
        Library::Options library;
        MainWindowParts parts = MainWindowParts::standard();
    };

    // One start-up step and how long it took.
    struct Step
    {
        QString name;
        double ms = 0;
    };

    FontlarkApp();
    explicit FontlarkApp(Config config);
    ~FontlarkApp() override;

    UpdateStatus &updateStatus() const { return *m_updateStatus; }
    ViewOptions &options() const { return *m_options; }
    Library &library() const { return *m_library; }
    PreviewSettings &preview() const { return *m_preview; }
    FontSelection &selection() const { return *m_selection; }
    FontManager &manager() const { return *m_manager; }
    // The start-up steps in the order they ran.
    const QList<Step> &steps() const { return m_steps; }

    // Builds the main window on the first call, then shows and raises it
    // (out of the minimised state); also what a second launch asks for.
    void showMainWindow();
    ContentView *mainWindow() const { return m_window.get(); }
    ChangelogFlow *changelogFlow() const { return m_changelogFlow; }
    LicencesFlow *licencesFlow() const { return m_licencesFlow; }
    StoreAlerts *storeAlerts() const { return m_storeAlerts; }

    // Shows the Preferences window on `tab`, making it on the first call.
    void showPreferences(SettingsView::Tab tab = SettingsView::Tab::general);
    // Null until Preferences was first shown.
    SettingsView *preferences() const { return m_preferences.get(); }

    // The user's own update check: the menu's "Check for Updates…" and the
    // sidebar's update banner.
    void checkForUpdates();

private:
    void buildMainWindow();

    Config m_config;
    QList<Step> m_steps;
    // Declared in creation order, so they go in the reverse one: nothing is
    // destroyed while a later object still uses it.
    std::unique_ptr<UpdateStatus> m_updateStatus;
    std::unique_ptr<ViewOptions> m_options;
    std::unique_ptr<Library> m_library;
    std::unique_ptr<PreviewSettings> m_preview;
    std::unique_ptr<FontSelection> m_selection;
    std::unique_ptr<FontManager> m_manager;
    std::unique_ptr<UpdaterDelegate> m_updaterDelegate;
    std::unique_ptr<Updater> m_updater;

    std::unique_ptr<SettingsView> m_preferences;
    std::unique_ptr<ContentView> m_window;
    ChangelogFlow *m_changelogFlow = nullptr;
    LicencesFlow *m_licencesFlow = nullptr;
    StoreAlerts *m_storeAlerts = nullptr;
};
