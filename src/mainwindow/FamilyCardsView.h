// FamilyCardsView: the browser's cards, as a grid or as rows, for any number
// of families. It never makes a widget per family: it places the cards
// arithmetically (columns from the width and the grid density, each card's
// height from its heightForWidth, cached by family id) and keeps card widgets
// only for the rows in view plus one row on each side, handing a card that
// scrolls out to a family that scrolls in. A card's height that turns out
// other than estimated moves the rows below it, never the first visible card.
//
// Positions are 64-bit: thousands of cards of a long wrapped text add up to
// more than an int holds. The scroll bar's range is an int, so the bar of a
// list taller than that moves in steps of several pixels; the position
// itself, which the keys move, stays exact.
//
// Grid: PreviewSettings::gridDensity() columns (one fewer below 620 px of
// width, at least one), 12 px apart. Rows: one column of full-width cards
// that can be expanded; the expanded state is kept here by family id. Both
// have 16 px margins and 64 px more at the bottom.
//
// A click on the background (not on a card) clears the card selection, ends
// any specimen being edited and takes the keyboard focus, as a click that
// selects a card does. While no text field has the focus, the arrows scroll
// the list by a line, Page Up and Page Down by a page, Home and End to its
// ends. As the cards move under a still pointer (a scroll, a new list) or a
// card's menu closes, the hover follows the pointer. Main thread only.
#pragma once

#include "mainwindow/FamilyCardView.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <limits>
#include <vector>

class FamilyCardsView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum class Layout { grid, rows };
    using CardFactory = std::function<FamilyCardView *(const FamilyCardContext &context)>;

    static constexpr int Margin = 16;
    static constexpr int BottomExtra = 64;
    static constexpr int Spacing = 12;
    // Below this width the grid has one column fewer.
    static constexpr int NarrowWidth = 620;
    // What Up and Down scroll, in pixels.
    static constexpr int LineStep = 40;
    // The most steps the scroll bar is given.
    static constexpr qint64 BarLimit = std::numeric_limits<int>::max();

    // The grid's columns for the width the browser offers and the density.
    static int columnCount(double width, double density);

    // `context.expandable` is set from the layout.
    FamilyCardsView(Layout layout, FamilyCardContext context, CardFactory factory, QWidget *parent = nullptr);
    ~FamilyCardsView() override;

    Layout cardLayout() const { return m_layout; }
    const QList<FontFamily> &families() const { return m_families; }
    // Keeps the cards of families still in the list and their expanded state.
    void setFamilies(const QList<FontFamily> &families);

    int columns() const { return m_columns; }
    // The whole height of the laid-out cards, margins included.
    qint64 contentHeight() const { return m_contentHeight; }
    // The content position shown at the top of the viewport.
    qint64 position() const { return m_top; }
    // Scrolls to a content position (kept within the list).
    void scrollTo(qint64 position);
    // Where the card of the family at `index` starts, in content coordinates.
    qint64 cardTop(int index) const;
    // Where the card of the family at `index` lies in the viewport now
    // (a card more than a billion pixels away is placed at that distance).
    QRect cardRect(int index) const;
    // The cards showing a family now, top to bottom.
    QList<FamilyCardView *> liveCards() const;
    // Every card widget this view holds, spare ones included.
    int cardWidgetCount() const;
    // The family shown by a live card; empty for a spare one.
    QString familyOf(const FamilyCardView *card) const;
    // Scrolls so that the card of the family at `index` is at the top.
    void scrollToIndex(int index);
    // Scrolls for an unmodified Up, Down, Page Up, Page Down, Home or End;
    // false for any other key, and while a text field has the focus (the
    // key is the field's then). The window hands on the keys nobody took.
    bool scrollByKey(const QKeyEvent *event);
    // Hovers the card and row under the pointer, and only those.
    void refreshHover();

signals:
    // After the cards were placed anew (scrolling, resizing, a new list).
    void cardsPlaced();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Anchor
    {
        int index = -1;
        qint64 offset = 0;
    };

    int rowOf(int index) const { return m_columns > 0 ? index / m_columns : 0; }
    int rowCount() const;
    int heightOf(int index) const;
    // The height of a card not measured yet.
    int assumedHeight() const;
    void setHeight(const QString &id, int height);
    void setEstimate(int height);
    void forgetHeights();
    int measure(FamilyCardView *card) const;
    // Recomputes the columns and, when the column width changed, forgets the heights.
    void updateColumns();
    // Recomputes the row positions and the scroll range from the heights.
    void layoutRows();
    // Sets the scroll bar to show m_top, without taking the position back from it.
    void showTopOnBar();
    Anchor anchor() const;
    void restore(const Anchor &anchor);
    // Gives every row in view (plus one each side) its cards and places them.
    void placeCards();
    FamilyCardView *takeCard();
    void release(const QString &id);
    void onCardHeightChanged();
    void refreshHeights();
    void onBackgroundClicked();

    const Layout m_layout;
    FamilyCardContext m_context;
    CardFactory m_factory;

    QList<FontFamily> m_families;
    // Measured heights at m_columnWidth, by family id.
    QHash<QString, int> m_heights;
    // The height assumed for cards not measured yet; -1 until one was measured.
    int m_estimate = -1;
    // How many of m_heights differ from assumedHeight(): while none does,
    // every row has that height and the rows are laid out without asking
    // for any family's height.
    int m_oddHeights = 0;
    QHash<QString, bool> m_expanded;

    int m_columns = 1;
    int m_columnWidth = 0;
    int m_left = Margin;
    int m_scrollBarWidth = 0;
    std::vector<qint64> m_rowTops;
    std::vector<int> m_rowHeights;
    qint64 m_contentHeight = 0;
    // The position is m_top; the scroll bar shows it divided by m_barScale
    // (1 while the list fits the bar's range) and sets it only when the user
    // moves the bar.
    qint64 m_top = 0;
    qint64 m_maxTop = 0;
    qint64 m_barScale = 1;
    bool m_settingBar = false;

    QHash<QString, FamilyCardView *> m_live;
    QHash<const FamilyCardView *, QString> m_familyOfCard;
    // Cards that show a family of an older list: given the new list when placed.
    QSet<const FamilyCardView *> m_stale;
    QList<FamilyCardView *> m_spare;
    bool m_placing = false;
    bool m_refreshPending = false;
};
