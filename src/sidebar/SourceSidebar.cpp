/*
 * Shows the library in the sidebar and turns clicks, menus and drops into library calls. Signals
 * from the library, the view options and folder presence mostly end in scheduleRebuild, which
 * folds them into one queued rebuild. That rebuild gathers the state in rowsInput(), turns it into
 * rows with SidebarRows::build and hands them to the model, and the spinner runs only while a row
 * shows one. Scan starts and ends are first gathered over a short window. Opening or closing a
 * folder animates through SidebarRowMotion, and a closing folder stays open in the rows until the
 * motion ends. Dropped folders are confirmed in a question, then checked off the main thread
 * before they are added.
 */
#include "sidebar/SourceSidebar.h"

#include "app/UpdateStatus.h"
#include "design/Colors.h"
#include "design/FooterBanner.h"
#include "design/Symbols.h"
#include "library/Library.h"
#include "platform/DataPaths.h"
#include "platform/DetachedQueue.h"
#include "platform/FileRevealer.h"
#include "preferences/ViewOptions.h"
#include "sidebar/SidebarDelegate.h"
#include "sidebar/SidebarListView.h"
#include "sidebar/SidebarModel.h"
#include "sidebar/SidebarRowMotion.h"
#include "sidebar/SidebarRows.h"
#include "sidebar/SidebarSpinner.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int BannerPadding = 10;
constexpr int BannerAnimationMs = 200;
// How long the starts and ends of scans are gathered before the rows and the
// presence of those folders follow them.
constexpr int ScanChangesGatherMs = 100;

} // namespace

// Same as the full constructor, with default Options.
SourceSidebar::SourceSidebar(Library &library, ViewOptions &options, UpdateStatus *updateStatus, Actions actions,
                             QWidget *parent)
    : SourceSidebar(library, options, updateStatus, std::move(actions), Options(), parent)
{
}

SourceSidebar::SourceSidebar(Library &library, ViewOptions &options, UpdateStatus *updateStatus, Actions actions,
                             const Options &sidebarOptions, QWidget *parent)
    : QWidget(parent), m_library(library), m_options(options), m_updateStatus(updateStatus),
      m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("sourceSidebar"));
    // Every group starts open; toggleGroup removes and re-adds titles in this set.
    m_expandedGroups = {SidebarRows::fontsGroup, SidebarRows::foldersGroup, SidebarRows::collectionsGroup};
    // Worked out once here because it asks the icon theme; rowsInput() passes on the stored
    // result.
    m_systemSymbol = availableSymbol({QStringLiteral("finder"), QStringLiteral("macwindow")});
    // Cached so refreshCuratedRow can tell a real change from a repeated notice. rowsInput() reads
    // this flag, not the options.
    m_showsCurated = m_options.shows(BuiltInLibrary::quillbin);

    m_model = new SidebarModel(this);
    m_spinner = new SidebarSpinner(this);
    m_list = new SidebarListView(m_model, this);
    m_motion = new SidebarRowMotion(this);
    m_delegate = new SidebarDelegate(m_model, m_spinner, m_motion, m_list);
    m_list->setItemDelegate(m_delegate);
    // The checker from the options is used when one is given; otherwise FolderPresence uses its
    // own.
    m_presence = sidebarOptions.presenceChecker ? new FolderPresence(sidebarOptions.presenceChecker, this)
                                                : new FolderPresence(this);
    m_presenceTimer = new QTimer(this);
    // Runs only while the sidebar is shown: showEvent starts it and hideEvent stops it.
    m_presenceTimer->setInterval(sidebarOptions.presenceIntervalMs);
    m_scanChangesTimer = new QTimer(this);
    // Single-shot and not restarted by later changes. The first scan change opens a 100 ms window,
    // and every change inside that window is taken together at the timeout.
    m_scanChangesTimer->setSingleShot(true);
    m_scanChangesTimer->setInterval(ScanChangesGatherMs);
    m_dropChecks = new DetachedQueue(this);

    m_bannerArea = new QWidget(this);
    m_bannerArea->setObjectName(QStringLiteral("updateBannerArea"));
    auto *bannerLayout = new QVBoxLayout(m_bannerArea);
    bannerLayout->setContentsMargins(0, BannerPadding, 0, BannerPadding);
    m_banner = new FooterBanner(QStringLiteral("arrow.down.circle.fill"), QStringLiteral("A new version is out"),
                                QStringLiteral("Click to update"), std::nullopt, m_bannerArea);
    m_banner->setObjectName(QStringLiteral("updateBanner"));
    bannerLayout->addWidget(m_banner);
    m_bannerArea->hide();
    m_bannerAnimation = new QVariantAnimation(this);
    m_bannerAnimation->setDuration(BannerAnimationMs);
    m_bannerAnimation->setEasingCurve(QEasingCurve::InOutQuad);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_bannerArea);

    connectSignals();
    m_presence->setFolders([this] {
        QStringList paths;
        for (const FontSource &source : m_library.sources())
            paths.append(source.url);
        return paths;
    }());
    // The rebuild runs at once rather than queued, so the model has rows as soon as the
    // constructor returns.
    rebuild();
    // Not animated, so the banner starts in its final state.
    updateBanner(false);
}

