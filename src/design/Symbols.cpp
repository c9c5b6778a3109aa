/*
 * Maps symbol names to theme icon names or to SVGs bundled as resources, using a table that lists
 * candidates in order of preference. iconName() resolves each symbol once and caches the result,
 * misses included. image() renders the chosen icon as an alpha mask tinted with the caller's
 * colour and caches it by symbol, size, colour and pixel ratio. paint() places that image on whole
 * device pixels, and icon() wraps the same lookup in a QIcon engine that tints from the
 * application palette. Before the first lookup the icon search paths and theme are set up;
 * useTheme() switches theme and empties both caches.
 */
#include "design/Symbols.h"

#include "design/DevicePixels.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSet>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QtGlobal>

#include <cmath>

// The resources are compiled into the static library; naming their
// initialiser where they are read is what makes the linker keep them.
static void registerOwnSymbols()
{
    // The lambda initialises a static, so the resource initialiser runs at most once per process.
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace DS::Symbols {
namespace {

// The icons are candidates in order of preference; the first one found wins.
struct Entry
{
    const char *symbol;
    QStringList icons;
};

// Our own drawing of `symbol`, named by its resource path.
QString own(const char *symbol)
{
    // For example, "arrow.right" gives ":/symbols/arrow.right.svg".
    return QStringLiteral(":/symbols/") + QLatin1String(symbol) + QStringLiteral(".svg");
}

bool isOwn(const QString &iconName)
{
    // Resource paths start with ":/" and no theme name in the table does, so this prefix alone
    // separates the two.
    return iconName.startsWith(QLatin1String(":/"));
}

// Where the theme has no picture that says the same (Adwaita 43 has no
// funnel, up-down chevron, circled minus, straight arrow or filled circles
// with a cross or an arrow, and its wrap reads as reload), the table names
// one of our own: a symbolic SVG on the theme's 16 px grid and 2 px stroke
// in resources/symbols, tinted like the theme's. Adwaita 43 has no
// hourglass, sparkles or folder with a question mark either: those take
// the nearest picture. "finder" and "arrow.trianglehead.2.clockwise" are
// left out on purpose: availableSymbol() then picks the older name given
// beside them.
const QList<Entry> &table()
{
    // The table's order is the order names() returns. Within an entry a theme icon listed before
    // an own one, as for the filter symbol, is taken whenever the theme has it.
    static const QList<Entry> entries = {
        {"questionmark", {"dialog-question-symbolic", "help-browser-symbolic"}},
        {"checkmark", {"object-select-symbolic", "emblem-ok-symbolic"}},
        {"plus", {"list-add-symbolic"}},
        {"minus.circle", {own("minus.circle")}},
        {"xmark.circle.fill", {own("xmark.circle.fill")}},
        {"exclamationmark.triangle", {"dialog-warning-symbolic"}},
        {"magnifyingglass", {"system-search-symbolic", "edit-find-symbolic"}},
        {"chevron.left", {"go-previous-symbolic", "pan-start-symbolic"}},
        {"chevron.right", {"go-next-symbolic", "pan-end-symbolic"}},
        {"chevron.down", {"go-down-symbolic", "pan-down-symbolic"}},
        {"chevron.up.chevron.down", {own("chevron.up.chevron.down")}},
        {"arrow.right", {own("arrow.right")}},
        {"arrow.right.to.line", {"go-last-symbolic"}},
        {"arrow.turn.down.left", {own("arrow.turn.down.left")}},
        {"arrow.down.circle", {"software-update-available-symbolic", "go-down-symbolic"}},
        {"arrow.down.circle.fill", {own("arrow.down.circle.fill")}},
        {"arrow.down.circle.dotted", {"folder-download-symbolic", "go-down-symbolic"}},
        {"arrow.triangle.2.circlepath", {"emblem-synchronizing-symbolic", "view-refresh-symbolic"}},
        {"folder", {"folder-symbolic"}},
        {"folder.badge.plus", {"folder-new-symbolic"}},
        {"questionmark.folder", {"help-faq-symbolic", "folder-symbolic"}},
        {"doc", {"text-x-generic-symbolic"}},
        {"doc.on.doc", {"edit-copy-symbolic"}},
        {"trash", {"user-trash-symbolic"}},
        {"paperclip", {"mail-attachment-symbolic"}},
        {"star", {"non-starred-symbolic"}},
        {"star.fill", {"starred-symbolic"}},
        {"sparkles", {"star-new-symbolic", "starred-symbolic"}},
        {"hourglass", {"process-working-symbolic", "content-loading-symbolic"}},
        {"hand.raised", {"changes-prevent-symbolic"}},
        {"line.3.horizontal.decrease.circle", {"view-filter-symbolic", own("line.3.horizontal.decrease.circle")}},
        {"text.alignleft", {"format-justify-left-symbolic"}},
        {"text.aligncenter", {"format-justify-center-symbolic"}},
        {"text.alignright", {"format-justify-right-symbolic"}},
        {"rectangle.grid.1x2", {"view-list-symbolic"}},
        {"square.grid.2x2", {"view-grid-symbolic"}},
        {"circle.grid.2x2", {"view-app-grid-symbolic"}},
        {"sidebar.left", {"sidebar-show-symbolic"}},
        {"sidebar.trailing", {"sidebar-show-right-symbolic"}},
        {"gearshape", {"emblem-system-symbolic", "preferences-system-symbolic"}},
        {"info.circle", {"help-about-symbolic", "dialog-information-symbolic"}},
        {"bubble.left.and.text.bubble.right", {"chat-message-new-symbolic", "mail-message-new-symbolic"}},
        {"person.crop.circle", {"avatar-default-symbolic"}},
        {"character.book.closed", {"accessories-dictionary-symbolic"}},
        {"macwindow", {"computer-symbolic"}},
    };
    return entries;
}

struct ImageKey
{
    QString symbol;
    int size;
    QRgb color;
    // The ratio is stored in hundredths, so 1.25 and 1.249 both give 125 and share an image.
    int dpr100;
    bool operator==(const ImageKey &) const = default;
};

size_t qHash(const ImageKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.symbol, k.size, k.color, k.dpr100);
}

struct State
{
    // Set before the setup runs, so ensureTheme does its work only once.
    bool themeReady = false;
    // A miss is stored as an empty string, so a missing symbol is not searched again until
    // useTheme clears the cache.
    QHash<QString, QString> resolved; // symbol -> icon name found, "" when none
    QHash<ImageKey, QImage> images;
    QSet<QString> warned;
};

State &state()
{
    static State s;
    return s;
}

// Appends each generic data location plus "/icons" that the search paths lack, after the existing
// paths, which keep their order.
void addXdgSearchPaths()
{
    QStringList paths = QIcon::themeSearchPaths();
    QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (QString &dir : dirs)
        dir += QStringLiteral("/icons");
    for (const QString &dir : dirs) {
        if (!paths.contains(dir))
            paths.append(dir);
    }
    QIcon::setThemeSearchPaths(paths);
}

void ensureTheme()
{
    State &s = state();
    if (s.themeReady)
        return;
    s.themeReady = true;
    addXdgSearchPaths();
    const QString adwaita = QStringLiteral("Adwaita");
    const QString theme = QIcon::themeName();
    // With no theme, or only hicolor, Adwaita becomes the theme. Any other theme is kept and
    // Adwaita only serves as its fallback.
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
        QIcon::setThemeName(adwaita);
    else if (theme != adwaita)
        QIcon::setFallbackThemeName(adwaita);
}

void warnOnce(const QString &symbol)
{
    // At most one warning per symbol per process, because useTheme does not clear the warned set.
    if (!state().warned.contains(symbol)) {
        state().warned.insert(symbol);
        qWarning("No icon in the theme for the symbol \"%s\"", qPrintable(symbol));
    }
}

QImage ownMask(const QString &path, int pixels)
{
    // An unreadable SVG gives a null mask, and render then returns a null image.
    QSvgRenderer svg(path);
    if (!svg.isValid())
        return {};
    QImage mask(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter p(&mask);
    svg.render(&p, QRectF(0, 0, pixels, pixels));
    return mask;
}

QImage render(const QString &iconName, int size, const QColor &color, qreal dpr)
{
    // Device pixels, at least 1. For example, size 16 at ratio 1.5 gives 24.
    const int pixels = qMax(1, int(std::ceil(size * dpr)));
    QImage mask = isOwn(iconName) ? ownMask(iconName, pixels)
                                  : QIcon::fromTheme(iconName).pixmap(QSize(size, size), dpr).toImage();
    if (mask.isNull())
        return {};
    // KeepAspectRatio can leave a non-square icon short of pixels in one dimension.
    if (mask.width() != pixels || mask.height() != pixels)
        mask = mask.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Only the alpha channel is kept, so the icon's own colours are dropped and the tint alone
    // decides the colour.
    mask = mask.convertToFormat(QImage::Format_Alpha8);
    mask.setDevicePixelRatio(1); // composed pixel for pixel below
    // Some symbolic icons are drawn faded as a whole (Adwaita's empty star):
    // the tint decides the strength, so the strongest pixel becomes opaque.
    // Icons of two tones keep their proportions.
    int strongest = 0;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *row = mask.constScanLine(y);
        for (int x = 0; x < mask.width(); ++x)
            strongest = qMax(strongest, int(row[x]));
    }
    // For example, with a strongest pixel of 128, a pixel of 64 becomes 64 * 255 / 128 = 127 and
    // 128 becomes 255. Blank and already opaque masks are left as they are.
    if (strongest > 0 && strongest < 255) {
        for (int y = 0; y < mask.height(); ++y) {
            uchar *row = mask.scanLine(y);
            for (int x = 0; x < mask.width(); ++x)
                row[x] = uchar(row[x] * 255 / strongest);
        }
    }
    // The whole image is filled with the colour, and DestinationIn then keeps it only where the
    // mask has alpha.
    QImage image(mask.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask);
    p.end();
    // With the ratio set, the image paints at its logical size.
    image.setDevicePixelRatio(dpr);
    return image;
}

class TintedEngine : public QIconEngine
{
public:
    TintedEngine(const QString &symbol, Tone tone) : m_symbol(symbol), m_tone(tone) {}

    QIconEngine *clone() const override { return new TintedEngine(m_symbol, m_tone); }
    QString key() const override { return QStringLiteral("DS::Symbols"); }
    // Icons are square: the shorter side of the request decides the size.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return QSize(side, side);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // Qt's scale is used as the pixel ratio. A missing symbol gives a transparent pixmap of the
    // requested size rather than a null one.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        const int side = qMin(size.width(), size.height());
        const QImage tinted = image(m_symbol, side, colorFor(mode), scale);
        if (!tinted.isNull())
            return QPixmap::fromImage(tinted);
        QPixmap empty(QSize(side, side) * scale);
        empty.setDevicePixelRatio(scale);
        empty.fill(Qt::transparent);
        return empty;
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        Symbols::paint(*painter, rect, m_symbol, colorFor(mode));
    }

private:
    // Read from the application palette on each request, so it follows palette changes. Selected
    // uses HighlightedText, and Disabled keeps the tone at 35% of its alpha.
    QColor colorFor(QIcon::Mode mode) const
    {
        const QPalette palette = QGuiApplication::palette();
        QColor color = Colors::from(palette).tone(m_tone);
        if (mode == QIcon::Selected)
            color = palette.color(QPalette::HighlightedText);
        else if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.35f);
        return color;
    }

    QString m_symbol;
    Tone m_tone;
};

} // namespace

