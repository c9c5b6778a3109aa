// FloatingSizeSlider: the small floating control that sets the point size of
// every specimen: a magnifying glass, a TrackSlider and a SliderValueField
// on a glass capsule, both bound to PreviewSettings::size in whole points
// from 10 to 200 (48 by double-click, an empty field or the mark).
//
//   new FloatingSizeSlider(preview, 150, browserViewport);
//
// It keeps itself 10 px in from its host's bottom right corner (and on top
// of its siblings) as the host is resized, or that far above a bar the host
// lays along its bottom edge when told its height (setBottomInset). Values written round halves away
// from zero (47.5 is 48). When a drag ends or the field commits, the
// renderer forgets every cached image of another size; changes while
// dragging and sizes set elsewhere purge nothing. Main thread only.
#pragma once

#include <QWidget>

class PreviewSettings;
class SliderValueField;
class SpecimenRenderer;
class TrackSlider;

class FloatingSizeSlider : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Height = 38;
    static constexpr int Margin = 10; // from the host's right and bottom edges
    static constexpr double MinSize = 10;
    static constexpr double MaxSize = 200;
    static constexpr double DefaultSize = 48;

    // `host` becomes the parent; `renderer` is the shared one unless a test
    // gives its own.
    FloatingSizeSlider(PreviewSettings &preview, int trackWidth, QWidget *host);
    FloatingSizeSlider(PreviewSettings &preview, int trackWidth, QWidget *host, SpecimenRenderer &renderer);

    // Pixels kept free along the host's bottom edge, below the margin; 0 at first.
    void setBottomInset(int pixels);
    int bottomInset() const { return m_bottomInset; }

    TrackSlider *slider() const { return m_slider; }
    SliderValueField *field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void commit();

    PreviewSettings &m_preview;
    SpecimenRenderer &m_renderer;
    TrackSlider *m_slider;
    SliderValueField *m_field;
    int m_bottomInset = 0;
};
