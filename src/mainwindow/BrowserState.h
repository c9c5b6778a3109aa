// BrowserState: what the browser area shows: the first-index view while the
// first scans run and nothing is visible, the cards when there are families
// to show, and otherwise the empty state that explains why there are none,
// with the one button that fixes the likeliest cause. Pure; any thread.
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
    bool kindIsAll = true;
    bool hasFacetFilters = false;
    SidebarSelection selection;
    bool syncsQuillbin = true;
};

// The first state whose condition holds.
EmptyState emptyState(const EmptyInputs &in);

} // namespace BrowserState
