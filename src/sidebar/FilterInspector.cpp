/*
 * Builds the filter panel and routes its header, reset and new-preset popover to the shared
 * ViewOptions, Library and PreviewSettings. The constructor builds the header, then a scroll area
 * whose body stacks both tabs. showTab, run last, makes one tab visible from m_tab, which the
 * initializer reads through storedTab. Turning on the compare overlay starts scrollToCompare,
 * whose timed passes each recompute compareScrollTarget and restart the one scroll animation.
 * m_popover is a QPointer, cleared when the popover reports closed.
 */
#include "sidebar/FilterInspector.h"

#include "design/Colors.h"
#include "library/Library.h"
#include "platform/UserDefaults.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"
#include "sidebar/FiltersTab.h"
#include "sidebar/NewPresetPopover.h"
#include "sidebar/SampleChips.h"
#include "sidebar/TabTitle.h"
#include "sidebar/ViewTab.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

const QString FilterInspector::tabKey = QStringLiteral("filterInspectorTab");

namespace {

constexpr int Inset = 12;

// The header's background and the hairline along the bottom of its row of
// titles (the active title's bar lies over it).
class PanelHeader : public QWidget
{
public:
    explicit PanelHeader(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const DS::Colors colors = DS::Colors::of(this);
        painter.fillRect(rect(), colors.textBackground);
        // The hairline sits just above the layout's bottom margin: with the 8-pixel bottom margin
        // set in buildHeader, it is the row at height − 9, inset by the side margins.
        const QMargins margins = layout()->contentsMargins();
        const int rowBottom = height() - margins.bottom();
        painter.fillRect(QRect(margins.left(), rowBottom - 1, width() - margins.left() - margins.right(), 1),
                         colors.primaryAt(0.1));
    }
};

} // namespace

