// AppStyle: the widget style of the whole application. Fusion, for which the
// light and dark palettes are drawn, with what Fusion leaves too faint: the
// edges of check boxes and text fields, and the track of a progress bar, are
// drawn in DS::Colors::controlEdge(), which stands 3:1 against the window
// and the text background (Fusion derives them from the window colour,
// about 1.3:1 in the dark palette).
//
// apply() makes it the application's style; tests that look at widgets call
// it too, so their pictures show what the application shows. Main thread
// only.
#pragma once

#include <QProxyStyle>

class AppStyle : public QProxyStyle
{
    Q_OBJECT

public:
    AppStyle();

    // Makes an AppStyle the application's style (QApplication owns it);
    // nothing when it already is.
    static void apply();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};
