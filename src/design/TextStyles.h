// The named text styles of the interface, all over fontconfig's
// "sans-serif" with sizes in pixels (one point of the designs is one pixel:
// QFont::setPointSize(11) would give about 15 px at 96 dpi):
//
//   status 11, body 13, callout 12, headline 13 semibold, title3 15,
//   title2 17, sectionTitle 11 semibold in capitals (draw it in the
//   tertiary colour), monospaced 11 (the desktop's fixed-pitch font).
//
// Each style is made once, on first use, in a thread-safe way; the
// application entry makes body() the application font. Figures need no
// setting: the default sans has digits of equal width.
#pragma once

#include <QFont>

namespace DS::Text {

const QFont &status();
const QFont &body();
const QFont &callout();
const QFont &headline();
const QFont &title3();
const QFont &title2();
const QFont &sectionTitle();
const QFont &monospaced();

// The interface font at any pixel size and weight ("the system font at 9
// points, semibold").
QFont system(qreal pixelSize, QFont::Weight weight = QFont::Normal);
// `font` in the semibold weight.
QFont semibold(QFont font);

} // namespace DS::Text
