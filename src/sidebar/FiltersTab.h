// FiltersTab: the Filters tab of the filter panel: the face-kind chips
// ("Types") and five facet sections (styles, substyles, languages, authors,
// licences) that narrow the browser. It counts, sorts and filters nothing
// itself: it shows the library's facet lists as they come and writes the
// view options' kind and the library's five facet filters. A facet holds
// one value: a click on the lit row clears it, on another row replaces it;
// the type chips never clear ("All" is the empty state).
//
// A section's header opens or closes it and stores the open titles, sorted,
// under "panelExpandedSections"; a section whose list is empty is hidden
// (Types never is). Titles stored that name no section are kept.
// Main thread only.
#pragma once

#include "library/Facets.h"
#include "preferences/ViewOptions.h"
#include "sidebar/FacetRows.h"
#include "sidebar/KeyedChips.h"

#include <QAbstractButton>
#include <QHash>
#include <QSet>
#include <QWidget>

class ChipFlow;
class DSChip;
class Library;

// The header of a section: the title in capitals and a chevron that points
// down while the section is open, right while it is closed.
class FilterSectionHeader : public QAbstractButton
{
    Q_OBJECT

public:
    explicit FilterSectionHeader(const QString &title, QWidget *parent = nullptr);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_open = false;
};

class FiltersTab : public QWidget
{
    Q_OBJECT

public:
    static const QString typesTitle, stylesTitle, substylesTitle, languagesTitle, authorsTitle, licensesTitle;
    static const QString expandedKey; // "panelExpandedSections"

    FiltersTab(ViewOptions &options, Library &library, const QSet<QString> &expanded, QWidget *parent = nullptr);

    // The titles of the open sections (with any unknown stored ones).
    const QSet<QString> &expanded() const { return m_expanded; }
    // Opens exactly these sections; stores nothing.
    void setExpanded(const QSet<QString> &expanded);
    // What a header click does: opens or closes and stores the open titles.
    void toggle(const QString &title);
    // The stored open sections, else Types, Styles and Substyles.
    static QSet<QString> storedExpanded();

    // The type chips' kinds, in order.
    QList<ViewOptions::Kind> kinds() const;
    static QString kindLabel(const ViewOptions::Kind &kind);
    // The library's scripts less those the options hide.
    QList<Facets::ScriptCount> visibleScripts() const;

    QWidget *section(const QString &title) const { return m_sections.value(title).box; }
    FilterSectionHeader *header(const QString &title) const { return m_sections.value(title).header; }
    FacetRows *rows(const QString &title) const { return m_sections.value(title).rows; }
    DSChip *kindChip(const ViewOptions::Kind &kind) const;

private:
    struct Section
    {
        QWidget *box = nullptr;
        FilterSectionHeader *header = nullptr;
        QWidget *content = nullptr;
        FacetRows *rows = nullptr; // null for Types
    };

    void addSection(const QString &title, QWidget *content, FacetRows *rows);
    // Shows a facet section's rows (hiding it when there are none), the
    // row of `lit` lit.
    void showRows(const QString &title, const QList<FacetRows::Row> &rows, const std::optional<QString> &lit);
    void refreshKinds();
    void refreshStyles();
    void refreshSubstyles();
    void refreshLanguages();
    void refreshAuthors();
    void refreshLicenses();
    void activate(const QString &title, const QString &key);

    ViewOptions &m_options;
    Library &m_library;
    QSet<QString> m_expanded;
    QHash<QString, Section> m_sections;
    QWidget *m_kindBox = nullptr;
    ChipFlow *m_kindFlow = nullptr;
    KeyedChips m_kindChips;
};
