/*
 * A scroll area that shows a face's characters as a grid of tiles in category sections. setFace
 * and fileReadAnew start an asynchronous repertoire read through m_reader. setContents flattens
 * the categories into m_chars and m_indexOf, and relayout computes the section geometry. schedule
 * queues renders for the visible range plus one view ahead, middle first, with at most InFlight
 * running at once through m_renderer. delivered tints and caches each result and keeps the
 * pipeline full. Two generation counters drop results from older reads and renders, and clicking a
 * tile copies its character.
 */
#include "mainwindow/GlyphsTab.h"

#include "design/Colors.h"
#include "design/Symbols.h"
#include "design/TextStyles.h"
#include "specimen/SpecimenRenderer.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Pixmaps kept beyond those near the view before far ones are let go.
constexpr int PixmapBudget = 1200;

} // namespace

GlyphsTab::GlyphsTab(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setMouseTracking(false);
    // The defaults. Every repertoire read and glyph render goes through these two member
    // functions.
    m_reader = [](const FontRecord &face, QObject *context, std::function<void(GlyphRepertoire::Contents)> done) {
        GlyphRepertoire::read(face, context, std::move(done));
    };
    m_renderer = [](const FontRecord &face, const QString &text, double size, double scale) {
        return SpecimenRenderer::shared().image(face, text, size, scale);
    };
    // A reread of the shown face's file invalidates its pixmaps. Other files, and the state with
    // no face set, are ignored.
    connect(&SpecimenRenderer::shared(), &SpecimenRenderer::fileReadAnew, this, [this](const QString &path) {
        if (!m_face.id.isEmpty() && path == m_face.url)
            fileReadAnew();
    });
}

GlyphsTab::~GlyphsTab() = default;

int GlyphsTab::columnCount(int width)
{
    // Columns of 52 px plus Gap, with the missing trailing gap added back. With Gap = 8, a width
    // of 500 gives 508 / 60 = 8 columns. The result is never below 1.
    return std::max(1, (width + Gap) / (52 + Gap));
}

int GlyphsTab::tileWidth(int width)
{
    const int n = columnCount(width);
    // Splits the width left after n - 1 gaps evenly between the tiles, capped at MaxTileWidth. The
    // cap can leave spare width at the right.
    return std::max(1, std::min(MaxTileWidth, (width - Gap * (n - 1)) / n));
}

void GlyphsTab::setFace(const FontRecord &face)
{
    // A new face drops the copy highlight, every pixmap (fresh and stale) and every queued render.
    // Bumping m_renderGeneration makes renders already under way be ignored when they arrive.
    m_copied.reset();
    m_face = face;
    // The listed characters stay (drawn in the new face) until the new read arrives.
    m_pixmaps.clear();
    m_stale.clear();
    m_queue.clear();
    ++m_renderGeneration;
    m_running.clear();
    // Advancing the read generation makes a still-running read of the previous face be dropped
    // when it calls back.
    const quint64 generation = m_generation.advance();
    // The renderer opens the face while the repertoire is read (a large
    // collection takes a while to open): the first tiles come sooner.
    if (m_chars.isEmpty())
        m_renderer(face, QStringLiteral("A"), GlyphSize, devicePixelRatioF());
    // The generation check discards a reply once setFace or fileReadAnew has started a newer read.
    m_reader(face, this, [this, generation](const GlyphRepertoire::Contents &contents) {
        if (m_generation.isCurrent(generation))
            setContents(contents);
    });
    viewport()->update();
    schedule();
}

void GlyphsTab::fileReadAnew()
{
    // Current pixmaps move to m_stale, so tiles keep showing the old drawing until fresh renders
    // replace it, instead of going blank.
    for (auto it = m_pixmaps.cbegin(); it != m_pixmaps.cend(); ++it)
        m_stale.insert(it.key(), it.value());
    m_pixmaps.clear();
    m_queue.clear();
    ++m_renderGeneration;
    m_running.clear();
    const quint64 generation = m_generation.advance();
    m_reader(m_face, this, [this, generation](const GlyphRepertoire::Contents &contents) {
        if (m_generation.isCurrent(generation))
            setContents(contents);
    });
    schedule();
}

