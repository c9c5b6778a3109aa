/*
 * Builds and runs the main window. A splitter holds the sidebar column and a detail column. The
 * detail column stacks family pages over the browser, and a filter panel slides in on its trailing
 * side. The families shown live in m_families, recomputed from the library and the kind filter
 * whenever either changes; they feed the browser, the open pages, the subtitle and the families
 * sent to the trash. Navigation is a path of family ids: setPath keeps the pages common to the old
 * and new paths and builds the rest. Sidebar, panel, pages, folder picker, collection editor and
 * sheets all come from MainWindowParts, and a missing part leaves its feature out.
 */
#include "mainwindow/ContentView.h"

#include "design/SymbolView.h"
#include "design/Symbols.h"
#include "design/TextStyles.h"
#include "design/ToneLabel.h"
#include "fontfiles/FontManager.h"
#include "library/FontSelection.h"
#include "library/Library.h"
#include "mainwindow/BrowserArea.h"
#include "mainwindow/BrowserToolbar.h"
#include "mainwindow/ContentRules.h"
#include "mainwindow/DiagnosticHooks.h"
#include "mainwindow/EmptyStateView.h"
#include "mainwindow/FamilyCardsView.h"
#include "mainwindow/FamilyPageView.h"
#include "mainwindow/FontOperationAlerts.h"
#include "mainwindow/InputMonitor.h"
#include "mainwindow/WindowCapture.h"
#include "platform/DroppedFolders.h"
#include "preferences/PreviewSettings.h"
#include "preferences/SpecimenSize.h"
#include "preferences/ViewOptions.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The local folders among dropped URLs, in drop order.
QStringList droppedFolders(const QMimeData *data)
{
    // Null data or data without URLs gives no folders. Which URLs count as local folders is left
    // to DroppedFolders.
    return data && data->hasUrls() ? DroppedFolders::from(data->urls()) : QStringList();
}

// The column's header: as high as the browser's toolbar.
QWidget *sidebarHeader(ContentView *window)
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("sidebarHeader"));
    // Matching the toolbar's height keeps the sidebar header and the browser toolbar level across
    // the splitter.
    header->setFixedHeight(BrowserToolbar::Height);
    auto *add = new QToolButton(header);
    add->setObjectName(QStringLiteral("addFolderButton"));
    add->setIcon(DS::Symbols::icon(QStringLiteral("plus")));
    add->setIconSize(QSize(16, 16));
    add->setFixedSize(30, 28);
    add->setAccessibleName(QStringLiteral("Add Folder"));
    add->setToolTip(QStringLiteral("Add a folder of fonts"));
    add->setAutoRaise(true);
    add->setFocusPolicy(Qt::TabFocus);
    QObject::connect(add, &QToolButton::clicked, window, &ContentView::addFolder);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 0, 10, 0);
    row->addStretch(1);
    row->addWidget(add);
    return header;
}

// What a page shows for a family no longer among those shown.
QWidget *familyNotFound()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("familyNotFound"));
    view->setAutoFillBackground(true);
    view->setBackgroundRole(QPalette::Base);
    auto *symbol = new SymbolView(QStringLiteral("questionmark"), EmptyStateView::SymbolSize, SymbolView::Tone::secondary, view);
    auto *title = new ToneLabel(QStringLiteral("Family Not Found"), DS::Text::semibold(DS::Text::title2()),
                                ToneLabel::Tone::primary, view);
    title->setObjectName(QStringLiteral("familyNotFoundTitle"));
    auto *column = new QVBoxLayout(view);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

} // namespace

ContentView::ContentView(const Shared &shared, MainWindowParts parts, QWidget *parent)
    : QMainWindow(parent), m_shared(shared), m_parts(std::move(parts))
{
    setObjectName(QStringLiteral("contentView"));
    setMinimumSize(900, 560);
    resize(1280, 800);
    setAcceptDrops(true);
    // m_families is filled before the columns are built, so families() already holds them when the
    // browser and the parts are created in buildColumns.
    m_families = ContentRules::familiesShown(library().visibleFamilies(), options().kind());
    buildColumns();
    buildActions();
    m_alerts = new FontOperationAlerts(this, manager(), library());
    connectReactions();
    // The title is set last because it needs the toolbar and the page stack built above.
    refreshTitle();
}

