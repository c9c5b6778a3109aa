// The Preferences window: General, Sidebar, Filters and About tabs over the
// shared ViewOptions and PreviewSettings. It keeps no state and never calls
// Library: every control is bound both ways to one property (the setter
// stores it at once; the property's notify signal sets the control back),
// and the main window copies the library options into Library. There is no
// Apply or Cancel; closing the window undoes nothing.
//
// A top-level window of fixed size; Escape and Ctrl+W close it. Made by the
// application on the main thread; it must not outlive the two objects.
#pragma once

#include <QWidget>

#include <memory>

class DataPorterUi;
class PreviewSettings;
class QTabWidget;
class ViewOptions;

class SettingsView : public QWidget
{
    Q_OBJECT

public:
    enum class Tab { general, sidebar, filters, about };

    // The network services the build has. A toggle for a service it lacks
    // ("Beta updates" without an update feed, "Send crash reports and launch
    // counts" without a crash endpoint) would change nothing: it is shown off
    // and disabled, its stored value left alone, and its footer says so.
    struct Services
    {
        bool updateFeed = true;
        bool crashEndpoint = true;

        // From BuildSettings.
        static Services ofThisBuild();
    };

    // `porterUi` answers the settings export and import (file choosers,
    // alerts); null uses the real dialogs over this window.
    SettingsView(ViewOptions &options, PreviewSettings &preview, DataPorterUi *porterUi = nullptr,
                 QWidget *parent = nullptr);
    SettingsView(ViewOptions &options, PreviewSettings &preview, Services services, DataPorterUi *porterUi = nullptr,
                 QWidget *parent = nullptr);
    ~SettingsView() override;

    void showTab(Tab tab);
    Tab currentTab() const;

    // The footer of the curated collection's section, naming its folder.
    static QString collectionFooter();
    // The footers of the Updates and Diagnostics sections.
    static QString updatesFooter(bool hasFeed);
    static QString diagnosticsFooter(bool hasEndpoint);

private:
    QWidget *general();
    QWidget *sidebar();
    QWidget *filters();

    ViewOptions &m_options;
    PreviewSettings &m_preview;
    const Services m_services;
    std::unique_ptr<DataPorterUi> m_ownPorterUi;
    DataPorterUi *m_porterUi;
    QTabWidget *m_tabs;
};
