#include "EditableSpecimen.h"

#include "design/TextStyles.h"
#include "design/ToneLabel.h"
#include "fontfiles/AlternatesProbe.h"
#include "fontfiles/FontActivator.h"
#include "platform/text/FontRegistry.h"
#include "preferences/PreviewSettings.h"
#include "specimen/DecimalText.h"
#include "specimen/EditableSpecimenRules.h"
#include "specimen/GlyphSampler.h"
#include "specimen/SpecimenAdjustmentPanel.h"
#include "specimen/SpecimenColours.h"
#include "specimen/SpecimenField.h"
#include "specimen/SpecimenImage.h"
#include "specimen/SpecimenMetricGuides.h"
#include "specimen/SpecimenMetrics.h"
#include "specimen/SpecimenTextView.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>

#include <cmath>
#include <cstdio>

// What is committed is what a start reads back whole, and a paste never
// keeps less.
static_assert(EditableSpecimen::CommittedTextLimit == PreviewSettings::SampleTextLimit);
static_assert(SpecimenTextView::PasteLimit >= EditableSpecimen::CommittedTextLimit);

// How the parts are kept current: every change of a setting the specimen
// reads, of an input or of its own state calls refresh(), which recomputes
// the font, the text, the wrap key and the parts from scratch and hands the
// text field a new description (SpecimenField::update touches only what
// differs). Anything refresh() causes that notifies back (noting the grid's
// wrap height, say) runs one more pass after the current one.
//
// The panel's close check is a 200 ms single-shot timer. Presses on the
// specimen reach an application event filter (installed only while the panel
// is open, never consuming anything) after Qt has moved the focus for that
// press, so a click on a panel field first schedules the close (the text lost
// focus) and then cancels it. The same filter reports the specimen's frame
// when an ancestor moves: scrolling moves the content, not the specimen.

namespace Rules = EditableSpecimenRules;

namespace {

constexpr int IconSampleLimit = 48;
constexpr int NoAlternatesPixelSize = 22;

} // namespace

const QString &EditableSpecimen::editHelp()
{
    static const QString text = QStringLiteral("Click the text to edit the sample");
    return text;
}

EditableSpecimen::EditableSpecimen(PreviewSettings &preview, QWidget *parent)
    : QWidget(parent), m_preview(preview)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(CloseDelayMs);
    connect(&m_closeTimer, &QTimer::timeout, this, &EditableSpecimen::closeCheck);

    m_textArea = new QWidget(this);

    // Every setting the specimen reads redraws it.
    const auto again = [this] { refresh(); };
    connect(&m_preview, &PreviewSettings::sampleChanged, this, again);
    connect(&m_preview, &PreviewSettings::customTextChanged, this, again);
    connect(&m_preview, &PreviewSettings::scopeSampleChanged, this, again);
    connect(&m_preview, &PreviewSettings::sampleBodyChanged, this, again);
    connect(&m_preview, &PreviewSettings::densestGridChanged, this, again);
    connect(&m_preview, &PreviewSettings::wrapsSampleChanged, this, again);
    connect(&m_preview, &PreviewSettings::letterSpacingChanged, this, again);
    connect(&m_preview, &PreviewSettings::lineHeightChanged, this, again);
    connect(&m_preview, &PreviewSettings::caseTransformChanged, this, again);
    connect(&m_preview, &PreviewSettings::featuresChanged, this, again);
    connect(&m_preview, &PreviewSettings::globalWeightChanged, this, again);
    connect(&m_preview, &PreviewSettings::alignmentChanged, this, again);
    connect(&m_preview, &PreviewSettings::overlayOpacityChanged, this, again);
    connect(&m_preview, &PreviewSettings::gridWrapExtraChanged, this, again);
    // Whoever clears the editing mark (a click on another card or the
    // background, Escape) or hands it to another specimen ends this one's
    // editing, whether or not the window is active.
    connect(&m_preview, &PreviewSettings::editingIDChanged, this, [this] {
        if (isEditing() && m_preview.editingID() != m_record.id)
            endEditingNow();
    });
    // A face whose file was still loading is drawn once it has loaded, and
    // one whose file has changed (read again, or readable at last) anew.
    connect(&FontActivator::shared(), &FontActivator::fileLoaded, this, [this](const QString &path) {
        if (m_fontLoading || path == m_record.url)
            refresh();
    });
    // A specimen out of sight (a card set aside for reuse, or one row past
    // the view, made ahead of scrolling) keeps nobody's file in memory while
    // a card in view waits for room for its own.
    connect(&FontActivator::shared(), &FontActivator::roomWanted, this, [this] {
        if (!m_isFocused && visibleRegion().isEmpty())
            letFontsGo();
    });
    refresh();
}

