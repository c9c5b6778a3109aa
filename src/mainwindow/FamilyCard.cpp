/*
 * Implements the family card: a painted header (name, style count, star and, on expandable cards,
 * a chevron) above a column of SpecimenRow children that the card makes, places and measures
 * itself. setFamily(), setExpanded() and toggleExpand() pick the faces through shownFaces();
 * rebuildRows() reuses rows or makes new ones, at most RowsPerTurn per turn; layoutParts() stacks
 * them. heightMayHaveChanged() compares with m_reportedHeight, so heightChanged() goes out only on
 * a real change at the same width. Signals from the library, preview settings, selection and font
 * activator go to narrow updaters for the star, tags, overlay and file paths. Presses and releases
 * become clicks, timed by m_clock, that either select or open.
 */
#include "mainwindow/FamilyCard.h"

#include "design/CardChrome.h"
#include "design/Colors.h"
#include "design/Symbols.h"
#include "design/TextStyles.h"
#include "fontfiles/FontActivator.h"
#include "library/FontSelection.h"
#include "library/Library.h"
#include "mainwindow/AfterPaint.h"
#include "mainwindow/FontActionsMenu.h"
#include "mainwindow/PlainText.h"
#include "preferences/PreviewSettings.h"
#include "specimen/SpecimenRow.h"
#include "styles/SubstyleResolver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>

namespace {

// Height of the header line; the chevron's frame and the name's line both use it.
constexpr int ButtonHeight = 18;
constexpr int ChevronWidth = 12;
constexpr int StarSize = 18;
constexpr int HeaderSpacing = 4;
constexpr int NameCountGap = 8;
constexpr int CompactLineSpacing = 2;

// The system yellow of a lit star, readable on light and dark cards.
const QColor StarYellow(0xF5, 0xB8, 0x00);

// Milliseconds since the first call; the static timer starts once, on first use, and serves as
// every card's default clock.
qint64 monotonicNow()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace

// A borderless button showing one symbol, turned by an angle, faded by an
// opacity; the whole frame takes the click.
class FamilyCard::SymbolButton : public QAbstractButton
{
public:
    SymbolButton(const QString &symbol, int symbolSize, QSize frame, QWidget *parent)
        : QAbstractButton(parent), m_symbol(symbol), m_symbolSize(symbolSize)
    {
        // A fixed frame with no focus; the whole frame takes the click, whatever size the symbol
        // is.
        setFixedSize(frame);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
    }

    void setSymbol(const QString &symbol)
    {
        // Repaints only on a real change, since updateStar() calls this on every hover change.
        if (symbol != m_symbol) {
            m_symbol = symbol;
            update();
        }
    }
    void setColor(const std::optional<QColor> &color, DS::Tone tone)
    {
        m_color = color;
        m_tone = tone;
        update();
    }
    void setAngle(qreal angle)
    {
        m_angle = angle;
        update();
    }
    void setOpacity(qreal opacity)
    {
        if (opacity != m_opacity) {
            m_opacity = opacity;
            update();
        }
    }
    qreal opacity() const { return m_opacity; }
    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Only the painting is skipped: the button stays shown, and its frame still takes clicks.
        if (m_opacity <= 0)
            return;
        QPainter p(this);
        p.setOpacity(m_opacity);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // An explicit colour wins (the star's yellow); otherwise the tone is looked up in the
        // palette at paint time, so it follows theme changes.
        const QColor color = m_color ? *m_color : DS::Colors::of(this).tone(m_tone);
        const QRectF frame(rect());
        // The symbol sits at the frame's leading edge when the frame is
        // narrower than tall (the chevron), else centred.
        QRectF box(0, 0, m_symbolSize, m_symbolSize);
        box.moveCenter(frame.center());
        // Example: the chevron's 12 by 18 frame puts its 12-pixel box at x 0, y 3; the star's 18
        // by 18 frame centres its 15-pixel box at 1.5, 1.5.
        if (frame.width() < frame.height())
            box.moveLeft(0);
        // Rotating about the box's centre turns the symbol in place.
        p.translate(box.center());
        p.rotate(m_angle);
        p.translate(-box.center());
        DS::Symbols::paint(p, box, m_symbol, color);
    }

private:
    QString m_symbol;
    int m_symbolSize;
    std::optional<QColor> m_color;
    DS::Tone m_tone = DS::Tone::secondary;
    qreal m_angle = 0;
    qreal m_opacity = 1;
};

