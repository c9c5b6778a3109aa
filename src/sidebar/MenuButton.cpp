/*
 * Draws a full-width rounded button with the current choice on the left, elided to fit, and a
 * chevron symbol on the right. A click pops up the button's own QMenu. sizeHint, minimumSizeHint
 * and paintEvent all take the same padding, gap and chevron width, so the text area worked out in
 * paintEvent is the space the hints reserved. Hover events only ask for a repaint; the fill tint
 * reads underMouse() and isDown() at paint time.
 */
#include "sidebar/MenuButton.h"

#include "design/Colors.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TextStyles.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace {

constexpr qreal Radius = 9;
constexpr qreal ChevronFontSize = 9;
constexpr int MinimumGap = 4;

// Chevron square side in whole pixels, taken from the symbol pixel size at the chevron font size;
// both size hints and paintEvent call it, so layout and painting agree.
int chevronSide()
{
    return int(std::round(DS::Symbols::pixelSize(ChevronFontSize)));
}

} // namespace

MenuButton::MenuButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_menu(new QMenu(this))
{
    setFont(DS::Text::body());
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The menu's top-left corner lands on the button's bottom-left corner, in screen
        // coordinates.
        m_menu->popup(mapToGlobal(QPoint(0, height())));
    });
}

void MenuButton::setTitle(const QString &title)
{
    // An unchanged title skips setText, the tooltip and the repaint.
    if (title == text())
        return;
    setText(title);
    setToolTip(title);
    update();
}

QSize MenuButton::sizeHint() const
{
    // Width is the title, the padding on both sides, the gap and the chevron: with a 60 px title
    // that is 60 + 2 * 10 + 4 + side.
    return QSize(fontMetrics().horizontalAdvance(text()) + 2 * PaddingX + MinimumGap + chevronSide(), Height);
}

QSize MenuButton::minimumSizeHint() const
{
    // The title is left out, since paintEvent can elide it down to nothing.
    return QSize(2 * PaddingX + MinimumGap + chevronSide(), Height);
}

void MenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const DS::Colors colors = DS::Colors::of(this);
    const QRectF r = rect();
    // Fill opacity is 0.09 while hovered or pressed and 0.06 otherwise.
    DS::Shapes::fill(painter, r, Radius, colors.primaryAt(underMouse() || isDown() ? 0.09 : 0.06));

    const int side = chevronSide();
    const QRectF chevron(r.right() - PaddingX - side, r.center().y() - side / 2.0, side, side);
    DS::Symbols::paint(painter, chevron, QStringLiteral("chevron.up.chevron.down"), colors.secondary);

    // Text gets what is left between the left padding and the gap before the chevron, and is
    // elided on the right to that width.
    const QRect textRect = rect().adjusted(PaddingX, 0, -(PaddingX + MinimumGap + side), 0);
    painter.setFont(font());
    painter.setPen(colors.primary);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
    if (hasFocus())
        DS::Shapes::strokeInside(painter, r, Radius, colors.accentAt(0.6), 2);
}

bool MenuButton::event(QEvent *event)
{
    // WA_Hover, set in the constructor, makes these events arrive; the repaint lets the tint
    // follow the pointer.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}
