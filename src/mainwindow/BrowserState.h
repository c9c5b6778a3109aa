// BrowserState: what the browser area shows: the first-index view while the
// first scans run and nothing is visible, the cards when there are families
// to show, and otherwise the empty state that explains why there are none,
// with the one button that fixes the likeliest cause. Each state names what
// empties the list: the filters, the search, the selected entry or the
// location itself (a folder that is not there, or none added yet). Pure;
// any thread.
#pragma once

#include "library/SidebarSelection.h"

#include <QString>
#include <QStringList>

namespace BrowserState {

enum class Content { indexing, cards, empty };

// Tested in this order: indexing from scratch, then families to show.
Content choose(bool indexingFromScratch, qsizetype familiesShown);

// The first-index view's progress line.
QString indexingDetail(int filesRead, int filesTotal);

enum class Action {
    none,
    addFolder,     // opens the folder picker
    revealBlocked, // shows the unreadable folders in the file manager
    clearFilters,  // the kind and the five facet filters
    turnOnSync,    // scans the curated collection
    showAllMatches, // the selected collection over every location
};

struct EmptyState
{
    QString title;
    // A symbol name; where a newer symbol is meant, it and the older one to
    // use when the icon table lacks it.
    QStringList symbols;
    QString description;
    // Empty when the state has no button.
    QString button;
    Action action = Action::none;
    // A prominent button is the window's default action; the others are plain.
    bool prominentButton = false;
};

struct EmptyInputs
{
    bool hasSources = false;
    bool scanning = false;
    QStringList blockedFoldersInView;
    // The selected user folder's path when its last scan found no folder
    // there; empty otherwise.
    QString missingFolder;
    bool kindIsAll = true;
    bool hasFacetFilters = false;
    SidebarSelection selection;
    bool syncsQuillbin = true;
    // The search text holds more than spaces.
    bool searching = false;
    // The location the selection picks from (the library's active scope),
    // and the names of it and of the selection as the window titles them.
    SidebarSelection scope;
    QString scopeName;
    QString selectionName;
    // With a smart collection selected: the families that match it in every
    // location (0 when the collection is gone).
    int collectionMatchesEverywhere = 0;
};

// The first state whose condition holds.
EmptyState emptyState(const EmptyInputs &in);

} // namespace BrowserState
