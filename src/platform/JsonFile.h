// Reading and writing the application's JSON data files.
// Stateless helpers; safe to call from any thread (two threads writing the
// same file at once end with one whole file, never a mixture).
#pragma once

#include <QJsonDocument>
#include <QString>

#include <functional>

namespace JsonFile {

struct ReadResult
{
    enum class Status {
        Ok,      // the file was read and parsed; `document` holds it
        Missing, // no item at the path
        Corrupt, // an item exists but could not be read or is not JSON
    };

    Status status = Status::Missing;
    QJsonDocument document; // null unless status is Ok
    QString error;          // why a Corrupt file failed; empty otherwise

    bool ok() const { return status == Status::Ok; }
};

// Reads and parses the file at `path`. A missing file and an unreadable or
// unparsable one are told apart so that callers can keep the latter aside
// before they write a new one.
ReadResult read(const QString &path);

// Writes `document` atomically: the folder is created first, the bytes go to
// a temporary file beside the target ("<name>.XXXXXX"), which is then renamed
// over the path. A symbolic link at the path is replaced by the file, never
// written through: a link cannot make us overwrite another file or create one
// elsewhere. On failure the old item is left as it was. Returns an empty
// string on success, else a description of what failed.
QString write(const QString &path, const QJsonDocument &document,
              QJsonDocument::JsonFormat format = QJsonDocument::Compact);

// The same for bytes that are already serialised.
QString writeBytes(const QString &path, const QByteArray &bytes);

// writeBytes(), after setting aside (setAside()) an item at the path that
// cannot be read or whose bytes `intact` rejects, so that what a reader could
// not use is kept for the user instead of being replaced. When the write then
// fails, the item is put back where it was.
QString writeKeepingDamaged(const QString &path, const QByteArray &bytes,
                            const std::function<bool(const QByteArray &)> &intact);

// Renames the item at `path` to `path + ".bad"` (or ".bad.1", ".bad.2", ...
// when that name is taken, so an earlier one is never replaced), so that a
// file we could not read is kept for the user instead of being overwritten.
// Returns the new path, or an empty string when nothing was moved.
QString setAside(const QString &path);

} // namespace JsonFile
