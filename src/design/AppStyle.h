// AppStyle: the widget style of the whole application. Fusion, for which the
// light and dark palettes are drawn, with what Fusion leaves too faint: the
// edges of check boxes and text fields, and the track of a progress bar, are
// drawn in DS::Colors::controlEdge(), which stands 3:1 against the window
// and the text background (Fusion derives them from the window colour,
// about 1.3:1 in the dark palette). Its scroll bars are the slim overlay
// bars the desktop's own apps use: no arrow buttons, a thin rounded thumb
// that widens under the pointer, laid over the edge of the scrolled content
// instead of taking width from it, and shown only while there is something
// to scroll (a bar asked to be always on included: polish() turns it into
// one shown as needed).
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

    // The scroll bar's strip across its direction: the room a thumb has to
    // widen in under the pointer, laid over the content's edge.
    static constexpr int ScrollBarExtent = 12;
    // The thumb across its direction, at rest and under the pointer.
    static constexpr int ThinThumb = 4;
    static constexpr int WideThumb = 8;

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};
