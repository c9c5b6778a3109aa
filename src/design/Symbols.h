// Symbols: the small monochrome pictures of the interface, named as the
// designs name them ("magnifyingglass", "chevron.right") and drawn from the
// desktop's icon theme. One table maps each name to freedesktop icon names
// tried in order (symbolic ones: they are drawn in one colour, so painting
// them tinted keeps their meaning in light and dark). Where the theme has
// nothing that says the same, the table names a symbolic SVG of our own. A
// name the table lacks, or whose icons the theme lacks, paints nothing and
// is logged once.
//
// The theme: the desktop's own, with Adwaita (adwaita-icon-theme) as the
// fallback; Adwaita itself when the desktop names no theme or only
// "hicolor" (Qt then never consults a fallback). Every XDG data folder's
// "icons" is searched (Qt alone searches only ":/icons" off a desktop). This
// is set up on first use; tests pin Adwaita with useTheme().
//
// A symbol "at font size s" is about 1.2 × s pixels square (pixelSize()).
// Tinted images are cached by name, size, colour and pixel ratio.
// Main thread only.
#pragma once

#include "design/Colors.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <initializer_list>

class QPainter;

namespace DS::Symbols {

// Every name of the table, in table order.
QStringList names();
// The icon names tried for `symbol`, in order; empty when the table lacks it.
QStringList iconNames(const QString &symbol);
// The first of iconNames() that the theme has; empty when none is there.
QString iconName(const QString &symbol);
bool has(const QString &symbol);

// The pixel size of a symbol set beside text of `fontSize` pixels.
inline qreal pixelSize(qreal fontSize) { return 1.2 * fontSize; }

// `symbol` in `color`, `size` × `size` logical pixels at `devicePixelRatio`;
// a null image when the symbol is missing.
QImage image(const QString &symbol, int size, const QColor &color, qreal devicePixelRatio = 1.0);
// Paints `symbol` in `color`, as large as fits in `rect` (square, centred).
void paint(QPainter &painter, const QRectF &rect, const QString &symbol, const QColor &color);
// An icon for actions, tabs and tool buttons, tinted when it is drawn: the
// application palette's Text colour in `tone`, faded when disabled,
// HighlightedText when selected. Follows palette changes without being
// rebuilt.
QIcon icon(const QString &symbol, Tone tone = Tone::primary);

// Uses theme `name` from now on, the desktop's theme ignored (tests pin
// "Adwaita"); drops cached images.
void useTheme(const QString &name);

} // namespace DS::Symbols

// The first of `names` that the table has with an icon in the theme; the
// last name when none has; "questionmark" when given none. For symbols that
// newer desktops add: availableSymbol({"finder", "macwindow"}).
QString availableSymbol(std::initializer_list<QString> names);
