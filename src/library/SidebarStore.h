// SidebarStore: the two sidebar lists kept in the data folder,
// "smart-collections.json" (the smart collections) and "languages.json" (a
// list of writing systems).
//
// Lists are decoded element by element: an element that cannot be read is
// left out and the rest kept, and a file that does not decode in full is set
// aside with a ".bad" suffix when it is read (what could be read is written
// back in its place) and the user told where it went, so a damaged element
// never costs the user the other collections. A collection with an earlier
// one's id, or a rule with an id an earlier rule of its collection has, is
// damage of that kind: it gets an id of its own, so that deleting one never
// deletes the other. So is a name or rule text longer than the editor
// holds: it is cut.
//
// Stateless; call from the main thread.
#pragma once

#include "fontfiles/Script.h"
#include "library/SmartCollection.h"
#include "library/StoreFiles.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace SidebarStore {

inline const QString collectionsFile = QStringLiteral("smart-collections.json");
inline const QString languagesFile = QStringLiteral("languages.json");

// The readable elements of the named file of the data folder, at start;
// empty when the file is missing or not a JSON array. Leftovers of
// interrupted writes beside the file are removed first.
QList<SmartCollection> readCollections(const QString &fileName = collectionsFile);
QList<Script> readLanguages(const QString &fileName = languagesFile);

// Writes the named file of the data folder atomically, creating the folder
// first. A failure prints "Could not save <fileName>: <reason>" on standard
// output, leaves the old file in place and is told to the user (StoreProblems).
void write(const QList<SmartCollection> &collections, const QString &fileName = collectionsFile);
void write(const QList<Script> &languages, const QString &fileName = languagesFile);

template <typename T>
using Decoded = StoreFiles::Decoded<T>;
Decoded<SmartCollection> decodeCollections(const QByteArray &json);
Decoded<Script> decodeLanguages(const QByteArray &json);

} // namespace SidebarStore