SourceSidebar::~SourceSidebar() = default;

QListView *SourceSidebar::list() const
{
    return m_list;
}

void SourceSidebar::connectSignals()
{
    const auto rebuildLater = [this] { scheduleRebuild(); };
    connect(&m_library, &Library::collectionsChanged, this, rebuildLater);
    connect(&m_library, &Library::folderChildrenChanged, this, rebuildLater);
    connect(&m_library, &Library::sourcesChanged, this, [this] {
        // A change of folders or counts checks the presence of every added folder again before the
        // rows follow.
        refreshPresence();
        scheduleRebuild();
    });
    connect(&m_library, &Library::familyCountsChanged, this, [this] {
        refreshPresence();
        scheduleRebuild();
    });
    // Gathered: at a start over thousands of folders, their scans start and
    // end by the thousand, and the rows, built again for each, cost the
    // square of the folders.
    connect(&m_library, &Library::locationScanningChanged, this, [this](const LibraryScope &scope) {
        // Only added folders are recorded. A scan change on a built-in location still starts the
        // window, so its spinner follows at the next rebuild.
        if (scope.isSource())
            m_scanChangedFolders.insert(scope.sourceId());
        // An active timer is left running, so a steady stream of changes is still taken every 100
        // ms rather than held off.
        if (!m_scanChangesTimer->isActive())
            m_scanChangesTimer->start();
    });
    connect(m_scanChangesTimer, &QTimer::timeout, this, &SourceSidebar::takeScanChanges);
    // This signal and the option below both go through the cached flag, which rebuilds only when
    // the shown state differs.
    connect(&m_library, &Library::syncsQuillbinChanged, this, [this] { refreshCuratedRow(); });
    connect(&m_library, &Library::selectionChanged, this, [this] { followSelection(); });

    connect(&m_options, &ViewOptions::showsSystemFontsChanged, this, rebuildLater);
    connect(&m_options, &ViewOptions::includesSystemFontsChanged, this, rebuildLater);
    connect(&m_options, &ViewOptions::showsInstalledChanged, this, rebuildLater);
    connect(&m_options, &ViewOptions::showsStarredChanged, this, rebuildLater);
    connect(&m_options, &ViewOptions::showsDuplicatesChanged, this, rebuildLater);
    connect(&m_options, &ViewOptions::showsQuillbinLibraryChanged, this, [this] { refreshCuratedRow(); });

    connect(m_presence, &FolderPresence::presenceChanged, this, rebuildLater);
    connect(m_presenceTimer, &QTimer::timeout, this, [this] { m_presence->refresh(); });
    // Each step repaints only the rows that hold a spinner, not the whole list.
    connect(m_spinner, &SidebarSpinner::stepped, this, [this] { repaintSpinners(); });
    connect(m_motion, &SidebarRowMotion::stepped, this, [this] {
        m_delegate->motionStepped();
        m_list->viewport()->update();
    });
    // When a close finishes, all closing folders leave the open set, so the rebuilt rows lose the
    // children that were animating out.
    connect(m_motion, &SidebarRowMotion::finished, this, [this] {
        if (m_closingFolders.isEmpty())
            return;
        m_closingFolders.clear();
        rebuild();
    });

    if (m_updateStatus)
        connect(m_updateStatus, &UpdateStatus::availableVersionChanged, this, [this] { updateBanner(true); });
    connect(m_banner, &FooterBanner::clicked, this, [this] {
        if (m_actions.checkForUpdates)
            m_actions.checkForUpdates();
    });
    connect(m_bannerAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const int height = value.toInt();
        // The larger end is the full height in either direction. Showing 0 to 56 and hiding 56 to
        // 0 both give 56, so a height of 28 means opacity 0.5.
        const int full = std::max(m_bannerAnimation->startValue().toInt(), m_bannerAnimation->endValue().toInt());
        m_bannerArea->setMaximumHeight(height);
        if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_bannerArea->graphicsEffect()))
            fade->setOpacity(full > 0 ? qreal(height) / full : 1.0);
    });
    connect(m_bannerAnimation, &QVariantAnimation::finished, this, [this] {
        if (!m_showsBanner)
            m_bannerArea->hide();
        // The height cap is lifted again so that later content changes can resize the area.
        m_bannerArea->setMaximumHeight(QWIDGETSIZE_MAX);
        // The effect renders through an offscreen pixmap: only worth it while fading.
        m_bannerArea->setGraphicsEffect(nullptr);
    });

    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Only becoming active matters here; the curated row and folder presence are checked
            // again at that point.
            if (state != Qt::ApplicationActive)
                return;
            refreshCuratedRow();
            m_presence->refresh();
        });

    connect(m_list, &SidebarListView::selectRequested, this, [this](int row) { select(row); });
    // The view reports model rows. Groups are toggled by title and folders by path, and both of
    // these survive a rebuild.
    connect(m_list, &SidebarListView::groupToggled, this, [this](int row) { toggleGroup(m_model->row(row).label); });
    connect(m_list, &SidebarListView::folderToggled, this, [this](int row) { toggleFolder(m_model->row(row).path); });
    connect(m_list, &SidebarListView::menuRequested, this, &SourceSidebar::showMenu);
    connect(m_list, &SidebarListView::foldersDropped, this, &SourceSidebar::dropped);
}

