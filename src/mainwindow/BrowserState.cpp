/*
 * Decides what the browser column shows and, when it shows no families, which empty state explains
 * why. choose() picks indexing, cards or empty from two inputs, and indexingDetail() formats the
 * first-index progress line. emptyState() walks a fixed ladder of conditions over EmptyInputs and
 * returns the first state that fits. Each state has a title, one or two symbols, a text and at
 * most one button action. None of these functions keeps state, so callers may use them in any
 * order.
 */
#include "mainwindow/BrowserState.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace BrowserState {

// Indexing from scratch wins even when families are already counted. choose(true, 12) gives
// indexing, choose(false, 12) gives cards, and choose(false, 0) gives empty.
Content choose(bool indexingFromScratch, qsizetype familiesShown)
{
    if (indexingFromScratch)
        return Content::indexing;
    return familiesShown > 0 ? Content::cards : Content::empty;
}

QString indexingDetail(int filesRead, int filesTotal)
{
    // A total below one means no files have been counted yet, so no numbers are shown. Otherwise
    // both counts are written in the user's locale: 3 and 1200 read "3 of 1,200 files" where the
    // locale groups thousands with commas.
    if (filesTotal < 1)
        return QStringLiteral("Looking for font files…");
    const QLocale locale;
    return locale.toString(filesRead) + QStringLiteral(" of ") + locale.toString(filesTotal) + QStringLiteral(" files");
}

