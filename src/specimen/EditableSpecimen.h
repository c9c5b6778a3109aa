// The live sample of one face: the family's name or the sample text drawn as
// editable text in the face itself, with the user's typography. A click puts
// a caret into it; what the user types becomes the sample text of every
// specimen at once (PreviewSettings::setEdited). While it is being edited an
// adjustment panel opens under it with the face's axes, features and tags;
// what is set there changes only this specimen and is never stored. With the
// alternates sample the text gives way to an image of the face's alternate
// glyphs. In a grid, wrapped specimens publish the extra height their text
// needs, so that every card reserves the tallest (PreviewSettings'
// noteGridWrapExtra), and a specimen taller than that fades out at the bottom.
//
// Editing: focus gained opens the panel, marks the face as the one being
// edited (PreviewSettings::editingID) with its frame in window coordinates
// (editingCardFrame, kept current as the specimen moves or resizes) and reads
// the face's features and named-instance stops in the background. 0.2 s after
// the text and the panel's fields have all lost focus the panel closes and
// the marks are cleared (only while they are still this specimen's); a press
// anywhere on the specimen meanwhile cancels that. A specimen handed another
// face, hidden or deleted while editing, or whose editing mark someone else
// clears or takes, ends the editing at once, also while its window is
// inactive.
//
// Heights come from heightForWidth (the text area and, when open, the panel);
// the specimen never resizes itself. Main thread only.
#pragma once

#include "fontfiles/AlternatePair.h"
#include "fontfiles/FontFeature.h"
#include "fontfiles/FontRecord.h"
#include "platform/text/Font.h"
#include "platform/text/FontRegistry.h"
#include "platform/text/FontSettings.h"
#include "specimen/SpecimenTags.h"

#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class PreviewSettings;
class ToneLabel;
class SpecimenAdjustmentPanel;
class SpecimenImage;
class SpecimenMetricGuides;
class SpecimenTextView;

