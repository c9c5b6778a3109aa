/*
 * Draws a simple card for one font family: its name, how many styles it has and one line of its
 * specimen, tinted to the text colour. setFamily() and the preview-setting signals all go through
 * requestSpecimen(). It clears the old image, asks the shared renderer for a new one and, when
 * that is not ready yet, fills it in later unless a newer request has been made since.
 * paintEvent() tints the black specimen into a cached copy. A left press and release selects
 * through the shared FontSelection, and a double click opens the family.
 */
#include "mainwindow/PlaceholderCard.h"

#include "design/CardChrome.h"
#include "design/Colors.h"
#include "design/TextStyles.h"
#include "library/FontSelection.h"
#include "preferences/PreviewSettings.h"
#include "specimen/SpecimenRenderer.h"

#include <QFuture>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// The vertical layout from the top is padding, the name row, the styles row, a gap, the specimen
// row, then padding again; heightForWidth() adds these up.
constexpr int Padding = 16;
constexpr int NameHeight = 18;
constexpr int StylesHeight = 15;
constexpr int SpecimenGap = 10;

} // namespace

PlaceholderCard::PlaceholderCard(const FamilyCardContext &context, QWidget *parent)
    : FamilyCardView(parent), m_context(context)
{
    // The card is inset for the chrome's shadow and leaves its corners unpainted, so Qt must draw
    // what lies behind it.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // A selection change only alters the border, so a repaint is enough.
    connect(&m_context.selection, &FontSelection::idsChanged, this, qOverload<>(&QWidget::update));
    const auto respecimen = [this] {
        requestSpecimen();
        update();
    };
    // The specimen row grows with the preview size, so the layout is also told that the height
    // changed.
    connect(&m_context.preview, &PreviewSettings::sizeChanged, this, [this, respecimen] {
        respecimen();
        emit heightChanged();
    });
    connect(&m_context.preview, &PreviewSettings::sampleChanged, this, respecimen);
    connect(&m_context.preview, &PreviewSettings::customTextChanged, this, respecimen);
    connect(&m_context.preview, &PreviewSettings::scopeSampleChanged, this, respecimen);
    connect(&m_context.preview, &PreviewSettings::sampleBodyChanged, this, respecimen);
}

void PlaceholderCard::setFamily(const FontFamily &family, const QList<FontFamily> &families)
{
    // Compared before m_family is overwritten. The same family keeps its image and any press in
    // progress.
    const bool same = family == m_family;
    m_family = family;
    // The browser's list is always taken, because a release passes its order to the selection.
    m_families = families;
    if (!same) {
        // A card reused for another family drops a press begun on the old one, so that release
        // cannot select the new family.
        m_pressed = false;
        requestSpecimen();
    }
    update();
}

int PlaceholderCard::specimenHeight() const
{
    // The row is 1.2 times the preview size, rounded up. For example, size 36 gives 43.2, which
    // becomes 44.
    return int(std::ceil(1.2 * m_context.preview.size()));
}

int PlaceholderCard::heightForWidth(int) const
{
    // The width plays no part. With size 36 the height is 16 + 18 + 15 + 10 + 44 + 16 = 119.
    return Padding + NameHeight + StylesHeight + SpecimenGap + specimenHeight() + Padding;
}

QSize PlaceholderCard::sizeHint() const
{
    return QSize(320, heightForWidth(320));
}

