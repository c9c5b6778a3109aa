/*
 * Holds the sidebar rows and turns each new build into the fewest remove, insert and dataChanged
 * signals. setRows() maps new keys to positions and keeps the old rows whose new positions form a
 * longest increasing run. It removes the rest in contiguous runs from the end, then walks the new
 * list, inserting what is missing and replacing changed content. It finally refreshes the
 * highlight. m_selection is the tag last given, and m_selectedRow caches its first matching row;
 * both rebuilds and selection changes recompute it.
 */
#include "sidebar/SidebarModel.h"

#include <QHash>

#include <algorithm>

namespace {

// Marks the entries of `positions` that form a longest increasing run (not
// necessarily adjacent): the old rows that can stay where they are.
QList<bool> longestIncreasing(const QList<int> &positions)
{
    // Patience method with back links. `tails` stays sorted by the positions it points to, so
    // lower_bound finds where each entry extends a run. For example, positions [1,0,2] leave tails
    // at entries 1 and 2, and following the links from the last entry marks entries 1 and 2 as
    // kept.
    const qsizetype n = positions.size();
    QList<int> tails;          // index into positions of the smallest tail of each length
    QList<int> previous(n, -1);
    for (int i = 0; i < n; ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), positions.at(i),
                                         [&](int index, int value) { return positions.at(index) < value; });
        const qsizetype length = at - tails.begin();
        if (length > 0)
            previous[i] = tails.at(length - 1);
        if (at == tails.end())
            tails.append(i);
        else
            *at = i;
    }
    QList<bool> kept(n, false);
    for (int i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = previous.at(i))
        kept[i] = true;
    return kept;
}

} // namespace

SidebarModel::SidebarModel(QObject *parent) : QAbstractListModel(parent) {}

int SidebarModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SidebarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const SidebarRow &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return r.label;
    case Qt::ToolTipRole: return r.tooltip;
    case KeyRole: return r.key;
    // Computed from the cached highlight rather than stored on the row, so a selection change
    // needs no row rebuild.
    case SelectedRole: return index.row() == m_selectedRow;
    case KindRole: return int(r.kind);
    default: return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return Qt::NoItemFlags;
    // Headers can be clicked (they open and close) but never selected.
    const Qt::ItemFlags enabled = Qt::ItemIsEnabled;
    return m_rows.at(index.row()).selectable() ? enabled | Qt::ItemIsSelectable : enabled;
}

int SidebarModel::rowOf(const SidebarSelection &tag) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).tag == tag)
            return i;
    return -1;
}

int SidebarModel::rowOfKey(const QString &key) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).key == key)
            return i;
    return -1;
}

void SidebarModel::removeRun(int first, int last)
{
    beginRemoveRows(QModelIndex(), first, last);
    // Rows are removed only through runs signalled to the view, keeping view and model counts in
    // step.
    m_rows.remove(first, last - first + 1);
    endRemoveRows();
}

void SidebarModel::setRows(const QList<SidebarRow> &rows)
{
    QHash<QString, int> newPosition;
    newPosition.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        newPosition.insert(rows.at(i).key, i);

    // The old rows that stay: present in the new build, in an order that
    // agrees with it.
    QList<int> stayingOld;
    QList<int> positions;
    for (int i = 0; i < m_rows.size(); ++i) {
        const auto found = newPosition.constFind(m_rows.at(i).key);
        if (found != newPosition.cend()) {
            stayingOld.append(i);
            positions.append(*found);
        }
    }
    const QList<bool> inOrder = longestIncreasing(positions);
    QList<bool> keep(m_rows.size(), false);
    // Old rows outside the increasing run are dropped even though their key survives; the insert
    // pass puts them back at their new place. For example, old A B C D against new B A D E keeps B
    // and D, removes A and C, then inserts A before D and E at the end.
    for (int i = 0; i < stayingOld.size(); ++i)
        keep[stayingOld.at(i)] = inOrder.at(i);

    // Removals, from the end so the indexes ahead stay valid.
    for (int i = int(m_rows.size()) - 1; i >= 0;) {
        if (keep.at(i)) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !keep.at(first - 1))
            --first;
        removeRun(first, i);
        i = first - 1;
    }

    // m_rows is now a subsequence of `rows`: insert what lies between.
    QList<int> changed;
    for (int i = 0; i < rows.size();) {
        if (i < m_rows.size() && m_rows.at(i).key == rows.at(i).key) {
            // Same key but different content is replaced in place and reported, not removed and
            // re-inserted.
            if (!(m_rows.at(i) == rows.at(i))) {
                m_rows[i] = rows.at(i);
                changed.append(i);
            }
            ++i;
            continue;
        }
        // A null `next` means every kept row is already passed, so everything left in `rows` is
        // inserted in one run.
        const QString next = i < m_rows.size() ? m_rows.at(i).key : QString();
        int end = i;
        while (end < rows.size() && (next.isNull() || rows.at(end).key != next))
            ++end;
        beginInsertRows(QModelIndex(), i, end - 1);
        // Blank rows are inserted first and then overwritten, so the model holds the new content
        // before endInsertRows tells the view.
        m_rows.insert(i, end - i, SidebarRow());
        std::copy(rows.begin() + i, rows.begin() + end, m_rows.begin() + i);
        endInsertRows();
        i = end;
    }
    emitChanged(changed);
    // Runs last because removals and inserts shift indexes, so the cached highlight row may now be
    // stale.
    updateSelectedRow();
}

void SidebarModel::emitChanged(const QList<int> &rows)
{
    for (int i = 0; i < rows.size();) {
        int j = i;
        // `changed` is built in ascending order, so adjacent indexes merge. For example, [2,3,4,7]
        // sends dataChanged for 2–4 and then for 7–7.
        while (j + 1 < rows.size() && rows.at(j + 1) == rows.at(j) + 1)
            ++j;
        emit dataChanged(index(rows.at(i)), index(rows.at(j)));
        i = j + 1;
    }
}

void SidebarModel::setSelection(const SidebarSelection &selection)
{
    m_selection = selection;
    updateSelectedRow();
}

void SidebarModel::updateSelectedRow()
{
    const int now = rowOf(m_selection);
    if (now == m_selectedRow)
        return;
    const int before = m_selectedRow;
    m_selectedRow = now;
    // After removals the previous index may be past the end, and then no signal is sent for it.
    if (before >= 0 && before < m_rows.size())
        emit dataChanged(index(before), index(before), {SelectedRole});
    if (now >= 0)
        emit dataChanged(index(now), index(now), {SelectedRole});
}
