// ChipFlow: a layout that sets its widgets (chips, mostly) in rows from the
// left, each at its size hint, and starts a new row when the next one would
// pass the width; `spacing` lies between neighbours and between rows. A
// widget wider than the whole width gets a row of its own and is not
// shrunk (it overflows), so the layout asks for no minimum width. Rows are
// not justified; the items of a row share its top edge. Hidden widgets take
// no room.
//
//   auto *flow = new ChipFlow(6, panel);   // or ChipFlow(6) added to a layout
//   flow->addWidget(chip);
//
// The height follows the width (heightForWidth). flow() is the pure
// arithmetic, for tests and for painters. Main thread only.
#pragma once

#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

class ChipFlow : public QLayout
{
    Q_OBJECT

public:
    explicit ChipFlow(int spacing, QWidget *parent = nullptr);
    ~ChipFlow() override;

    struct Placement
    {
        QList<QRect> frames; // one per size, relative to the top left corner
        QSize size;          // (width, height of the rows); see flow()
    };
    // Places `sizes` in rows within `width`. With a width the size is
    // (width, rows' height); with none every item stands in one row and the
    // width is the sum of the widths plus one spacing per item, the last one
    // included. No items: (width, 0), or (0, 0) without a width.
    static Placement flow(const QList<QSize> &sizes, std::optional<int> width, int spacing);

    int flowSpacing() const { return m_spacing; }

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QSize> visibleSizes() const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
};