// ---- Rows

void SourceSidebar::scheduleRebuild()
{
    // At most one queued rebuild is pending at a time.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, [this] {
        // A synchronous rebuild in between clears the flag, so this queued call then does nothing.
        if (m_rebuildPending)
            rebuild();
    }, Qt::QueuedConnection);
}

void SourceSidebar::refresh()
{
    // Flushes gathered work now instead of waiting. Any gathered scan changes are taken, which
    // schedules a rebuild, and the pending rebuild then runs here.
    if (m_scanChangesTimer->isActive()) {
        m_scanChangesTimer->stop();
        takeScanChanges();
    }
    if (m_rebuildPending)
        rebuild();
}

void SourceSidebar::takeScanChanges()
{
    refreshScanningPresence();
    refreshCuratedRow();
    scheduleRebuild();
}

void SourceSidebar::rebuild()
{
    m_rebuildPending = false;
    m_model->setRows(SidebarRows::build(rowsInput()));
    // The model's rows were replaced, so the library's selection is set on it again.
    m_model->setSelection(m_library.selection());

    m_spinnerRows.clear();
    // Spinner rows are recorded by index for repaintSpinners. For example, rows 4 and 9 scanning
    // keep the timer running until a rebuild finds none.
    for (int i = 0; i < m_model->rowCount(); ++i)
        if (m_model->row(i).trailing == SidebarRow::Trailing::spinner)
            m_spinnerRows.append(i);
    m_spinner->setRunning(!m_spinnerRows.isEmpty());
}

SidebarRows::Input SourceSidebar::rowsInput() const
{
    SidebarRows::Input in;
    in.sources = m_library.sources();
    in.collections = m_library.collections();
    in.familyCounts = m_library.familyCounts();
    in.scanning = m_library.scanning();
    in.folderChildren = m_library.folderChildren();
    if (m_options.shows(BuiltInLibrary::system))
        in.shownLocations.insert(BuiltInLibrary::system);
    if (m_options.shows(BuiltInLibrary::installed))
        in.shownLocations.insert(BuiltInLibrary::installed);
    // The BuiltInLibrary::quillbin row uses the cached flag, so it changes only through
    // refreshCuratedRow.
    if (m_showsCurated)
        in.shownLocations.insert(BuiltInLibrary::quillbin);
    in.showsStarred = m_options.showsStarred();
    in.showsDuplicates = m_options.showsDuplicates();
    in.expandedGroups = m_expandedGroups;
    // Closing folders still count as open, so their children stay in the rows while they animate
    // out.
    in.expandedFolders = m_expandedFolders + m_closingFolders;
    in.missingFolders = m_presence->missing();
    in.systemSymbol = m_systemSymbol;
    return in;
}