EditableSpecimen::~EditableSpecimen()
{
    // A deleted view's focus-out handler never runs (its class is gone by
    // the time Qt moves the focus): end the editing here, as focus loss and
    // close at once.
    m_dying = true;
    if (m_view) {
        m_view->onFocusChange = [](bool) {};
        m_view->onHeightChange = [](qreal) {};
    }
    endEditingNow();
    watchApplication(false);
}

// ---- Inputs ---------------------------------------------------------------------

void EditableSpecimen::setRecord(const FontRecord &record)
{
    if (record.id == m_record.id) {
        m_record = record;
        refresh();
        return;
    }
    // Another face (a pooled card): start afresh.
    endEditingNow();
    m_record = record;
    ++m_faceGeneration;
    m_text.clear();
    m_alternatePairs.clear();
    m_alternatesResolved = false;
    m_alternatesIdentity.clear();
    m_variations.clear();
    m_features.clear();
    m_availableFeatures.clear();
    m_axisStops.clear();
    m_wrapExtra = 0;
    m_wrapKey.clear();
    m_fallbackSize = -1;
    if (m_view) {
        m_view->forgetUndo();
        // The sample is mostly every specimen's same text, which the view
        // keeps as it is: a selection made for the last face would stay and
        // show on this one.
        m_view->setCaretPosition(int(m_view->text().size()));
    }
    refresh();
}

void EditableSpecimen::setFamilyName(const QString &name)
{
    if (name == m_familyName)
        return;
    m_familyName = name;
    refresh();
}

void EditableSpecimen::setPointSize(double size)
{
    if (m_size == size || !std::isfinite(size) || size <= 0)
        return;
    m_size = size;
    refresh();
}

void EditableSpecimen::setShowsAdjustments(bool shows)
{
    if (shows == m_showsAdjustments)
        return;
    m_showsAdjustments = shows;
    refresh();
}

void EditableSpecimen::setFixedWrapHeight(bool fixed)
{
    if (fixed == m_fixedWrapHeight)
        return;
    m_fixedWrapHeight = fixed;
    refresh();
}

void EditableSpecimen::setOverlayFont(const std::optional<Font> &font)
{
    std::optional<Font> overlay = font && font->isValid() ? font : std::nullopt;
    // Not by key alone: a face whose file was lost and read anew as it was
    // has the key it had, and only the font opened anew reads the file.
    if (overlay.has_value() == m_overlayFont.has_value() && (!overlay || overlay->isSameOpenedFont(*m_overlayFont)))
        return;
    m_overlayFont = std::move(overlay);
    refresh();
}

void EditableSpecimen::setTags(const SpecimenTags &tags)
{
    m_tags = tags;
    // The chips show only in the open panel; it reads them as it opens.
    if (m_panelOpen)
        refresh();
}

void EditableSpecimen::setVariation(quint32 axis, double value)
{
    if (!std::isfinite(value))
        return;
    m_variations.insert(axis, value);
    refresh();
}

void EditableSpecimen::toggleSelector(int type, int selector)
{
    QSet<int> selectors = m_features.value(type);
    if (selectors.contains(selector))
        selectors.remove(selector);
    else
        selectors.insert(selector);
    if (selectors.isEmpty())
        m_features.remove(type);
    else
        m_features.insert(type, selectors);
    refresh();
}

void EditableSpecimen::setAxisFieldFocused(bool focused)
{
    if (m_axisFieldFocused == focused)
        return;
    m_axisFieldFocused = focused;
    if (focused)
        m_closeTimer.stop();
    else
        scheduleCloseCheck();
    reportEditingFrame();
}

// ---- Derived values ----------------------------------------------------------------

double EditableSpecimen::measuredWidth() const
{
    return m_demoWidth > 0 ? m_demoWidth : m_preview.demoWidth();
}

double EditableSpecimen::effectiveWrapExtra() const
{
    return ownExtraFor(measuredWidth());
}

