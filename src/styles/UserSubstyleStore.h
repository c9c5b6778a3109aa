// The user's substyle corrections, kept in "user-substyles.json" in the data
// folder: one JSON object whose members are correction keys
// (SubstyleResolver::overrideKey()) and whose values are overrides.
//
// Stateless helpers, callable from any thread. The file holds the user's own
// work, so reading is lenient and writing never destroys what could not be
// read: entries are decoded one by one (a bad one is passed over, the others
// kept), and a file that did not read cleanly is set aside (".bad" beside
// it) at start, or before a write would replace it, and the user is told
// where it went.
#pragma once

#include "styles/UserSubstyleOverride.h"

#include <QHash>
#include <QString>

namespace UserSubstyleStore {

using Overrides = QHash<QString, UserSubstyleOverride>;

struct LoadResult
{
    Overrides overrides;
    // The file exists but could not be read, is not a JSON object, or holds
    // entries that did not decode (they are not in `overrides`).
    bool damaged = false;
    QString error; // why, when damaged
};

// "user-substyles.json" in `folder` (the data folder when empty).
QString file(const QString &folder = {});

// Removes the leftovers of interrupted writes beside the file first.
LoadResult load(const QString &folder = {});

// At start, when `loaded` found the file damaged: sets it aside (and the user
// is told where), writing back what could be read in its place.
void setAsideDamaged(const LoadResult &loaded, const QString &folder = {});

// Writes the overrides atomically, creating the folder first; empty
// overrides are left out. A file at the path that does not read cleanly is
// set aside first. A failure is told to the user (StoreProblems), once until
// a save works again, and the same overrides are saved again when another
// store saves or at quit (until the next save).
void save(const Overrides &overrides, const QString &folder = {});

} // namespace UserSubstyleStore
