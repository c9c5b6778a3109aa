// SidebarRows: the source sidebar's rows worked out from what the library
// and the view options say, with no widgets: the "Fonts" group (All Fonts,
// the built-in locations the options show, Starred, Duplicates while there
// are some), the "Folders" group (every added folder, each followed by its
// open subfolders, depth first) and the "Smart Collections" group (only
// while there are collections). A closed group keeps its header alone.
//
// Trailing items: a location being scanned shows a spinner; an added folder
// that is missing shows the warning (after the spinner, before the count);
// everything else its family count, 0 when the counts have no entry.
//
// Pure functions; any thread. Nothing here touches the file system: whether
// a folder is there comes in as `missingFolders` (FolderPresence's cache),
// whether a built-in location is shown as `shownLocations`.
#pragma once

#include "fontfiles/BuiltInLibrary.h"
#include "library/FolderTree.h"
#include "library/FontSource.h"
#include "library/LibraryScope.h"
#include "library/SidebarSelection.h"
#include "library/SmartCollection.h"
#include "sidebar/SidebarRow.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace SidebarRows {

// The group titles, which are also what the open-group set holds.
inline const QString fontsGroup = QStringLiteral("Fonts");
inline const QString foldersGroup = QStringLiteral("Folders");
inline const QString collectionsGroup = QStringLiteral("Smart Collections");

inline const QString missingFolderTooltip = QStringLiteral("This folder is not there right now. It stays in the list.");

struct Input
{
    QList<FontSource> sources;
    QList<SmartCollection> collections;
    QHash<SidebarSelection, int> familyCounts;
    QSet<LibraryScope> scanning;
    QHash<QString, QList<FolderTree::Child>> folderChildren;
    // The built-in locations whose rows are shown (ViewOptions::shows()).
    QSet<BuiltInLibrary> shownLocations;
    bool showsStarred = true;
    bool showsDuplicates = true;
    // Titles of the open groups; paths of the open folders.
    QSet<QString> expandedGroups;
    QSet<QString> expandedFolders;
    // Paths of added folders known to be missing.
    QSet<QString> missingFolders;
    // The System row's symbol: availableSymbol({"finder", "macwindow"}),
    // which asks the icon theme, so the caller works it out once.
    QString systemSymbol = QStringLiteral("macwindow");
};

QList<SidebarRow> build(const Input &input);

// `text` on one line: line and paragraph breaks, tabs and other control
// characters become spaces.
QString oneLine(const QString &text);

// The name shown for a folder path: its last component, "/" for the root.
QString folderName(const QString &path);

} // namespace SidebarRows
