// SliderRow: a labelled numeric control of the filter panel: the label as a
// section title with a value field at the line's end, and a track slider
// below. The field and the slider may read and write through different
// bindings (the weight row shows an empty field but a thumb at 400 while
// no weight is forced); most rows use one snapping binding for both.
//
//   auto *row = new SliderRow(tr("Line height"), parent);
//   row->setRange(80, 200);
//   row->bind(get, SliderRow::snapping(set, 1));   // field and slider alike
//   row->setDefault(100);                           // mark, double-click, empty field
//   connect(&preview, &PreviewSettings::lineHeightChanged, row, &SliderRow::refresh);
//
// Main thread only.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class SliderValueField;
class TrackSlider;

class SliderRow : public QWidget
{
    Q_OBJECT

public:
    using Getter = std::function<double()>;
    using Setter = std::function<void(double)>;

    static constexpr int FieldWidth = 44;

    explicit SliderRow(const QString &label, QWidget *parent = nullptr);

    void setRange(double lower, double upper);
    // One binding for the field and the slider.
    void bind(const Getter &get, const Setter &set);
    void bindField(const Getter &get, const Setter &set);
    void bindSlider(const Getter &get, const Setter &set);
    // The value an empty field commits, the slider's double-click value and
    // its mark.
    void setDefault(double value);

    SliderValueField *field() const { return m_field; }
    TrackSlider *slider() const { return m_slider; }

    // Shows the bound value again; connect the value's notify signal here.
    void refresh();

    // `step` × the nearest whole number to x / `step`, halves away from zero.
    static double snap(double x, double step);
    // `set` behind snap(): what every write of a snapped row goes through.
    static Setter snapping(const Setter &set, double step);

private:
    SliderValueField *m_field = nullptr;
    TrackSlider *m_slider = nullptr;
};
