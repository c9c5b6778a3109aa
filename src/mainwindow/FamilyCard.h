// FamilyCard: one family in the browser: a header with the family's name,
// its number of styles and a star, over live specimen rows (SpecimenRow) of
// its representative face, or of every face while an expandable card is
// expanded. The card decides what each row shows besides the face: the style
// tag and substyle tags, which toggle the library's facet filters, and the
// comparison font laid over the specimen.
//
// Clicks: every left release that reaches the card counts (a press taken by
// the specimen's text or a button never does). A click less than the
// desktop's double-click interval after the previous one opens the family;
// any other selects it (plain, Ctrl toggle, Shift range) and gives the
// keyboard focus to the list the card is in. While one of the card's faces
// is edited inline, clicks do nothing. The right button opens the font
// actions menu.
//
// Header: the name, a spacer, the count and the star in one line; cards of
// the densest grid put the count under the name in the small status style.
// An unstarred card shows its star only under the pointer. Expandable cards
// of two faces or more lead with a chevron that turns a quarter while open.
//
// The card updates only the piece a change concerns (the star, the chrome,
// the tags, the overlay), and lives as long as the browser keeps it: given
// another family it starts afresh (collapsed, no click remembered). Main
// thread only.
#pragma once

#include "mainwindow/FamilyCardView.h"
#include "platform/text/Font.h"
#include "specimen/SpecimenTags.h"
#include "styles/StyleClass.h"

#include <QVariantAnimation>

#include <functional>
#include <optional>

class AfterPaint;
class SpecimenRow;
class QAbstractButton;

class FamilyCard : public FamilyCardView
{
    Q_OBJECT

public:
    static constexpr int Padding = 6;
    static constexpr int TopPadding = 12;
    static constexpr int HeaderInset = 6;
    static constexpr int Spacing = 12;
    static constexpr int ExpandDurationMs = 280;
    // Rows made in one turn of the event loop; the rest follow in later
    // turns, each after the rows made before it are painted.
    static constexpr int RowsPerTurn = 8;
    // Milliseconds on a monotonic clock.
    using Clock = std::function<qint64()>;

    explicit FamilyCard(const FamilyCardContext &context, QWidget *parent = nullptr);
    ~FamilyCard() override;

    void setFamily(const FontFamily &family, const QList<FontFamily> &families) override;
    const FontFamily &family() const { return m_family; }

    bool isExpanded() const override { return m_expanded; }
    void setExpanded(bool expanded) override;
    // What the expand button does: ends inline editing, then opens or closes.
    void toggleExpand();

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    void refreshHover(const QWidget *atPointer) override;

    // Tests give a clock of their own.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // ---- State (tests, screenshots) -----------------------------------------
    bool isSelected() const;
    bool isStarred() const;
    bool isHovering() const override { return m_hovering; }
    bool isAdjusting() const { return m_adjusting; }
    bool isEditingHere() const;
    bool isCompactHeader() const;
    QString styleCount() const { return styleCount(int(m_family.faces.size())); }
    static QString styleCount(int faces);
    // The rows shown now, top to bottom.
    QList<SpecimenRow *> rows() const;
    QAbstractButton *starButton() const;
    QAbstractButton *expandButton() const;
    qreal chevronAngle() const { return m_angle; }
    // What the rows are handed.
    StyleClass styleClass() const;
    SpecimenTags tags() const;
    std::optional<Font> overlayFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    class SymbolButton;

    void click(Qt::KeyboardModifiers modifiers);
    void select(Qt::KeyboardModifiers modifiers);
    void endEditing();
    // Makes and sets up the rows from index `from` on.
    void rebuildRows(int from = 0);
    void updateTags();
    // The two show the same chips.
    static bool sameChips(const SpecimenTags &a, const SpecimenTags &b);
    void updateOverlay();
    void updateFilePaths();
    void updateStar();
    void updateChevron();
    void layoutParts();
    void heightMayHaveChanged();
    int headerHeight() const;
    int rowsWidth(int width) const { return std::max(0, width - 2 * Padding); }
    // The faces that get a row, with whether the row shows its label.
    QList<std::pair<FontRecord, bool>> shownFaces() const;

    FamilyCardContext m_context;
    bool m_hasFamily = false;
    FontFamily m_family;
    QList<FontFamily> m_families;
    // What the rows were last handed.
    SpecimenTags m_rowTags;
    Clock m_clock;

    bool m_expanded = false;
    bool m_adjusting = false;
    bool m_hovering = false;
    std::optional<qint64> m_lastClick;
    bool m_pressed = false;

    QList<SpecimenRow *> m_rows;
    SymbolButton *m_star = nullptr;
    SymbolButton *m_chevron = nullptr;
    QVariantAnimation m_turn;
    qreal m_angle = 0;
    int m_reportedHeight = -1;
    bool m_layingOut = false;
    AfterPaint *m_moreRows = nullptr;
};