void SourceSidebar::refreshPresence()
{
    QStringList paths;
    for (const FontSource &source : m_library.sources())
        paths.append(source.url);
    m_presence->setFolders(paths);
    m_presence->refresh();
    // Those gathered since their scans started or ended are among them.
    m_scanChangedFolders.clear();
}

void SourceSidebar::refreshScanningPresence()
{
    // Only the folders whose scan started or ended: every scan start and end
    // of a thousand folders checked all thousand again. Found by their ids:
    // the running scans compared with those seen before at each start and
    // end, each folder's cost grew with the folders.
    QStringList paths;
    for (const QUuid &id : std::as_const(m_scanChangedFolders))
        if (const FontSource *source = m_library.source(id))
            paths.append(source->url);
    m_scanChangedFolders.clear();
    m_presence->refresh(paths);
}

void SourceSidebar::refreshCuratedRow()
{
    const bool shows = m_options.shows(BuiltInLibrary::quillbin);
    // A repeated notice with the same answer leaves the rows as they are.
    if (shows == m_showsCurated)
        return;
    m_showsCurated = shows;
    scheduleRebuild();
}

void SourceSidebar::repaintSpinners()
{
    for (int row : std::as_const(m_spinnerRows))
        m_list->viewport()->update(m_list->visualRect(m_model->index(row)));
}

// ---- Selection

void SourceSidebar::followSelection()
{
    m_model->setSelection(m_library.selection());
    const int row = m_model->selectedRow();
    // Scrolls only when the selection has a row; a selection without one leaves the list where it
    // is.
    if (row >= 0)
        m_list->scrollTo(m_model->index(row));
}

void SourceSidebar::select(int row)
{
    // Out-of-range rows and rows without a tag select nothing.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const SidebarRow &r = m_model->row(row);
    if (!r.tag)
        return;
    m_library.setSelection(*r.tag);
    // The library notifies only on a change; the highlight may still be elsewhere.
    followSelection();
}

void SourceSidebar::toggleGroup(const QString &title)
{
    // QSet::remove returns whether the title was there: present means close, absent means open.
    if (!m_expandedGroups.remove(title))
        m_expandedGroups.insert(title);
    // Rebuilt at once, so the click shows without waiting for the event loop.
    rebuild();
}

void SourceSidebar::toggleFolder(const QString &path)
{
    const auto keys = [](const QList<SidebarRow> &rows) {
        QSet<QString> set;
        for (const SidebarRow &row : rows)
            set.insert(row.key);
        return set;
    };
    QString chevronKey;
    // Holds the key of the folder's row that has a chevron, and stays empty when there is no such
    // row.
    for (const SidebarRow &row : m_model->rows())
        if (row.path == path && row.chevron != SidebarRow::Chevron::none)
            chevronKey = row.key;
    // Another folder still moving settles first; the same one turns back.
    if (m_motion->chevronKey() != chevronKey)
        m_motion->end();

    // Rows are compared by key before and after the change. Opening rebuilds first and takes the
    // keys that appeared. Closing builds a copy without the folder to learn which keys will
    // vanish, but keeps the folder in m_closingFolders so the real rows still hold them while they
    // animate. For example, closing /Fonts with open children /Fonts/A and /Fonts/B moves the keys
    // of those two rows.
    const bool opening = !m_expandedFolders.contains(path);
    const QSet<QString> before = keys(m_model->rows());
    QSet<QString> moving;
    if (opening) {
        m_expandedFolders.insert(path);
        // A folder reopened while it is still closing is taken out of the closing set.
        m_closingFolders.remove(path);
        rebuild();
        moving = keys(m_model->rows()) - before;
    } else {
        m_expandedFolders.remove(path);
        SidebarRows::Input closed = rowsInput();
        closed.expandedFolders.remove(path);
        moving = before - keys(SidebarRows::build(closed));
        m_closingFolders.insert(path);
        rebuild();
    }
    m_motion->start(chevronKey, opening, moving);
}

