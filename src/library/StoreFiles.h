// Shared steps of the library's small list files (SourceStore,
// SidebarStore): reading a data-folder file, and the write that first sets
// aside a file which would lose readable elements if it were replaced.
// Stateless; main thread.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace StoreFiles {

// The path of `fileName` in the data folder.
QString pathOf(const QString &fileName);

// The file as a store finds it when it first reads it, after the leftovers
// of interrupted writes beside it were removed.
struct Found
{
    std::optional<QByteArray> bytes; // absent when missing or unreadable
    bool present = false;            // an item is at the path, readable or not
    QString error;                   // why a present item could not be read
};
Found readAtStart(const QString &fileName);

// Sets aside the existing file when `decodesInFull` says it does not decode
// in full, then writes `array` compactly and atomically. The user hears of a
// failure (StoreProblems), once until a write of the file works again, and
// the same array is written again when another store saves or at quit
// (until the next write of the file). Returns an empty string, or the reason
// of a failure.
QString write(const QString &fileName, const QJsonArray &array, const std::function<bool(const QByteArray &)> &decodesInFull);

// Sets aside a file found at start in which nothing could be read, and
// tells the user where it went. (A file of which some could be read is set
// aside by writing back what could: see write().)
void setAsideUnreadable(const QString &fileName, const Found &found);

// Prints one line on standard output (the failure messages of the stores).
void printLine(const QString &line);

template <typename T>
struct Decoded
{
    QList<T> items;
    // False when the top level is not an array or some element was left out.
    bool complete = false;
    // Elements mended: given an id of their own where they had an earlier
    // one's (removing one by its id would remove both), left out where they
    // name an earlier one's folder, or cut where a text is longer than the
    // program ever writes.
    int mended = 0;
    // Nothing was left out or mended. A file that does not decode in full is
    // damaged: it is set aside before it is replaced, and the user told.
    bool inFull() const { return complete && mended == 0; }
};

// The elements of a JSON array that `decodeOne` (QJsonValue -> optional T)
// can read, in order; the others are left out, so one damaged element
// never costs the rest.
template <typename T, typename DecodeOne>
Decoded<T> decodeArray(const QByteArray &json, DecodeOne decodeOne)
{
    Decoded<T> result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return result;
    result.complete = true;
    for (const QJsonValue &element : document.array()) {
        if (std::optional<T> item = decodeOne(element))
            result.items.append(std::move(*item));
        else
            result.complete = false;
    }
    return result;
}

} // namespace StoreFiles