ContentView::~ContentView() = default;

void ContentView::checkForUpdates() const
{
    // An empty callback means nothing is checked.
    if (m_shared.checkForUpdates)
        m_shared.checkForUpdates();
}

// ---- Columns

void ContentView::buildColumns()
{
    m_columns = new QSplitter(Qt::Horizontal, this);
    m_columns->setObjectName(QStringLiteral("columns"));
    // Neither column can be dragged narrower than its minimum width.
    m_columns->setChildrenCollapsible(false);
    m_columns->setHandleWidth(1);

    auto *sidebarColumn = new QWidget;
    sidebarColumn->setObjectName(QStringLiteral("sidebarColumn"));
    sidebarColumn->setMinimumWidth(SidebarMinimumWidth);
    auto *sidebarLayout = new QVBoxLayout(sidebarColumn);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    sidebarLayout->setSpacing(0);
    sidebarLayout->addWidget(sidebarHeader(this));
    // A missing or null sidebar part leaves an empty widget in its place. A name the part already
    // set is kept; otherwise it is named sidebar.
    m_sidebar = m_parts.sidebar ? m_parts.sidebar(*this) : nullptr;
    if (!m_sidebar)
        m_sidebar = new QWidget;
    m_sidebar->setObjectName(m_sidebar->objectName().isEmpty() ? QStringLiteral("sidebar") : m_sidebar->objectName());
    sidebarLayout->addWidget(m_sidebar, 1);

    auto *detailColumn = new QWidget;
    detailColumn->setObjectName(QStringLiteral("detailColumn"));
    detailColumn->setAutoFillBackground(true);
    detailColumn->setBackgroundRole(QPalette::Base);
    auto *detailLayout = new QVBoxLayout(detailColumn);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    m_toolbar = new BrowserToolbar(options(), library(), preview(), detailColumn);
    connect(m_toolbar, &BrowserToolbar::backRequested, this, &ContentView::goBack);
    detailLayout->addWidget(m_toolbar);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_stack = new QStackedWidget(detailColumn);
    m_stack->setObjectName(QStringLiteral("pages"));
    m_browser = new BrowserArea(*this);
    // The browser is always the stack's first widget, and family pages are added after it by
    // setPath.
    m_stack->addWidget(m_browser);
    body->addWidget(m_stack, 1);

    // The panel keeps its width and slides in from the trailing edge as its
    // column widens.
    m_panelColumn = new QWidget(detailColumn);
    m_panelColumn->setObjectName(QStringLiteral("panelColumn"));
    // A fixed horizontal policy makes the column exactly as wide as the animation sets it.
    m_panelColumn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_panel = m_parts.panel ? m_parts.panel(*this) : nullptr;
    if (m_panel) {
        // The panel is placed by hand, not by a layout. The event filter keeps it PanelWidth wide
        // at the column's leading edge, so while the column is narrower, the panel's far part is
        // clipped.
        m_panel->setParent(m_panelColumn);
        m_panel->setObjectName(m_panel->objectName().isEmpty() ? QStringLiteral("panel") : m_panel->objectName());
        m_panel->setAutoFillBackground(true);
        m_panel->show();
    }
    m_panelColumn->installEventFilter(this);
    body->addWidget(m_panelColumn);
    detailLayout->addLayout(body, 1);

    m_columns->addWidget(sidebarColumn);
    m_columns->addWidget(detailColumn);
    m_columns->setStretchFactor(0, 0);
    m_columns->setStretchFactor(1, 1);
    // The first split uses the 1280 pixel width set in the constructor. The sidebar gets
    // SidebarWidth and the detail column the rest.
    m_columns->setSizes({SidebarWidth, width() - SidebarWidth});
    setCentralWidget(m_columns);

    m_panelAnimation = new QVariantAnimation(this);
    m_panelAnimation->setDuration(200);
    m_panelAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step sets the column's fixed width, and the layout squeezes the browser
    // beside it.
    connect(m_panelAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_panelColumn->setFixedWidth(value.toInt());
    });
    connect(m_panelAnimation, &QVariantAnimation::finished, this, [this] {
        // Once the slide ends, a column that closed to 0 is hidden as well.
        m_panelColumn->setVisible(m_panelColumn->width() > 0);
    });
    // The first state is set without animation, so the window never opens mid-slide.
    showPanel(options().showsFilterBar(), false);
}