QStringList names()
{
    QStringList list;
    for (const Entry &e : table())
        list.append(QLatin1String(e.symbol));
    return list;
}

// A linear search; an unknown symbol gives an empty list.
QStringList iconNames(const QString &symbol)
{
    for (const Entry &e : table()) {
        if (symbol == QLatin1String(e.symbol))
            return e.icons;
    }
    return {};
}

// A cache hit returns at once. Otherwise each candidate is checked in order: own ones by whether
// the resource file exists, after the resources are registered, and theme ones by hasThemeIcon.
// The first hit, or "", is stored.
QString iconName(const QString &symbol)
{
    ensureTheme();
    State &s = state();
    auto it = s.resolved.constFind(symbol);
    if (it != s.resolved.constEnd())
        return *it;
    registerOwnSymbols();
    QString found;
    for (const QString &name : iconNames(symbol)) {
        if (isOwn(name) ? QFile::exists(name) : QIcon::hasThemeIcon(name)) {
            found = name;
            break;
        }
    }
    s.resolved.insert(symbol, found);
    return found;
}

bool has(const QString &symbol)
{
    return !iconName(symbol).isEmpty();
}

QImage image(const QString &symbol, int size, const QColor &color, qreal devicePixelRatio)
{
    // A size of zero or less, or an unresolved symbol, gives a null image.
    if (size <= 0)
        return {};
    const QString name = iconName(symbol);
    if (name.isEmpty()) {
        warnOnce(symbol);
        return {};
    }
    State &s = state();
    const ImageKey key{symbol, size, color.rgba(), qRound(devicePixelRatio * 100)};
    auto it = s.images.constFind(key);
    if (it != s.images.constEnd())
        return *it;
    // Sizes and colours come from a short list; an odd burst only costs a rebuild.
    if (s.images.size() >= 1024)
        s.images.clear();
    return *s.images.insert(key, render(name, size, color, devicePixelRatio));
}

