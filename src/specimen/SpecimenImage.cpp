#include "SpecimenImage.h"

#include "design/Colors.h"
#include "design/Symbols.h"
#include "design/TextStyles.h"
#include "specimen/SpecimenFade.h"
#include "specimen/SpecimenRenderer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <cmath>

// Results come back through QFuture::then with the view as context: the
// continuation runs on the main thread, and once the view is gone it is never
// run (the context is held by a QPointer). A result is applied only when its
// generation is still the view's, so a slow render of an older request never
// overwrites a newer one, and nothing ever blocks on result().

namespace {

constexpr qreal FitHeightFactor = 1.4;
constexpr qreal LoadingHeightFactor = 1.2;

// The warning symbol in the title 3 text style (a symbol is about 1.2 times
// its font size), in the tertiary text colour.
const QString WarningSymbol = QStringLiteral("exclamationmark.triangle");

int warningExtent()
{
    return int(std::ceil(DS::Symbols::pixelSize(DS::Text::title3().pixelSize())));
}

} // namespace

SpecimenImage::Renderer SpecimenImage::sharedRenderer()
{
    return [](const RenderCall &call) {
        SpecimenRenderer &renderer = SpecimenRenderer::shared();
        if (!call.alternates.isEmpty())
            return renderer.alternatesImage(call.record, call.alternates, call.size, call.scale, call.wrapWidth);
        return renderer.image(call.record, call.text, call.size, call.scale, call.variations, call.features);
    };
}

const QString &SpecimenImage::failureHelp()
{
    static const QString text = QStringLiteral("This file could not be read");
    return text;
}

SpecimenImage::SpecimenImage(QWidget *parent)
    : QWidget(parent), m_renderer(sharedRenderer())
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(PauseMs);
    connect(&m_timer, &QTimer::timeout, this, &SpecimenImage::render);
    // Whichever renderer draws the view, the images of a file the shared one
    // has read anew are stale: nothing in the request tells them apart.
    connect(&SpecimenRenderer::shared(), &SpecimenRenderer::fileReadAnew, this, [this](const QString &path) {
        if (path == m_record.url)
            renderAgain();
    });
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    requestChanged();
}

void SpecimenImage::setRenderer(Renderer renderer)
{
    m_renderer = renderer ? std::move(renderer) : sharedRenderer();
}

// ---- Inputs -------------------------------------------------------------------

void SpecimenImage::setRecord(const FontRecord &record)
{
    const bool otherFace = record.id != m_record.id;
    m_record = record;
    if (otherFace) {
        // A pooled view handed another face starts afresh.
        m_image = QImage();
        m_tinted = QImage();
        m_failed = false;
        setToolTip(QString());
        updateGeometry();
        update();
    }
    requestChanged();
}

void SpecimenImage::setText(const QString &text)
{
    m_text = text;
    requestChanged();
}

void SpecimenImage::setPointSize(double size)
{
    if (m_size == size)
        return;
    m_size = size;
    updateGeometry();
    update();
    requestChanged();
}

void SpecimenImage::setAlignment(Qt::Alignment alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    update();
}

void SpecimenImage::setLayout(Layout layout)
{
    if (m_layout == layout)
        return;
    m_layout = layout;
    updateGeometry();
    update();
}

void SpecimenImage::setVariations(const VariationSettings &variations)
{
    m_variations = variations;
    requestChanged();
}

void SpecimenImage::setFeatures(const FeatureSettings &features)
{
    m_features = features;
    requestChanged();
}

void SpecimenImage::setAlternates(const QList<AlternatePair> &alternates)
{
    m_alternates = alternates;
    requestChanged();
}

void SpecimenImage::setWrapWidth(std::optional<double> width)
{
    m_wrapWidth = width;
    requestChanged();
}

void SpecimenImage::setActive(bool active)
{
    m_active = active;
    requestChanged();
}

// ---- Rendering ----------------------------------------------------------------

void SpecimenImage::requestChanged()
{
    const Request request{m_record.id, m_text, SpecimenRenderer::rounded(m_size), m_variations, m_features,
                          m_alternates, m_wrapWidth ? SpecimenRenderer::rounded(*m_wrapWidth) : 0, m_active};
    if (request == m_request && m_generation > 0)
        return;
    m_request = request;
    renderAgain();
}

void SpecimenImage::renderAgain()
{
    ++m_generation; // whatever is in flight answers an older request now
    m_timer.stop();
    // Inactive: nothing renders, and the view stays as it is.
    m_pending = m_active;
    if (m_pending && isVisible())
        m_timer.start();
}

void SpecimenImage::render()
{
    if (!isVisible() || !m_pending)
        return;
    m_pending = false;
    RenderCall call{m_record, m_text, m_size, devicePixelRatioF(), m_variations, m_features, m_alternates,
                    m_wrapWidth};
    ++m_renderCount;
    const quint64 generation = m_generation;
    m_renderer(call).then(this, [this, generation](const QImage &image) {
        if (generation == m_generation)
            deliver(image);
    });
}

