#include "mainwindow/InputMonitor.h"

#include "library/FontSelection.h"
#include "preferences/PreviewSettings.h"
#include "specimen/SpecimenTextView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {

// The widget whose native window is `window`.
QWidget *widgetOf(QWindow *window)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window)
            return top;
    return nullptr;
}

// True when the press at `position` of `window` lands on its menu bar.
bool onMenuBar(QWidget *window, const QPointF &position)
{
    for (QWidget *at = window->childAt(position.toPoint()); at && at != window; at = at->parentWidget())
        if (qobject_cast<QMenuBar *>(at))
            return true;
    return false;
}

} // namespace

InputMonitor::InputMonitor(FontSelection &selection, PreviewSettings &preview, QObject *parent)
    : QObject(parent), m_selection(selection), m_preview(preview)
{
}

bool InputMonitor::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress)
        return false;
    // Each event reaches the window before its widgets: act on that one only.
    auto *window = qobject_cast<QWindow *>(watched);
    if (!window)
        return false;
    if (type == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape || QApplication::activePopupWidget())
            return false;
        return escapePressed();
    }
    auto *press = static_cast<QMouseEvent *>(event);
    if (press->button() == Qt::LeftButton)
        if (QWidget *top = widgetOf(window))
            leftPressed(top, press->position());
    return false;
}

bool InputMonitor::escapePressed()
{
    QWidget *focus = QApplication::focusWidget();
    if (qobject_cast<SpecimenTextView *>(focus)) {
        focus->clearFocus();
        m_preview.setEditingID(std::nullopt);
        return true;
    }
    if (!m_selection.ids().isEmpty()) {
        m_selection.clear();
        return true;
    }
    return false;
}

void InputMonitor::leftPressed(QWidget *window, const QPointF &position)
{
    // The menus act on the text being edited (Edit > Select All, Paste):
    // opening one, or choosing in it, must not end that editing.
    if (qobject_cast<QMenu *>(window) || onMenuBar(window, position))
        return;
    QWidget *focus = window->focusWidget();
    if (!focus || !focus->hasFocus())
        return;
    if (auto *field = qobject_cast<QLineEdit *>(focus)) {
        if (!field->rect().contains(field->mapFrom(window, position.toPoint())))
            field->clearFocus();
        return;
    }
    if (qobject_cast<SpecimenTextView *>(focus)) {
        const std::optional<QRectF> frame = m_preview.editingCardFrame();
        if (frame && !frame->adjusted(-EditingSlack, -EditingSlack, EditingSlack, EditingSlack).contains(position))
            focus->clearFocus();
    }
}
