// ProgressiveBlur: where a blur of what lies behind would fade from full at
// one edge to none at the other. Qt Widgets cannot blur what other windows
// or sibling widgets have drawn behind a widget, so this is the fallback
// every such blur has: a transparent widget that blurs nothing and lets
// every click through. Edge and radius are fixed at creation and kept only
// so a future backdrop can use them. Main thread only.
#pragma once

#include <QWidget>

class ProgressiveBlur : public QWidget
{
    Q_OBJECT

public:
    enum class Edge { top, bottom };

    ProgressiveBlur(Edge edge, qreal radius, QWidget *parent = nullptr);

    Edge edge() const { return m_edge; }
    qreal radius() const { return m_radius; }

private:
    const Edge m_edge;
    const qreal m_radius;
};
