// The window's one default action drawn as a push button filled with the
// accent colour, its text in the palette's HighlightedText.
//
//   DS::makeProminent(sendButton, true);
//
// Fusion lightens and desaturates a button's colour before it paints it,
// which washes the accent out (white text on pale blue in dark mode), so the
// enabled button is painted by a style sheet with the accent as it is; a
// disabled button, or one made plain again, keeps the style's own look. The
// colours are read from the button's parent (a style sheet would colour the
// button's own palette): call again after a palette change. Main thread only.
#pragma once

class QPushButton;

namespace DS {

void makeProminent(QPushButton *button, bool prominent);

} // namespace DS