void GlyphsTab::setContents(const GlyphRepertoire::Contents &contents)
{
    m_contents = contents;
    m_chars.clear();
    m_indexOf.clear();
    qsizetype count = 0;
    for (const GlyphRepertoire::Category &category : contents.categories)
        count += category.glyphs.size();
    m_chars.reserve(count);
    m_indexOf.reserve(count);
    // Flattened in category order, so a section's characters are contiguous from its first index.
    // m_indexOf maps a character back to its index; a character listed in two categories maps to
    // its later position.
    for (const GlyphRepertoire::Category &category : contents.categories) {
        for (const QString &ch : category.glyphs) {
            m_indexOf.insert(ch, int(m_chars.size()));
            m_chars.append(ch);
        }
    }
    // A press made on the old list could otherwise match a different character on release.
    m_pressed = -1;
    relayout();
    viewport()->update();
    schedule();
}

QString GlyphsTab::note() const
{
    // No note when the count shown is at least the total. Otherwise the note reads, for example,
    // "Showing 2,000 of 5,312 characters", formatted in the user's locale.
    if (shown() >= m_contents.total)
        return QString();
    const QLocale locale;
    return QStringLiteral("Showing %1 of %2 characters").arg(locale.toString(shown()), locale.toString(m_contents.total));
}

int GlyphsTab::headerHeight() const
{
    return QFontMetrics(DS::Text::semibold(DS::Text::title3())).height();
}

void GlyphsTab::relayout()
{
    const int width = std::max(1, viewport()->width() - 2 * Padding);
    m_columns = columnCount(width);
    m_tileWidth = tileWidth(width);
    m_sections.clear();
    int y = Padding;
    int first = 0;
    const int header = headerHeight();
    for (const GlyphRepertoire::Category &category : m_contents.categories) {
        if (!m_sections.empty())
            y += SectionSpacing;
        Section section;
        section.name = category.name;
        section.first = first;
        section.count = int(category.glyphs.size());
        section.top = y;
        section.gridTop = y + header + HeaderSpacing;
        // Rows are rounded up, with gaps only between rows: 10 glyphs in 4 columns make 3 rows and
        // 2 gaps.
        const int rows = (section.count + m_columns - 1) / m_columns;
        y = section.gridTop + rows * TileHeight + std::max(0, rows - 1) * Gap;
        first += section.count;
        m_sections.push_back(section);
    }
    m_noteTop = -1;
    if (!note().isEmpty()) {
        y += m_sections.empty() ? 0 : SectionSpacing;
        m_noteTop = y;
        y += QFontMetrics(DS::Text::body()).height();
    }
    // With no sections and no note, the height is zero, leaving no scroll range and no padding.
    m_contentHeight = m_sections.empty() && m_noteTop < 0 ? 0 : y + Padding;
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(TileHeight + Gap);
}

QRect GlyphsTab::tileRect(int index) const
{
    if (index < 0 || index >= shown())
        return QRect();
    // The section holding the index: the last one starting at or before it.
    auto it = std::upper_bound(m_sections.cbegin(), m_sections.cend(), index,
                               [](int i, const Section &s) { return i < s.first; });
    const Section &section = *(it - 1);
    const int local = index - section.first;
    const int row = local / m_columns, col = local % m_columns;
    return QRect(Padding + col * (m_tileWidth + Gap), section.gridTop + row * (TileHeight + Gap), m_tileWidth,
                 TileHeight);
}

