// SourceStore: the user's folder list in "sources.json" in the data folder,
// and its one-time move out of the older user-defaults key "sources".
//
// The list is decoded element by element: an element that cannot be read is
// left out and the others are kept, so one damaged entry never costs the user
// the rest of the folders. An entry that repeats an earlier one's folder is
// left out, and one that repeats an earlier one's id gets an id of its own,
// so removing one folder never removes another. A file that does not decode
// in full is set aside with a ".bad" suffix when it is loaded (what could be
// read is written back in its place), and the user is told where it went.
//
// Stateless; call from the main thread (the library's owner of the list).
#pragma once

#include "library/FontSource.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace SourceStore {

inline const QString fileName = QStringLiteral("sources.json");
inline const QString defaultsKey = QStringLiteral("sources");

// The folder list at start: "sources.json", or, when that file is missing or
// holds no readable folder list at all, migrateFromDefaults(). Leftovers of
// interrupted writes beside the file are removed first.
QList<FontSource> load();

// Writes "sources.json" atomically, creating the data folder first. A
// failure prints "Could not save the folder list: <reason>" on standard
// output, leaves the old file in place, is told to the user (StoreProblems)
// and returns false.
bool save(const QList<FontSource> &sources);

// Moves a non-empty list out of the user-defaults key "sources" into
// "sources.json" and removes the key once the file is written; an absent,
// undecodable or empty value gives the empty list and stays.
QList<FontSource> migrateFromDefaults();

struct Decoded
{
    QList<FontSource> sources;
    // False when the top level is not an array or some element was left out.
    bool complete = false;
    // Entries mended: left out for naming an earlier entry's folder, or
    // given an id of their own for having an earlier entry's id.
    int mended = 0;
    // Nothing was left out or mended (see StoreFiles::Decoded).
    bool inFull() const { return complete && mended == 0; }
};
// The elements of a JSON array that are folders, in order, each folder and
// each id once.
Decoded decode(const QByteArray &json);

} // namespace SourceStore
