// Two-way binding of a checkable control (a QAbstractButton or a QAction)
// to one Boolean property of a state object: the control writes through the
// setter; the property's notify signal sets the control back, with its own
// signals blocked so the change does not go round again. `inverted` binds
// the control to the negation ("Hide system fonts" over includesSystemFonts).
// Main thread only; the connections end with the control.
#pragma once

#include <QObject>
#include <QSignalBlocker>

template <typename Control, typename Object>
void bindChecked(Control *control, Object &object, bool (Object::*get)() const, void (Object::*set)(bool),
                 void (Object::*changed)(bool), bool inverted = false)
{
    control->setCheckable(true);
    control->setChecked((object.*get)() != inverted);
    QObject::connect(control, &Control::toggled, &object,
                     [&object, set, inverted](bool on) { (object.*set)(on != inverted); });
    QObject::connect(&object, changed, control, [control, inverted](bool on) {
        const QSignalBlocker blocker(control);
        control->setChecked(on != inverted);
    });
}
