/*
 * Builds a two-line control: a title and a fixed-width, right-aligned value field on the first
 * line, and a track slider under them. Each setter passes the same value to both widgets, so they
 * share range, default and refresh. Only the bindings can differ, through bindField and
 * bindSlider.
 */
#include "sidebar/SliderRow.h"

#include "design/Colors.h"
#include "design/SliderValueField.h"
#include "design/TextStyles.h"
#include "design/ToneLabel.h"
#include "design/TrackSlider.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

SliderRow::SliderRow(const QString &label, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto *title = new ToneLabel(label, DS::Text::sectionTitle(), DS::Tone::tertiary, this);
    title->setObjectName(QStringLiteral("title"));
    line->addWidget(title);
    line->addStretch(1);
    m_field = new SliderValueField(this);
    m_field->setObjectName(QStringLiteral("field"));
    m_field->setFixedWidth(FieldWidth);
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_field->setFont(DS::Text::status());
    line->addWidget(m_field);
    layout->addLayout(line);

    m_slider = new TrackSlider(this);
    m_slider->setObjectName(QStringLiteral("slider"));
    layout->addWidget(m_slider);
}

void SliderRow::setRange(double lower, double upper)
{
    m_field->setRange(lower, upper);
    m_slider->setRange(lower, upper);
}

void SliderRow::bind(const Getter &get, const Setter &set)
{
    bindField(get, set);
    bindSlider(get, set);
}

void SliderRow::bindField(const Getter &get, const Setter &set)
{
    m_field->setBinding(get, set);
}

void SliderRow::bindSlider(const Getter &get, const Setter &set)
{
    m_slider->setBinding(get, set);
}

void SliderRow::setDefault(double value)
{
    m_field->setEmptyValue(value);
    m_slider->setDefaultValue(value);
    m_slider->setMarkValue(value);
}

void SliderRow::refresh()
{
    m_field->refresh();
    m_slider->refresh();
}

double SliderRow::snap(double x, double step)
{
    // std::round takes halves away from zero. snap(147, 5) is 5 × round(29.4) = 145, snap(2.5, 1)
    // is 3 and snap(-2.5, 1) is -3.
    return step * std::round(x / step);
}

SliderRow::Setter SliderRow::snapping(const Setter &set, double step)
{
    // `set` and `step` are captured by value, so the returned setter holds its own copy of the
    // setter it wraps.
    return [set, step](double x) { set(snap(x, step)); };
}