namespace {

// A folder's path as the window names it, the home folder as "~".
QString shownPath(const QString &path)
{
    // Only paths strictly inside the home folder are shortened. With home /home/u, /home/u/Fonts
    // becomes ~/Fonts. The trailing slash in the test keeps /home/u2 whole, and /home/u itself is
    // also left as written.
    const QString home = QDir::homePath();
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

} // namespace

EmptyState emptyState(const EmptyInputs &in)
{
    // Only the built-in curated location counts as curated. Its two empty states below speak of
    // sync; every other built-in location ends in the switch's default.
    const bool curated = in.selection.kind() == SidebarSelection::Kind::builtIn
        && in.selection.builtInLocation() == BuiltInLibrary::quillbin;
    // First: what an earlier scan found unreadable there is stale, and
    // clearing the filters or the search would bring nothing back.
    if (!in.missingFolder.isEmpty())
        return {QStringLiteral("Folder Not Found"), {QStringLiteral("questionmark.folder")},
                QStringLiteral("There is no folder at %1 right now. It may have been moved or deleted, or be on a "
                               "drive that is not connected.")
                    .arg(shownPath(in.missingFolder)),
                {}, Action::none, false};
    // A running scan comes before the blocked, filter and search checks, because the list may
    // still fill. It offers no button.
    if (in.scanning)
        return {QStringLiteral("Reading Fonts"), {QStringLiteral("hourglass")},
                QStringLiteral("Families appear as they are found."), {}, Action::none, false};
    // Only blocked folders within the current view count. With exactly one, its last path
    // component is named; with several, the text speaks of them together.
    if (!in.blockedFoldersInView.isEmpty()) {
        const bool one = in.blockedFoldersInView.size() == 1;
        return {one ? QStringLiteral("The System Is Holding This Folder")
                    : QStringLiteral("The System Is Holding These Folders"),
                {QStringLiteral("hand.raised")},
                one ? QStringLiteral("Fontlark needs your permission to read %1. Give your user read access to it "
                                     "(its Permissions in File Manager), and the fonts appear here.")
                          .arg(QFileInfo(in.blockedFoldersInView.first()).fileName())
                    : QStringLiteral("Fontlark needs your permission to read these folders. Give your user read "
                                     "access to them (their Permissions in File Manager), and the fonts appear here."),
                QStringLiteral("Show in File Manager"), Action::revealBlocked, true};
    }
    // A kind other than all, or any facet filter, is blamed before the search text, since clearing
    // them is a button that can bring families back.
    if (!in.kindIsAll || in.hasFacetFilters)
        return {QStringLiteral("Nothing Matches"), {QStringLiteral("line.3.horizontal.decrease.circle")},
                QStringLiteral("No family here passes the current filters."), QStringLiteral("Clear Filters"),
                Action::clearFilters, false};
    // The text just typed is the likeliest cause, whatever is selected.
    if (in.searching)
        return {QStringLiteral("No Results"), {QStringLiteral("magnifyingglass")},
                QStringLiteral("Check the spelling or try a new search."), {}, Action::none, false};
    // Nothing is fetched: the collection is whatever its folder holds.
    const auto collectionFolder = [] { return BuiltInLibrary(BuiltInLibrary::quillbin).shownRoot(); };
    // With the curated collection selected, sync on means its folder holds no readable fonts, so
    // there is no button. Sync off means the collection is hidden, and the button turns sync on.
    // The lambda computes the folder's shown path only for these two states.
    if (curated && in.syncsQuillbin)
        return {QStringLiteral("The Collection Is Empty"), {QStringLiteral("folder")},
                QStringLiteral("Fontlark reads the curated collection from %1. Font files put there appear here; "
                               "nothing is downloaded or installed.")
                    .arg(collectionFolder()),
                {}, Action::none, false};
    if (curated)
        return {QStringLiteral("Quillbin Collection Is Off"),
                {QStringLiteral("arrow.trianglehead.2.clockwise"), QStringLiteral("arrow.triangle.2.circlepath")},
                // Switching sync off here only hides the collection: its
                // folder holds the person's own files and is never deleted.
                QStringLiteral("Turn sync on and Fontlark reads the curated collection from %1. Turning sync off "
                               "hides it again; nothing is deleted.")
                    .arg(collectionFolder()),
                QStringLiteral("Turn On Sync"), Action::turnOnSync, true};
    // Starred is tested apart from the switch below. The curated test above has already claimed
    // the only built-in selection with its own states.
    if (in.selection.kind() == SidebarSelection::Kind::starred)
        return {QStringLiteral("Nothing Starred Yet"), {QStringLiteral("star")},
                QStringLiteral("Click the star in a card's top corner and the font shows up here."), {}, Action::none,
                false};
    using Kind = SidebarSelection::Kind;
    // Built-in locations other than the curated one, sources and subfolders have no case of their
    // own and reach the default.
    switch (in.selection.kind()) {
    // Show All Matches is offered only when the scope is narrower than All and some family
    // elsewhere matches. A count of 0, which is also what a deleted collection gives, falls to the
    // plain No Matches.
    case Kind::smart:
        // A collection picks from the location selected before it.
        if (in.scope.kind() != Kind::all && in.collectionMatchesEverywhere > 0)
            return {QStringLiteral("No Matches in %1").arg(in.scopeName), {QStringLiteral("gearshape")},
                    QStringLiteral("A collection looks only in the location selected before it. Families in other "
                                   "locations match this one."),
                    QStringLiteral("Show All Matches"), Action::showAllMatches, false};
        return {QStringLiteral("No Matches"), {QStringLiteral("gearshape")},
                QStringLiteral("No family matches this collection's rules."), {}, Action::none, false};
    case Kind::duplicates:
        return {QStringLiteral("No Duplicates"), {QStringLiteral("doc.on.doc")},
                QStringLiteral("No family has two faces of the same style, or variable and static faces side by side."),
                {}, Action::none, false};
    // The facet selections share one state naming both the scope and the filed value, e.g. "No
    // family in Fonts is filed under Latin."
    case Kind::language:
    case Kind::designer:
    case Kind::license:
    case Kind::style:
        return {QStringLiteral("No Families"), {QStringLiteral("folder")},
                QStringLiteral("No family in %1 is filed under %2.").arg(in.scopeName, in.selectionName), {},
                Action::none, false};
    // With sources added, All Fonts falls through to the same generic text as the default case;
    // only without any sources does it offer Add Folder.
    case Kind::all:
        // Without a folder added, All Fonts holds only the installed fonts:
        // when there are none, a folder is what is missing. Any other empty
        // list says what empties it, folders or not.
        if (!in.hasSources)
            return {QStringLiteral("No Folders Yet"), {QStringLiteral("folder.badge.plus")},
                    QStringLiteral("Add a folder of fonts. Fontlark reads it where it sits. Nothing is installed, "
                                   "copied or moved."),
                    QStringLiteral("Add Folder…"), Action::addFolder, true};
        [[fallthrough]];
    default:
        return {QStringLiteral("No Fonts Here"), {QStringLiteral("folder")},
                QStringLiteral("Fontlark found no font here that it can read."), {}, Action::none, false};
    }
}

} // namespace BrowserState