bool ContentView::eventFilter(QObject *watched, QEvent *event)
{
    // The panel's height follows the column's height, and its width stays PanelWidth whatever the
    // column's width.
    if (watched == m_panelColumn && event->type() == QEvent::Resize && m_panel)
        m_panel->setGeometry(0, 0, PanelWidth, m_panelColumn->height());
    return QMainWindow::eventFilter(watched, event);
}

void ContentView::showPanel(bool shown, bool animated)
{
    // Without a panel part, the column always closes to 0, even when the option says shown.
    const int target = shown && m_panel ? PanelWidth : 0;
    // A running slide is stopped first, so a reversal starts from the width it had reached.
    m_panelAnimation->stop();
    if (!animated) {
        m_panelColumn->setFixedWidth(target);
        m_panelColumn->setVisible(target > 0);
        return;
    }
    // A hidden column counts as width 0. It must be visible during the slide, and the finished
    // handler hides it again when the target was 0.
    m_panelAnimation->setStartValue(m_panelColumn->isVisible() ? m_panelColumn->width() : 0);
    m_panelColumn->setVisible(true);
    m_panelAnimation->setEndValue(target);
    m_panelAnimation->start();
}

// ---- Shortcuts

void ContentView::buildActions()
{
    auto *trash = new QAction(QStringLiteral("Move to Trash"), this);
    trash->setObjectName(QStringLiteral("moveToTrashAction"));
    trash->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_Backspace)});
    // The trash request gets the selected families among those shown, possibly none.
    connect(trash, &QAction::triggered, this, [this] { manager().requestTrash(selectedFamilies()); });
    addAction(trash);

    auto *bigger = new QAction(QStringLiteral("Bigger"), this);
    bigger->setObjectName(QStringLiteral("biggerAction"));
    bigger->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal));
    // SpecimenSize decides the next larger step from the current size.
    connect(bigger, &QAction::triggered, this,
            [this] { preview().setSize(SpecimenSize::bigger(preview().size())); });
    addAction(bigger);

    auto *back = new QAction(QStringLiteral("Back"), this);
    back->setObjectName(QStringLiteral("backAction"));
    back->setShortcuts(QKeySequence::Back);
    connect(back, &QAction::triggered, this, &ContentView::goBack);
    addAction(back);
}

QList<FontFamily> ContentView::selectedFamilies() const
{
    QList<FontFamily> picked;
    const QSet<QString> &ids = selection().ids();
    // No selection skips the scan. Otherwise the result follows the shown order, and a selected id
    // that is filtered out is left out.
    if (ids.isEmpty())
        return picked;
    for (const FontFamily &family : m_families)
        if (ids.contains(family.id))
            picked.append(family);
    return picked;
}

// ---- Reactions

