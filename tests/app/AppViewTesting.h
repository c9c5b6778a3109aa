// What the app shell's view tests share: the look they run in, and writing
// a window in the light and the dark palette for a person to look at.
#pragma once

#include "TestSupport.h"
#include "design/AppStyle.h"
#include "design/Symbols.h"
#include "design/TextStyles.h"
#include "preferences/ViewOptions.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace AppViewTesting {

// The style, font and palette the application starts with; symbols from
// Adwaita, whatever the machine's desktop says.
inline void useApplicationLook()
{
    AppStyle::apply();
    QApplication::setFont(DS::Text::body());
    QApplication::setPalette(ViewOptions::lightPalette());
    DS::Symbols::useTheme(QStringLiteral("Adwaita"));
}

// Writes `<name>-light.png` and `<name>-dark.png` of `window` into
// build/test-output/app; `prepare` runs after each palette is set (to open
// a menu, say) and returns the widget to grab.
template <typename Prepare>
void saveLightAndDark(QWidget *window, const QString &name, Prepare prepare)
{
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? ViewOptions::darkPalette() : ViewOptions::lightPalette());
        window->update();
        QWidget *shot = prepare();
        QCoreApplication::processEvents();
        const QString path = TestSupport::picturePath(u"app"_qs, name + (dark ? u"-dark"_qs : u"-light"_qs));
        QVERIFY2(shot->grab().save(path), qPrintable(path));
    }
    QApplication::setPalette(ViewOptions::lightPalette());
}

inline void saveLightAndDark(QWidget *window, const QString &name)
{
    saveLightAndDark(window, name, [window] { return window; });
}

} // namespace AppViewTesting
