/*
 * Builds the floating size control and keeps it placed. The slider and field share one getter and
 * setter pair on PreviewSettings::size, so a value entered in either lands in the settings, and
 * the sizeChanged connection refreshes both. Both commit callbacks go to commit(), which tells the
 * renderer to forget images of other sizes. place() sets the position at construction, on the
 * host's Resize and Show events through the event filter, and whenever the bottom inset changes.
 */
#include "design/FloatingSizeSlider.h"

#include "design/Chrome.h"
#include "design/SliderValueField.h"
#include "design/SymbolView.h"
#include "design/Symbols.h"
#include "design/TrackSlider.h"
#include "preferences/PreviewSettings.h"
#include "specimen/SpecimenRenderer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

FloatingSizeSlider::FloatingSizeSlider(PreviewSettings &preview, int trackWidth, QWidget *host)
    : FloatingSizeSlider(preview, trackWidth, host, SpecimenRenderer::shared())
{
}

FloatingSizeSlider::FloatingSizeSlider(PreviewSettings &preview, int trackWidth, QWidget *host,
                                       SpecimenRenderer &renderer)
    : QWidget(host)
    , m_preview(preview)
    , m_renderer(renderer)
    , m_slider(new TrackSlider(this))
    , m_field(new SliderValueField(this))
{
    setObjectName(QStringLiteral("floatingSizeSlider"));
    const auto get = [this] { return m_preview.size(); };
    // std::round takes halves away from zero, as the size wants.
    const auto set = [this](double size) { m_preview.setSize(std::round(size)); };

    m_slider->setBinding(get, set);
    m_slider->setRange(MinSize, MaxSize);
    m_slider->setDefaultValue(DefaultSize);
    m_slider->setMarkValue(DefaultSize);
    m_slider->setOnCommit([this] { commit(); });
    m_slider->setFixedWidth(trackWidth);

    m_field->setBinding(get, set);
    m_field->setRange(MinSize, MaxSize);
    m_field->setEmptyValue(DefaultSize);
    m_field->setFixedWidth(28);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setOnCommit([this] { commit(); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 0, 8, 0);
    layout->setSpacing(10);
    layout->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), qRound(DS::Symbols::pixelSize(14)),
                                     SymbolView::Tone::secondary, this));
    layout->addWidget(m_slider);
    layout->addWidget(m_field);
    // The width comes from the layout's hint once all three widgets are in it, so a widget added
    // after this line would not widen the control.
    setFixedSize(layout->sizeHint().width(), Height);

    connect(&m_preview, &PreviewSettings::sizeChanged, this, [this] {
        m_slider->refresh();
        m_field->refresh();
    });
    // With no host there is nothing to watch or place against; place() itself also returns early
    // without a parent.
    if (host) {
        host->installEventFilter(this);
        place();
    }
}

void FloatingSizeSlider::commit()
{
    // The current size is the one the renderer keeps; images of every other size are dropped.
    m_renderer.forgetSizes(m_preview.size());
}

void FloatingSizeSlider::setBottomInset(int pixels)
{
    if (pixels == m_bottomInset)
        return;
    m_bottomInset = pixels;
    place();
}

void FloatingSizeSlider::place()
{
    const QWidget *host = parentWidget();
    if (!host)
        return;
    // For example, a host of 800 × 600 and a control of 230 × 38 with no inset give (560, 552); an
    // inset of 24 moves it up to y 528.
    move(host->width() - width() - Margin, host->height() - height() - Margin - m_bottomInset);
    // Raising keeps the control above siblings created after it.
    raise();
}

bool FloatingSizeSlider::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    // The event is passed on, never swallowed, so the host still handles its own resize and show.
    return QWidget::eventFilter(watched, event);
}

void FloatingSizeSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    GlassCapsule::paint(painter, rect(), DS::Colors::of(this));
}