FamilyCard::FamilyCard(const FamilyCardContext &context, QWidget *parent)
    : FamilyCardView(parent), m_context(context), m_clock(monotonicNow)
{
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height follows width, so the browser's layout asks heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_star = new SymbolButton(QStringLiteral("star"), 15, QSize(StarSize, StarSize), this);
    // Only asks the library; the star's look changes when the library emits starredChanged.
    connect(m_star, &QAbstractButton::clicked, this, [this] { m_context.library.toggleStar(m_family.id); });
    m_chevron = new SymbolButton(QStringLiteral("chevron.right"), ChevronWidth, QSize(ChevronWidth, ButtonHeight), this);
    m_chevron->setColor(std::nullopt, DS::Tone::tertiary);
    connect(m_chevron, &QAbstractButton::clicked, this, &FamilyCard::toggleExpand);
    // Shown by setFamily() only for an expandable card of two faces or more.
    m_chevron->hide();

    // After a paint, continues at the first missing row, m_rows.size(), so rows already made are
    // not set up again; the new rows add height, hence the check.
    m_moreRows = new AfterPaint([this] {
        rebuildRows(int(m_rows.size()));
        heightMayHaveChanged();
    }, this);

    m_turn.setDuration(ExpandDurationMs);
    m_turn.setEasingCurve(QEasingCurve::InOutQuad);
    // m_angle follows every step, so a toggle in mid-turn starts from the angle the chevron shows.
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toReal();
        m_chevron->setAngle(m_angle);
    });

    Library &library = m_context.library;
    PreviewSettings &preview = m_context.preview;
    connect(&library, &Library::starredChanged, this, &FamilyCard::updateStar);
    // Selection only changes the border drawn in paintEvent, so a repaint is enough.
    connect(&m_context.selection, &FontSelection::idsChanged, this, qOverload<>(&QWidget::update));
    connect(&library, &Library::filterStyleChanged, this, &FamilyCard::updateTags);
    connect(&library, &Library::filterSubstyleChanged, this, &FamilyCard::updateTags);
    connect(&library, &Library::styleSourceChanged, this, &FamilyCard::updateTags);
    connect(library.substyleResolver(), &SubstyleResolver::tagsChanged, this, &FamilyCard::updateTags);
    connect(&library, &Library::selectionChanged, this, &FamilyCard::updateFilePaths);
    connect(&preview, &PreviewSettings::overlayCompareChanged, this, &FamilyCard::updateOverlay);
    connect(&preview, &PreviewSettings::overlayFamilyIDChanged, this, &FamilyCard::updateOverlay);
    // The comparison font is taken at the preview size; while comparing is off there is nothing to
    // update.
    connect(&preview, &PreviewSettings::sizeChanged, this, [this] {
        if (m_context.preview.overlayCompare())
            updateOverlay();
    });
    // The compared family's file may still have been loading.
    connect(&FontActivator::shared(), &FontActivator::fileLoaded, this, [this] {
        if (m_context.preview.overlayCompare())
            updateOverlay();
    });
    // The setting only switches grid cards between one-line and two-line headers, which changes
    // their height.
    connect(&preview, &PreviewSettings::densestGridChanged, this, [this] {
        if (!m_context.expandable) {
            layoutParts();
            update();
            heightMayHaveChanged();
        }
    });
}

FamilyCard::~FamilyCard()
{
    // Rows that are being edited end their editing and tell us: let them go
    // while the card is whole.
    qDeleteAll(m_rows);
    m_rows.clear();
}

// Example: 1 gives "1 style", 0 gives "0 styles", 12 gives "12 styles".
QString FamilyCard::styleCount(int faces)
{
    return faces == 1 ? QStringLiteral("1 style") : QStringLiteral("%1 styles").arg(faces);
}

void FamilyCard::setFamily(const FontFamily &family, const QList<FontFamily> &families)
{
    m_families = families;
    // Each new list (a key of a search, a rebuild) hands every card in sight
    // its family again, mostly the one it shows already: its rows and their
    // specimens stay as they are, and nothing is painted again. What else
    // they show (tags, star, overlay, file paths) follows its own signals.
    if (m_hasFamily && family == m_family)
        return;
    // True for the first family and for a different id; the same id with changed contents keeps
    // expansion and the last click, but its rows are still set up again.
    const bool another = !m_hasFamily || family.id != m_family.id;
    m_hasFamily = true;
    m_family = family;
    if (another) {
        // A reused card starts afresh: its first click is never the second
        // of a double click, and it is collapsed until told otherwise.
        m_lastClick.reset();
        m_pressed = false;
        m_expanded = false;
        m_adjusting = false;
        m_turn.stop();
        m_angle = 0;
        m_chevron->setAngle(0);
    }
    // Decided again for each family, since a reused card may now show a family of one face.
    m_chevron->setVisible(m_context.expandable && m_family.faces.size() >= 2);
    updateStar();
    rebuildRows();
    // Recorded without a signal: the browser measures the card after setFamily().
    m_reportedHeight = heightForWidth(width());
    update();
}

