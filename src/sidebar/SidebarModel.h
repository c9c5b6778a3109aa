// SidebarModel: the source sidebar's rows as a list model, and which row
// shows the library's selection.
//
// setRows() turns a new build into row changes, never a reset: rows whose
// key is gone are removed, new keys inserted where they belong, rows whose
// key stays but whose content changed get dataChanged. Rows keep their order
// from build to build (a row that moved is removed and inserted again).
//
// The highlight is the first row whose tag equals the selection given to
// setSelection(); none when no row shows it (a closed group, a removed row).
// The model never writes the library's selection.
//
// The delegate reads rows through row(); data() gives the label, tooltip and
// a few roles for tests and accessibility. Main thread only.
#pragma once

#include "sidebar/SidebarRow.h"

#include <QAbstractListModel>
#include <QList>

class SidebarModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { KeyRole = Qt::UserRole + 1, SelectedRole, KindRole };

    explicit SidebarModel(QObject *parent = nullptr);

    const QList<SidebarRow> &rows() const { return m_rows; }
    // Row `index`; call with a valid row only.
    const SidebarRow &row(int index) const { return m_rows.at(index); }
    void setRows(const QList<SidebarRow> &rows);

    const SidebarSelection &selection() const { return m_selection; }
    void setSelection(const SidebarSelection &selection);
    // The highlighted row, -1 for none.
    int selectedRow() const { return m_selectedRow; }
    // The first row tagged `tag`, -1 for none.
    int rowOf(const SidebarSelection &tag) const;
    int rowOfKey(const QString &key) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void removeRun(int first, int last);
    void updateSelectedRow();
    void emitChanged(const QList<int> &rows);

    QList<SidebarRow> m_rows;
    SidebarSelection m_selection;
    int m_selectedRow = -1;
};