// ---- Menus and removal

QMenu *SourceSidebar::menuForRow(int row, QWidget *parent)
{
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    // A copy: the actions capture only path and id by value, so they still work after a rebuild
    // replaces the model's rows.
    const SidebarRow r = m_model->row(row);
    switch (r.kind) {
    case SidebarRow::Kind::folder: {
        auto *menu = new QMenu(parent);
        const QString path = r.path;
        const QUuid id = r.id;
        menu->addAction(QStringLiteral("Reveal in File Manager"), this,
                        [path] { FileRevealer::shared().reveal({path}); });
        menu->addAction(QStringLiteral("Remove from Fontlark"), this, [this, id] { removeFolder(id); });
        return menu;
    }
    case SidebarRow::Kind::subfolder: {
        auto *menu = new QMenu(parent);
        const QString path = r.path;
        menu->addAction(QStringLiteral("Reveal in File Manager"), this,
                        [path] { FileRevealer::shared().showFolders({path}); });
        return menu;
    }
    case SidebarRow::Kind::collection: {
        auto *menu = new QMenu(parent);
        const QUuid id = r.id;
        menu->addAction(QStringLiteral("Edit Smart Collection…"), this, [this, id] {
            // The collection is looked up when the action fires, so the editor gets its current
            // state. Nothing happens if it was deleted meanwhile.
            const QList<SmartCollection> &all = m_library.collections();
            const auto found = std::find_if(all.begin(), all.end(), [&id](const SmartCollection &c) { return c.id == id; });
            if (found != all.end() && m_actions.editCollection)
                m_actions.editCollection(*found);
        });
        menu->addAction(QStringLiteral("Delete"), this, [this, id] { removeCollection(id); });
        return menu;
    }
    case SidebarRow::Kind::header:
    // Headers and locations have no menu, so showMenu then shows nothing.
    case SidebarRow::Kind::location: break;
    }
    return nullptr;
}

QMenu *SourceSidebar::emptySpaceMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Add Folder…"), this, [this] {
        if (m_actions.addFolder)
            m_actions.addFolder();
    });
    menu->addAction(QStringLiteral("Add Smart Collection…"), this, [this] {
        if (m_actions.newCollection)
            m_actions.newCollection();
    });
    return menu;
}