double EditableSpecimen::ownExtraFor(double width) const
{
    if (m_wrapExtra != 0 && width == measuredWidth())
        return m_wrapExtra;
    if (Rules::isWrapping(m_preview)) {
        const Rules::FieldSettings field = Rules::fieldSettings(m_preview, m_size);
        return SpecimenMetrics::extraHeight(m_text, m_fieldFont, field.kern, field.lineHeightMultiple, width,
                                            field.firstLineBox);
    }
    return m_preview.wrapExtraCache().value(m_record.id + QLatin1Char('|') + m_wrapKey, 0);
}

double EditableSpecimen::demoHeight() const
{
    return Rules::demoHeight(m_size, m_preview, m_fixedWrapHeight, effectiveWrapExtra());
}

bool EditableSpecimen::showsPanel() const
{
    return m_showsAdjustments && m_panelOpen
        && SpecimenAdjustmentPanel::hasContent(m_record.axes, m_availableFeatures, m_tags);
}

Font EditableSpecimen::makeFieldFont()
{
    FontActivator &activator = FontActivator::shared();
    const VariationSettings variations =
        Rules::effectiveVariations(m_variations, m_record.axes, m_preview.globalWeight());
    // The app-wide features join the panel's selectors in one setting.
    FeatureSettings features = m_features;
    const QSet<QString> tags = Rules::globalFeatureTags(m_preview.features(), m_preview.caseTransform());
    if (!tags.isEmpty())
        if (const std::optional<Font> plain = activator.font(m_record, m_size))
            features = Rules::withGlobalFeatures(m_features, tags, plain->featureTable());
    m_fontLoading = false;
    if (const std::optional<Font> live = activator.font(m_record, m_size, variations, features)) {
        m_liveFont = true;
        return *live;
    }
    m_liveFont = false;
    // The face's file is still loading (a slow share, or one that hangs):
    // nothing is drawn until it has loaded, never another font in its place.
    // The activator says when to ask again.
    if (activator.isLoading(m_record.url)) {
        m_fontLoading = true;
        return Font();
    }

    // The face cannot be opened as itself (gone, damaged, substituted): the
    // font of its PostScript name, else the system font; no axis or feature
    // applies. Looked up once per face and size, so a broken face costs no
    // lookups per keystroke; a pooled card handed another broken face keeps
    // the stand-in it has open when it is the same one (mostly the system
    // font). A stand-in whose file is still loading is waited for as the
    // face's own file is.
    if (m_fallbackSize != m_size) {
        bool loading = false;
        // Found by place, which reads no file: the stand-in's file is read
        // off the main thread, as the face's own is.
        const auto open = [&](const FontRegistry::Place &place) {
            if (!(m_fallbackFont.isValid() && m_fallbackPlace == place && m_fallbackFont.size() == m_size)) {
                m_fallbackPlace = place;
                m_fallbackFont = activator.standIn(place, m_size).value_or(Font());
                loading = !m_fallbackFont.isValid() && activator.isLoading(place.path);
            }
            return m_fallbackFont.isValid() || loading;
        };
        FontRegistry &registry = FontRegistry::instance();
        const auto named = registry.placeOf(m_record.postScriptName);
        if (!(named && open(*named))) {
            const auto system = registry.systemFontPlace();
            if (!(system && open(*system)))
                m_fallbackFont = Font();
        }
        if (loading) {
            m_fontLoading = true;
            return Font();
        }
        m_fallbackSize = m_size;
    }
    return m_fallbackFont;
}

// ---- Keeping the parts current -------------------------------------------------------

void EditableSpecimen::refresh()
{
    if (m_dying)
        return;
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    int passes = 0;
    do {
        m_refreshAgain = false;
        refreshNow();
    } while (m_refreshAgain && ++passes < 4);
    m_refreshing = false;
}

void EditableSpecimen::refreshNow()
{
    ++m_refreshCount;
    m_fontsLetGo = false;
    m_fieldFont = makeFieldFont();
    const QString display = Rules::displayText(m_preview, m_familyName, [this] {
        // The sampler keeps its first answer for the face: none is made
        // before the face has loaded.
        return m_fontLoading ? QString() : GlyphSampler::sample(m_record, m_fieldFont, IconSampleLimit);
    });
    // The field shows what the user types while it has the focus.
    if (!m_isFocused)
        m_text = display;
    updateAlternates();
    updateField();
    updateWrapKey();
    updatePanel();
    layoutParts();
}

