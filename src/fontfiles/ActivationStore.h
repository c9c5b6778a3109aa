// Keeps the set of font files this application activated for every program
// of the user in "activated.json" in the data folder: a JSON array of
// absolute paths. A plain helper without state, used by FontManager on the
// main thread.
//
// Several instances of the application may run at once (a relaunch overlaps
// the old one briefly), so a change is never a blind overwrite of the whole
// set: under a lock on the data folder that every instance takes, the file is
// read again and only the change is applied to what it holds.
#pragma once

#include <QSet>
#include <QString>

class ActivationStore
{
public:
    // The saved paths, at start. A missing or unparsable file, or one that is
    // not an array, gives an empty set; in an array, entries that are not
    // absolute paths are passed over and the others kept, so one bad entry
    // never makes the app forget what it activated. A file that does not
    // read in full is set aside (".bad") at once, what could be read written
    // back, and the user told where it went. Leftovers of interrupted writes
    // beside the file are removed first.
    QSet<QString> load() const;

    struct Change
    {
        QSet<QString> paths; // the set on record afterwards; `known` when the change failed
        QString error;       // empty on success
        bool ok() const { return error.isEmpty(); }
    };

    // Adds `added` to and removes `removed` from the set on record and
    // writes it atomically (sorted, so the file is stable). The set on record
    // is the file's, read again under the lock; `known` (the caller's set)
    // stands in for a file that is missing or cannot be read in full. A file
    // that does not read in full is set aside (".bad") before it is replaced.
    // A change saved sets off the saves other stores owe (StoreProblems); a
    // failed one is left to the caller to undo and tell.
    Change change(const QSet<QString> &known, const QSet<QString> &added, const QSet<QString> &removed) const;

    // "activated.json" in the data folder; creates the data folder first,
    // also when only reading.
    QString file() const;
};
