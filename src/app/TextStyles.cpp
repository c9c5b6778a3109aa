/*
 * Builds each text style from the application's font as it is at the call, changing only its pixel
 * size and, for the headline, also its weight.
 */
#include "app/TextStyles.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace TextStyles {

namespace {
QFont sized(int pixels)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    return font;
}
} // namespace

QFont semibold(QFont font)
{
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont status() { return sized(11); }
QFont callout() { return sized(12); }
QFont body() { return sized(13); }
QFont headline() { return semibold(sized(13)); }
QFont title3() { return sized(15); }
QFont title2() { return sized(17); }

QFont monospaced()
{
    // Starts from the system's fixed-pitch family rather than the application font, so it does not
    // follow the font set on QApplication.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    return font;
}

} // namespace TextStyles
