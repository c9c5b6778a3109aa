#include "mainwindow/AfterPaint.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

const QEvent::Type RunType = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

AfterPaint::AfterPaint(std::function<void()> work, QObject *parent) : QObject(parent), m_work(std::move(work)) {}

void AfterPaint::request()
{
    if (m_pending)
        return;
    m_pending = true;
    // Same priority as the repaint request, and posted after it.
    QCoreApplication::postEvent(this, new QEvent(RunType), Qt::LowEventPriority);
}

bool AfterPaint::event(QEvent *event)
{
    if (event->type() != RunType)
        return QObject::event(event);
    m_pending = false;
    m_work();
    return true;
}
