// FontScanner: turns one folder (a root) into the faces of every font file
// below it. The walk lists the font files once and the scan then reads them
// in parallel chunks, reusing the metadata cache's entry of every file whose
// size and modification time (in whole seconds) are unchanged.
//
// A namespace of stateless functions; every function may be called from any
// thread. A scan runs on threads of its own, not on the shared task pool:
// its consumer usually waits in a pool task for the next event, and several
// scans waiting there at once must not starve their own readers. Those
// threads read font files below the window's priority
// (Tasks::lowerThreadPriority()), so reading takes the processor only while
// the window does not; the walk and the reuse of cached entries run at the
// window's priority. When the
// application quits (aboutToQuit), and at the latest when the process exits,
// every running scan is cancelled and its threads joined.
#pragma once

#include "fontfiles/CachedFile.h"
#include "fontfiles/FontRecord.h"
#include "fontfiles/ScanStream.h"
#include "platform/FileWaits.h"
#include "platform/Tasks.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <any>
#include <functional>

namespace FontScanner {

// Reads the faces of one font file; must be safe to call on several threads
// at once, and returns an empty list for a file it cannot read.
using Reader = std::function<QList<FontRecord>(const QString &path)>;

// Work a consumer wants done on every batch, run on the thread that read
// the batch (any of the scan's readers, several at once): the consumer takes
// the events on one thread, and what it does per face there is done by one
// thread while the readers are many. The result travels with the batch in
// ScanEvent::prepared.
using BatchWork = std::function<std::any(const QList<ScannedFile> &files)>;

// Files are read and reported in chunks of this many.
inline constexpr int chunkSize = 64;

// The lower-case file extensions of font files: ttf otf ttc otc dfont woff woff2.
const QSet<QString> &supportedExtensions();

// How many chunks one scan reads at once: the larger of 2 and the number of
// processors this process may run on.
int width();

// Starts scanning `root` at once and returns the stream of its events:
// exactly one Total first, then one Batch per chunk as the chunks finish.
// Without cancellation the batches hold exactly `total` files, each once.
// A missing, unlistable or empty root gives Total 0 and the end.
//
// The walk skips hidden files and folders (names beginning with "."), does
// not follow symbolic links (a link is neither a file nor a folder to enter,
// so links cannot make loops), enters every folder at most once, and leaves
// out names that are not valid UTF-8 (they could not be told apart once
// decoded; with FL_SCAN_LOG set, each is named on standard error).
//
// `cache` is the metadata cache's snapshot, read only. `cancellation` stops
// the scan like ScanStream::cancel(); it is the stream's own token, so
// cancel() and dropping the stream cancel it too (give each stream a token
// of its own unless that is wanted). An empty `reader` means defaultReader().
// `waits` hears of every folder the walk lists and every file a reader
// reads, as calls that a slow or hung disk holds up.
ScanStream scan(const QString &root, const QHash<QString, CachedFile> &cache,
                const CancellationToken &cancellation = CancellationToken(), const Reader &reader = Reader(),
                const BatchWork &batchWork = BatchWork(), const FileWaits &waits = FileWaits());

// Hands over the metadata cache's snapshot; may block until it is there.
using CacheSource = std::function<QHash<QString, CachedFile>()>;
// scan() with the snapshot asked for only once the walk has listed the
// files, on the scan's thread: whoever makes it (loading a cache file of
// tens of megabytes at a start) works while the walk runs. A scan cancelled
// during the walk does not ask for it.
ScanStream scanWhileLoading(const QString &root, CacheSource cache,
                            const CancellationToken &cancellation = CancellationToken(), const Reader &reader = Reader(),
                            const BatchWork &batchWork = BatchWork(), const FileWaits &waits = FileWaits());

// scan() with the walk, and the look-ups of a small folder, on the calling
// thread, for a caller that would only wait for the stream meanwhile: a
// folder the cache knows whole is then scanned without a thread of the
// scanner's own, and any other has its files read on such threads, as
// scan() reads them. Quitting cancels it as it does scan().
ScanStream scanHere(const QString &root, const QHash<QString, CachedFile> &cache,
                    const CancellationToken &cancellation = CancellationToken(), const Reader &reader = Reader(),
                    const BatchWork &batchWork = BatchWork(), const FileWaits &waits = FileWaits());

// Whether the cached entry can stand for a file of this modification date
// and size: equal sizes, and equal dates once both are taken as whole
// seconds since 1970 truncated toward zero.
bool canReuse(const CachedFile &cached, const QDateTime &modified, qint64 size);

// False for a folder the system refuses to list for lack of permission, and
// for a folder at or below the path in FL_FAKE_BLOCKED (a test switch; whole
// path components are compared, and an empty value blocks everything). A
// missing folder and other errors count as readable: the scan finds nothing there.
bool isReadable(const QString &folder);

// The reader a scan uses when it is given none: FontRecord::read.
Reader defaultReader();

} // namespace FontScanner
