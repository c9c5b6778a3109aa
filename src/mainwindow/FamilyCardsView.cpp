#include "mainwindow/FamilyCardsView.h"

#include "library/FontSelection.h"
#include "preferences/PreviewSettings.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Cards kept hidden for reuse beyond those in view; more are deleted.
constexpr int SpareLimit = 24;
// Heights measured for cards before any was measured at this width.
constexpr int FirstGuess = 120;

} // namespace

int FamilyCardsView::columnCount(double width, double density)
{
    const int n = std::isfinite(density) ? int(density) : 2;
    if (width < NarrowWidth)
        return std::max(1, n - 1);
    return std::max(1, n);
}

FamilyCardsView::FamilyCardsView(Layout layout, FamilyCardContext context, CardFactory factory, QWidget *parent)
    : QAbstractScrollArea(parent), m_layout(layout), m_context(std::move(context)), m_factory(std::move(factory))
{
    m_context.expandable = layout == Layout::rows;
    m_context.focusList = [this] { setFocus(Qt::MouseFocusReason); };
    setObjectName(layout == Layout::grid ? QStringLiteral("familyGrid") : QStringLiteral("familyRows"));
    setFrameShape(QFrame::NoFrame);
    // Not by click: a press on a part of a card that takes no focus (the
    // panel under a specimen being edited) must leave the focus where it
    // is. The clicks that should focus the list do it themselves.
    setFocusPolicy(Qt::TabFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(LineStep);
    if (layout == Layout::grid)
        connect(&m_context.preview, &PreviewSettings::gridDensityChanged, this, [this] {
            const Anchor kept = anchor();
            updateColumns();
            layoutRows();
            restore(kept);
            placeCards();
        });
}

FamilyCardsView::~FamilyCardsView() = default;

void FamilyCardsView::setFamilies(const QList<FontFamily> &families)
{
    // The browser hands the list again on every refresh; the same list (the
    // same storage) changes nothing but where the cards sit.
    if (families.constData() == m_families.constData() && families.size() == m_families.size()) {
        placeCards();
        return;
    }
    m_families = families;
    // Cards whose family left, or moved out of sight, are let go when the
    // cards are placed; the others keep theirs and get the new list then.
    // (No index of the whole list: at tens of thousands of families, making
    // one at every keystroke of a search cost more than a frame.)
    for (FamilyCardView *card : std::as_const(m_live))
        m_stale.insert(card);
    layoutRows();
    placeCards();
}

int FamilyCardsView::rowCount() const
{
    if (m_families.isEmpty())
        return 0;
    return int((m_families.size() + m_columns - 1) / m_columns);
}

int FamilyCardsView::heightOf(int index) const
{
    const int measured = m_heights.value(m_families.at(index).id, -1);
    return measured >= 0 ? measured : assumedHeight();
}

int FamilyCardsView::assumedHeight() const
{
    return m_estimate >= 0 ? m_estimate : FirstGuess;
}

void FamilyCardsView::setHeight(const QString &id, int height)
{
    const auto it = m_heights.find(id);
    if (it == m_heights.end()) {
        m_heights.insert(id, height);
    } else {
        if (*it != assumedHeight())
            --m_oddHeights;
        *it = height;
    }
    if (height != assumedHeight())
        ++m_oddHeights;
}

void FamilyCardsView::setEstimate(int height)
{
    m_estimate = height;
    const int assumed = assumedHeight();
    m_oddHeights = int(std::count_if(m_heights.cbegin(), m_heights.cend(), [assumed](int h) { return h != assumed; }));
}

void FamilyCardsView::forgetHeights()
{
    m_heights.clear();
    m_estimate = -1;
    m_oddHeights = 0;
}

int FamilyCardsView::measure(FamilyCardView *card) const
{
    const int h = card->hasHeightForWidth() ? card->heightForWidth(m_columnWidth) : card->sizeHint().height();
    return std::max(1, h);
}

void FamilyCardsView::updateColumns()
{
    const int columns = m_layout == Layout::grid ? columnCount(width(), m_context.preview.gridDensity()) : 1;
    // The scroll bar's width is always set aside, so the cards keep their
    // width when it comes and goes.
    m_scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    const int available = std::max(0, width() - m_scrollBarWidth - 2 * Margin - Spacing * (columns - 1));
    const int columnWidth = std::max(10, available / columns);
    // What the equal columns leave over is shared by the two margins.
    m_left = Margin + std::max(0, available - columnWidth * columns) / 2;
    if (columns == m_columns && columnWidth == m_columnWidth)
        return;
    m_columns = columns;
    m_columnWidth = columnWidth;
    forgetHeights();
}

void FamilyCardsView::layoutRows()
{
    const int rows = rowCount();
    m_rowTops.assign(rows, 0);
    m_rowHeights.assign(rows, 0);
    qint64 y = Margin;
    if (m_oddHeights == 0) {
        // Tens of thousands of families come and go with each key of a
        // search; while every card measured so far has the assumed height,
        // so has every row.
        const int h = assumedHeight();
        for (int r = 0; r < rows; ++r) {
            m_rowTops[r] = y;
            m_rowHeights[r] = h;
            y += qint64(h) + Spacing;
        }
    } else {
        for (int r = 0; r < rows; ++r) {
            const int first = r * m_columns;
            const int last = std::min<int>(first + m_columns, m_families.size());
            int h = 0;
            for (int i = first; i < last; ++i)
                h = std::max(h, heightOf(i));
            m_rowTops[r] = y;
            m_rowHeights[r] = h;
            y += qint64(h) + Spacing;
        }
    }
    if (rows > 0)
        y -= Spacing;
    m_contentHeight = y + Margin + BottomExtra;
    const int viewHeight = viewport()->height();
    m_maxTop = std::max<qint64>(0, m_contentHeight - viewHeight);
    m_barScale = std::max<qint64>(1, (m_maxTop + BarLimit - 1) / BarLimit);
    m_top = std::min(m_top, m_maxTop);
    QScrollBar *bar = verticalScrollBar();
    const bool setting = m_settingBar;
    m_settingBar = true;
    bar->setSingleStep(int(std::max<qint64>(1, LineStep / m_barScale)));
    bar->setPageStep(int(std::max<qint64>(1, viewHeight / m_barScale)));
    bar->setRange(0, int((m_maxTop + m_barScale - 1) / m_barScale));
    m_settingBar = setting;
    showTopOnBar();
}

void FamilyCardsView::showTopOnBar()
{
    QScrollBar *bar = verticalScrollBar();
    const bool setting = m_settingBar;
    m_settingBar = true;
    bar->setValue(m_top == m_maxTop ? bar->maximum() : int(m_top / m_barScale));
    m_settingBar = setting;
}

void FamilyCardsView::scrollTo(qint64 position)
{
    position = std::clamp<qint64>(position, 0, m_maxTop);
    if (position == m_top)
        return;
    m_top = position;
    const int before = verticalScrollBar()->value();
    showTopOnBar();
    // A move within one step of a scaled bar leaves the bar where it was.
    if (verticalScrollBar()->value() == before)
        placeCards();
}

FamilyCardsView::Anchor FamilyCardsView::anchor() const
{
    if (m_rowTops.empty())
        return {};
    auto it = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), m_top);
    const int row = std::max(0, int(it - m_rowTops.begin()) - 1);
    return {row * m_columns, m_top - m_rowTops[row]};
}