void SourceSidebar::showMenu(int row, const QPoint &globalPos)
{
    // A negative row means the click was on empty space.
    QMenu *menu = row < 0 ? emptySpaceMenu(this) : menuForRow(row, this);
    if (!menu)
        return;
    // The menu deletes itself once closed, and popup() returns at once.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void SourceSidebar::removeFolder(const QUuid &id)
{
    const QList<FontSource> &sources = m_library.sources();
    const auto found = std::find_if(sources.begin(), sources.end(), [&id](const FontSource &s) { return s.id == id; });
    const SidebarSelection &selection = m_library.selection();
    // Before removal, the selection moves to All when it is this folder, or a subfolder at or
    // under its path. With the folder at /Fonts, a selected subfolder /Fonts/Serif counts as held.
    bool held = selection == SidebarSelection::source(id);
    // A subfolder of the folder has no row once the folder is gone.
    if (!held && found != sources.end() && selection.kind() == SidebarSelection::Kind::subfolder)
        held = selection.text() == found->url || DataPaths::isUnder(selection.text(), found->url);
    if (held)
        m_library.setSelection(SidebarSelection::all());
    m_library.removeSource(id);
}

void SourceSidebar::removeCollection(const QUuid &id)
{
    // Same rule for a collection: a selection on it moves to All first.
    if (m_library.selection() == SidebarSelection::smart(id))
        m_library.setSelection(SidebarSelection::all());
    m_library.removeCollection(id);
}

// ---- Drops

QString SourceSidebar::dropTitle(const QStringList &folders)
{
    // One folder is named by its last component on a single line, so /data/Display gives
    // “Display”. Three folders give “Add 3 folders …”.
    if (folders.size() == 1)
        return QStringLiteral("Add “%1” to Fontlark?").arg(SidebarRows::oneLine(SidebarRows::folderName(folders.first())));
    return QStringLiteral("Add %1 folders to Fontlark?").arg(folders.size());
}

QString SourceSidebar::dropMessage()
{
    return QStringLiteral("The folder is read where it sits. Nothing is installed, copied or moved.");
}

void SourceSidebar::dropped(const QStringList &folders)
{
    // Ignored while an earlier drop still awaits its answer. Further drops on the list stay
    // blocked until answerDrop.
    if (folders.isEmpty() || !m_droppedFolders.isEmpty())
        return;
    m_droppedFolders = folders;
    m_list->setDropsBlocked(true);
    // Asked once the drop has returned: a dialog's loop inside the drop
    // would leave the file manager waiting for the drag to end.
    QMetaObject::invokeMethod(this, &SourceSidebar::askAboutDrop, Qt::QueuedConnection);
}

void SourceSidebar::askAboutDrop()
{
    // A second queued call finds the question already open and returns.
    if (m_droppedFolders.isEmpty() || m_dropDialog)
        return;
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("dropDialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(QStringLiteral("Add Folders"));
    box->setTextFormat(Qt::PlainText);
    box->setText(dropTitle(m_droppedFolders));
    box->setInformativeText(dropMessage());
    QPushButton *add = box->addButton(QStringLiteral("Add"), QMessageBox::AcceptRole);
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    add->setObjectName(QStringLiteral("addButton"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    box->setDefaultButton(add);
    box->setEscapeButton(cancel);
    // Fires on every close, Escape included; only a click on Add counts as yes.
    connect(box, &QMessageBox::finished, this, [this, box, add] { answerDrop(box->clickedButton() == add); });
    m_dropDialog = box;
    box->open();
}

void SourceSidebar::answerDrop(bool add)
{
    // The list is copied and cleared first, and drops are unblocked, whatever the answer.
    const QStringList folders = m_droppedFolders;
    m_droppedFolders.clear();
    m_list->setDropsBlocked(false);
    if (!add)
        return;
    // A folder may have gone while the question was open. Each is looked at
    // again off the main thread (on a share that hangs the look waits with
    // it), and added once it answers, in the order dropped.
    for (const QString &folder : folders) {
        // The check runs on the detached queue. The add runs in the callback, and only for a path
        // that is still a folder.
        m_dropChecks->run([folder] { return DataPaths::isFolder(folder); }, [this, folder](bool isFolder) {
            if (isFolder)
                m_library.addSource(folder);
        });
    }
}

// ---- Banner

void SourceSidebar::updateBanner(bool animated)
{
    // The banner shows only with an update status that reports a version; with no status there is
    // no banner.
    const bool shows = m_updateStatus && m_updateStatus->availableVersion().has_value();
    if (shows == m_showsBanner)
        return;
    m_showsBanner = shows;
    m_banner->setTint(DS::Colors::from(palette()).accent);
    m_bannerAnimation->stop();
    const int full = m_bannerArea->sizeHint().height();
    // When no animation is asked for, or the sidebar is not on screen, the final state is set at
    // once and any fade effect is removed.
    if (!animated || !isVisible()) {
        m_bannerArea->setMaximumHeight(QWIDGETSIZE_MAX);
        m_bannerArea->setGraphicsEffect(nullptr);
        m_bannerArea->setVisible(shows);
        return;
    }
    if (!m_bannerArea->graphicsEffect())
        m_bannerArea->setGraphicsEffect(new QGraphicsOpacityEffect(m_bannerArea));
    m_bannerArea->show();
    // Showing grows from 0 to the full height, for example 0 to 56. Hiding shrinks from the
    // current height to 0, so a hide during a show starts from where the show stopped.
    m_bannerAnimation->setStartValue(shows ? 0 : m_bannerArea->height());
    m_bannerAnimation->setEndValue(shows ? full : 0);
    m_bannerAnimation->start();
}

// ---- Shown, hidden, palette

void SourceSidebar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Presence is checked once on showing, then at each timer interval until the sidebar is
    // hidden.
    m_presence->refresh();
    m_presenceTimer->start();
}

void SourceSidebar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_presenceTimer->stop();
}

void SourceSidebar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        m_banner->setTint(DS::Colors::from(palette()).accent);
}
