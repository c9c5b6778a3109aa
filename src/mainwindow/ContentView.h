// ContentView: the main window. Three columns in a splitter: the source
// sidebar, the browser (with family pages pushed over it) and the filter
// panel, shown while ViewOptions::showsFilterBar() holds. It turns menu
// requests, drops, sidebar actions and option changes into effects: the
// folder picker, the smart-collection editor, the feedback, "What's New" and
// licences sheets, the trash confirmation and the report alert; it copies the
// library's options from the view options, keeps the sidebar selection on a
// shown row, owns Escape and clicks outside a field being edited, hands the
// scrolling keys no widget took to the cards, and runs the diagnostic hooks.
//
// The application makes one and hands it the shared state objects, which
// outlive it. The sidebar, panel, pages, cards, editor and sheets come from
// MainWindowParts. Main thread only.
#pragma once

#include "fontfiles/FontFamily.h"
#include "library/SmartCollection.h"
#include "mainwindow/MainWindowParts.h"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class BrowserArea;
class BrowserToolbar;
class DiagnosticHooks;
class FontManager;
class FontOperationAlerts;
class FontSelection;
class Library;
class PreviewSettings;

class QSplitter;
class QStackedWidget;
class QVariantAnimation;
class UpdateStatus;
class ViewOptions;

class ContentView : public QMainWindow
{
    Q_OBJECT

public:
    // The shared objects; every reference must outlive the window.
    struct Shared
    {
        ViewOptions &options;
        Library &library;
        PreviewSettings &preview;
        FontSelection &selection;
        FontManager &manager;
        // Handed on to the sidebar; may be null.
        UpdateStatus *updateStatus = nullptr;
        // Starts a user-initiated update check; handed on to the sidebar.
        std::function<void()> checkForUpdates;
    };

    static constexpr int PanelWidth = 240;
    static constexpr int SidebarMinimumWidth = 200;
    static constexpr int SidebarWidth = 230;

    explicit ContentView(const Shared &shared, MainWindowParts parts = MainWindowParts::standard(),
                         QWidget *parent = nullptr);
    ~ContentView() override;

    ViewOptions &options() const { return m_shared.options; }
    Library &library() const { return m_shared.library; }
    PreviewSettings &preview() const { return m_shared.preview; }
    FontSelection &selection() const { return m_shared.selection; }
    FontManager &manager() const { return m_shared.manager; }
    UpdateStatus *updateStatus() const { return m_shared.updateStatus; }
    void checkForUpdates() const;
    const MainWindowParts &parts() const { return m_parts; }

    // The library's visible families narrowed by the view options' kind: what
    // the browser, the status bar, Ctrl+Delete, the subtitle and the pages use.
    const QList<FontFamily> &families() const { return m_families; }
    QString title() const;
    QString subtitle() const;

    // The ids of the families whose pages are open, the top one shown.
    const QStringList &path() const { return m_path; }
    void setPath(const QStringList &path);
    // Opens the family's page.
    void open(const FontFamily &family);
    // Closes the top page.
    void goBack();
    // The widget on top of the column: a family page, the "Family Not Found"
    // view, or the browser when the path is empty.
    QWidget *currentPage() const;

    // The sidebar's actions.
    void addFolder();
    void newCollection();
    void editCollection(const SmartCollection &collection);
    bool isAddingFolder() const { return m_isAddingFolder; }
    const std::optional<SmartCollection> &editedCollection() const { return m_editedCollection; }

    // Selects All Fonts when the selected sidebar row is one the options hide.
    void strandedSelectionCheck();

    // Shows "What's New" unless it is shown already: on a change of
    // ViewOptions::changelogRequests(), and for the update status's version
    // history requests, which the application connects here.
    void requestChangelog();

    BrowserArea *browser() const { return m_browser; }
    BrowserToolbar *toolbar() const { return m_toolbar; }
    QSplitter *columns() const { return m_columns; }
    QWidget *sidebar() const { return m_sidebar; }
    // The panel's column; its width runs to PanelWidth as it slides in.
    QWidget *panelColumn() const { return m_panelColumn; }
    QWidget *panel() const { return m_panel; }
    FontOperationAlerts *fontOperationAlerts() const { return m_alerts; }
    // The sheet open now (editor, feedback, What's New, licences), if any.
    QDialog *feedbackSheet() const { return m_feedbackSheet; }
    QDialog *changelogSheet() const { return m_changelogSheet; }
    QDialog *licencesSheet() const { return m_licencesSheet; }
    QDialog *collectionEditor() const { return m_editor; }

    // The families of families() that are selected, in the browser's order.
    QList<FontFamily> selectedFamilies() const;

signals:
    void titleChanged();
    void pathChanged();
    void familiesChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildColumns();
    void buildActions();
    void connectReactions();
    void firstAppearance();
    void copyLibraryOptions();
    void refreshFamilies();
    void refreshTitle();
    void refreshPages();
    QWidget *makePage(const QString &id);
    void setAddingFolder(bool adding);
    void setEditedCollection(const std::optional<SmartCollection> &collection);
    void showFeedback();
    void showLicences();
    void showPanel(bool shown, bool animated);
    // Opens a sheet made by a factory, keeps it in `slot` while shown.
    void present(QDialog *sheet, QPointer<QDialog> &slot);

    Shared m_shared;
    MainWindowParts m_parts;

    QList<FontFamily> m_families;
    QStringList m_path;
    // One widget per entry of m_path.
    QList<QPointer<QWidget>> m_pages;
    bool m_isAddingFolder = false;
    std::optional<SmartCollection> m_editedCollection;
    bool m_appeared = false;

    QSplitter *m_columns = nullptr;
    QWidget *m_sidebar = nullptr;
    BrowserToolbar *m_toolbar = nullptr;
    QStackedWidget *m_stack = nullptr;
    BrowserArea *m_browser = nullptr;
    QWidget *m_panelColumn = nullptr;
    QWidget *m_panel = nullptr;
    QVariantAnimation *m_panelAnimation = nullptr;
    FontOperationAlerts *m_alerts = nullptr;
    DiagnosticHooks *m_hooks = nullptr;
    QPointer<QDialog> m_editor;
    QPointer<QDialog> m_feedbackSheet;
    QPointer<QDialog> m_changelogSheet;
    QPointer<QDialog> m_licencesSheet;
};