FilterInspector::FilterInspector(ViewOptions &options, Library &library, PreviewSettings &preview, QWidget *parent)
    : QWidget(parent)
    , m_options(options)
    , m_library(library)
    , m_preview(preview)
    , m_tab(storedTab())
{
    setObjectName(QStringLiteral("filterInspector"));
    setBackgroundRole(QPalette::Base);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    buildHeader();
    layout->addWidget(m_header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("panelScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width; there is no horizontal scroll bar, since rows elide
    // instead.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setBackgroundRole(QPalette::Base);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("panelBody"));
    body->setBackgroundRole(QPalette::Base);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(Inset, Inset, Inset, Inset);
    bodyLayout->setSpacing(0);
    m_viewTab = new ViewTab(preview, library, body);
    m_filtersTab = new FiltersTab(options, library, FiltersTab::storedExpanded(), body);
    bodyLayout->addWidget(m_viewTab);
    bodyLayout->addWidget(m_filtersTab);
    // The stretch keeps a tab that is shorter than the viewport pinned to the top.
    bodyLayout->addStretch(1);
    m_scroll->setWidget(body);
    layout->addWidget(m_scroll, 1);

    // Animates the vertical scroll bar's value property, so a scroll to Compare glides rather than
    // jumps.
    m_scrollAnimation = new QPropertyAnimation(m_scroll->verticalScrollBar(), "value", this);
    m_scrollAnimation->setDuration(ScrollDurationMs);
    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutQuad);

    connect(m_viewTab, &ViewTab::addPresetRequested, this, [this] { setAddingPreset(true); });
    // Only turning the overlay on scrolls; turning it off leaves the position alone.
    connect(&preview, &PreviewSettings::overlayCompareChanged, this, [this](bool on) {
        if (on)
            scrollToCompare();
    });
    connect(&options, &ViewOptions::showsFilterBarChanged, this, &FilterInspector::filterBarShown);
    // Last, because it touches the titles, both tabs, the scroll bar and the animation built
    // above.
    showTab();
}

FilterInspector::~FilterInspector()
{
    // Now, while the members its closing touches still exist (as a child it
    // would go only in ~QWidget).
    delete m_popover;
}

void FilterInspector::buildHeader()
{
    m_header = new PanelHeader(this);
    m_header->setObjectName(QStringLiteral("panelHeader"));
    auto *row = new QHBoxLayout(m_header);
    // This bottom margin of 8 is where PanelHeader draws its hairline.
    row->setContentsMargins(Inset, 16, Inset, 8);
    row->setSpacing(16);

    m_viewTitle = new TabTitle(tr("View"), tr("View"), false, m_header);
    m_viewTitle->setObjectName(QStringLiteral("viewTitle"));
    m_filterTitle = new TabTitle(tr("Filters"), tr("Filters"), true, m_header);
    m_filterTitle->setObjectName(QStringLiteral("filterTitle"));
    m_resetTitle = new TabTitle(tr("Reset"), tr("Every control back to its default"), false, m_header);
    m_resetTitle->setObjectName(QStringLiteral("resetTitle"));
    connect(m_viewTitle, &QAbstractButton::clicked, this, [this] { setTab(Tab::view); });
    connect(m_filterTitle, &QAbstractButton::clicked, this, [this] { setTab(Tab::filter); });
    // Reset acts on whichever tab is open when it is clicked.
    connect(m_resetTitle, &QAbstractButton::clicked, this, &FilterInspector::reset);
    row->addWidget(m_viewTitle, 0, Qt::AlignVCenter);
    row->addWidget(m_filterTitle, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_resetTitle, 0, Qt::AlignVCenter);
}

FilterInspector::Tab FilterInspector::storedTab()
{
    const std::optional<QString> stored = UserDefaults::standard().stringValue(tabKey);
    // A stored text that names no tab falls back to View through value_or.
    return stored ? RawValues::fromRawValue<Tab>(*stored).value_or(Tab::view) : Tab::view;
}

void FilterInspector::setTab(Tab tab)
{
    // Stored before the comparison, so the key holds the last choice even when the tab is already
    // open.
    UserDefaults::standard().setString(tabKey, RawValues::rawValue(tab));
    if (tab == m_tab)
        return;
    m_tab = tab;
    showTab();
}

void FilterInspector::showTab()
{
    m_viewTitle->setActive(m_tab == Tab::view);
    m_filterTitle->setActive(m_tab == Tab::filter);
    m_viewTab->setVisible(m_tab == Tab::view);
    m_filtersTab->setVisible(m_tab == Tab::filter);
    // Stopping the animation and returning to the top opens each tab at its start.
    m_scrollAnimation->stop();
    m_scroll->verticalScrollBar()->setValue(0);
}

void FilterInspector::reset()
{
    if (m_tab == Tab::filter) {
        // Filters: the kind goes back to all and the library's facet filters are cleared. View:
        // the preview is reset and the sort goes back to name.
        m_options.clearFilters();
        m_library.clearFacetFilters();
    } else {
        m_preview.resetView();
        m_library.selectSort(LibrarySortOrder::name);
    }
}

void FilterInspector::setAddingPreset(bool adding)
{
    if (!adding) {
        if (m_popover)
            m_popover->close();
        return;
    }
    // A second request while a popover is open is ignored, so at most one popover exists.
    if (m_popover)
        return;
    QWidget *plus = m_viewTab->sampleChips()->plusChip();
    // The chip is scrolled into view before the popover anchors to it.
    m_scroll->ensureWidgetVisible(plus);
    m_popover = new NewPresetPopover(m_preview, this);
    // Clearing the pointer on close lets the next request build a fresh popover.
    connect(m_popover, &NewPresetPopover::closed, this, [this] { m_popover = nullptr; });
    m_popover->popup(plus);
}

void FilterInspector::filterBarShown(bool shown)
{
    if (shown)
        m_filtersTab->setExpanded(FiltersTab::storedExpanded());
    else
        setAddingPreset(false);
}

std::optional<int> FilterInspector::compareScrollTarget() const
{
    const QWidget *section = m_viewTab->compareSection();
    // Returning none here also makes any pass still pending after a switch to Filters do nothing.
    if (m_tab != Tab::view || section->isHidden())
        return std::nullopt;
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // The section's bottom in body coordinates: a bottom at 900 with a 600-high viewport gives
    // 300; a bottom at 400 gives −200, which clamps to the bar's minimum.
    const int bottom = section->mapTo(m_scroll->widget(), QPoint(0, section->height())).y();
    return std::clamp(bottom - m_scroll->viewport()->height(), bar->minimum(), bar->maximum());
}

void FilterInspector::scrollToCompare()
{
    // The panel is each timer's context: a pass after it is gone never runs.
    for (int pass = 1; pass <= PassCount; ++pass) {
        // Passes fire at 120, 240 and 360 ms. Each one measures again, because the compare rows
        // may have grown, and restarts the animation from wherever the bar stands.
        QTimer::singleShot(pass * PassDelayMs, this, [this] {
            const std::optional<int> target = compareScrollTarget();
            if (!target)
                return;
            m_scrollAnimation->stop();
            m_scrollAnimation->setStartValue(m_scroll->verticalScrollBar()->value());
            m_scrollAnimation->setEndValue(*target);
            m_scrollAnimation->start();
        });
    }
}