class EditableSpecimen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int CloseDelayMs = 200;
    static constexpr int PanelSpacing = 16;
    // The most characters a typed or pasted text commits as every specimen's
    // sample: a pasted book would otherwise be laid out by every card.
    static constexpr int CommittedTextLimit = 10000;
    static const QString &editHelp(); // "Click the text to edit the sample"

    explicit EditableSpecimen(PreviewSettings &preview, QWidget *parent = nullptr);
    ~EditableSpecimen() override;

    // ---- Inputs ------------------------------------------------------------
    const FontRecord &record() const { return m_record; }
    // Another face starts the specimen afresh (its own values, no selection;
    // the panel and any editing end).
    void setRecord(const FontRecord &record);
    void setFamilyName(const QString &name);
    double pointSize() const { return m_size; }
    void setPointSize(double size);
    // The panel may open (rows of expandable cards; not the grid).
    void setShowsAdjustments(bool shows);
    // The specimen belongs to a grid whose cards share one wrap height.
    void setFixedWrapHeight(bool fixed);
    // The compare overlay: this font drawn in red over the text, on its baseline,
    // with guide lines of both fonts' cap and x heights.
    void setOverlayFont(const std::optional<Font> &font);
    void setTags(const SpecimenTags &tags);
    // Told true when editing starts and false when the panel closes.
    std::function<void(bool)> onEditingChanged;

    // ---- State ---------------------------------------------------------------
    QString text() const { return m_text; }
    bool isFocused() const { return m_isFocused; }
    bool isPanelOpen() const { return m_panelOpen; }
    bool isAxisFieldFocused() const { return m_axisFieldFocused; }
    bool isClosePending() const { return m_closeTimer.isActive(); }
    // The panel's values: axis tag -> value, feature type -> selectors on.
    VariationSettings variations() const { return m_variations; }
    void setVariation(quint32 axis, double value);
    FeatureSettings features() const { return m_features; }
    // Turns one selector on or off; a type left without selectors goes.
    void toggleSelector(int type, int selector);
    // A numeric field of the panel started (true) or ended (false) editing.
    void setAxisFieldFocused(bool focused);
    QList<FontFeature> availableFeatures() const { return m_availableFeatures; }
    QMap<quint32, QList<double>> axisStops() const { return m_axisStops; }
    QList<AlternatePair> alternatePairs() const { return m_alternatePairs; }
    bool alternatesResolved() const { return m_alternatesResolved; }
    // Last extra height the text reported for the current wrap settings.
    double wrapExtra() const { return m_wrapExtra; }
    // The extra height the specimen reserves for its own text.
    double effectiveWrapExtra() const;
    double demoHeight() const;
    QString wrapSettingsKey() const { return m_wrapKey; }
    // The font the text is drawn with.
    Font fieldFont() const { return m_fieldFont; }
    // The face's file is still loading: nothing is drawn yet (fieldFont() is
    // invalid), and the specimen draws the face once it has loaded.
    bool isFontLoading() const { return m_fontLoading; }
    // How many times the parts were brought up to date (tests).
    int refreshCount() const { return m_refreshCount; }

    // The parts (tests, screenshots).
    SpecimenTextView *textView() const { return m_view; }
    SpecimenTextView *overlayView() const { return m_overlayView; }
    SpecimenImage *alternatesImage() const { return m_alternatesImage; }
    ToneLabel *noAlternatesLabel() const { return m_noAlternates; }
    SpecimenMetricGuides *guides() const { return m_guides; }
    SpecimenAdjustmentPanel *panel() const { return m_panel; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Brings every part up to date with the settings and the specimen's
    // state; re-entrant calls (a change it causes notifies back) run once more
    // after the current one instead of inside it.
    void refresh();
    void refreshNow();
    Font makeFieldFont();
    // Lets go of every font (and with it a copy in memory of a file on a
    // share) until the specimen is seen again.
    void letFontsGo();
    void updateField();
    void updateOverlay();
    void updateAlternates();
    void updatePanel();
    void updateWrapKey();
    void layoutParts();
    void resolveAlternates();

    void focusChanged(bool focused);
    void textEdited(const QString &text);
    void heightReported(qreal extra);
    void reportWrapMismatch(qreal reported) const;
    void scheduleCloseCheck();
    void closeCheck();
    // Closes the panel and clears this specimen's editing marks.
    void closePanel();
    // Ends editing at once: a new face or the specimen's deletion.
    void endEditingNow();
    void reportEditingFrame();
    void watchApplication(bool watch);
    bool isEditing() const { return m_isFocused || m_axisFieldFocused || m_panelOpen; }
    bool showsPanel() const;
    double measuredWidth() const;
    double ownExtraFor(double width) const;
    int panelHeight(int width) const;

    PreviewSettings &m_preview;
    FontRecord m_record;
    QString m_familyName;
    double m_size = 48;
    bool m_showsAdjustments = false;
    bool m_fixedWrapHeight = false;
    std::optional<Font> m_overlayFont;
    SpecimenTags m_tags;

    // The specimen's own state.
    QString m_text;
    QList<AlternatePair> m_alternatePairs;
    bool m_alternatesResolved = false;
    QString m_alternatesIdentity;
    VariationSettings m_variations;
    FeatureSettings m_features;
    QList<FontFeature> m_availableFeatures;
    QMap<quint32, QList<double>> m_axisStops;
    bool m_isFocused = false;
    bool m_panelOpen = false;
    bool m_axisFieldFocused = false;
    QTimer m_closeTimer;
    double m_wrapExtra = 0;
    QString m_wrapKey;
    double m_demoWidth = 0;
    // Advanced when the face changes: reads started for an earlier face are dropped.
    quint64 m_faceGeneration = 0;

    Font m_fieldFont;
    // m_fieldFont is the face itself (axes and features apply), not a stand-in.
    bool m_liveFont = false;
    bool m_fontLoading = false;
    // The stand-in font when the face cannot be opened, looked up once per
    // face and size; opened from the face at m_fallbackPlace.
    Font m_fallbackFont;
    FontRegistry::Place m_fallbackPlace;
    double m_fallbackSize = -1;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    bool m_dying = false;
    bool m_endingEditing = false;
    bool m_watching = false;
    int m_reportedHeight = -1; // heightForWidth() when the layout was last told
    int m_refreshCount = 0;
    bool m_fontsLetGo = false; // while out of sight: brought up to date when seen again

    QWidget *m_textArea = nullptr;
    SpecimenTextView *m_view = nullptr;
    SpecimenTextView *m_overlayView = nullptr;
    SpecimenMetricGuides *m_guides = nullptr;
    SpecimenImage *m_alternatesImage = nullptr;
    ToneLabel *m_noAlternates = nullptr;
    SpecimenAdjustmentPanel *m_panel = nullptr;
};
