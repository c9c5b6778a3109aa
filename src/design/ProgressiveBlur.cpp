/*
 * Constructs the pass-through placeholder: it stores the edge and radius and never paints.
 */
#include "design/ProgressiveBlur.h"

ProgressiveBlur::ProgressiveBlur(Edge edge, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_edge(edge)
    , m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}
