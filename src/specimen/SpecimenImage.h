// One face's text shown as an image from the specimen renderer rather than as
// live text: waterfall lines, glyph and alternates cells, and a specimen's
// alternates. It renders again whenever what it would draw changes, after a
// pause of 40 ms, so that typing or dragging a slider renders only the request
// still current when the burst ends; the image is tinted with the palette's
// text colour (only its alpha counts) and laid out one of three ways.
//
//   fit         scaled to fit (aspect kept) into the frame, at most 1.4 x size
//               high, placed by the alignment; the whole frame takes taps;
//   singleLine  at its natural size, placed by the alignment, cut at the
//               frame's edge with the trailing 32 points faded out;
//   wrapped     at its natural size at the top leading corner.
//
// While a new request waits or renders the view keeps showing what it showed;
// a view handed another face starts afresh (a pooled cell must never show the
// previous face). A face whose file the renderer has read anew (it was saved
// over) is rendered again, the old image shown until the new one comes. A
// face that cannot be read shows a warning symbol. Nothing
// renders while the view is hidden or inactive; a render whose request is no
// longer current is dropped when it arrives, and one that arrives after the
// view is gone is never delivered.
//
// Main thread only.
#pragma once

#include "fontfiles/AlternatePair.h"
#include "fontfiles/FontRecord.h"
#include "platform/text/FontSettings.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class SpecimenImage : public QWidget
{
    Q_OBJECT

public:
    enum class Layout { fit, singleLine, wrapped };

    // The identity of a render: two equal requests draw the same image.
    // Sizes are rounded (halves away from zero), as the renderer's cache keys
    // round them; alignment, layout, callbacks and the display scale are not
    // part of it.
    struct Request
    {
        QString face; // FontRecord::id
        QString text;
        int size = 0;
        VariationSettings variations;
        FeatureSettings features;
        QList<AlternatePair> alternates;
        int wrap = 0; // wrap width rounded; 0 without one
        bool active = false;

        bool operator==(const Request &) const = default;
    };

    // What the renderer is asked for: the view's values unrounded, at the
    // window's device pixel ratio.
    struct RenderCall
    {
        FontRecord record;
        QString text;
        double size = 0;
        double scale = 1;
        VariationSettings variations;
        FeatureSettings features;
        QList<AlternatePair> alternates; // when not empty, drawn instead of the text
        std::optional<double> wrapWidth;
    };
    using Renderer = std::function<QFuture<QImage>(const RenderCall &)>;
    // The shared specimen renderer.
    static Renderer sharedRenderer();

    static constexpr int PauseMs = 40;
    static const QString &failureHelp(); // "This file could not be read"

    explicit SpecimenImage(QWidget *parent = nullptr);

    // Tests and benchmarks give a renderer of their own.
    void setRenderer(Renderer renderer);

    // ---- Inputs ------------------------------------------------------------
    const FontRecord &record() const { return m_record; }
    void setRecord(const FontRecord &record);
    QString text() const { return m_text; }
    void setText(const QString &text);
    double pointSize() const { return m_size; }
    void setPointSize(double size);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    Layout layout() const { return m_layout; }
    void setLayout(Layout layout);
    void setVariations(const VariationSettings &variations);
    void setFeatures(const FeatureSettings &features);
    void setAlternates(const QList<AlternatePair> &alternates);
    void setWrapWidth(std::optional<double> width);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    // Told the height in points of each image shown.
    std::function<void(qreal)> onNaturalHeight;
    // A single click on the image (the whole frame for `fit`); without it
    // presses go on to the widget beneath.
    std::function<void()> onTapText;

    // ---- State ---------------------------------------------------------------
    Request request() const { return m_request; }
    QImage image() const { return m_image; }
    bool failed() const { return m_failed; }
    // The image's size in points (its pixels over the ratio it was drawn at:
    // a cached image may carry another ratio than this window's).
    QSizeF naturalSize() const;
    // Renders started so far (tests, benchmarks).
    int renderCount() const { return m_renderCount; }
    bool isWaiting() const { return m_timer.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void requestChanged();
    // Renders the current request again (after the pause) once the view shows.
    void renderAgain();
    void render();
    void deliver(const QImage &image);
    // Where the image is drawn, in the view's coordinates.
    QRectF imageRect() const;
    bool isTappable(const QPointF &point) const;
    const QImage &tinted();

    Renderer m_renderer;
    FontRecord m_record;
    QString m_text;
    double m_size = 12;
    Qt::Alignment m_alignment = Qt::AlignLeading | Qt::AlignVCenter;
    Layout m_layout = Layout::singleLine;
    VariationSettings m_variations;
    FeatureSettings m_features;
    QList<AlternatePair> m_alternates;
    std::optional<double> m_wrapWidth;
    bool m_active = true;

    Request m_request;
    // Advanced by every change of request: a render answers only the
    // generation that started it.
    quint64 m_generation = 0;
    // The current request has not been rendered yet (it waits for the view
    // to be shown).
    bool m_pending = false;
    QTimer m_timer;
    int m_renderCount = 0;

    QImage m_image;
    bool m_failed = false;
    QImage m_tinted; // m_image in the text colour; empty until painted
    QRgb m_tintedIn = 0;
    bool m_pressed = false;
};

size_t qHash(const SpecimenImage::Request &request, size_t seed = 0);
