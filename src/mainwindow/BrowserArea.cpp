#include "mainwindow/BrowserArea.h"

#include "design/BottomBarEdge.h"
#include "design/FloatingSizeSlider.h"
#include "library/FontSelection.h"
#include "library/Library.h"
#include "library/VisibleFamilies.h"
#include "mainwindow/ContentRules.h"
#include "mainwindow/ContentView.h"
#include "mainwindow/EmptyStateView.h"
#include "mainwindow/FamilyCardsView.h"
#include "mainwindow/IndexingView.h"
#include "mainwindow/StatusBar.h"
#include "platform/FileRevealer.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"
#include "specimen/SpecimenRenderer.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWindow>

BrowserArea::BrowserArea(ContentView &window, QWidget *parent)
    : QWidget(parent), m_window(window), m_indexing(new IndexingView(window.library(), this)),
      m_empty(new EmptyStateView(this)), m_edge(new BottomBarEdge(this)),
      m_status(new StatusBar(window.library(), window.options(), this)),
      m_slider(new FloatingSizeSlider(window.preview(), 150, this))
{
    setObjectName(QStringLiteral("browser"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    connect(m_empty, &EmptyStateView::actionTriggered, this, &BrowserArea::runAction);
    connect(m_status, &StatusBar::contentChanged, this, &BrowserArea::placeSizeSlider);
    connect(&window.options(), &ViewOptions::showsStatusBarChanged, this, &BrowserArea::placeChildren);
    connect(&window.preview(), &PreviewSettings::demoLayoutChanged, this, [this] {
        // The other layout is a new view: its cards start collapsed.
        delete m_cards;
        refresh();
    });
    // A new search, location or filter shows its list from the top.
    Library &library = window.library();
    for (auto signal : {&Library::searchTextChanged, &Library::selectionChanged, &Library::filterScriptChanged,
                        &Library::filterStyleChanged, &Library::filterDesignerChanged, &Library::filterLicenseChanged,
                        &Library::filterSubstyleChanged})
        connect(&library, signal, this, &BrowserArea::scrollToTop);
    connect(&window.options(), &ViewOptions::kindChanged, this, &BrowserArea::scrollToTop);
    // Pinches come to the window first; watching them there leaves them to
    // the cards too.
    qApp->installEventFilter(this);
    refresh();
}

void BrowserArea::refresh()
{
    Library &library = m_window.library();
    const QList<FontFamily> &families = m_window.families();
    m_content = BrowserState::choose(library.isIndexingFromScratch(), families.size());
    m_indexing->setVisible(m_content == BrowserState::Content::indexing);
    m_empty->setVisible(m_content == BrowserState::Content::empty);
    if (m_content == BrowserState::Content::cards)
        showCards();
    else if (m_cards)
        m_cards->hide();
    if (m_content == BrowserState::Content::empty) {
        BrowserState::EmptyInputs in;
        in.hasSources = !library.sources().isEmpty();
        in.scanning = !library.scanning().isEmpty();
        in.blockedFoldersInView = library.blockedFoldersInView();
        const SidebarSelection &selected = library.selection();
        if (selected.kind() == SidebarSelection::Kind::source && library.missingSources().contains(selected.uuid()))
            for (const FontSource &source : library.sources())
                if (source.id == selected.uuid())
                    in.missingFolder = source.url;
        in.kindIsAll = m_window.options().kind() == ViewOptions::Kind::all();
        in.hasFacetFilters = library.hasFacetFilters();
        in.selection = library.selection();
        in.syncsQuillbin = m_window.options().syncsQuillbinLibrary();
        in.searching = !SmartCollection::trimmedOfSpacesAndTabs(library.searchText()).isEmpty();
        in.scope = library.activeScope();
        in.scopeName = ContentRules::title(in.scope, library.sources(), library.collections());
        in.selectionName = m_window.title();
        if (in.selection.kind() == SidebarSelection::Kind::smart)
            in.collectionMatchesEverywhere = library.familyCounts().value(in.selection, 0);
        m_empty->setState(BrowserState::emptyState(in));
    }
    m_status->setShown(families.size(), VisibleFamilies::faceCount(families));
    m_slider->setVisible(!families.isEmpty());
    placeChildren();
}

void BrowserArea::showCards()
{
    if (!m_cards) {
        const auto layout = m_window.preview().demoLayout() == PreviewSettings::DemoLayout::columns
            ? FamilyCardsView::Layout::grid
            : FamilyCardsView::Layout::rows;
        ContentView *window = &m_window;
        FamilyCardContext context{m_window.library(), m_window.preview(), m_window.selection(), m_window.manager(),
                                  false, [window](const FontFamily &family) { window->open(family); }};
        m_cards = new FamilyCardsView(layout, context, m_window.parts().card, this);
        m_cards->setGeometry(rect());
        m_cards->lower();
        // The status bar makes room for the scroll bar as it comes and goes.
        connect(m_cards->verticalScrollBar(), &QScrollBar::rangeChanged, this, &BrowserArea::placeChildren);
    }
    m_cards->setFamilies(m_window.families());
    m_cards->show();
}

void BrowserArea::scrollToTop()
{
    if (m_cards)
        m_cards->scrollTo(0);
}

void BrowserArea::placeChildren()
{
    const QRect all = rect();
    m_indexing->setGeometry(all);
    m_empty->setGeometry(all);
    if (m_cards)
        m_cards->setGeometry(all);
    const bool status = m_window.options().showsStatusBar();
    m_edge->setVisible(status);
    m_edge->setGeometry(0, all.height() - StatusBar::EdgeHeight, all.width(), StatusBar::EdgeHeight);
    m_status->setVisible(status);
    // The bar drags the window: it stops where the cards' scroll bar begins,
    // so presses on the scroll bar's lower end reach the scroll bar. The
    // edge's wash behind them both still spans the width.
    int statusWidth = all.width();
    if (m_content == BrowserState::Content::cards && m_cards) {
        const QScrollBar *bar = m_cards->verticalScrollBar();
        // Shown as needed: while the cards do not fit.
        if (bar->minimum() < bar->maximum())
            statusWidth -= bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    }
    m_status->setGeometry(0, all.height() - StatusBar::Height, statusWidth, StatusBar::Height);
    m_edge->raise();
    m_status->raise();
    m_slider->raise();
    placeSizeSlider();
}

void BrowserArea::placeSizeSlider()
{
    // In its corner the slider stands over the bar's right end: where the
    // browser is too narrow for the bar's centred text to end before it,
    // it moves up above the bar instead of covering the text.
    constexpr int Gap = 8;
    int inset = 0;
    if (!m_status->isHidden() && !m_slider->isHidden()) {
        const int textEnd = m_status->x() + m_status->contentRect().right();
        const int sliderStart = width() - m_slider->width() - FloatingSizeSlider::Margin;
        if (textEnd + Gap >= sliderStart)
            inset = StatusBar::Height;
    }
    m_slider->setBottomInset(inset);
}

void BrowserArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void BrowserArea::runAction(BrowserState::Action action)
{
    switch (action) {
    case BrowserState::Action::none: break;
    case BrowserState::Action::addFolder: m_window.addFolder(); break;
    case BrowserState::Action::revealBlocked: FileRevealer::shared().reveal(m_window.library().blockedFoldersInView()); break;
    case BrowserState::Action::clearFilters:
        m_window.options().clearFilters();
        m_window.library().clearFacetFilters();
        break;
    case BrowserState::Action::turnOnSync: m_window.options().setSyncsQuillbinLibrary(true); break;
    case BrowserState::Action::showAllMatches: {
        // A collection picks from the last location selected: pass through
        // All Fonts on the way back to it.
        Library &library = m_window.library();
        const SidebarSelection collection = library.selection();
        library.setSelection(SidebarSelection::all());
        library.setSelection(collection);
        break;
    }
    }
}

void BrowserArea::pinchChanged(double factor)
{
    PreviewSettings &preview = m_window.preview();
    if (!m_pinchBaseSize)
        m_pinchBaseSize = preview.size();
    preview.setSize(ContentRules::pinchedSpecimenSize(*m_pinchBaseSize, factor));
}

void BrowserArea::pinchEnded()
{
    if (!m_pinchBaseSize)
        return;
    m_pinchBaseSize.reset();
    // Only images of the size now in use stay in the cache.
    SpecimenRenderer::shared().forgetSizes(m_window.preview().size());
}

bool BrowserArea::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::NativeGesture || !isVisible())
        return false;
    // Seen once, as the window gets it, before any widget does.
    auto *target = qobject_cast<QWindow *>(watched);
    if (!target || target != window()->windowHandle())
        return false;
    auto *gesture = static_cast<QNativeGestureEvent *>(event);
    const QPoint at = mapFrom(window(), gesture->position().toPoint());
    switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
        m_pinchFactor = 1;
        break;
    case Qt::ZoomNativeGesture:
        if (!m_pinchBaseSize) {
            if (!rect().contains(at))
                break;
            m_pinchFactor = 1;
        }
        m_pinchFactor *= 1 + gesture->value();
        pinchChanged(m_pinchFactor);
        break;
    case Qt::EndNativeGesture:
        pinchEnded();
        m_pinchFactor = 1;
        break;
    default:
        break;
    }
    return false;
}