void FamilyCard::setExpanded(bool expanded)
{
    // The chevron jumps to its end angle with no turn, even when the state is unchanged, so a card
    // given its state after setFamily() never shows a half-turned chevron.
    m_turn.stop();
    m_angle = expanded ? 90 : 0;
    m_chevron->setAngle(m_angle);
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    rebuildRows();
    m_reportedHeight = heightForWidth(width());
}

void FamilyCard::toggleExpand()
{
    // The edit ends, and the focus goes, before rows are deleted or added.
    endEditing();
    m_expanded = !m_expanded;
    m_turn.stop();
    // Starting from the current angle lets a second click mid-turn go back from there, e.g. from
    // 40 to 0 degrees.
    m_turn.setStartValue(m_angle);
    m_turn.setEndValue(m_expanded ? 90.0 : 0.0);
    m_turn.start();
    rebuildRows();
    updateGeometry();
    emit expandedChanged(m_expanded);
    heightMayHaveChanged();
}

bool FamilyCard::isSelected() const
{
    return m_context.selection.ids().contains(m_family.id);
}

bool FamilyCard::isStarred() const
{
    return m_context.library.starred().contains(m_family.id);
}

bool FamilyCard::isEditingHere() const
{
    const std::optional<QString> editing = m_context.preview.editingID();
    // False when nothing is edited; otherwise true when the edited id is any face of the family,
    // shown in a row or not.
    return editing && std::any_of(m_family.faces.cbegin(), m_family.faces.cend(),
                                  [&editing](const FontRecord &face) { return face.id == *editing; });
}

bool FamilyCard::isCompactHeader() const
{
    return !m_context.expandable && m_context.preview.densestGrid();
}

QList<SpecimenRow *> FamilyCard::rows() const
{
    return m_rows;
}

QAbstractButton *FamilyCard::starButton() const
{
    return m_star;
}

QAbstractButton *FamilyCard::expandButton() const
{
    return m_chevron;
}

// ---- What the rows show ------------------------------------------------------

QList<std::pair<FontRecord, bool>> FamilyCard::shownFaces() const
{
    // An empty family gets no rows.
    if (m_family.faces.isEmpty())
        return {};
    // Grid cards and collapsed cards show one unlabelled row of the representative face; an
    // expanded card shows every face, labelled, in the family's order.
    if (!m_context.expandable || !m_expanded)
        return {{m_family.representative(), false}};
    QList<std::pair<FontRecord, bool>> faces;
    for (const FontRecord &face : m_family.faces)
        faces.append({face, true});
    return faces;
}

StyleClass FamilyCard::styleClass() const
{
    const Library &library = m_context.library;
    // A style class the user set through the resolver wins over the one derived from the library's
    // style source.
    if (const auto user = library.substyleResolver()->userStyleClass(m_family))
        return *user;
    return m_family.styleClass(library.styleSource());
}

SpecimenTags FamilyCard::tags() const
{
    Library &library = m_context.library;
    const QSet<QString> set = library.substyleResolver()->tags(m_family);
    QStringList sorted(set.cbegin(), set.cend());
    // Plain code-point order.
    std::sort(sorted.begin(), sorted.end());
    const StyleClass style = styleClass();

    SpecimenTags tags;
    tags.styleTag = style.label();
    tags.styleTagActive = library.filterStyle() == style;
    Library *lib = &library;
    // The callbacks capture the library and the style, not the card: a tap sets the filter to this
    // style, or clears it when it is this style already.
    tags.onStyleTagTap = [lib, style] {
        lib->setFilterStyle(lib->filterStyle() == style ? std::nullopt : std::optional<StyleClass>(style));
    };
    tags.tags = sorted;
    // Related substyles are worked out only when a row asks, from the tag set taken now, passing
    // 5.
    tags.relatedTagsProvider = [lib, set] { return lib->relatedSubstyles(set, 5); };
    tags.activeTag = library.filterSubstyle();
    tags.onTagTap = [lib](const QString &tag) {
        lib->setFilterSubstyle(lib->filterSubstyle() == tag ? std::nullopt : std::optional<QString>(tag));
    };
    return tags;
}