void ContentView::connectReactions()
{
    Library &lib = library();
    ViewOptions &opts = options();

    // Both the library's visible families and the kind filter decide m_families, so either change
    // recomputes them.
    connect(&lib, &Library::visibleFamiliesChanged, this, &ContentView::refreshFamilies);
    connect(&opts, &ViewOptions::kindChanged, this, &ContentView::refreshFamilies);
    // What decides between indexing, cards and the empty states.
    for (auto signal : {&Library::scanningChanged, &Library::buildingChanged, &Library::sourcesChanged,
                        &Library::blockedFoldersChanged, &Library::missingSourcesChanged,
                        &Library::filterScriptChanged, &Library::filterStyleChanged,
                        &Library::filterDesignerChanged, &Library::filterLicenseChanged,
                        &Library::filterSubstyleChanged, &Library::selectionChanged, &Library::searchTextChanged,
                        &Library::activeScopeChanged, &Library::collectionsChanged, &Library::familyCountsChanged})
        connect(&lib, signal, m_browser, &BrowserArea::refresh);
    // The sync option also picks between the two curated empty states, so it refreshes the browser
    // too.
    connect(&opts, &ViewOptions::syncsQuillbinLibraryChanged, m_browser, &BrowserArea::refresh);

    for (auto signal : {&Library::selectionChanged, &Library::sourcesChanged, &Library::collectionsChanged})
        connect(&lib, signal, this, &ContentView::refreshTitle);
    // Any selection change closes every open page and returns to the browser.
    connect(&lib, &Library::selectionChanged, this, [this] { setPath({}); });
    connect(&lib, &Library::filterScriptChanged, this, [this] {
        const std::optional<Script> &script = library().filterScript();
        // A script filter makes its alphabet the previews' scope sample. Clearing the filter
        // clears the sample.
        preview().setScopeSample(script ? std::optional<QString>(script->alphabet()) : std::nullopt);
    });

    connect(&opts, &ViewOptions::addFolderRequestsChanged, this, &ContentView::addFolder);
    connect(&opts, &ViewOptions::feedbackRequestsChanged, this, &ContentView::showFeedback);
    connect(&opts, &ViewOptions::changelogRequestsChanged, this, &ContentView::requestChangelog);
    connect(&opts, &ViewOptions::licencesRequestsChanged, this, &ContentView::showLicences);
    // The panel slides only while the window is visible; before that it snaps.
    connect(&opts, &ViewOptions::showsFilterBarChanged, this, [this](bool on) { showPanel(on, isVisible()); });

    // Any option that hides a sidebar row may strand the current selection, so each one checks it.
    for (auto signal : {&ViewOptions::showsSystemFontsChanged, &ViewOptions::showsInstalledChanged,
                        &ViewOptions::showsQuillbinLibraryChanged, &ViewOptions::showsStarredChanged,
                        &ViewOptions::showsDuplicatesChanged, &ViewOptions::includesSystemFontsChanged})
        connect(&opts, signal, this, &ContentView::strandedSelectionCheck);
    // The library follows the user's options once the window has appeared.
    connect(&opts, &ViewOptions::includesSystemFontsChanged, this, [this](bool on) { library().setIncludesSystemFonts(on); });
    connect(&opts, &ViewOptions::styleSourceChanged, this, [this](StyleSource s) { library().setStyleSource(s); });
    connect(&opts, &ViewOptions::facetSortChanged, this, [this](LibraryFacetSort s) { library().setFacetSort(s); });
    connect(&opts, &ViewOptions::mergesSplitFamiliesChanged, this, [this](bool on) { library().setMergesSplitFamilies(on); });
    connect(&opts, &ViewOptions::showsRelatedTagsChanged, this, [this](bool on) { library().setShowsRelatedTags(on); });
    connect(&opts, &ViewOptions::showsSubfoldersChanged, this, [this](bool on) { library().setShowsSubfolders(on); });
    connect(&opts, &ViewOptions::syncsQuillbinLibraryChanged, this, [this](bool on) { library().setSyncsQuillbin(on); });

    // Folders the system refused may be readable once the user comes back.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            library().rescanBlockedFolders();
    });
}