int GlyphsTab::tileAt(const QPoint &viewportPoint) const
{
    const QPoint p = viewportPoint + QPoint(0, verticalScrollBar()->value());
    for (const Section &section : m_sections) {
        const int rows = (section.count + m_columns - 1) / m_columns;
        // The bottom includes one trailing Gap, so a point in the gap under the last row enters
        // here and is then rejected by the tile-rect test.
        const int bottom = section.gridTop + rows * (TileHeight + Gap);
        if (p.y() < section.gridTop || p.y() >= bottom)
            continue;
        const int row = (p.y() - section.gridTop) / (TileHeight + Gap);
        // Dividing a negative offset rounds toward zero, so it is the x < Padding test that
        // rejects points in the left margin.
        const int col = (p.x() - Padding) / (m_tileWidth + Gap);
        if (p.x() < Padding || col >= m_columns)
            return -1;
        const int index = section.first + row * m_columns + col;
        if (index >= section.first + section.count)
            return -1;
        return tileRect(index).contains(p) ? index : -1;
    }
    return -1;
}

std::pair<int, int> GlyphsTab::visibleRange() const
{
    const int top = verticalScrollBar()->value(), bottom = top + viewport()->height();
    int first = -1, last = -1;
    for (const Section &section : m_sections) {
        const int rowHeight = TileHeight + Gap;
        const int rows = (section.count + m_columns - 1) / m_columns;
        const int sectionBottom = section.gridTop + rows * rowHeight;
        if (sectionBottom <= top || section.gridTop >= bottom)
            continue;
        // The first row whose band reaches the top edge, clamped to 0 when the section starts
        // below the top.
        const int firstRow = std::max(0, (top - section.gridTop) / rowHeight);
        const int lastRow = std::min(rows - 1, (bottom - section.gridTop) / rowHeight);
        const int a = section.first + firstRow * m_columns;
        // Capped at the section's last glyph, because its final row may be partial.
        const int b = std::min(section.first + section.count - 1, section.first + (lastRow + 1) * m_columns - 1);
        if (first < 0)
            first = a;
        last = b;
    }
    return {first, last};
}

std::pair<int, int> GlyphsTab::wantedRange() const
{
    const auto [first, last] = visibleRange();
    if (first < 0)
        return {-1, -1};
    // One view's worth of rows ahead, so scrolling on finds tiles drawn.
    const int rowsPerView = viewport()->height() / (TileHeight + Gap) + 1;
    return {first, std::min(shown() - 1, last + rowsPerView * m_columns)};
}

void GlyphsTab::schedule()
{
    // Nothing is rendered without a face, without characters or while hidden. The viewport's Show
    // event schedules again.
    if (m_face.id.isEmpty() || m_chars.isEmpty() || !isVisible())
        return;
    const auto [first, last] = wantedRange();
    m_queue.clear();
    if (first < 0)
        return;
    // Nearest the middle of the view first.
    // Plain names, not a structured binding: clang cannot capture one.
    const auto visible = visibleRange();
    const int vFirst = visible.first, vLast = visible.second;
    const int middle = (vFirst + vLast) / 2;
    QList<int> wanted;
    for (int i = first; i <= last; ++i) {
        const QString &ch = m_chars.at(i);
        if (!m_pixmaps.contains(ch) && !m_running.contains(ch))
            wanted.append(i);
    }
    // Visible tiles come before prefetch tiles, then each group is ordered by distance from the
    // middle. The sort is stable, so ties keep index order. For a view of 10–19 the middle is 14,
    // so 14 comes first, then 13 and then 15.
    std::stable_sort(wanted.begin(), wanted.end(), [middle, vFirst, vLast](int a, int b) {
        const bool aIn = a >= vFirst && a <= vLast, bIn = b >= vFirst && b <= vLast;
        if (aIn != bIn)
            return aIn;
        return std::abs(a - middle) < std::abs(b - middle);
    });
    for (int i : wanted)
        m_queue.append(m_chars.at(i));
    // Starts renders up to InFlight. delivered() starts the next one from the queue as each render
    // finishes.
    while (m_running.size() < InFlight && !m_queue.isEmpty())
        startRender(m_queue.takeFirst());
}