std::optional<Font> FamilyCard::overlayFont() const
{
    const PreviewSettings &preview = m_context.preview;
    if (!preview.overlayCompare())
        return std::nullopt;
    const std::optional<QString> overlay = preview.overlayFamilyID();
    // A family is never laid over itself.
    if (overlay && *overlay == m_family.id)
        return std::nullopt;
    return m_context.library.comparisonFont(overlay, preview.size());
}

void FamilyCard::rebuildRows(int from)
{
    const auto faces = shownFaces();
    // Surplus rows go from the end, e.g. collapsing a family of six faces keeps row 0 and deletes
    // rows 1 to 5.
    while (m_rows.size() > faces.size())
        delete m_rows.takeLast();
    // Tags and overlay are worked out once for all rows, and not at all when there are none.
    const SpecimenTags rowTags = faces.isEmpty() ? SpecimenTags() : tags();
    m_rowTags = rowTags;
    const std::optional<Font> overlay = faces.isEmpty() ? std::nullopt : overlayFont();
    // Rows show file paths only while the sidebar selects duplicates.
    const bool filePaths = m_context.library.selection().kind() == SidebarSelection::Kind::duplicates;
    // A family of many faces gets its rows a few at a time: each live
    // specimen opens its face, and the card must open at once.
    int made = 0;
    for (int i = std::max(0, from); i < faces.size(); ++i) {
        // Example: 20 faces and no rows: rows 0 to 7 are made, at i 8 the batch is full and a
        // paint is awaited, then rebuildRows(8) makes 8 to 15 and a third turn makes 16 to 19.
        if (i == m_rows.size() && made == RowsPerTurn) {
            m_moreRows->request();
            break;
        }
        if (i == m_rows.size()) {
            ++made;
            auto *row = new SpecimenRow(m_context.preview, this);
            row->onEditingChanged = [this](bool editing) {
                m_adjusting = editing;
                // Drawn above the neighbours while its panel is open.
                if (editing)
                    raise();
            };
            m_rows.append(row);
            row->show();
        }
        SpecimenRow *row = m_rows.at(i);
        const FontRecord &face = faces.at(i).first;
        // Rows below `from` are left alone; a row already showing the face is not handed it again.
        if (row->face() != face)
            row->setFace(face);
        row->setFamilyName(m_family.name);
        row->setShowLabel(faces.at(i).second);
        row->setShowsAdjustments(m_context.expandable);
        // Grid cards ask their rows for a fixed wrap height and no adjustments.
        row->setFixedWrapHeight(!m_context.expandable);
        row->setShowsFilePath(filePaths);
        row->setOverlayFont(overlay);
        row->setTags(rowTags);
    }
    // Runs even when no row was made, e.g. after rows were deleted.
    layoutParts();
}

void FamilyCard::updateTags()
{
    if (m_rows.isEmpty())
        return;
    // Every batch of measurements and every recount tells every card, also
    // while thousands of families are measured and the user types; handing
    // a row its tags lays its specimen out again, so only changed chips are.
    const SpecimenTags rowTags = tags();
    // Nothing is handed on when the chips look the same.
    if (sameChips(rowTags, m_rowTags))
        return;
    m_rowTags = rowTags;
    for (SpecimenRow *row : std::as_const(m_rows))
        row->setTags(rowTags);
}

bool FamilyCard::sameChips(const SpecimenTags &a, const SpecimenTags &b)
{
    // What a chip does on a tap follows from what it shows.
    return a.styleTag == b.styleTag && a.styleTagActive == b.styleTagActive && a.tags == b.tags
        && a.activeTag == b.activeTag;
}

void FamilyCard::updateOverlay()
{
    if (m_rows.isEmpty())
        return;
    // One overlay lookup serves every row.
    const std::optional<Font> overlay = overlayFont();
    for (SpecimenRow *row : std::as_const(m_rows))
        row->setOverlayFont(overlay);
}

void FamilyCard::updateFilePaths()
{
    const bool filePaths = m_context.library.selection().kind() == SidebarSelection::Kind::duplicates;
    for (SpecimenRow *row : std::as_const(m_rows))
        row->setShowsFilePath(filePaths);
}

