// FacetRows: the rows of one facet section of the Filters tab (styles,
// substyles, languages, authors, licences), painted in one widget: a
// library's hundreds of designers cost one widget, not hundreds. Each row
// shows an optional script badge, its label on one elided line and its
// family count, on an accent fill while lit; a click on a row emits
// activated() with its key. Rows are keyed by value, so a row keeps its
// place and lit state as counts change; setRows() with the rows shown
// changes nothing. Main thread only.
#pragma once

#include "fontfiles/Script.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class FacetRows : public QWidget
{
    Q_OBJECT

public:
    struct Row
    {
        QString key;
        QString label;
        int count = 0;
        std::optional<Script> script; // a badge before the label
        bool operator==(const Row &) const = default;
    };

    static constexpr int Spacing = 8;
    static constexpr int PaddingX = 8;
    static constexpr int PaddingY = 4;

    explicit FacetRows(QWidget *parent = nullptr);

    const QList<Row> &rows() const { return m_rows; }
    // Returns whether anything changed.
    bool setRows(const QList<Row> &rows);
    const std::optional<QString> &litKey() const { return m_lit; }
    void setLitKey(const std::optional<QString> &key);

    static int rowHeight();
    QRect rowRect(int index) const;
    // The row under `pos`, or -1 (between rows too).
    int rowAt(const QPoint &pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void activated(const QString &key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRect labelRect(int index) const;

    QList<Row> m_rows;
    std::optional<QString> m_lit;
    int m_pressed = -1;
};
