// FilterInspector: the filter panel, the main window's right-hand column.
// A fixed header with the tab titles "View" and "Filters" and a "Reset"
// title sits above a scroll area holding the open tab: ViewTab (how
// specimens are drawn) or FiltersTab (what the browser shows). Every control
// writes the shared ViewOptions, Library or PreviewSettings; the panel
// itself keeps only the open tab (stored under "filterInspectorTab"), the
// open Filters sections (stored by FiltersTab) and whether the new-preset
// popover is open.
//
// Switching the compare overlay on scrolls the View tab until the Compare
// section's bottom meets the viewport's: three passes 120 ms apart, since
// the rows it shows lay out after the switch. Hiding the panel
// (ViewOptions::showsFilterBar() off) closes the popover; showing it again
// opens the stored Filters sections.
//
// The main window makes one and keeps it; the shared objects outlive it.
// Main thread only.
#pragma once

#include "preferences/RawValues.h"
#include "sidebar/NewPresetPopover.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <utility>

class FiltersTab;
class Library;
class NewPresetPopover;
class PreviewSettings;
class QPropertyAnimation;
class QScrollArea;
class TabTitle;
class ViewOptions;
class ViewTab;

class FilterInspector : public QWidget
{
    Q_OBJECT

public:
    enum class Tab { view, filter };

    static const QString tabKey; // "filterInspectorTab"
    static constexpr int PassDelayMs = 120;
    static constexpr int PassCount = 3;
    static constexpr int ScrollDurationMs = 300;

    FilterInspector(ViewOptions &options, Library &library, PreviewSettings &preview, QWidget *parent = nullptr);
    ~FilterInspector() override;

    // The stored tab; View when none or another value is stored.
    static Tab storedTab();
    Tab tab() const { return m_tab; }
    // Opens the tab and stores it.
    void setTab(Tab tab);
    // Resets what the open tab controls.
    void reset();

    bool isAddingPreset() const { return m_popover != nullptr; }
    // Opens the new-preset popover at the plus chip, or closes it unsaved.
    void setAddingPreset(bool adding);
    NewPresetPopover *popover() const { return m_popover; }

    ViewTab *viewTab() const { return m_viewTab; }
    FiltersTab *filtersTab() const { return m_filtersTab; }
    QScrollArea *scrollArea() const { return m_scroll; }
    TabTitle *tabTitle(Tab tab) const { return tab == Tab::view ? m_viewTitle : m_filterTitle; }
    TabTitle *resetTitle() const { return m_resetTitle; }
    QWidget *header() const { return m_header; }

    // Where the scroll bar must stand for the Compare section's bottom to
    // meet the viewport's, within the bar's range; none when the section is
    // not shown.
    std::optional<int> compareScrollTarget() const;

private:
    void buildHeader();
    void showTab();
    void scrollToCompare();
    void filterBarShown(bool shown);

    ViewOptions &m_options;
    Library &m_library;
    PreviewSettings &m_preview;
    Tab m_tab = Tab::view;

    QWidget *m_header = nullptr;
    TabTitle *m_viewTitle = nullptr;
    TabTitle *m_filterTitle = nullptr;
    TabTitle *m_resetTitle = nullptr;
    QScrollArea *m_scroll = nullptr;
    ViewTab *m_viewTab = nullptr;
    FiltersTab *m_filtersTab = nullptr;
    // One animation, restarted by each pass of a scroll to Compare.
    QPropertyAnimation *m_scrollAnimation = nullptr;
    QPointer<NewPresetPopover> m_popover;
};

template <>
struct RawValueTable<FilterInspector::Tab>
{
    using T = FilterInspector::Tab;
    static constexpr std::pair<T, const char *> entries[] = {{T::view, "view"}, {T::filter, "filter"}};
};