void EditableSpecimen::updateField()
{
    const Rules::FieldSettings settings = Rules::fieldSettings(m_preview, m_size);
    SpecimenField field;
    field.text.get = [this] { return m_text; };
    field.text.set = [this](const QString &text) { m_text = text; };
    field.font = m_fieldFont;
    field.alignment = settings.alignment;
    field.kern = settings.kern;
    field.lineHeightMultiple = settings.lineHeightMultiple;
    field.wraps = settings.wraps;
    field.firstLineBox = settings.firstLineBox;
    field.onFocusChange = [this](bool focused) { focusChanged(focused); };
    field.onTextChange = [this](const QString &text) { textEdited(text); };
    field.onHeightChange = [this](qreal extra) { heightReported(extra); };
    if (!m_view) {
        m_view = field.make(m_textArea);
        m_view->setToolTip(editHelp());
    } else {
        field.update(m_view);
    }
    m_view->setVisible(m_preview.sample() != PreviewSettings::Sample::alternates);
}

void EditableSpecimen::updateOverlay()
{
    const bool shows = m_overlayFont && m_preview.sample() != PreviewSettings::Sample::alternates;
    if (!shows) {
        delete m_overlayView;
        m_overlayView = nullptr;
        delete m_guides;
        m_guides = nullptr;
        return;
    }
    const Rules::FieldSettings settings = Rules::fieldSettings(m_preview, m_size);
    SpecimenField field;
    field.text = SpecimenField::TextBinding::constant(m_text);
    field.font = *m_overlayFont;
    field.alignment = settings.alignment;
    field.kern = settings.kern;
    field.lineHeightMultiple = settings.lineHeightMultiple;
    field.wraps = settings.wraps;
    field.firstLineBox = settings.firstLineBox;
    field.tint = SpecimenColours::red(palette());
    field.isPassive = true;
    // On the baseline of the specimen's own text.
    field.anchorBaseline = m_view->firstBaselineY();
    if (!m_overlayView) {
        m_overlayView = field.make(m_textArea);
        m_overlayView->setFadesTrailingEdge(true);
    } else {
        field.update(m_overlayView);
    }
    m_overlayView->setOpacity(m_preview.overlayOpacity() / 100);
    m_overlayView->setGeometry(m_view->geometry());
    m_overlayView->show();
    m_overlayView->raise();

    if (!m_guides)
        m_guides = new SpecimenMetricGuides(m_textArea);
    SpecimenMetricGuides::Metrics metrics;
    metrics.lineBox = settings.firstLineBox;
    metrics.baseline = m_view->firstBaselineY();
    metrics.capHeight = SpecimenMetricGuides::capHeight(m_fieldFont);
    metrics.xHeight = m_fieldFont.isValid() ? m_fieldFont.metrics().xHeight : 0;
    metrics.overlayCapHeight = SpecimenMetricGuides::capHeight(*m_overlayFont);
    metrics.overlayXHeight = m_overlayFont->metrics().xHeight;
    m_guides->setMetrics(metrics);
    m_guides->setGeometry(m_textArea->rect());
    m_guides->show();
    m_guides->raise();
}

void EditableSpecimen::updateAlternates()
{
    const bool alternates = m_preview.sample() == PreviewSettings::Sample::alternates;
    resolveAlternates();
    if (!alternates) {
        delete m_alternatesImage;
        m_alternatesImage = nullptr;
        delete m_noAlternates;
        m_noAlternates = nullptr;
        return;
    }
    const bool none = m_alternatesResolved && m_alternatePairs.isEmpty();
    if (none) {
        delete m_alternatesImage;
        m_alternatesImage = nullptr;
        if (!m_noAlternates) {
            m_noAlternates = new ToneLabel(QStringLiteral("No alternates"), DS::Text::system(NoAlternatesPixelSize),
                                           ToneLabel::Tone::tertiary, m_textArea);
            m_noAlternates->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
            m_noAlternates->show();
        }
        return;
    }
    delete m_noAlternates;
    m_noAlternates = nullptr;
    if (!m_alternatesImage) {
        m_alternatesImage = new SpecimenImage(m_textArea);
        m_alternatesImage->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        m_alternatesImage->onNaturalHeight = [this](qreal height) {
            if (m_preview.wrapsSample() && m_preview.sample() == PreviewSettings::Sample::alternates) {
                m_wrapExtra = std::max<qreal>(0, height - Rules::LineBoxFactor * m_size);
                refresh();
            }
        };
        m_alternatesImage->show();
    }
    const bool wraps = m_preview.wrapsSample();
    m_alternatesImage->setRecord(m_record);
    m_alternatesImage->setText(QString());
    m_alternatesImage->setPointSize(m_size);
    m_alternatesImage->setLayout(wraps ? SpecimenImage::Layout::wrapped : SpecimenImage::Layout::singleLine);
    m_alternatesImage->setAlternates(m_alternatePairs);
    m_alternatesImage->setWrapWidth(wraps && m_demoWidth > 0 ? std::optional<double>(m_demoWidth) : std::nullopt);
    // Nothing to draw until the search has found pairs.
    m_alternatesImage->setActive(!m_alternatePairs.isEmpty());
}

