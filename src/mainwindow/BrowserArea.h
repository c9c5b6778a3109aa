// BrowserArea: the root of the browser column: the first-index view while the
// first scans run and nothing is visible, the family cards in a grid or in
// rows, or the empty state that says why there are none; over them the status
// bar along the bottom edge (up to the cards' scroll bar, when there is one)
// and the size slider in the bottom trailing corner.
// A pinch anywhere on it scales the specimen size. A new search, location or
// filter shows the cards from the top.
//
// Made by ContentView, which hands it the families to show (ContentView::
// families()) and calls refresh() when what decides the content changes.
// Main thread only.
#pragma once

#include "fontfiles/FontFamily.h"
#include "mainwindow/BrowserState.h"
#include "mainwindow/FamilyCardsView.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class BottomBarEdge;
class ContentView;
class EmptyStateView;
class FloatingSizeSlider;

class IndexingView;
class StatusBar;

class BrowserArea : public QWidget
{
    Q_OBJECT

public:
    explicit BrowserArea(ContentView &window, QWidget *parent = nullptr);

    // Chooses the content anew from the library and the families shown.
    void refresh();
    // Shows the cards from the first (a new search, location or filter).
    void scrollToTop();

    BrowserState::Content content() const { return m_content; }
    // Null unless the content is the cards.
    FamilyCardsView *cardsView() const { return m_cards; }
    EmptyStateView *emptyStateView() const { return m_empty; }
    IndexingView *indexingView() const { return m_indexing; }
    StatusBar *statusBar() const { return m_status; }
    FloatingSizeSlider *sizeSlider() const { return m_slider; }

    // A pinch step: `factor` is the magnification since the pinch began.
    void pinchChanged(double factor);
    void pinchEnded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeChildren();
    void placeSizeSlider();
    void showCards();
    void runAction(BrowserState::Action action);

    ContentView &m_window;
    BrowserState::Content m_content = BrowserState::Content::empty;
    IndexingView *m_indexing;
    EmptyStateView *m_empty;
    QPointer<FamilyCardsView> m_cards;
    BottomBarEdge *m_edge;
    StatusBar *m_status;
    FloatingSizeSlider *m_slider;
    // The specimen size when the running pinch began; none between pinches.
    std::optional<double> m_pinchBaseSize;
    // The product of the running pinch's steps.
    double m_pinchFactor = 1;
};
