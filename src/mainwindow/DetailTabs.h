// The tabs of a family's detail page, each made when its chip is chosen and
// deleted when another is:
//
//   StylesTab      every face as a row: its style name (a flat button that
//                  chooses the face the other tabs show) over a live,
//                  editable specimen; a floating size slider in the corner.
//   WaterfallTab   the sample's first line as images at eight sizes.
//   GlyphsTab      (GlyphsTab.h) the characters the face covers, as tiles.
//   AlternatesTab  every feature selector that changes glyphs, as pairs of
//                  images without and with it, found one at a time.
//   AboutTab       what the licence class means, then the font's names and
//                  the file's format and path as selectable values.
//
// The face-based tabs take the face with setFace(); a tab that loads (Glyphs,
// Alternates, About) drops whatever it was loading for an earlier face.
// Main thread only.
#pragma once

#include "fontfiles/FontFamily.h"
#include "fontfiles/FontFeature.h"
#include "fontfiles/FontInfo.h"
#include "fontfiles/License.h"
#include "platform/Tasks.h"
#include "platform/text/FontSettings.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class AfterPaint;
class EditableSpecimen;
class FloatingSizeSlider;
class PreviewSettings;
class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class SpecimenImage;
class ToneLabel;

// A vertical scroll area over the whole tab, its content stacked with the
// given padding and spacing.
class DetailScroll : public QWidget
{
    Q_OBJECT

public:
    DetailScroll(int padding, int bottomExtra, int spacing, QWidget *parent = nullptr);
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *content() const { return m_content; }
    QVBoxLayout *column() const { return m_column; }

private:
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_column;
};

class StylesTab : public DetailScroll
{
    Q_OBJECT

public:
    static constexpr int SliderTrack = 150;
    // Rows made in one turn of the event loop; the rest follow in later
    // turns, each after the rows made before it are painted.
    static constexpr int RowsPerTurn = 8;

    StylesTab(PreviewSettings &preview, QWidget *parent = nullptr);

    // The rows, and which face is highlighted (none: the representative).
    void setFamily(const FontFamily &family, const std::optional<QString> &selection);
    // Told the id of the face whose name was clicked.
    std::function<void(const QString &)> onSelect;

    // The parts (tests, screenshots).
    QList<QAbstractButton *> nameButtons() const;
    QList<EditableSpecimen *> specimens() const;
    FloatingSizeSlider *slider() const { return m_slider; }
    // The face whose name is highlighted.
    QString highlightedID() const { return m_highlighted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Row;
    // Makes the rows of faces that have none yet, a few now and the rest later.
    void addRows();

    PreviewSettings &m_preview;
    FontFamily m_family;
    QList<Row *> m_rows;
    QString m_highlighted;
    FloatingSizeSlider *m_slider;
    AfterPaint *m_moreRows;
};

class WaterfallTab : public DetailScroll
{
    Q_OBJECT

public:
    static const QList<int> &sizes(); // 12, 16, 20, 28, 40, 56, 80, 112

    WaterfallTab(PreviewSettings &preview, QWidget *parent = nullptr);
    void setFace(const FontRecord &face);
    QList<SpecimenImage *> images() const { return m_images; }
    QList<ToneLabel *> labels() const { return m_labels; }

private:
    void updateText();

    PreviewSettings &m_preview;
    FontRecord m_face;
    QList<ToneLabel *> m_labels;
    QList<SpecimenImage *> m_images;
};

class AlternatesTab : public DetailScroll
{
    Q_OBJECT

public:
    struct Pair
    {
        QString id; // "type-selector"
        QString featureName;
        QString selectorName;
        FeatureSettings settings;
        QString affected;
        bool operator==(const Pair &) const = default;
    };
    // What one comparison does; FeatureImpact::affected unless a test gives its own.
    using Compare = std::function<void(const FontRecord &, int type, int selector, QObject *context,
                                       std::function<void(QString)> done)>;
    using Features = std::function<QList<FontFeature>(const FontRecord &)>;

    explicit AlternatesTab(QWidget *parent = nullptr);
    void setCompare(Compare compare) { m_compare = std::move(compare); }
    void setFeatures(Features features) { m_features = std::move(features); }
    void setFace(const FontRecord &face);

    const QList<Pair> &pairs() const { return m_pairs; }
    bool isLoading() const { return m_loading; }
    QString message() const;
    QList<SpecimenImage *> images() const;

private:
    struct Probe
    {
        const FontFeature *feature;
        FontFeature::Selector selector;
    };
    // Reads the face's features and compares them afresh.
    void start();
    void next(quint64 generation);
    void addCell(const Pair &pair);

    Compare m_compare;
    Features m_features;
    FontRecord m_face;
    Generation m_generation;
    QList<FontFeature> m_featureList;
    QList<Probe> m_queue;
    QList<Pair> m_pairs;
    bool m_loading = true;
    // The face's file was still loading when its features were asked for.
    bool m_waitingForFile = false;
    ToneLabel *m_message;
    QWidget *m_cells;
    QVBoxLayout *m_cellColumn;
};

class AboutTab : public DetailScroll
{
    Q_OBJECT

public:
    using Read = std::function<void(const FontRecord &, QObject *context, std::function<void(FontInfo)> done)>;

    explicit AboutTab(QWidget *parent = nullptr);
    void setRead(Read read) { m_read = std::move(read); }
    void setFace(const FontRecord &face);

    // The licence block's two lines.
    static std::pair<QString, QString> licenceLines(const License &license);
    QString licenceTitle() const;
    QString licenceLabel() const;
    // The values shown, by label, in order.
    QList<std::pair<QString, QString>> shownEntries() const;
    QList<QLabel *> valueLabels() const;

private:
    void show(const FontInfo &info);

    Read m_read;
    FontRecord m_face;
    Generation m_generation;
    QLabel *m_title;
    ToneLabel *m_label;
    QWidget *m_entries;
    QVBoxLayout *m_entryColumn;
};