void FamilyCardsView::restore(const Anchor &kept)
{
    if (kept.index < 0 || kept.index >= m_families.size() || m_rowTops.empty())
        return;
    const int row = rowOf(kept.index);
    const qint64 offset = std::min(kept.offset, qint64(m_rowHeights[row]) + Spacing);
    scrollTo(m_rowTops[row] + offset);
}

qint64 FamilyCardsView::cardTop(int index) const
{
    if (index < 0 || index >= m_families.size())
        return 0;
    return m_rowTops[rowOf(index)];
}

QRect FamilyCardsView::cardRect(int index) const
{
    if (index < 0 || index >= m_families.size())
        return {};
    const int column = index % m_columns;
    // While nothing scrolls, the scroll bar's set-aside width is shared by
    // both sides, so a short list sits in the middle.
    const int left = m_left + (m_maxTop > 0 ? 0 : m_scrollBarWidth / 2);
    constexpr qint64 far = qint64(1) << 30;
    const int top = int(std::clamp(cardTop(index) - m_top, -far, far));
    return QRect(left + column * (m_columnWidth + Spacing), top, m_columnWidth, heightOf(index));
}

void FamilyCardsView::scrollToIndex(int index)
{
    if (index < 0 || index >= m_families.size())
        return;
    scrollTo(m_rowTops[rowOf(index)]);
}