void ContentView::keyPressEvent(QKeyEvent *event)
{
    // Scrolling keys that no widget took (or with no widget focused) move
    // the cards while the browser is shown.
    FamilyCardsView *cards = m_browser->cardsView();
    // A key goes to the cards only while the browser is the current page and its cards exist and
    // show. Otherwise, or when scrollByKey declines the key, the base class gets it.
    if (currentPage() == m_browser && cards && cards->isVisible() && cards->scrollByKey(event)) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void ContentView::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Later shows, such as after a minimise, do not repeat the first-appearance work.
    if (!m_appeared) {
        m_appeared = true;
        firstAppearance();
    }
}

void ContentView::firstAppearance()
{
    // Runs once. The library takes the options' current values, and the connections in
    // connectReactions keep them in step afterwards. Then an application-wide input filter is
    // installed and the diagnostic hooks start.
    copyLibraryOptions();
    // The monitor is parented to the window, so it goes when the window does.
    qApp->installEventFilter(new InputMonitor(selection(), preview(), this));
    m_hooks = new DiagnosticHooks(library(), DiagnosticHooks::Environment::fromProcess(),
                                  DiagnosticHooks::Actions::standard(this), this);
    m_hooks->start();
}

void ContentView::copyLibraryOptions()
{
    // Each setter acts only on a real change, so agreeing values cost nothing.
    Library &lib = library();
    const ViewOptions &opts = options();
    lib.setIncludesSystemFonts(opts.includesSystemFonts());
    lib.setStyleSource(opts.styleSource());
    lib.setFacetSort(opts.facetSort());
    lib.setMergesSplitFamilies(opts.mergesSplitFamilies());
    lib.setShowsRelatedTags(opts.showsRelatedTags());
    lib.setShowsSubfolders(opts.showsSubfolders());
    lib.setSyncsQuillbin(opts.syncsQuillbinLibrary());
}

void ContentView::strandedSelectionCheck()
{
    // Only a selection whose row the options now hide is replaced.
    if (const std::optional<SidebarSelection> next = ContentRules::strandedSelection(library().selection(), options()))
        library().setSelection(*next);
}

// ---- Families, title, pages

void ContentView::refreshFamilies()
{
    // m_families is recomputed first, because the browser, the pages, the subtitle and the
    // familiesChanged listeners all read it.
    m_families = ContentRules::familiesShown(library().visibleFamilies(), options().kind());
    m_browser->refresh();
    refreshPages();
    refreshTitle();
    emit familiesChanged();
}

QString ContentView::title() const
{
    return ContentRules::title(library().selection(), library().sources(), library().collections());
}

QString ContentView::subtitle() const
{
    // The subtitle counts the families shown after the kind filter, e.g. "1 family" or "12
    // families".
    return ContentRules::familyCount(m_families.size());
}

void ContentView::refreshTitle()
{
    QWidget *top = currentPage();
    // The browser shows the selection's title with the family count. A family page shows its own.
    // Any other page, such as Family Not Found, leaves the toolbar title blank while the window
    // keeps the selection's title.
    if (top == m_browser) {
        m_toolbar->setTitle(title(), subtitle());
        setWindowTitle(title());
    } else if (auto *page = qobject_cast<FamilyPageView *>(top)) {
        m_toolbar->setTitle(page->title(), page->subtitle());
        setWindowTitle(page->title());
    } else {
        m_toolbar->setTitle(QString(), QString());
        setWindowTitle(title());
    }
    // The back button shows whenever at least one page is open.
    m_toolbar->setBackVisible(!m_path.isEmpty());
    emit titleChanged();
}

QWidget *ContentView::currentPage() const
{
    return m_stack->currentWidget();
}

void ContentView::open(const FontFamily &family)
{
    // Opening a family always pushes a page, even when that family is already on the path.
    setPath(m_path + QStringList{family.id});
}

void ContentView::goBack()
{
    // At the browser there is nothing to go back to; otherwise the last id is dropped.
    if (!m_path.isEmpty())
        setPath(m_path.mid(0, m_path.size() - 1));
}

