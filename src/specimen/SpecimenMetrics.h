// How much taller than its first line box wrapped specimen text is, predicted
// without a view by the same layout the live text view draws with, so the
// prediction equals what the view reports. Answers are memoised process-wide
// (the memo is emptied whole when it outgrows 4000 entries). Thread-safe.
#pragma once

#include <QString>

class Font;

namespace SpecimenMetrics {

// Extra height in whole points (never negative) that `text` in `font`, with
// letter spacing `kern` (points), line height multiple `lineHeightMultiple`,
// wrapped to `width` points, needs below a first line box `firstLineBox`
// points high. 0 without a width, a box or any text.
qreal extraHeight(const QString &text, const Font &font, qreal kern, qreal lineHeightMultiple,
                  qreal width, qreal firstLineBox);

// The memo key: the face as read (Font::faceKey(): a file saved over under
// the same names, or another file holding a face of the same PostScript
// name, may set the text otherwise), size, variation coordinates and feature
// settings (every axis of a face shares one face), kern, line height
// multiple, width, first line box and the text, joined by "|".
QString cacheKey(const QString &text, const Font &font, qreal kern, qreal lineHeightMultiple,
                 qreal width, qreal firstLineBox);

// The memo's size and how many layouts it has run, for tests.
int cacheSize();
int layoutCount();
void clearCache();

inline constexpr int CacheLimit = 4000;

} // namespace SpecimenMetrics