FamilyCardView *FamilyCardsView::takeCard()
{
    if (!m_spare.isEmpty())
        return m_spare.takeLast();
    FamilyCardView *card = m_factory(m_context);
    card->setParent(viewport());
    connect(card, &FamilyCardView::heightChanged, this, &FamilyCardsView::onCardHeightChanged);
    connect(card, &FamilyCardView::menuClosed, this, &FamilyCardsView::refreshHover);
    connect(card, &FamilyCardView::expandedChanged, this, [this, card](bool expanded) {
        const QString id = m_familyOfCard.value(card);
        if (id.isEmpty())
            return;
        if (expanded)
            m_expanded.insert(id, true);
        else
            m_expanded.remove(id);
    });
    return card;
}

void FamilyCardsView::release(const QString &id)
{
    FamilyCardView *card = m_live.take(id);
    if (!card)
        return;
    m_familyOfCard.remove(card);
    m_stale.remove(card);
    card->hide();
    if (m_spare.size() < SpareLimit)
        m_spare.append(card);
    else
        card->deleteLater();
}

void FamilyCardsView::placeCards()
{
    if (m_placing)
        return;
    m_placing = true;
    const int viewHeight = viewport()->height();
    // Measuring can move rows; a few passes settle any estimate.
    for (int pass = 0; pass < 4; ++pass) {
        const int rows = rowCount();
        int firstRow = 0;
        int lastRow = -1;
        if (rows > 0) {
            const auto row = [this](qint64 y) {
                auto it = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), y);
                return std::max(0, int(it - m_rowTops.begin()) - 1);
            };
            firstRow = std::max(0, row(m_top) - 1);
            lastRow = std::min(rows - 1, row(m_top + viewHeight) + 1);
        }
        const int first = firstRow * m_columns;
        const int last = lastRow < 0 ? -1 : std::min<int>((lastRow + 1) * m_columns, m_families.size()) - 1;

        QSet<QString> inSight;
        for (int i = first; i <= last; ++i)
            inSight.insert(m_families.at(i).id);
        for (const QString &id : m_live.keys()) {
            if (!inSight.contains(id))
                release(id);
        }
        const Anchor kept = anchor();
        // The rows were laid out with the estimate as it was; a first
        // measurement changes it.
        const int estimateBefore = m_estimate;
        bool moved = false;
        for (int i = first; i <= last; ++i) {
            const FontFamily &family = m_families.at(i);
            FamilyCardView *card = m_live.value(family.id);
            const bool assigned = !card || m_stale.contains(card);
            if (!card) {
                card = takeCard();
                m_live.insert(family.id, card);
                m_familyOfCard.insert(card, family.id);
            }
            if (assigned) {
                m_stale.remove(card);
                card->setFamily(family, m_families);
                if (m_context.expandable)
                    card->setExpanded(m_expanded.value(family.id, false));
            }
            if (assigned || !m_heights.contains(family.id)) {
                const int h = measure(card);
                if (m_estimate < 0)
                    setEstimate(h);
                if (m_heights.value(family.id, -1) != h) {
                    if (heightOf(i) != h)
                        moved = true;
                    setHeight(family.id, h);
                }
            }
        }
        if (moved || m_estimate != estimateBefore) {
            layoutRows();
            restore(kept);
            continue;
        }
        for (int i = first; i <= last; ++i) {
            FamilyCardView *card = m_live.value(m_families.at(i).id);
            const QRect r = cardRect(i);
            if (card->geometry() != r)
                card->setGeometry(r);
            if (card->isHidden())
                card->show();
        }
        break;
    }
    m_placing = false;
    refreshHover();
    emit cardsPlaced();
}