void GlyphsTab::startRender(const QString &character)
{
    m_running.insert(character);
    // The generation at request time travels with the result, so delivered() can drop renders
    // started before a face, file or palette change.
    const quint64 generation = m_renderGeneration;
    QFuture<QImage> future = m_renderer(m_face, character, GlyphSize, devicePixelRatioF());
    // A future that has already finished is delivered synchronously. delivered() may then start
    // the next render, so a run of cache hits recurses once per character.
    if (future.isFinished()) {
        // A cache hit: no trip through the event loop.
        delivered(generation, character, future.isValid() && future.resultCount() > 0 ? future.result() : QImage());
        return;
    }
    // A watcher owned by the tab: nothing arrives once the tab is gone.
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, character] {
        const QFuture<QImage> done = watcher->future();
        // deleteLater rather than delete, because the watcher is still emitting this signal.
        watcher->deleteLater();
        // A cancelled or empty future yields a null image, which is cached and drawn as a warning
        // symbol.
        delivered(generation, character, done.isCanceled() || done.resultCount() == 0 ? QImage() : done.result());
    });
    watcher->setFuture(future);
}

void GlyphsTab::delivered(quint64 generation, const QString &character, const QImage &image)
{
    // A stale render is dropped without touching m_running, which was cleared whenever the
    // generation changed.
    if (generation != m_renderGeneration)
        return;
    m_running.remove(character);
    m_pixmaps.insert(character, image.isNull() ? QPixmap() : tint(image));
    m_stale.remove(character);
    const int index = m_indexOf.value(character, -1);
    if (index >= 0) {
        viewport()->update(tileRect(index).translated(0, -verticalScrollBar()->value()));
        emit tileRendered(index);
    }
    // Once over budget, only the wanted range is kept, in both the current and the stale maps.
    if (m_pixmaps.size() > PixmapBudget)
        prune();
    // Keeps the pipeline full: it starts the next queued character, or schedules afresh when the
    // queue is empty so that tiles newly scrolled to are found.
    if (m_running.size() < InFlight) {
        if (m_queue.isEmpty())
            schedule();
        else
            startRender(m_queue.takeFirst());
    }
}

QPixmap GlyphsTab::tint(const QImage &image) const
{
    // Black ink takes the text colour; colour glyphs keep theirs.
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Monochrome means every pixel has zero red, green and blue, whatever its alpha. A single
    // coloured pixel keeps the image's own colours.
    bool monochrome = true;
    for (int y = 0; y < tinted.height() && monochrome; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(tinted.constScanLine(y));
        for (int x = 0; x < tinted.width(); ++x) {
            if (qRed(line[x]) | qGreen(line[x]) | qBlue(line[x])) {
                monochrome = false;
                break;
            }
        }
    }
    if (monochrome) {
        QPainter p(&tinted);
        // SourceIn keeps each pixel's alpha and replaces its colour, so antialiased edges keep
        // their coverage.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), DS::Colors::of(this).primary);
    }
    return QPixmap::fromImage(tinted);
}

void GlyphsTab::prune()
{
    const auto [first, last] = wantedRange();
    // Characters missing from the list map to -1 and are removed. When nothing is visible the
    // range is (-1, -1), and everything goes.
    for (QHash<QString, QPixmap> *pixmaps : {&m_pixmaps, &m_stale}) {
        for (auto it = pixmaps->begin(); it != pixmaps->end();) {
            const int index = m_indexOf.value(it.key(), -1);
            if (index < first || index > last)
                it = pixmaps->erase(it);
            else
                ++it;
        }
    }
}

void GlyphsTab::copy(const QString &character)
{
    QGuiApplication::clipboard()->setText(character);
    m_copied = character;
    viewport()->update();
    // A later copy moves the highlight at once; this one ends only its own.
    QTimer::singleShot(HighlightMs, this, [this, character] {
        if (m_copied == character) {
            m_copied.reset();
            viewport()->update();
        }
    });
}