void EditableSpecimen::resolveAlternates()
{
    const bool alternates = m_preview.sample() == PreviewSettings::Sample::alternates;
    // The face as read: its file saved over under the same names may hold
    // other alternates (or none).
    const QString faceKey = alternates ? m_fieldFont.faceKey() : QString();
    const QString identity = m_record.id + QLatin1Char('#') + (alternates ? QLatin1String("true") : QLatin1String("false"))
        + QLatin1Char('#') + faceKey;
    if (identity == m_alternatesIdentity)
        return;
    m_alternatesIdentity = identity;
    if (!alternates) {
        m_alternatePairs.clear();
        m_alternatesResolved = false;
        return;
    }
    m_alternatesResolved = false;
    m_wrapExtra = 0;
    if (m_record.id.isEmpty())
        return;
    AlternatesProbe::shared().pairs(m_record, faceKey, this, [this, identity](QList<AlternatePair> pairs) {
        if (identity != m_alternatesIdentity)
            return; // the face or the sample changed meanwhile
        m_alternatePairs = std::move(pairs);
        m_alternatesResolved = true;
        refresh();
    });
}

void EditableSpecimen::updateWrapKey()
{
    const QString key = Rules::wrapSettingsKey(m_text, m_size, m_preview, measuredWidth());
    if (key == m_wrapKey)
        return;
    // What was measured belongs to the old settings.
    m_wrapKey = key;
    m_wrapExtra = 0;
    if (m_fixedWrapHeight && Rules::isWrapping(m_preview))
        m_preview.noteGridWrapExtra(effectiveWrapExtra(), key);
}

void EditableSpecimen::updatePanel()
{
    if (!showsPanel()) {
        if (m_panel)
            m_panel->hide();
        return;
    }
    if (!m_panel) {
        m_panel = new SpecimenAdjustmentPanel(this);
        m_panel->onAxisValue = [this](quint32 axis, double value) { setVariation(axis, value); };
        m_panel->onToggleSelector = [this](int type, int selector) { toggleSelector(type, selector); };
        m_panel->onAxisFieldEditing = [this](bool editing) { setAxisFieldFocused(editing); };
    }
    m_panel->setContent({m_record.axes, m_axisStops, m_availableFeatures, m_tags});
    // The axes stand where the text is drawn: a named instance ("Thin") at
    // its own coordinates, not the axis defaults, and the app-wide weight.
    VariationSettings values = m_liveFont ? m_fieldFont.variations() : VariationSettings();
    for (auto it = m_variations.cbegin(); it != m_variations.cend(); ++it)
        values.insert(it.key(), it.value());
    m_panel->setValues(values, m_features);
    m_panel->show();
}

void EditableSpecimen::layoutParts()
{
    const int width = this->width();
    const int textHeight = int(std::ceil(demoHeight()));
    m_textArea->setGeometry(0, 0, width, textHeight);
    const QRect area(0, 0, width, textHeight);
    if (m_view) {
        m_view->setGeometry(area);
        // A plain edge while typing; the last 32 points fade out otherwise.
        m_view->setFadesTrailingEdge(!m_isFocused);
        m_view->setFadesBottomEdge(Rules::fadesBottom(m_size, m_preview, m_fixedWrapHeight, effectiveWrapExtra()));
    }
    if (m_alternatesImage)
        m_alternatesImage->setGeometry(area);
    if (m_noAlternates)
        m_noAlternates->setGeometry(area);
    updateOverlay();
    if (m_panel && m_panel->isVisibleTo(this))
        m_panel->setGeometry(0, textHeight + PanelSpacing, width, panelHeight(width));
    const int height = heightForWidth(width);
    if (height != m_reportedHeight) {
        m_reportedHeight = height;
        updateGeometry();
    }
}

