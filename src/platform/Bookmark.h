// Bookmarks of folders: a few bytes that remember where a folder was and
// which folder it was (its path, device, inode and, where the file system
// keeps one, its birth time, since inode numbers are reused), so that a
// folder the user renamed or moved can be found again.
//
// Resolving returns the remembered path while it still holds the same
// folder; otherwise it looks for that device and inode in a bounded
// neighbourhood of the old place (the old parent's subtree, else the nearest
// ancestor that still exists, then the home folder to a small depth), within
// a small time budget. It never looks inside a Trash and never answers a
// place inside one: a folder moved to the Trash counts as gone. Nor does it
// look at the mount point of another file system on its way (a drive, a
// share that may hang): a folder renamed or moved stays on its own.
//
// Stateless; every function may be called from any thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Bookmark {

// The bookmark of the folder (or file) at `path`; std::nullopt when it
// cannot be examined.
std::optional<QByteArray> create(const QString &path);

// Where the bookmarked item is now, or std::nullopt when the bytes are not a
// bookmark or the item cannot be found. The answer may be the bookmark's
// own path: the item has not moved.
std::optional<QString> resolve(const QByteArray &bookmark);

// The path stored in a bookmark; empty when the bytes are not a bookmark.
QString storedPath(const QByteArray &bookmark);

// True when `path` lies in a Trash: the home trash ($XDG_DATA_HOME/Trash) or
// a ".Trash" / ".Trash-<uid>" folder at the top of another volume.
bool isInTrash(const QString &path);

} // namespace Bookmark
