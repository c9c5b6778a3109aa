// GlyphsTab: the characters a face covers, in named sections ("Uppercase",
// "Lowercase", ...), each character a tile with its glyph drawn in the face;
// a click copies the character and lights the tile for 0.6 s. Under the last
// section, when the face covers more than is listed, "Showing N of M
// characters".
//
// One painted scroll area, not a widget per tile: sections and tiles are
// placed arithmetically (n = max(1, (W + 8) / 60) columns of
// min(68, (W - 8(n - 1)) / n) by 44 pixels, 8 apart, W the width inside
// 24 px of padding). Glyph images come from the specimen renderer for the
// tiles in view only, a few at a time, nearest the middle of the view first;
// tiles scrolled past before their turn are dropped from the queue. Each
// image is tinted once into a pixmap; pixmaps far from the view are let go.
//
// The repertoire is read in the background for each face; a read for an
// earlier face is dropped. A face whose file is read anew (saved over) has
// its repertoire read and its tiles drawn again, each showing its old image
// until the new one comes. Main thread only.
#pragma once

#include "fontfiles/FontRecord.h"
#include "fontfiles/GlyphRepertoire.h"
#include "platform/Tasks.h"

#include <QAbstractScrollArea>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

class GlyphsTab : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int Padding = 24;
    static constexpr int SectionSpacing = 32;
    static constexpr int HeaderSpacing = 8;
    static constexpr int Gap = 8;
    static constexpr int TileHeight = 44;
    static constexpr int MaxTileWidth = 68;
    static constexpr int GlyphSize = 28;
    static constexpr int HighlightMs = 600;
    // Renders asked of the renderer at once.
    static constexpr int InFlight = 3;

    using Reader = std::function<void(const FontRecord &, QObject *context,
                                      std::function<void(GlyphRepertoire::Contents)> done)>;
    using Renderer = std::function<QFuture<QImage>(const FontRecord &, const QString &text, double size, double scale)>;

    explicit GlyphsTab(QWidget *parent = nullptr);
    ~GlyphsTab() override;

    // Tests and benchmarks give their own.
    void setReader(Reader reader) { m_reader = std::move(reader); }
    void setRenderer(Renderer renderer) { m_renderer = std::move(renderer); }

    void setFace(const FontRecord &face);
    const FontRecord &face() const { return m_face; }
    // What the tiles list (the read's result; benchmarks may hand more).
    void setContents(const GlyphRepertoire::Contents &contents);
    const GlyphRepertoire::Contents &contents() const { return m_contents; }
    int shown() const { return int(m_chars.size()); }
    // The note under the last section; empty when everything is listed.
    QString note() const;

    // The columns and tile width for a width inside the padding.
    static int columnCount(int width);
    static int tileWidth(int width);

    // Tiles in content coordinates (before scrolling).
    int contentHeight() const { return m_contentHeight; }
    QRect tileRect(int index) const;
    QString character(int index) const { return m_chars.value(index); }
    // The tile under a point of the viewport; -1 for none.
    int tileAt(const QPoint &viewportPoint) const;
    // Copies the character, as a click on its tile does.
    void copy(const QString &character);
    const std::optional<QString> &copied() const { return m_copied; }

    // Rendering state (tests, benchmarks).
    bool hasImage(int index) const { return m_pixmaps.contains(m_chars.value(index)); }
    int inFlight() const { return int(m_running.size()); }
    int queued() const { return int(m_queue.size()); }
    int imageCount() const { return int(m_pixmaps.size()); }
    // The tiles that are (partly) in view.
    std::pair<int, int> visibleRange() const;
    // Milliseconds the last paint took.
    double lastPaintMs() const { return m_lastPaintMs; }

signals:
    // A tile's image arrived.
    void tileRendered(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Section
    {
        QString name;
        int first = 0; // index of its first tile
        int count = 0;
        int top = 0;     // the header's top
        int gridTop = 0; // the first row's top
    };

    void relayout();
    // The face's file was read anew: its characters and images are read again.
    void fileReadAnew();
    void schedule();
    void startRender(const QString &character);
    void delivered(quint64 generation, const QString &character, const QImage &image);
    QPixmap tint(const QImage &image) const;
    void prune();
    int headerHeight() const;
    // Tiles within the view and one view's height beyond it.
    std::pair<int, int> wantedRange() const;

    Reader m_reader;
    Renderer m_renderer;
    FontRecord m_face;
    Generation m_generation;
    GlyphRepertoire::Contents m_contents;
    QStringList m_chars;
    QHash<QString, int> m_indexOf;
    std::vector<Section> m_sections;
    int m_columns = 1;
    int m_tileWidth = MaxTileWidth;
    int m_contentHeight = 0;
    int m_noteTop = -1;

    QHash<QString, QPixmap> m_pixmaps; // null pixmap: the glyph could not be drawn
    // Drawn from the face's file before it was read anew: shown until the
    // tile's new image comes.
    QHash<QString, QPixmap> m_stale;
    QSet<QString> m_running;
    QList<QString> m_queue;
    quint64 m_renderGeneration = 0;

    std::optional<QString> m_copied;
    int m_pressed = -1;
    double m_lastPaintMs = 0;
};
