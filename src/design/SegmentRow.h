// SegmentRow: a row of equal tiles on a faint rounded tray, the selected
// ones drawn raised (white with a soft shadow in light, a primary tint in
// dark). Tiles show a text or a symbol, each with its tooltip.
//
//   auto *row = new SegmentRow(parent);
//   row->setItems({{"Aa", {}, tr("As typed")}, {{}, "text.alignleft", tr("Left")}});
//   bindSegmentRow<Alignment>(row, {Alignment::leading, ...},
//                             [&] { return prefs.alignment(); },
//                             [&](Alignment a) { prefs.setAlignment(a); });
//   connect(&prefs, &Prefs::alignmentChanged, row, &SegmentRow::refresh);
//
// The row keeps no selection: it asks the binding which tiles are selected
// (none when the value matches no tile, several when tiles share a value)
// and a click on a tile, selected or not, emits activated(index) and runs
// the binding's activate. Tiles divide the width; the row is 36 px high.
// Tab gives it focus; Left and Right then activate the neighbouring tile.
// Main thread only.
#pragma once

#include "design/Colors.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

class SegmentRow : public QWidget
{
    Q_OBJECT

public:
    struct Item
    {
        QString label;  // shown when there is no symbol
        QString symbol; // a symbol name (DS::Symbols), shown instead of the label
        QString help;   // the tooltip
    };

    static constexpr int TileHeight = 32;
    static constexpr int Padding = 2;
    static constexpr int Spacing = 2;

    explicit SegmentRow(QWidget *parent = nullptr);

    void setItems(const QList<Item> &items);
    const QList<Item> &items() const { return m_items; }
    // `selected` answers the indexes drawn selected; `activate` runs on a click.
    void setBinding(std::function<QSet<int>()> selected, std::function<void(int)> activate);
    void refresh() { update(); }

    QSet<int> selectedIndexes() const { return m_selected ? m_selected() : QSet<int>(); }
    // The tile under `pos`, or -1 (between tiles, or on the tray's edge).
    int tileAt(const QPointF &pos) const;
    QRectF tileRect(int index) const;

    // The tray, the raised fill of each selected tile and every tile's content.
    static void paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors, const QList<Item> &items,
                      const QSet<int> &selected);
    // The raised background of a selected tile.
    static void paintSelectedFill(QPainter &painter, const QRectF &tile, const DS::Colors &colors);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    static QRectF tileRect(const QRectF &rect, int count, int index);
    void activate(int index);

    QList<Item> m_items;
    std::function<QSet<int>()> m_selected;
    std::function<void(int)> m_activate;
    int m_pressed = -1;
};

// Binds `row` to a value of type T: tile i stands for values[i]; the tiles
// whose value equals get() are selected; a click sets that tile's value.
template <typename T>
void bindSegmentRow(SegmentRow *row, const QList<T> &values, std::function<T()> get, std::function<void(T)> set)
{
    row->setBinding(
        [values, get] {
            QSet<int> selected;
            const T current = get();
            for (int i = 0; i < values.size(); ++i) {
                if (values.at(i) == current)
                    selected.insert(i);
            }
            return selected;
        },
        [values, set](int index) {
            if (index >= 0 && index < values.size())
                set(values.at(index));
        });
}
