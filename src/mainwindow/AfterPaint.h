// AfterPaint: runs a piece of work in a later turn of the event loop, after
// the repaint that the current change asked for. Widgets that build many
// costly children a few per turn use it, so the first few are painted
// before the next ones are made: a plain zero timer would come first, as
// Qt posts its repaint requests at low priority.
//
// request() asks for one run; further requests before it runs add nothing.
// Nothing runs once the owner is gone. Main thread only.
#pragma once

#include <QObject>

#include <functional>

class AfterPaint : public QObject
{
public:
    AfterPaint(std::function<void()> work, QObject *parent);
    void request();
    bool isPending() const { return m_pending; }

protected:
    bool event(QEvent *event) override;

private:
    std::function<void()> m_work;
    bool m_pending = false;
};
