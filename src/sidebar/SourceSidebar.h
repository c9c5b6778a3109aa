// SourceSidebar: the main window's left column. It lists every place the
// browser can show families from (SidebarRows: all fonts, the built-in
// locations, Starred, Duplicates, the added folders with their open
// subfolders, the smart collections), each with its family count, a spinner
// while it is scanned or a warning while its folder is missing; below the
// list, while an update is known, a banner that starts the update check.
//
// It changes the system only through Library::setSelection() (a click or an
// arrow key, never a rebuild), addSource() (folders dropped on the list,
// after a question, each once it has been found still there, off the main
// thread), removeSource() and removeCollection() (the context menus) and
// the main window's actions.
//
// Rows are rebuilt on the library's, the options', the presence cache's and
// the application's signals, at most once per turn of the event loop (the
// starts and ends of scans gathered for a tenth of a second), and handed to
// the model as row changes. Which folders are there comes from
// FolderPresence's cache, refreshed off the main thread when the folders,
// the scans or the counts change, when the application becomes active and
// every few seconds while the sidebar is shown; painting never asks the
// file system. Whether the curated collection's row shows (which looks at
// its folder) is asked only when its options change, when scans start or
// end and when the application becomes active.
//
// What is open (groups, folders) is view state, kept for the sidebar's life
// and never stored; every group starts open, every folder closed. A folder
// opens and closes in a short motion (SidebarRowMotion); the rows of one that
// closes stay in the list until the motion ends.
//
// The library, the options and the update status (null for none) must
// outlive the sidebar. Main thread only.
#pragma once

#include "library/FontSource.h"
#include "library/SmartCollection.h"
#include "sidebar/FolderPresence.h"
#include "sidebar/SidebarRows.h"

#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class DetachedQueue;
class FooterBanner;
class Library;
class QListView;
class QMenu;

class QVariantAnimation;
class SidebarDelegate;
class SidebarListView;
class SidebarModel;
class SidebarRowMotion;
class SidebarSpinner;
class UpdateStatus;
class ViewOptions;

class SourceSidebar : public QWidget
{
    Q_OBJECT

public:
    // What the main window lends the sidebar.
    struct Actions
    {
        std::function<void()> addFolder;
        std::function<void()> newCollection;
        std::function<void(const SmartCollection &)> editCollection;
        std::function<void()> checkForUpdates;
    };

    // What tests and benchmarks change.
    struct Options
    {
        // Null: DataPaths::isFolder().
        FolderPresence::Checker presenceChecker;
        // How often the folders are checked while the sidebar is shown.
        int presenceIntervalMs = 5000;
    };

    SourceSidebar(Library &library, ViewOptions &options, UpdateStatus *updateStatus, Actions actions,
                  QWidget *parent = nullptr);
    SourceSidebar(Library &library, ViewOptions &options, UpdateStatus *updateStatus, Actions actions,
                  const Options &sidebarOptions, QWidget *parent = nullptr);
    ~SourceSidebar() override;

    QListView *list() const;
    SidebarModel *model() const { return m_model; }
    FolderPresence *presence() const { return m_presence; }
    SidebarSpinner *spinner() const { return m_spinner; }
    // The banner; shown while showsBanner().
    FooterBanner *banner() const { return m_banner; }
    bool showsBanner() const { return m_showsBanner; }

    const QSet<QString> &expandedGroups() const { return m_expandedGroups; }
    void toggleGroup(const QString &title);
    const QSet<QString> &expandedFolders() const { return m_expandedFolders; }
    // Opens or closes the folder's subfolders, in a motion.
    void toggleFolder(const QString &path);
    SidebarRowMotion *rowMotion() const { return m_motion; }

    // Applies a rebuild that waits for the event loop, or for the starts and
    // ends of scans to be gathered, now.
    void refresh();

    // The context menu of the row (null for rows without one) and of the
    // list's empty space, made afresh from the current state; the caller
    // owns them.
    QMenu *menuForRow(int row, QWidget *parent = nullptr);
    QMenu *emptySpaceMenu(QWidget *parent = nullptr);

    // Removes the folder or the collection; a selection it held (for a
    // folder, also one of its subfolders) moves to All Fonts first.
    void removeFolder(const QUuid &id);
    void removeCollection(const QUuid &id);

    // Folders dropped on the list and waiting for the question's answer.
    const QStringList &droppedFolders() const { return m_droppedFolders; }
    // The question about dropped folders while it is open.
    QMessageBox *dropDialog() const { return m_dropDialog; }
    // "Add “Name” to Fontlark?" or "Add 3 folders to Fontlark?".
    static QString dropTitle(const QStringList &folders);
    static QString dropMessage();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void connectSignals();
    void scheduleRebuild();
    SidebarRows::Input rowsInput() const;
    void rebuild();
    void refreshPresence();
    // Follows the starts and ends of scans gathered since the last call:
    // the rows, the curated collection's row and the presence of their
    // folders.
    void takeScanChanges();
    // Checks again the folders whose scan started or ended since the last
    // such check.
    void refreshScanningPresence();
    void refreshCuratedRow();
    void followSelection();
    void select(int row);
    void showMenu(int row, const QPoint &globalPos);
    void dropped(const QStringList &folders);
    void askAboutDrop();
    void answerDrop(bool add);
    void updateBanner(bool animated);
    void repaintSpinners();

    Library &m_library;
    ViewOptions &m_options;
    QPointer<UpdateStatus> m_updateStatus;
    Actions m_actions;

    SidebarModel *m_model = nullptr;
    SidebarSpinner *m_spinner = nullptr;
    SidebarDelegate *m_delegate = nullptr;
    SidebarListView *m_list = nullptr;
    FolderPresence *m_presence = nullptr;
    QTimer *m_presenceTimer = nullptr;
    // Looks again at the folders of a drop the person said to add.
    DetachedQueue *m_dropChecks = nullptr;
    QWidget *m_bannerArea = nullptr;
    FooterBanner *m_banner = nullptr;
    QVariantAnimation *m_bannerAnimation = nullptr;
    bool m_showsBanner = false;

    QSet<QString> m_expandedGroups;
    QSet<QString> m_expandedFolders;
    // Closed folders whose rows still shrink away; listed as open until the motion ends.
    QSet<QString> m_closingFolders;
    SidebarRowMotion *m_motion = nullptr;
    QStringList m_droppedFolders;
    QPointer<QMessageBox> m_dropDialog;
    bool m_rebuildPending = false;
    // The folders whose scan started or ended since their presence was last
    // checked for that. The timer gathers the starts and ends of scans, so a
    // start of thousands of folders rebuilds the rows and asks for checks a
    // few times, not once for each folder (and a thread for each check).
    QSet<QUuid> m_scanChangedFolders;
    QTimer *m_scanChangesTimer = nullptr;
    // ViewOptions::shows() of the curated collection, asked only when it may change.
    bool m_showsCurated = false;
    QString m_systemSymbol;
    // The rows that show a spinner now.
    QList<int> m_spinnerRows;
};
