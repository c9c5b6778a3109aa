// Stand-in text styles for the application shell's sheets and windows until
// the design system's shared table lands; the sizes are that table's, in
// pixels (1 pt = 1 px). Replace every use with the design system's styles.
#pragma once

#include <QFont>

namespace TextStyles {

QFont status();   // 11
QFont callout();  // 12
QFont body();     // 13
QFont headline(); // 13 semibold
QFont title3();   // 15
QFont title2();   // 17
// The system's fixed-pitch font at 11 px.
QFont monospaced();
// `font` in the semibold weight.
QFont semibold(QFont font);

} // namespace TextStyles
