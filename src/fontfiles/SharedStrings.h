// SharedStrings: one copy of each text and value that many face records
// repeat. A library of tens of thousands of faces names a few thousand
// families, a few hundred designers and style names, a handful of script
// sets and axis lists; each record holding its own copy of them cost more
// memory than everything else the library keeps. Records made by the reader
// and by the metadata cache's decoder take their copies from here, so equal
// values share one allocation (implicit sharing).
//
// Process-wide; every function may be called from any thread. The pool only
// grows: it holds what the faces seen in this process name, which stays
// small beside the faces themselves.
#pragma once

#include "fontfiles/Script.h"
#include "fontfiles/VariationAxis.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

struct FontRecord;

namespace SharedStrings {

// The pool's copy of `text` (added when it is new).
QString text(QStringView text);
// The pool's copy of the text of these UTF-8 bytes.
QString utf8(QByteArrayView bytes);
// The pool's copy of a set of scripts.
QSet<Script> scripts(const QSet<Script> &scripts);
// The pool's copy of a list of axes (equal lists, equal copies).
QList<VariationAxis> axes(const QList<VariationAxis> &axes);

// The end of `text` from `from` on (0 < from <= size), in text's own
// storage rather than a copy; it keeps all of that storage while it lives.
QString tail(const QString &text, qsizetype from);

// The record's names, designer, scripts and axes taken from the pool.
void share(FontRecord &record);

} // namespace SharedStrings
