// Internal to the text engine: WOFF and WOFF2 files turned into the SFNT
// bytes FreeType and HarfBuzz read. A web font is decoded once per opening
// of its file, and every face and named instance is then read from that one
// copy. Stateless; safe on many threads at once.
//
// The bytes are hostile input: every length and offset is checked before it
// is used, and what a file may make us allocate is bounded (maxDecodedBytes
// for the decoded font and for WOFF2's decompressed stream, and maxInflation
// times the file's size for WOFF's decoded font and WOFF2's stream), so a
// damaged or hostile file fails in bounded time and memory.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace WebFont {

// The largest decoded font we build; a file claiming more fails.
inline constexpr qsizetype maxDecodedBytes = qsizetype(256) * 1024 * 1024;
// Nor may a file claim more than this many times its own size once
// decoded: real fonts pack to a half or a third, and readers run side by
// side, so a folder costs what its size suggests.
inline constexpr quint64 maxInflation = 100;

// Whether the bytes begin with a WOFF or WOFF2 signature.
bool isWebFont(QByteArrayView head);

// The SFNT held by a WOFF or WOFF2 file (a collection's 'ttcf' for a WOFF2
// collection). Empty, with `error` set, when the file is damaged, is no web
// font, or claims more than maxDecodedBytes or maxInflation times its size.
QByteArray decode(QByteArrayView file, QString *error);

} // namespace WebFont
