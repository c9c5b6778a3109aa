/*
 * Implements the badge widget and its static painter. paintEvent only calls paint with the
 * widget's rect, colours and script, and setScript repaints only when the script changes.
 */
#include "design/ScriptBadge.h"

#include "design/Shapes.h"
#include "design/TextStyles.h"

#include <QPainter>

ScriptBadge::ScriptBadge(Script script, QWidget *parent)
    : QWidget(parent)
    , m_script(script)
{
    setFixedSize(Width, Height);
}

void ScriptBadge::setScript(Script script)
{
    if (m_script == script)
        return;
    m_script = script;
    update();
}

void ScriptBadge::paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors, Script script)
{
    static const QFont font = DS::Text::system(9, QFont::DemiBold);
    // The frame is always the fixed size, centred on the centre of rect. For example, a rect of 40
    // × 20 at the origin puts the frame at (11, 3).
    const QRectF frame(rect.center().x() - Width / 2.0, rect.center().y() - Height / 2.0, Width, Height);
    DS::Shapes::strokeInside(painter, frame, 3, colors.secondary, 1);
    painter.save();
    painter.setFont(font);
    painter.setPen(colors.secondary);
    painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, script.badge());
    painter.restore();
}

void ScriptBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), DS::Colors::of(this), m_script);
}