void FamilyCard::updateStar()
{
    const bool starred = isStarred();
    m_star->setSymbol(starred ? QStringLiteral("star.fill") : QStringLiteral("star"));
    m_star->setColor(starred ? std::optional<QColor>(StarYellow) : std::nullopt, DS::Tone::secondary);
    // Opacity instead of hiding: an unstarred star is seen only under the pointer, a starred one
    // always.
    m_star->setOpacity(starred || m_hovering ? 1 : 0);
    m_star->setToolTip(starred ? QStringLiteral("Remove from Starred") : QStringLiteral("Add to Starred"));
}

// ---- Geometry ----------------------------------------------------------------

int FamilyCard::headerHeight() const
{
    // Example: the compact header is 18 + 2 + the status font's line height.
    if (!isCompactHeader())
        return ButtonHeight;
    return ButtonHeight + CompactLineSpacing + QFontMetrics(DS::Text::status()).height();
}

int FamilyCard::heightForWidth(int width) const
{
    // Example at the standard header: a card with no rows is 12 + 18 + 6 = 36 high; with rows it
    // is 48 plus their heights.
    int h = TopPadding + headerHeight();
    if (!m_rows.isEmpty()) {
        h += Spacing;
        for (const SpecimenRow *row : m_rows)
            h += row->heightForWidth(rowsWidth(width));
    }
    return h + Padding;
}

QSize FamilyCard::sizeHint() const
{
    return QSize(320, heightForWidth(320));
}

void FamilyCard::layoutParts()
{
    // Guards against re-entry while rows are being placed.
    if (m_layingOut)
        return;
    m_layingOut = true;
    const int w = width();
    const int left = Padding + HeaderInset, right = w - Padding - HeaderInset;
    // Example at width 320: left 12, right 308, so the star sits at x 290 and the chevron at x 12,
    // both at y 12.
    m_star->move(right - StarSize, TopPadding);
    m_chevron->move(left, TopPadding);
    // Rows start below the header and Spacing, e.g. at y 42 under the standard header.
    int y = TopPadding + headerHeight() + Spacing;
    for (SpecimenRow *row : std::as_const(m_rows)) {
        const int h = row->heightForWidth(rowsWidth(w));
        row->setGeometry(Padding, y, rowsWidth(w), h);
        y += h;
    }
    m_layingOut = false;
}

void FamilyCard::heightMayHaveChanged()
{
    const int h = heightForWidth(width());
    // setFamily(), setExpanded() and resizeEvent() record the height silently, so only changes
    // after them are signalled.
    if (h == m_reportedHeight)
        return;
    m_reportedHeight = h;
    updateGeometry();
    emit heightChanged();
}

void FamilyCard::resizeEvent(QResizeEvent *event)
{
    FamilyCardView::resizeEvent(event);
    layoutParts();
    // heightChanged() is for changes at the same width, so a new width only records the height.
    m_reportedHeight = heightForWidth(width());
}

bool FamilyCard::event(QEvent *event)
{
    // A row's height changed (wrapped text, its panel opened or closed).
    if (event->type() == QEvent::LayoutRequest) {
        layoutParts();
        heightMayHaveChanged();
        // Consumed, since the card places its children itself.
        return true;
    }
    return FamilyCardView::event(event);
}

// ---- Painting ----------------------------------------------------------------

void FamilyCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const DS::Colors colors = DS::Colors::of(this);
    // Room for the chrome's shadow inside the widget.
    const QRectF card = QRectF(rect()).adjusted(2, 1, -2, -3);
    CardChrome::paintBackground(p, card, colors);

    const int left = Padding + HeaderInset, right = width() - Padding - HeaderInset;
    // Drawn as one line, whatever the name holds.
    const QString name = PlainText::oneLine(m_family.name);
    const QFont nameFont = DS::Text::semibold(DS::Text::body());
    const QFontMetrics nameMetrics(nameFont);
    const QRect line(left, TopPadding, right - left, ButtonHeight);
    // The star's slot plus HeaderSpacing is kept free of text in both headers.
    const int starLeft = right - StarSize - HeaderSpacing;
    if (isCompactHeader()) {
        p.setFont(nameFont);
        p.setPen(colors.primary);
        p.drawText(QRect(left, line.top(), std::max(0, starLeft - left), line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   nameMetrics.elidedText(name, Qt::ElideRight, std::max(0, starLeft - left)));
        const QFontMetrics statusMetrics(DS::Text::status());
        p.setFont(DS::Text::status());
        p.setPen(colors.secondary);
        // The count line starts CompactLineSpacing below the name's line, whose bottom() is one
        // pixel above its end.
        const QRect countLine(left, line.bottom() + 1 + CompactLineSpacing, right - left, statusMetrics.height());
        p.drawText(countLine, Qt::AlignLeft | Qt::AlignVCenter,
                   statusMetrics.elidedText(styleCount(), Qt::ElideRight, countLine.width()));
    } else {
        const QFontMetrics bodyMetrics(DS::Text::body());
        const QString count = styleCount();
        const int countWidth = bodyMetrics.horizontalAdvance(count);
        // Example at width 320 with the chevron shown and a count 50 wide: starLeft 286, countLeft
        // 236, nameLeft 28, name width 236 - 8 - 28 = 200.
        const int countLeft = starLeft - countWidth;
        const int nameLeft = m_chevron->isVisible() ? left + ChevronWidth + HeaderSpacing : left;
        const int nameWidth = std::max(0, countLeft - NameCountGap - nameLeft);
        p.setFont(nameFont);
        p.setPen(colors.primary);
        p.drawText(QRect(nameLeft, line.top(), nameWidth, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   nameMetrics.elidedText(name, Qt::ElideRight, nameWidth));
        p.setFont(DS::Text::body());
        p.setPen(colors.secondary);
        p.drawText(QRect(countLeft, line.top(), countWidth, line.height()), Qt::AlignLeft | Qt::AlignVCenter, count);
    }
    // Border drawn last, over the header, in its selected or plain look.
    CardChrome::paintBorder(p, card, colors, isSelected());
}

// ---- Pointer -----------------------------------------------------------------

void FamilyCard::enterEvent(QEnterEvent *event)
{
    FamilyCardView::enterEvent(event);
    // Enter and leave cover a moving pointer; refreshHover() covers scrolling under a still one.
    m_hovering = true;
    updateStar();
}

void FamilyCard::leaveEvent(QEvent *event)
{
    FamilyCardView::leaveEvent(event);
    m_hovering = false;
    updateStar();
}

void FamilyCard::mousePressEvent(QMouseEvent *event)
{
    // Every press is ours, so it never reaches the browser's background.
    event->accept();
    // Only a left press arms a click; the release must then match it.
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void FamilyCard::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    // A release outside the card, after dragging off it, cancels the click.
    if (rect().contains(event->position().toPoint()))
        click(event->modifiers());
}

void FamilyCard::click(Qt::KeyboardModifiers modifiers)
{
    // A click into the specimen being edited must neither select nor open.
    if (isEditingHere())
        return;
    const qint64 now = m_clock();
    // Each click is stored, so a quick third click opens again; e.g. with a 400 ms interval,
    // clicks at 1000 and 1300 ms open, and so does one at 1500.
    const bool second = m_lastClick && now - *m_lastClick < QGuiApplication::styleHints()->mouseDoubleClickInterval();
    m_lastClick = now;
    if (second) {
        // Without an open action, a double click does nothing.
        if (m_context.open)
            m_context.open(m_family);
    } else {
        select(modifiers);
    }
}

void FamilyCard::endEditing()
{
    m_context.preview.setEditingID(std::nullopt);
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
}

void FamilyCard::select(Qt::KeyboardModifiers modifiers)
{
    m_context.preview.setEditingID(std::nullopt);
    // The list takes the focus (ending any typing), so the keys scroll it.
    if (m_context.focusList)
        m_context.focusList();
    else if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    // The whole display order goes with the click, so a Shift click can select the range between
    // two ids.
    QStringList order;
    order.reserve(m_families.size());
    for (const FontFamily &f : std::as_const(m_families))
        order.append(f.id);
    m_context.selection.click(m_family.id, order, modifiers);
}

void FamilyCard::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    // The menu gets the family, the whole list and the shared objects, and opens at the event's
    // global position.
    QMenu *menu = FontActionsMenu::popup(m_family, m_families,
                                         {m_context.library, m_context.selection, m_context.manager},
                                         event->globalPos(), this);
    // Once it is gone, so the pointer finds what is under it.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        // A zero timer sends the signal only after aboutToHide has returned.
        QTimer::singleShot(0, this, [this] { emit menuClosed(); });
    });
}

void FamilyCard::refreshHover(const QWidget *atPointer)
{
    // Hovering when the widget under the pointer is the card or any of its descendants, such as a
    // row's text.
    const bool hovering = atPointer && (atPointer == this || isAncestorOf(atPointer));
    if (hovering != m_hovering) {
        m_hovering = hovering;
        updateStar();
    }
    // Rows are told as well, whether or not the card's own hover changed.
    for (SpecimenRow *row : std::as_const(m_rows))
        row->refreshHover(atPointer);
}
