#include "mainwindow/BrowserState.h"

#include <QFileInfo>
#include <QLocale>

namespace BrowserState {

Content choose(bool indexingFromScratch, qsizetype familiesShown)
{
    if (indexingFromScratch)
        return Content::indexing;
    return familiesShown > 0 ? Content::cards : Content::empty;
}

QString indexingDetail(int filesRead, int filesTotal)
{
    if (filesTotal < 1)
        return QStringLiteral("Looking for font files…");
    const QLocale locale;
    return locale.toString(filesRead) + QStringLiteral(" of ") + locale.toString(filesTotal) + QStringLiteral(" files");
}

EmptyState emptyState(const EmptyInputs &in)
{
    const bool curated = in.selection.kind() == SidebarSelection::Kind::builtIn
        && in.selection.builtInLocation() == BuiltInLibrary::quillbin;
    if (!in.hasSources)
        return {QStringLiteral("No Folders Yet"), {QStringLiteral("folder.badge.plus")},
                QStringLiteral("Add a folder of fonts. Fontlark reads it where it sits. Nothing is installed, copied or moved."),
                QStringLiteral("Add Folder…"), Action::addFolder, true};
    if (in.scanning)
        return {QStringLiteral("Reading Fonts"), {QStringLiteral("hourglass")},
                QStringLiteral("Families appear as they are found."), {}, Action::none, false};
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
    if (!in.kindIsAll || in.hasFacetFilters)
        return {QStringLiteral("Nothing Matches"), {QStringLiteral("line.3.horizontal.decrease.circle")},
                QStringLiteral("No family here passes the current filters."), QStringLiteral("Clear Filters"),
                Action::clearFilters, false};
    // Nothing is fetched: the collection is whatever its folder holds.
    const auto collectionFolder = [] { return BuiltInLibrary(BuiltInLibrary::quillbin).shownRoot(); };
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
    if (in.selection.kind() == SidebarSelection::Kind::starred)
        return {QStringLiteral("Nothing Starred Yet"), {QStringLiteral("star")},
                QStringLiteral("Click the star in a card's top corner and the font shows up here."), {}, Action::none,
                false};
    return {QStringLiteral("No Results"), {QStringLiteral("magnifyingglass")},
            QStringLiteral("Check the spelling or try a new search."), {}, Action::none, false};
}

} // namespace BrowserState
