// Helpers of the design-system tests: mouse events sent straight to a
// widget (press, move, release and double-click, which QTest does not send
// separately), and a shown, active window to put controls in.
#pragma once

#include "design/AppStyle.h"
#include "design/Symbols.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

namespace DesignTesting {

inline void send(QWidget *widget, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void press(QWidget *w, QPointF pos) { send(w, QEvent::MouseButtonPress, pos); }
inline void move(QWidget *w, QPointF pos) { send(w, QEvent::MouseMove, pos); }
inline void release(QWidget *w, QPointF pos) { send(w, QEvent::MouseButtonRelease, pos); }
inline void doubleClick(QWidget *w, QPointF pos) { send(w, QEvent::MouseButtonDblClick, pos); }
inline void click(QWidget *w, QPointF pos)
{
    press(w, pos);
    release(w, pos);
}

// Tests draw with the application's style and Adwaita, whatever the
// machine's desktop says.
inline void pinTheme()
{
    AppStyle::apply();
    DS::Symbols::useTheme(QStringLiteral("Adwaita"));
}

} // namespace DesignTesting
