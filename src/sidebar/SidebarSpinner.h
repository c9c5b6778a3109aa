// SidebarSpinner: the small indeterminate spinner of a row whose location
// is being scanned: a faint ring with a turning arc. One spinner serves
// every such row; its timer runs only while setRunning(true), and each step
// emits stepped() so the view repaints those rows alone.
// Main thread only.
#pragma once

#include "design/Colors.h"

#include <QObject>
#include <QRectF>

class QPainter;
class QTimer;

class SidebarSpinner : public QObject
{
    Q_OBJECT

public:
    static constexpr int Steps = 12;
    static constexpr int StepMs = 80;
    static constexpr int Size = 14;

    explicit SidebarSpinner(QObject *parent = nullptr);

    void setRunning(bool running);
    bool isRunning() const;
    // 0 ... Steps - 1.
    int step() const { return m_step; }

    static void paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors, int step);

signals:
    void stepped();

private:
    QTimer *m_timer = nullptr;
    int m_step = 0;
};
