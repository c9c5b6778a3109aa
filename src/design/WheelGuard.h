// WheelGuard: keeps a control that reads the wheel (a pop-up picker) from
// taking the turns meant for the scrolling area it sits in. The control
// answers the wheel only while it has keyboard focus; otherwise the turn
// goes on to the area, so scrolling past a picker never changes it.
//
//   WheelGuard::install(picker);
//
// The wheel no longer gives the control focus either (Qt::WheelFocus
// becomes Qt::StrongFocus), or the first turn over it would let the rest
// through. The guard is the control's child. Main thread only.
#pragma once

#include <QObject>

class QWidget;

class WheelGuard : public QObject
{
    Q_OBJECT

public:
    static void install(QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WheelGuard(QWidget *control);
};