void PlaceholderCard::requestSpecimen()
{
    // The counter is raised before the early return, so a continuation still pending for an
    // earlier family fails its check even when the new family has no faces.
    const quint64 request = ++m_request;
    // A reused card never shows the previous family's image, not even briefly.
    m_specimen = QImage();
    m_tinted = QImage();
    // With no faces there is nothing to render, and the specimen stays null and is not drawn.
    if (m_family.faces.isEmpty())
        return;
    QFuture<QImage> future = SpecimenRenderer::shared().image(
        m_family.representative(), m_context.preview.firstLine(m_family.name), m_context.preview.size(),
        devicePixelRatioF());
    // A result that is already available is taken at once; every caller calls update() afterwards.
    if (future.isFinished()) {
        m_specimen = future.result();
        return;
    }
    // Because the card is the context, the continuation runs in the card's thread.
    future.then(this, [this, request](const QImage &image) {
        // This result belongs to an earlier family or text and is dropped.
        if (request != m_request)
            return;
        m_specimen = image;
        // Cleared so that the next paint tints the new image.
        m_tinted = QImage();
        update();
    });
}

void PlaceholderCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const DS::Colors colors = DS::Colors::of(this);
    const bool selected = m_context.selection.ids().contains(m_family.id);
    // Room for the chrome's shadow inside the widget.
    const QRectF card = QRectF(rect()).adjusted(2, 1, -2, -3);
    CardChrome::paintBackground(p, card, colors);

    const int inner = width() - 2 * Padding;
    p.setPen(colors.primary);
    p.setFont(DS::Text::headline());
    // Newlines become spaces so the name stays on one line before it is elided.
    const QString name = QString(m_family.name).replace(QLatin1Char('\n'), QLatin1Char(' '));
    p.drawText(QRect(Padding, Padding, inner, NameHeight), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(name, Qt::ElideRight, inner));
    p.setPen(colors.secondary);
    p.setFont(DS::Text::status());
    const qsizetype styles = m_family.faces.size();
    p.drawText(QRect(Padding, Padding + NameHeight, inner, StylesHeight), Qt::AlignLeft | Qt::AlignVCenter,
               styles == 1 ? QStringLiteral("1 style") : QStringLiteral("%1 styles").arg(styles));

    const QRect specimenRect(Padding, Padding + NameHeight + StylesHeight + SpecimenGap, inner, specimenHeight());
    if (!m_specimen.isNull()) {
        // The renderer draws black ink; the card shows it in the text colour,
        // tinted once per image and colour.
        if (m_tinted.isNull() || m_tintColor != colors.primary) {
            // Source-in keeps the specimen's alpha and replaces its ink with the primary colour.
            // The tint is redone only when the image was cleared or the colour differs from the
            // last tint.
            m_tinted = m_specimen.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter t(&m_tinted);
            t.setCompositionMode(QPainter::CompositionMode_SourceIn);
            t.fillRect(m_tinted.rect(), colors.primary);
            m_tintColor = colors.primary;
        }
        p.save();
        // The clip keeps a wide or tall image inside the specimen row and its padding.
        p.setClipRect(specimenRect);
        p.drawImage(specimenRect.topLeft(), m_tinted);
        p.restore();
    }
    // The border is drawn last, over the specimen.
    CardChrome::paintBorder(p, card, colors, selected);
}

void PlaceholderCard::mousePressEvent(QMouseEvent *event)
{
    // A press with any other button clears the flag, so its release does not select.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PlaceholderCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the card, or one without our left press before it, does nothing.
    if (!m_pressed || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    m_pressed = false;
    // These are the ids of every family the browser lists, in its order, and they go to click()
    // together with the modifiers.
    QStringList order;
    order.reserve(m_families.size());
    for (const FontFamily &family : std::as_const(m_families))
        order.append(family.id);
    m_context.selection.click(m_family.id, order, event->modifiers());
}

void PlaceholderCard::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    // Qt sends a second release after a double click; clearing the flag stops that release from
    // selecting again.
    m_pressed = false;
    // The open callback may be empty, in which case a double click only accepts the event.
    if (event->button() == Qt::LeftButton && m_context.open)
        m_context.open(m_family);
}

void PlaceholderCard::changeEvent(QEvent *event)
{
    // Colours come from the palette; paintEvent notices the new primary colour and tints again.
    if (event->type() == QEvent::PaletteChange)
        update();
    FamilyCardView::changeEvent(event);
}
