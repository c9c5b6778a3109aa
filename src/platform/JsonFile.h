// Reading and writing the application's JSON data files.
// Stateless helpers; safe to call from any thread (two threads writing the
// same file at once end with one whole file, never a mixture).
#pragma once

#include <QByteArrayView>
#include <QJsonDocument>
#include <QString>

#include <functional>

namespace JsonFile {

// What a read found at the path.
enum class ReadStatus {
    Ok,       // a regular file within the limit was read (and, for read(), parsed)
    Missing,  // no item at the path
    Corrupt,  // an item exists but is not a regular file, cannot be read, or is not JSON
    TooLarge, // a regular file larger than the limit; not read
};

struct BytesResult
{
    using Status = ReadStatus;

    Status status = Status::Missing;
    QByteArray bytes; // empty unless status is Ok
    QString error;    // why the item could not be used; empty for Ok and Missing
    qint64 size = -1; // the file's size where it is known (a regular file), else -1

    bool ok() const { return status == Status::Ok; }
};

struct ReadResult
{
    using Status = ReadStatus;

    Status status = Status::Missing;
    QJsonDocument document; // null unless status is Ok
    QString error;          // why the item could not be used; empty for Ok and Missing

    bool ok() const { return status == Status::Ok; }
};

// The largest state file the stores read (the settings, the folder and
// sidebar lists, the corrections, the activations): far above what they ever
// write, far below what would hurt to hold in memory. The caches set their own.
inline constexpr qint64 stateFileLimit = qint64(64) << 20;

// Reads the bytes of the file at `path` (following a link) without ever
// waiting or reading without end: the item is opened without blocking (a
// FIFO has no writer to wait for), and only a regular file of at most
// `limit` bytes is read; a device, a FIFO, a socket or a folder is Corrupt,
// a larger file TooLarge. A file that grows past the limit while it is read
// is TooLarge too. A missing item and an unusable one are told apart so that
// callers can keep the latter aside before they write a new one.
BytesResult readBytes(const QString &path, qint64 limit);

// readBytes(), then parses the bytes as JSON.
ReadResult read(const QString &path, qint64 limit);

// Writes `document` atomically: the folder is created first, the bytes go to
// a temporary file beside the target (".<name>.fontlark-tmp-XXXXXX"), which
// is then renamed over the path. A symbolic link at the path is replaced by
// the file, never written through: a link cannot make us overwrite another
// file or create one elsewhere. On failure the old item is left as it was.
// Returns an empty string on success, else a description of what failed.
QString write(const QString &path, const QJsonDocument &document,
              QJsonDocument::JsonFormat format = QJsonDocument::Compact);

// The same for bytes that are already serialised.
QString writeBytes(const QString &path, const QByteArray &bytes);

// Hands the bytes, piece by piece and in order, to the file being written.
// False once a piece could not be written: the rest is of no use.
using Put = std::function<bool(QByteArrayView bytes)>;
// The same for bytes that `produce` hands to `put` as it makes them, so that
// a large text need never be held whole in memory.
QString writeProduced(const QString &path, const std::function<void(const Put &put)> &produce);

// writeBytes(), after setting aside (setAside()) an item at the path that
// readBytes() cannot read within `limit` or whose bytes `intact` rejects, so
// that what a reader could not use is kept for the user instead of being
// replaced; once the write has worked the user is told where it went
// (StoreProblems). When the write fails, the item is put back where it was.
QString writeKeepingDamaged(const QString &path, const QByteArray &bytes, qint64 limit,
                            const std::function<bool(const QByteArray &)> &intact);

// Renames the item at `path` to `path + ".bad"` (or ".bad.1", ".bad.2", ...
// when that name is taken, so an earlier one is never replaced), so that a
// file we could not read is kept for the user instead of being overwritten.
// Returns the new path, or an empty string when nothing was moved.
QString setAside(const QString &path);

// setAside(), and the user is told (StoreProblems) which file went where and
// `reason`, why it could not be used. For the files of the user's own work;
// a cache, which only saves time, is set aside without a word.
QString setAsideDamaged(const QString &path, const QString &reason);

// Removes what interrupted writes left beside the file at `path`: regular
// files named ".<name>.fontlark-tmp-XXXXXX" (six letters or digits), the
// temporary files writeBytes() renames into place, that no write in
// progress holds. Nothing else goes, whatever its name. Each store calls it
// before it first reads its file.
void removeLeftovers(const QString &path);

} // namespace JsonFile