void paint(QPainter &painter, const QRectF &rect, const QString &symbol, const QColor &color)
{
    // The side is floored to whole pixels and centred. For example, a 20 x 16 rect at the origin
    // gets a side of 16 placed at (2, 0).
    const int side = int(std::floor(qMin(rect.width(), rect.height())));
    if (side <= 0)
        return;
    const QImage tinted = image(symbol, side, color, DevicePixels::ratio(painter));
    // On whole device pixels: a symbol drawn between pixels looks blurred.
    DevicePixels::blit(painter, QPointF(rect.center().x() - side / 2.0, rect.center().y() - side / 2.0), tinted);
}

QIcon icon(const QString &symbol, Tone tone)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new TintedEngine(symbol, tone));
}

void useTheme(const QString &name)
{
    // The first-time setup runs before the name is set, so it cannot later replace the chosen
    // theme with Adwaita. Both caches are cleared because names may resolve differently in the new
    // theme.
    ensureTheme();
    QIcon::setThemeName(name);
    State &s = state();
    s.resolved.clear();
    s.images.clear();
}

} // namespace DS::Symbols

QString availableSymbol(std::initializer_list<QString> names)
{
    // An empty list gives "questionmark". Otherwise the first name the theme has is returned; if
    // none is found, the last name is returned even though it is unresolved.
    if (names.size() == 0)
        return QStringLiteral("questionmark");
    for (const QString &name : names) {
        if (DS::Symbols::has(name))
            return name;
    }
    return *(names.end() - 1);
}
