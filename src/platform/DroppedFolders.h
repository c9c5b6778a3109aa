// DroppedFolders: the folders among URLs dropped from a file manager, in the
// order dropped. Kept are file URLs of this machine (no host, or
// "localhost") whose path is valid UTF-8 and names a folder
// (DataPaths::isFolder(): a link to a folder counts, a dangling one does
// not). Files, other schemes ("sftp:", "http:") and names this program
// could not spell back to the file system are left out.
//
// Stateless; any thread (it examines each path once).
#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

namespace DroppedFolders {

QStringList from(const QList<QUrl> &urls);

// The local path of `url` when it is a file URL of this machine whose path
// is valid UTF-8; empty otherwise. Nothing is examined on disk.
QString localPath(const QUrl &url);

} // namespace DroppedFolders
