// ViewTab: the View tab of the filter panel, every control that changes how
// the browser draws its specimens, in ten sections: preview text, sort,
// case, alignment, wrapping, letter spacing, line height, weight, features
// and compare. No control keeps a value: each reads and writes
// PreviewSettings (the sort order: Library) and follows its notify signal.
//
// The numeric rows store snapped values: letter spacing in halves, line
// height and compare opacity in whole percent, a forced weight as a whole
// number with 0 for none. The Compare section (object name
// "compare-section") shows the compare-font menu and the opacity row only
// while the overlay is on. Main thread only.
#pragma once

#include "library/LibrarySortOrder.h"

#include <QWidget>

class DSChip;
class Library;
class MenuButton;
class PreviewSettings;
class QMenu;
class QProxyStyle;
class SampleChips;
class SegmentRow;
class SliderRow;

class ViewTab : public QWidget
{
    Q_OBJECT

public:
    ViewTab(PreviewSettings &preview, Library &library, QWidget *parent = nullptr);

    SampleChips *sampleChips() const { return m_samples; }
    MenuButton *sortButton() const { return m_sort; }
    SegmentRow *caseRow() const { return m_case; }
    SegmentRow *alignmentRow() const { return m_alignment; }
    SegmentRow *wrappingRow() const { return m_wrapping; }
    SliderRow *letterSpacingRow() const { return m_letterSpacing; }
    SliderRow *lineHeightRow() const { return m_lineHeight; }
    SliderRow *weightRow() const { return m_weight; }
    DSChip *featureChip(const QString &tag) const;
    SegmentRow *compareRow() const { return m_compare; }
    MenuButton *compareFontButton() const { return m_compareFont; }
    SliderRow *opacityRow() const { return m_opacity; }
    QWidget *compareSection() const { return m_compareSection; }

    static QString sortTitle(LibrarySortOrder order);
    // The families' names doubled where a menu would read "&" as a mnemonic.
    static QString menuText(const QString &text);

signals:
    void addPresetRequested();

private:
    QWidget *section(const QString &title, QWidget *control);
    QWidget *buildSortButton();
    void buildSegmentRows();
    void buildSliderRows();
    QWidget *buildFeatureChips();
    QWidget *buildCompareSection();
    void fillSortMenu();
    void fillCompareMenu();
    void refreshCompareFont();
    void refreshFeatures();

    PreviewSettings &m_preview;
    Library &m_library;
    // Long submenus scroll in one column rather than fanning out into many.
    QProxyStyle *m_menuStyle = nullptr;

    SampleChips *m_samples = nullptr;
    MenuButton *m_sort = nullptr;
    SegmentRow *m_case = nullptr;
    SegmentRow *m_alignment = nullptr;
    SegmentRow *m_wrapping = nullptr;
    SliderRow *m_letterSpacing = nullptr;
    SliderRow *m_lineHeight = nullptr;
    SliderRow *m_weight = nullptr;
    QList<DSChip *> m_features;
    SegmentRow *m_compare = nullptr;
    MenuButton *m_compareFont = nullptr;
    SliderRow *m_opacity = nullptr;
    QWidget *m_compareSection = nullptr;
};