QWidget *ContentView::makePage(const QString &id)
{
    // The page is built only for a family among those shown. With no detailPage part, a part that
    // returns null, or an unknown id, it is the Family Not Found view.
    for (const FontFamily &family : m_families)
        if (family.id == id) {
            FamilyPageView *page = m_parts.detailPage ? m_parts.detailPage(*this, family) : nullptr;
            if (page) {
                // A page whose title changes updates the toolbar and the window title.
                connect(page, &FamilyPageView::titleChanged, this, &ContentView::refreshTitle);
                return page;
            }
            break;
        }
    return familyNotFound();
}

void ContentView::setPath(const QStringList &path)
{
    // An unchanged path keeps every page and emits nothing.
    if (path == m_path)
        return;
    // Pages under the common start stay as they are.
    qsizetype keep = 0;
    // Counts the ids the two paths share from the start. From [a, b, c] to [a, d], one page is
    // kept, the pages for c and b are removed, and one for d is built.
    while (keep < path.size() && keep < m_path.size() && path.at(keep) == m_path.at(keep))
        ++keep;
    while (m_pages.size() > keep) {
        // Pages are removed from the top. The QPointer skips a page that has already been deleted.
        QPointer<QWidget> page = m_pages.takeLast();
        if (page) {
            m_stack->removeWidget(page);
            // The page is deleted later, not at once, in case the change started from one of its
            // own signals.
            page->deleteLater();
        }
    }
    m_path = path;
    for (qsizetype i = keep; i < path.size(); ++i) {
        QWidget *page = makePage(path.at(i));
        m_stack->addWidget(page);
        m_pages.append(page);
    }
    // With no pages left, the browser comes back to the front; otherwise the newest page does.
    m_stack->setCurrentWidget(m_pages.isEmpty() ? static_cast<QWidget *>(m_browser) : m_pages.last().data());
    refreshTitle();
    emit pathChanged();
}

void ContentView::refreshPages()
{
    // m_pages and m_path line up index by index, which setPath keeps. Each page is updated, left
    // as it is, or replaced in place.
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        const QString &id = m_path.at(i);
        const FontFamily *found = nullptr;
        for (const FontFamily &family : m_families)
            if (family.id == id) {
                found = &family;
                break;
            }
        auto *page = qobject_cast<FamilyPageView *>(m_pages.at(i).data());
        // A family page whose family is still shown takes its latest data.
        if (page && found) {
            page->setFamily(*found);
            continue;
        }
        // A page turns into "Family Not Found" while its family is gone, and
        // back when it returns.
        if (!page && !found)
            continue;
        // The replacement goes in at the old page's index to keep the stack's order. If the old
        // page was in front, the replacement takes its place.
        QWidget *replacement = makePage(id);
        QWidget *old = m_pages.at(i);
        m_stack->insertWidget(m_stack->indexOf(old), replacement);
        const bool current = m_stack->currentWidget() == old;
        m_stack->removeWidget(old);
        old->deleteLater();
        m_pages[i] = replacement;
        if (current)
            m_stack->setCurrentWidget(replacement);
    }
}

// ---- Folders, drops, the editor and the sheets

void ContentView::addFolder()
{
    setAddingFolder(true);
}

void ContentView::setAddingFolder(bool adding)
{
    // A second request while a picker is open is ignored.
    if (adding == m_isAddingFolder)
        return;
    m_isAddingFolder = adding;
    // Without a folderPicker part, the flag falls back at once, so a later request can try again.
    if (!adding || !m_parts.folderPicker) {
        m_isAddingFolder = false;
        return;
    }
    // The picker may answer after the window is gone; the guarded pointer makes that answer do
    // nothing.
    QPointer<ContentView> self(this);
    m_parts.folderPicker(*this, [self](const QStringList &folders) {
        if (!self)
            return;
        // Each one is selected as it is added: the last one stays selected.
        for (const QString &folder : folders)
            self->library().addSource(folder);
        // Clearing the flag lets the next request open a picker again.
        self->setAddingFolder(false);
    });
}