void FamilyCardsView::onCardHeightChanged()
{
    // Cards usually change together (a new size or sample): settle them all
    // at once, in the next turn of the event loop.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, &FamilyCardsView::refreshHeights);
}

void FamilyCardsView::refreshHeights()
{
    m_refreshPending = false;
    const Anchor kept = anchor();
    // Heights of cards out of view may be stale too: they are measured again
    // when they come into view, and the first visible card stays in place.
    forgetHeights();
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it) {
        const int h = measure(it.value());
        if (m_estimate < 0 && !m_expanded.value(it.key()))
            setEstimate(h);
        setHeight(it.key(), h);
    }
    layoutRows();
    restore(kept);
    placeCards();
}

void FamilyCardsView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const Anchor kept = anchor();
    updateColumns();
    layoutRows();
    restore(kept);
    placeCards();
}

void FamilyCardsView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    updateColumns();
    layoutRows();
    placeCards();
}

void FamilyCardsView::scrollContentsBy(int, int)
{
    // The user moved the bar (a drag, a click in its groove, the wheel).
    if (!m_settingBar) {
        const QScrollBar *bar = verticalScrollBar();
        m_top = bar->value() >= bar->maximum() ? m_maxTop
                                               : std::min(m_maxTop, qint64(bar->value()) * m_barScale);
    }
    placeCards();
}

bool FamilyCardsView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *press = static_cast<QMouseEvent *>(event);
        // A press a card let through still lands on that card's area.
        if (press->button() == Qt::LeftButton && !viewport()->childAt(press->position().toPoint())) {
            onBackgroundClicked();
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void FamilyCardsView::onBackgroundClicked()
{
    m_context.selection.clear();
    if (m_context.preview.editingID())
        m_context.preview.setEditingID(std::nullopt);
    // Taking the focus ends the typing in any specimen, and the keys scroll.
    setFocus(Qt::MouseFocusReason);
}

bool FamilyCardsView::scrollByKey(const QKeyEvent *event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // A text field (a specimen being edited included) keeps its keys, also
    // those it passes on unused.
    const QWidget *focus = QApplication::focusWidget();
    if (focus && focus->testAttribute(Qt::WA_InputMethodEnabled))
        return false;
    // By the position itself: a scaled bar's steps are coarser.
    const qint64 page = viewport()->height();
    qint64 to;
    switch (event->key()) {
    case Qt::Key_Up: to = m_top - LineStep; break;
    case Qt::Key_Down: to = m_top + LineStep; break;
    case Qt::Key_PageUp: to = m_top - page; break;
    case Qt::Key_PageDown: to = m_top + page; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = m_maxTop; break;
    default: return false;
    }
    scrollTo(to);
    return true;
}

void FamilyCardsView::keyPressEvent(QKeyEvent *event)
{
    if (scrollByKey(event))
        event->accept();
    else
        event->ignore();
}

void FamilyCardsView::refreshHover()
{
    // Neither over the list by the last pointer event nor a card lit: there
    // is nothing to bring in line (and no pointer to ask for, in a window the
    // pointer never visited).
    const bool lit = std::any_of(m_live.cbegin(), m_live.cend(), [](const FamilyCardView *card) {
        return card->isHovering();
    });
    if (!lit && !viewport()->underMouse())
        return;
    const QWidget *at = QApplication::widgetAt(QCursor::pos());
    for (FamilyCardView *card : std::as_const(m_live))
        card->refreshHover(at);
}

QList<FamilyCardView *> FamilyCardsView::liveCards() const
{
    // In list order; a family named twice shows one card, at its first place.
    QList<FamilyCardView *> list;
    QSet<const FamilyCardView *> listed;
    for (const FontFamily &family : m_families) {
        FamilyCardView *card = m_live.value(family.id);
        if (card && !listed.contains(card)) {
            listed.insert(card);
            list.append(card);
        }
    }
    return list;
}

int FamilyCardsView::cardWidgetCount() const
{
    return int(m_live.size() + m_spare.size());
}

QString FamilyCardsView::familyOf(const FamilyCardView *card) const
{
    return m_familyOfCard.value(card);
}
