/*
 * Builds every named style through system(), which asks for fontconfig's sans-serif at a whole
 * pixel size. Each accessor keeps its font in a function-local static made on the first call, so
 * callers hold a reference that lasts the program; monospaced() alone starts from the desktop's
 * fixed font and only resizes it.
 */
#include "design/TextStyles.h"

#include <QFontDatabase>

namespace DS::Text {

// qMax keeps a tiny request drawable: 0.4 rounds to 0 and becomes 1 px.
QFont system(qreal pixelSize, QFont::Weight weight)
{
    QFont font(QStringLiteral("sans-serif"));
    font.setStyleHint(QFont::SansSerif);
    // Whole pixels keep the text on the pixel grid; every size we use is whole.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(weight);
    return font;
}

const QFont &status()
{
    static const QFont font = system(11);
    return font;
}

const QFont &body()
{
    static const QFont font = system(13);
    return font;
}

const QFont &callout()
{
    static const QFont font = system(12);
    return font;
}

const QFont &headline()
{
    static const QFont font = system(13, QFont::DemiBold);
    return font;
}

const QFont &title3()
{
    static const QFont font = system(15);
    return font;
}

const QFont &title2()
{
    static const QFont font = system(17);
    return font;
}

// Takes the font by value, so the caller's font keeps its weight.
QFont semibold(QFont font)
{
    font.setWeight(QFont::DemiBold);
    return font;
}

const QFont &monospaced()
{
    static const QFont font = [] {
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setPixelSize(11);
        return f;
    }();
    return font;
}

const QFont &sectionTitle()
{
    static const QFont font = [] {
        QFont f = system(11, QFont::DemiBold);
        f.setCapitalization(QFont::AllUppercase);
        return f;
    }();
    return font;
}

} // namespace DS::Text