void ContentView::dragEnterEvent(QDragEnterEvent *event)
{
    // The drag is accepted only when at least one local folder is among its URLs.
    if (!droppedFolders(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ContentView::dragMoveEvent(QDragMoveEvent *event)
{
    // The same test runs on each move, so the drop stays accepted or refused as the drag goes on.
    if (!droppedFolders(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ContentView::dropEvent(QDropEvent *event)
{
    const QStringList folders = droppedFolders(event->mimeData());
    if (folders.isEmpty()) {
        event->ignore();
        return;
    }
    // Folders are added in drop order.
    for (const QString &folder : folders)
        library().addSource(folder);
    event->acceptProposedAction();
}

void ContentView::newCollection()
{
    // A new collection opens in the editor from the template and has no id in the library until it
    // is saved.
    setEditedCollection(ContentRules::newCollectionTemplate());
}

void ContentView::editCollection(const SmartCollection &collection)
{
    setEditedCollection(collection);
}

void ContentView::setEditedCollection(const std::optional<SmartCollection> &collection)
{
    if (m_editor) {
        // One editor at a time: a second request replaces the first.
        m_editor->disconnect(this);
        m_editor->close();
    }
    m_editedCollection = collection;
    // With no collection or no editor part, nothing is being edited.
    if (!collection || !m_parts.collectionEditor) {
        m_editedCollection.reset();
        return;
    }
    QPointer<ContentView> self(this);
    QDialog *editor = m_parts.collectionEditor(*this, *collection, [self](const SmartCollection &edited) {
        if (!self)
            return;
        Library &lib = self->library();
        // An id the library knows is updated in place. A new one is added and then selected, so
        // the sidebar shows it at once.
        const bool known = std::any_of(lib.collections().begin(), lib.collections().end(),
                                       [&edited](const SmartCollection &c) { return c.id == edited.id; });
        if (known) {
            lib.update(edited);
        } else {
            lib.addCollection(edited);
            lib.setSelection(SidebarSelection::smart(edited.id));
        }
    });
    // An editor part that returns no dialog leaves nothing being edited.
    if (!editor) {
        m_editedCollection.reset();
        return;
    }
    present(editor, m_editor);
    // Closing the editor, saved or not, ends the edit.
    connect(editor, &QDialog::finished, this, [this] { m_editedCollection.reset(); });
}

void ContentView::present(QDialog *sheet, QPointer<QDialog> &slot)
{
    // A sheet made without this window as parent is reparented as a dialog, so it stays its own
    // window above this one.
    if (sheet->parentWidget() != this)
        sheet->setParent(this, sheet->windowFlags() | Qt::Dialog);
    // Deleting on close clears the slot's QPointer, which lets the next request present a fresh
    // sheet.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    slot = sheet;
    // open() shows the sheet window-modal and returns at once, without a nested event loop.
    sheet->open();
}

void ContentView::showFeedback()
{
    // Taken before the sheet shows, so the sheet is not in the picture.
    const std::optional<WindowCapture::Capture> capture = WindowCapture::captureAppWindow();
    // Only one feedback sheet at a time. A missing part shows nothing.
    if (m_feedbackSheet || !m_parts.feedbackSheet)
        return;
    if (QDialog *sheet = m_parts.feedbackSheet(*this, capture ? capture->url : std::nullopt,
                                               capture ? capture->image : QImage()))
        present(sheet, m_feedbackSheet);
}

void ContentView::requestChangelog()
{
    // Only one changelog sheet at a time. A missing part or a null sheet shows nothing.
    if (m_changelogSheet || !m_parts.changelogSheet)
        return;
    if (QDialog *sheet = m_parts.changelogSheet(*this))
        present(sheet, m_changelogSheet);
}

void ContentView::showLicences()
{
    // Only one licences sheet at a time. A missing part or a null sheet shows nothing.
    if (m_licencesSheet || !m_parts.licencesSheet)
        return;
    if (QDialog *sheet = m_parts.licencesSheet(*this))
        present(sheet, m_licencesSheet);
}