// ---- Geometry ----------------------------------------------------------------------------

int EditableSpecimen::heightForWidth(int width) const
{
    // A grid's specimen reserves the grid's shared height, whatever its own
    // text needs: a long text is not laid out for a width it is not shown at.
    const bool ownHeight = m_preview.wrapsSample() && !m_fixedWrapHeight;
    const double ownExtra = !ownHeight ? 0 : width == this->width() ? effectiveWrapExtra() : ownExtraFor(width);
    int height = int(std::ceil(Rules::demoHeight(m_size, m_preview, m_fixedWrapHeight, ownExtra)));
    if (m_panel && showsPanel())
        height += PanelSpacing + panelHeight(width);
    return height;
}

int EditableSpecimen::panelHeight(int width) const
{
    // Only chip rows make the panel's height depend on its width.
    const int height = m_panel->heightForWidth(width);
    return height >= 0 ? height : m_panel->sizeHint().height();
}

QSize EditableSpecimen::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 400;
    return QSize(width, heightForWidth(width));
}

QSize EditableSpecimen::minimumSizeHint() const
{
    return QSize(0, int(std::ceil(Rules::LineBoxFactor * m_size)));
}

void EditableSpecimen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the width shapes the parts (their heights follow the size and the
    // text): a specimen made taller or shorter by its list lays nothing out.
    if (event->size().width() != event->oldSize().width()) {
        if (width() != m_demoWidth && width() > 0) {
            m_demoWidth = width();
            m_preview.setDemoWidth(m_demoWidth);
        }
        refresh();
    }
    reportEditingFrame();
}

bool EditableSpecimen::event(QEvent *event)
{
    // The panel's size hint changed (its chips laid out, a section added):
    // place it again and pass the new height on.
    if (event->type() == QEvent::LayoutRequest)
        layoutParts();
    return QWidget::event(event);
}

void EditableSpecimen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refresh(); // the overlay's red and the label's colour follow the appearance
}

void EditableSpecimen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hidden by the program (a card set aside as the list changed, a page
    // over the browser): nobody can type here now. A minimised window is
    // not that.
    if (!event->spontaneous())
        endEditingNow();
}

void EditableSpecimen::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // In sight again after its fonts were let go: they are taken again (after
    // this paint, which must not change what it paints).
    if (m_fontsLetGo) {
        QTimer::singleShot(0, this, [this] {
            if (m_fontsLetGo)
                refresh();
        });
    }
}

void EditableSpecimen::letFontsGo()
{
    if (m_dying || m_fontsLetGo)
        return;
    m_fontsLetGo = true;
    m_fieldFont = Font();
    m_fallbackFont = Font();
    m_fallbackSize = -1;
    // The text view, and the description its editing works with, hold the
    // font too. Nothing is laid out anew, so no height changes meanwhile.
    if (auto *coordinator = SpecimenField::Coordinator::of(m_view))
        coordinator->parent.font = Font();
    m_view->apply(Font());
}

void EditableSpecimen::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    reportEditingFrame();
}

// ---- Editing -------------------------------------------------------------------------------

void EditableSpecimen::focusChanged(bool focused)
{
    if (m_dying || m_endingEditing)
        return;
    if (!focused) {
        m_isFocused = false;
        refresh(); // back to the display text
        scheduleCloseCheck();
        reportEditingFrame();
        return;
    }
    m_isFocused = true;
    m_closeTimer.stop();
    m_panelOpen = true;
    m_preview.setEditingID(m_record.id);
    watchApplication(true);
    // The face's features and named-instance stops, read afresh each time.
    const quint64 generation = m_faceGeneration;
    FontFeature::readDetached(m_record, this, [this, generation](QList<FontFeature> features) {
        if (generation != m_faceGeneration)
            return;
        m_availableFeatures = std::move(features);
        refresh();
    });
    FontRecord::namedInstanceStops(m_record.url).then(this, [this, generation](const QMap<quint32, QList<double>> &stops) {
        if (generation != m_faceGeneration)
            return;
        m_axisStops = stops;
        refresh();
    });
    refresh();
    reportEditingFrame();
    if (onEditingChanged) {
        const auto callback = onEditingChanged;
        callback(true);
    }
}