void SpecimenImage::deliver(const QImage &image)
{
    m_image = image;
    m_tinted = QImage();
    m_failed = image.isNull();
    // The help text of the warning symbol is its tooltip.
    setToolTip(m_failed ? failureHelp() : QString());
    updateGeometry();
    update();
    if (!m_failed && onNaturalHeight) {
        const auto callback = onNaturalHeight; // the owner may replace it while it runs
        callback(naturalSize().height());
    }
}

void SpecimenImage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_pending && m_active && !m_timer.isActive())
        m_timer.start();
}

void SpecimenImage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hidden views render nothing; the request waits until they show again.
    m_timer.stop();
}

// ---- Geometry and drawing -------------------------------------------------------

QSizeF SpecimenImage::naturalSize() const
{
    return m_image.isNull() ? QSizeF() : m_image.deviceIndependentSize();
}

QSize SpecimenImage::sizeHint() const
{
    if (!m_image.isNull()) {
        const QSizeF natural = naturalSize();
        if (m_layout == Layout::fit)
            return QSize(int(std::ceil(natural.width())), int(std::ceil(std::min(natural.height(), FitHeightFactor * m_size))));
        return QSize(int(std::ceil(natural.width())), int(std::ceil(natural.height())));
    }
    if (m_failed)
        return QSize(warningExtent(), warningExtent());
    return QSize(0, int(std::ceil(LoadingHeightFactor * m_size)));
}

QRectF SpecimenImage::imageRect() const
{
    if (m_image.isNull())
        return {};
    const QSizeF natural = naturalSize();
    switch (m_layout) {
    case Layout::fit: {
        // At most 1.4 x size high, then the image scaled to fit, aspect kept.
        const QRect frame = QStyle::alignedRect(layoutDirection(), m_alignment,
            QSize(width(), std::min(height(), int(std::ceil(FitHeightFactor * m_size)))), rect());
        QSizeF fitted = natural.scaled(QSizeF(frame.size()), Qt::KeepAspectRatio);
        const QRect placed = QStyle::alignedRect(layoutDirection(), m_alignment, fitted.toSize(), frame);
        return QRectF(placed.topLeft(), fitted);
    }
    case Layout::singleLine: {
        const QRect placed = QStyle::alignedRect(layoutDirection(), m_alignment,
                                                 natural.toSize().expandedTo(QSize(1, 1)), rect());
        return QRectF(placed.topLeft(), natural);
    }
    case Layout::wrapped:
        return QRectF(layoutDirection() == Qt::RightToLeft ? width() - natural.width() : 0, 0, natural.width(),
                      natural.height());
    }
    return {};
}

const QImage &SpecimenImage::tinted()
{
    // Only the image's alpha counts: black ink takes the text colour and
    // dimmed characters 30 % of it. Redone when the palette changes.
    const QRgb colour = palette().color(QPalette::Text).rgba();
    if (m_tinted.isNull() || m_tintedIn != colour) {
        m_tinted = QImage(m_image.size(), QImage::Format_ARGB32_Premultiplied);
        m_tinted.fill(QColor::fromRgba(colour));
        QPainter painter(&m_tinted);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QImage alpha = m_image;
        alpha.setDevicePixelRatio(1);
        painter.drawImage(0, 0, alpha);
        painter.end();
        m_tinted.setDevicePixelRatio(m_image.devicePixelRatio());
        m_tintedIn = colour;
    }
    return m_tinted;
}

void SpecimenImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_image.isNull()) {
        if (m_failed) {
            const QRect box = QStyle::alignedRect(layoutDirection(), m_alignment,
                                                  QSize(warningExtent(), warningExtent()), rect());
            DS::Symbols::paint(painter, box, WarningSymbol, DS::Colors::of(this).tertiary);
        }
        return;
    }
    const QRectF target = imageRect();
    const QImage &image = tinted();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    switch (m_layout) {
    case Layout::fit:
        painter.drawImage(target, image);
        break;
    case Layout::singleLine: {
        SpecimenFade::Edges edges;
        edges.trailing = true;
        edges.direction = layoutDirection();
        SpecimenFade::paint(painter, rect(), edges, [&](QPainter &p) { p.drawImage(target.topLeft(), image); });
        break;
    }
    case Layout::wrapped:
        painter.drawImage(target.topLeft(), image);
        break;
    }
}

void SpecimenImage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) {
        m_tinted = QImage();
        update();
    }
    QWidget::changeEvent(event);
}

// ---- Taps -------------------------------------------------------------------------

bool SpecimenImage::isTappable(const QPointF &point) const
{
    if (!onTapText || m_image.isNull())
        return false;
    return m_layout == Layout::fit ? rect().contains(point.toPoint()) : imageRect().contains(point);
}

void SpecimenImage::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton && isTappable(event->position());
    if (!m_pressed) {
        event->ignore();
        return;
    }
    event->accept();
}

void SpecimenImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    event->accept();
    if (event->button() == Qt::LeftButton && isTappable(event->position())) {
        const auto tap = onTapText;
        tap();
    }
}

size_t qHash(const SpecimenImage::Request &request, size_t seed)
{
    size_t h = qHashMulti(seed, request.face, request.text, request.size, request.wrap, request.active);
    h = qHashSettings(request.variations, request.features, h);
    for (const AlternatePair &pair : request.alternates)
        h = qHashMulti(h, pair);
    return h;
}
