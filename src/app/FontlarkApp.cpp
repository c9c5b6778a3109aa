#include "app/FontlarkApp.h"

#include "app/AppMenus.h"
#include "app/BuildSettings.h"
#include "app/CrashReporting.h"
#include "app/FeedbackSheet.h"
#include "app/UpdateCheckDialog.h"
#include "app/UpdaterDelegate.h"
#include "app/ChangelogFlow.h"
#include "app/LicencesFlow.h"
#include "app/StoreAlerts.h"
#include "app/UpdateStatus.h"
#include "fontfiles/FontManager.h"
#include "library/FontSelection.h"
#include "mainwindow/ContentView.h"
#include "platform/UserDefaults.h"
#include "platform/update/Updater.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenuBar>

namespace {

// Makes one object and notes how long it took.
template <typename T, typename Make>
std::unique_ptr<T> timed(QList<FontlarkApp::Step> &steps, const char *name, Make make)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<T> made = make();
    steps.append({QString::fromLatin1(name), timer.nsecsElapsed() / 1e6});
    return made;
}

} // namespace

FontlarkApp::FontlarkApp() : FontlarkApp(Config()) {}

FontlarkApp::FontlarkApp(Config config) : m_config(std::move(config))
{
    m_updateStatus = timed<UpdateStatus>(m_steps, "update status", [] { return std::make_unique<UpdateStatus>(); });
    m_options = timed<ViewOptions>(m_steps, "view options", [] { return std::make_unique<ViewOptions>(); });
    m_library = timed<Library>(m_steps, "library", [this] {
        // A curated collection switched off is never scanned, so the library
        // knows the setting before its first scans.
        Library::Options options = m_config.library;
        options.syncsQuillbin = m_options->syncsQuillbinLibrary();
        return std::make_unique<Library>(std::move(options));
    });
    m_preview = timed<PreviewSettings>(m_steps, "preview settings",
                                       [] { return std::make_unique<PreviewSettings>(); });
    m_selection = timed<FontSelection>(m_steps, "selection", [] { return std::make_unique<FontSelection>(); });
    m_manager = timed<FontManager>(m_steps, "font manager", [this] {
        auto manager = std::make_unique<FontManager>();
        // Activations follow the folders the library follows, the start's
        // too: the library looks at its folders in the background, and its
        // answers come once this is made.
        connect(m_library.get(), &Library::sourceMoved, manager.get(), &FontManager::followMove);
        return manager;
    });
    // Reporting, then the updater, once everything they could see exists. A
    // build without endpoints starts neither.
    QElapsedTimer timer;
    timer.start();
    if (CrashReporting::isEnabled())
        CrashReporting::start();
    m_steps.append({QStringLiteral("crash reporting"), timer.nsecsElapsed() / 1e6});
    m_updaterDelegate = timed<UpdaterDelegate>(m_steps, "updater delegate", [this] {
        return std::make_unique<UpdaterDelegate>(*m_updateStatus);
    });
    m_updater = timed<Updater>(m_steps, "updater", [this] {
        auto updater =
            std::make_unique<Updater>(BuildSettings::updaterConfig(), *m_updaterDelegate, UserDefaults::standard());
        updater->start();
        return updater;
    });

    // The last changes of the settings and of the folder list first, then
    // every save that failed once more; what still fails the user hears of
    // before the process ends.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        m_library->flushSources();
        UserDefaults::standard().flush();
        StoreAlerts::saveAgainAtQuit(m_window.get());
    });
}

FontlarkApp::~FontlarkApp() = default;

void FontlarkApp::checkForUpdates()
{
    m_updater->checkForUpdates();
}

void FontlarkApp::showMainWindow()
{
    if (!m_window)
        buildMainWindow();
    // A second launch asks for the window: minimised, it comes back as it was.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void FontlarkApp::buildMainWindow()
{
    // The flows below present What's New and the licences: the window's own
    // factories for them stay unused.
    MainWindowParts parts = m_config.parts;
    parts.changelogSheet = nullptr;
    parts.licencesSheet = nullptr;
    if (!parts.feedbackSheet) {
        parts.feedbackSheet = [](ContentView &window, const std::optional<QString> &screenshot, const QImage &image) {
            return new FeedbackSheet(screenshot.value_or(QString()), image, &window);
        };
    }
    m_window = std::make_unique<ContentView>(
        ContentView::Shared{*m_options, *m_library, *m_preview, *m_selection, *m_manager, m_updateStatus.get(),
                            [this] { checkForUpdates(); }},
        std::move(parts));
    UpdateCheckDialog::attach(*m_updater, [this] { return m_window.get(); });

    new AppMenus(m_window->menuBar(), *m_options, *m_preview,
                 {[this] { showPreferences(); }, [this] { showPreferences(SettingsView::Tab::about); },
                  [this] { checkForUpdates(); }});

    // What's New answers the menu and the About page and the updater's
    // "Version History" alike: one sum of both counters.
    const auto changelogRequests = [this] {
        return m_options->changelogRequests() + m_updateStatus->versionHistoryRequests();
    };
    m_changelogFlow = new ChangelogFlow(m_window.get(), changelogRequests());
    connect(m_options.get(), &ViewOptions::changelogRequestsChanged, m_changelogFlow,
            [this, changelogRequests] { m_changelogFlow->setRequests(changelogRequests()); });
    connect(m_updateStatus.get(), &UpdateStatus::versionHistoryRequestsChanged, m_changelogFlow,
            [this, changelogRequests] { m_changelogFlow->setRequests(changelogRequests()); });
    m_licencesFlow = new LicencesFlow(m_window.get(), m_options->licencesRequests());
    connect(m_options.get(), &ViewOptions::licencesRequestsChanged, m_licencesFlow, &SheetFlow::setRequests);
    m_storeAlerts = new StoreAlerts(m_window.get());
}

void FontlarkApp::showPreferences(SettingsView::Tab tab)
{
    if (!m_preferences) {
        m_preferences = std::make_unique<SettingsView>(*m_options, *m_preview);
        // Only the main window's closing ends the application.
        m_preferences->setAttribute(Qt::WA_QuitOnClose, false);
    }
    m_preferences->showTab(tab);
    m_preferences->show();
    m_preferences->raise();
    m_preferences->activateWindow();
}
