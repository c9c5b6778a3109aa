// UniqueIds: each id once. Stored lists tell their entries apart by id (a
// row, a badge's count, a deletion): an entry read with an earlier entry's
// id gets an id of its own, so that acting on one never takes the other with
// it.
//
// One per list being read; not shared between threads.
#pragma once

#include <QSet>
#include <QUuid>

class UniqueIds
{
public:
    // Gives `id` a new value when an earlier entry had it; true when it did.
    bool renewRepeat(QUuid &id)
    {
        const bool repeated = m_seen.contains(id);
        if (repeated)
            id = QUuid::createUuid();
        m_seen.insert(id);
        return repeated;
    }

private:
    QSet<QUuid> m_seen;
};