void GlyphsTab::paintEvent(QPaintEvent *event)
{
    QElapsedTimer clock;
    clock.start();
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const DS::Colors colors = DS::Colors::of(this);
    const int offset = verticalScrollBar()->value();
    p.translate(0, -offset);
    const QRect clip = event->rect().translated(0, offset);

    const QFont headerFont = DS::Text::semibold(DS::Text::title3());
    const int header = headerHeight();
    const int width = viewport()->width() - 2 * Padding;
    for (const Section &section : m_sections) {
        const QRect headerRect(Padding, section.top, width, header);
        if (headerRect.intersects(clip)) {
            p.setFont(headerFont);
            p.setPen(colors.secondary);
            p.drawText(headerRect, Qt::AlignLeft | Qt::AlignVCenter, section.name);
        }
    }

    const auto [first, last] = visibleRange();
    // The height a glyph may take: 1.4 times the glyph size, but never more than a tile.
    const qreal fitHeight = std::min<qreal>(TileHeight, 1.4 * GlyphSize);
    // The i >= 0 test also skips the loop when visibleRange found nothing and returned (-1, -1).
    for (int i = std::max(0, first); i >= 0 && i <= last; ++i) {
        const QRect tile = tileRect(i);
        if (!tile.intersects(clip))
            continue;
        const QString &ch = m_chars.at(i);
        if (m_copied && *m_copied == ch) {
            QPainterPath path;
            path.addRoundedRect(QRectF(tile), 12, 12);
            p.fillPath(path, colors.accentAt(0.18));
        }
        auto found = m_pixmaps.constFind(ch);
        // Falls back to the stale drawing from before a reread. With neither, the tile stays empty
        // until its render arrives.
        if (found == m_pixmaps.cend()) {
            found = m_stale.constFind(ch);
            if (found == m_stale.cend())
                continue;
        }
        // A null pixmap marks a failed render and is shown as a warning triangle.
        if (found->isNull()) {
            QRectF box(0, 0, 16, 16);
            box.moveCenter(QRectF(tile).center());
            DS::Symbols::paint(p, box, QStringLiteral("exclamationmark.triangle"), colors.tertiary);
            continue;
        }
        // Fitted into the tile (a wide glyph scaled down), centred.
        const QSizeF natural = QSizeF(found->size()) / found->devicePixelRatio();
        // Only shrinks, never enlarges. A natural 80x40 glyph in a 64 px wide tile scales by 60 /
        // 80 = 0.75, if its height fits.
        const qreal scale = std::min({1.0, (tile.width() - 4) / natural.width(), fitHeight / natural.height()});
        QRectF target(QPointF(), natural * scale);
        target.moveCenter(QRectF(tile).center());
        p.drawPixmap(target, *found, QRectF(found->rect()));
    }

    if (m_noteTop >= 0) {
        p.setFont(DS::Text::body());
        p.setPen(colors.secondary);
        p.drawText(QRect(Padding, m_noteTop, width, QFontMetrics(DS::Text::body()).height()),
                   Qt::AlignLeft | Qt::AlignVCenter, note());
    }
    m_lastPaintMs = clock.nsecsElapsed() / 1e6;
}

void GlyphsTab::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width changes the columns and the tile size, which moves every tile and changes the
    // wanted range.
    relayout();
    schedule();
}

void GlyphsTab::scrollContentsBy(int, int)
{
    viewport()->update();
    schedule();
}

bool GlyphsTab::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (tileAt(help->pos()) >= 0)
            QToolTip::showText(help->globalPos(), QStringLiteral("Click to copy"), viewport());
        else
            QToolTip::hideText();
        // Returning true keeps the default tooltip handling from running. Points in the gaps
        // between tiles hide any tip already shown.
        return true;
    }
    if (event->type() == QEvent::Show)
        QTimer::singleShot(0, this, &GlyphsTab::schedule);
    return QAbstractScrollArea::viewportEvent(event);
}

void GlyphsTab::mousePressEvent(QMouseEvent *event)
{
    // Any button other than the left clears the press, so only a left press and release on the
    // same tile copies.
    m_pressed = event->button() == Qt::LeftButton ? tileAt(event->position().toPoint()) : -1;
    event->accept();
}

void GlyphsTab::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = tileAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0 && index == m_pressed)
        copy(m_chars.at(index));
    m_pressed = -1;
    event->accept();
}

void GlyphsTab::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // Tinted in the old colour: draw again (the renderer's cache answers).
        m_pixmaps.clear();
        m_stale.clear();
        ++m_renderGeneration;
        m_running.clear();
        schedule();
    }
}
