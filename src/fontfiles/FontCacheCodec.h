// FontCacheCodec: the bytes of "font-metadata-v18.json" and back. The file
// is one JSON object from file path to {"modified": seconds since
// 2001-01-01 00:00:00 UTC with fraction, "size": bytes, "records": the
// faces in their record form (FontRecord::toJson())}, written compactly.
//
// A library of tens of thousands of faces makes a file of tens of
// megabytes, read at every start and written after every change: the
// encoder writes straight into a buffer, and the decoder parses the text
// with simdjson (at the speed of the processor's vector instructions) and
// builds the entries from its compact tree; a large text is cut between
// entries into pieces that a few threads read, parse and decode. Decoded records take their repeated
// names, script sets and axis lists from SharedStrings, a record whose
// file is the entry's own shares the entry's path, and a PostScript name
// that ends the record's id is that end of it.
//
// Stateless; any thread.
#pragma once

#include "fontfiles/CachedFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace FontCacheCodec {

QByteArray encode(const QHash<QString, CachedFile> &entries);
// Takes the text piece by piece, in order; false when it could not.
using Put = std::function<bool(QByteArrayView bytes)>;
// The same text handed to `put` piece by piece as it is made, never held
// whole; the first piece `put` refuses ends it.
void encode(const QHash<QString, CachedFile> &entries, const Put &put);

// std::nullopt when the bytes are not such an object, or when any entry or
// record in it cannot be read (a missing key, a value of the wrong type, an
// unknown licence, script or style text): the whole file then counts as
// empty. Keys that are not listed are ignored.
std::optional<QHash<QString, CachedFile>> decode(const QByteArray &bytes);

// Copies `count` bytes of the text from `offset` into `into`; false when
// they cannot be had. Called from several threads at once.
using ReadAt = std::function<bool(qint64 offset, char *into, qint64 count)>;
// The same over a text of `size` bytes read in pieces: a large file is read,
// parsed and decoded piece by piece on several threads, and never held
// whole in memory.
std::optional<QHash<QString, CachedFile>> decode(qint64 size, const ReadAt &readAt);

} // namespace FontCacheCodec