void EditableSpecimen::textEdited(const QString &text)
{
    // Every keystroke becomes the sample of every specimen.
    if (!m_isFocused)
        return;
    if (text.size() <= CommittedTextLimit) {
        m_preview.setEdited(text);
        return;
    }
    int end = CommittedTextLimit;
    if (text.at(end - 1).isHighSurrogate())
        --end; // never half a character
    m_preview.setEdited(text.left(end));
}

void EditableSpecimen::heightReported(qreal extra)
{
    // Measured for the text and width the view has now: store it under the
    // key of those, after the layout pass that reported it.
    const QString key = m_wrapKey;
    QMetaObject::invokeMethod(this, [this, extra, key] {
        reportWrapMismatch(extra);
        m_preview.storeWrapExtra(m_record.id + QLatin1Char('|') + key, extra);
        if (key != m_wrapKey)
            return;
        m_wrapExtra = extra;
        // Every report counts towards the grid's height, not only the first.
        if (m_fixedWrapHeight && Rules::isWrapping(m_preview))
            m_preview.noteGridWrapExtra(extra, key);
        refresh();
    }, Qt::QueuedConnection);
}

void EditableSpecimen::reportWrapMismatch(qreal reported) const
{
    if (!qEnvironmentVariableIsSet("FL_SCAN_LOG") || !Rules::isWrapping(m_preview))
        return;
    const Rules::FieldSettings field = Rules::fieldSettings(m_preview, m_size);
    const qreal predicted = SpecimenMetrics::extraHeight(m_text, m_fieldFont, field.kern, field.lineHeightMultiple,
                                                         measuredWidth(), field.firstLineBox);
    if (std::abs(predicted - reported) <= 0.5)
        return;
    const QString line = QStringLiteral("WRAP %1 predicted=%2 actual=%3 width=%4\n")
                             .arg(m_record.postScriptName, DecimalText::shortest(predicted),
                                  DecimalText::shortest(reported), DecimalText::shortest(measuredWidth()));
    std::fputs(line.toUtf8().constData(), stderr);
}

void EditableSpecimen::scheduleCloseCheck()
{
    m_closeTimer.start();
}

void EditableSpecimen::closeCheck()
{
    if (m_panelOpen && !m_isFocused && !m_axisFieldFocused)
        closePanel();
}

void EditableSpecimen::closePanel()
{
    m_panelOpen = false;
    // Another specimen may be the one being edited by now: its marks stay.
    if (m_preview.editingID() == m_record.id) {
        m_preview.setEditingID(std::nullopt);
        m_preview.setEditingCardFrame(std::nullopt);
    }
    watchApplication(false);
    refresh();
    if (onEditingChanged) {
        const auto callback = onEditingChanged;
        callback(false);
    }
}

void EditableSpecimen::endEditingNow()
{
    m_closeTimer.stop();
    const bool editing = isEditing();
    m_isFocused = false;
    m_axisFieldFocused = false;
    if (!m_dying && m_view && (m_view->isEditing() || m_view->hasFocus())) {
        // Also while the window is inactive (a dialog over it), when the view
        // would otherwise stay in editing and keep its text. Its report of
        // the end must not schedule a close of its own.
        m_endingEditing = true;
        m_view->endEditing();
        m_endingEditing = false;
    }
    if (editing)
        closePanel();
}

void EditableSpecimen::reportEditingFrame()
{
    if (m_dying || !isEditing() || m_preview.editingID() != m_record.id)
        return;
    const QRectF frame(QPointF(mapTo(window(), QPoint(0, 0))), QSizeF(size()));
    m_preview.setEditingCardFrame(frame);
}

void EditableSpecimen::watchApplication(bool watch)
{
    if (watch == m_watching || !qApp)
        return;
    m_watching = watch;
    if (watch)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool EditableSpecimen::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A press on the specimen keeps the panel open (a click on a panel
        // field has taken the focus from the text just before).
        if (m_panelOpen && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget == this || isAncestorOf(widget))
                m_closeTimer.stop();
        }
        break;
    case QEvent::Move:
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isAncestorOf(this))
            reportEditingFrame();
        break;
    default:
        break;
    }
    return false; // never consumed
}
