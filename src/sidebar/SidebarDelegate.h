// SidebarDelegate: paints the source sidebar's rows and answers their
// tooltips. A row is a rounded highlight (accent tint when it shows the
// selection, a faint one under the pointer), the symbol, the label on one
// elided line, the disclosure chevron of a folder with subfolders and the
// trailing item (count badge, spinner or warning). A header is its title in
// small semibold secondary text with a chevron at the end, pointing down
// while its group is open. A missing folder's content is drawn at half
// opacity.
//
// geometry() is the one place the parts of a row are placed: painting, the
// view's hit tests (chevron clicks) and the tooltips (one per part: the
// chevron's, the warning's, the label's) all use it.
//
// Painting reads the model's rows, the spinner's step and the row motion
// (a folder opening or closing: rows partly grown, faded, a chevron half
// turned) and nothing else; elided labels are cached per row key and width.
// Main thread only.
#pragma once

#include "sidebar/SidebarRow.h"

#include <QHash>
#include <QRectF>
#include <QStyledItemDelegate>

class SidebarModel;
class SidebarRowMotion;
class SidebarSpinner;

class SidebarDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int RowHeight = 28;
    static constexpr int HeaderHeight = 30;
    // The highlight's inset from the list's sides, and the content's from the highlight.
    static constexpr int SideInset = 8;
    static constexpr int ContentInset = 8;
    static constexpr int Spacing = 6;
    static constexpr int IndentPerDepth = 14;
    static constexpr int SymbolSize = 16;
    static constexpr int ChevronFrame = 14;
    static constexpr qreal HighlightRadius = 6;

    enum class Part { none, body, chevron, trailing };

    struct Geometry
    {
        QRectF highlight;
        QRectF symbol;
        QRectF label;
        QRectF chevron; // empty without a chevron
        QRectF trailing;
    };

    // `motion` may be null (nothing ever moves).
    SidebarDelegate(SidebarModel *model, SidebarSpinner *spinner, const SidebarRowMotion *motion,
                    QObject *parent = nullptr);

    // Asks the view to lay the rows out again (their heights change as they move).
    void motionStepped();

    static Geometry geometry(const SidebarRow &row, const QRect &rect);
    static Part partAt(const SidebarRow &row, const QRect &rect, const QPointF &pos);
    static int height(const SidebarRow &row) { return row.kind == SidebarRow::Kind::header ? HeaderHeight : RowHeight; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The tooltip of `part` of the row: plain text, empty for none.
    static QString tooltip(const SidebarRow &row, Part part);

private:
    struct Elided
    {
        QString label;
        int width = -1;
        QString text;
    };
    const QString &elided(const SidebarRow &row, qreal width) const;

    SidebarModel *m_model;
    SidebarSpinner *m_spinner;
    const SidebarRowMotion *m_motion;
    mutable QHash<QString, Elided> m_elided;
};
