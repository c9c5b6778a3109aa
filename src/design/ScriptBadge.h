// ScriptBadge: the framed mark of a writing system (Script::badge(): "La",
// "Cy", "中", ...) in 9 px semibold, centred in a frame of exactly 18 × 14
// px whose rounded border (radius 3) is stroked inside its edge; all in the
// secondary colour.
//
// The widget for layouts; paint() for item delegates. Main thread only.
#pragma once

#include "design/Colors.h"
#include "fontfiles/Script.h"

#include <QWidget>

class ScriptBadge : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 18;
    static constexpr int Height = 14;

    explicit ScriptBadge(Script script = Script(), QWidget *parent = nullptr);

    Script script() const { return m_script; }
    void setScript(Script script);

    // Paints the badge centred in `rect`, at its fixed size.
    static void paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors, Script script);

    QSize sizeHint() const override { return QSize(Width, Height); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Script m_script;
};
