#include "platform/text/LoadTurns.h"

bool LoadTurns::hasRoom(const Turn &turn) const
{
    return m_mounts.value(turn.mount) < turn.mountLimit
           && (turn.place.isEmpty() || m_places.value(turn.place) < turn.placeLimit);
}

bool LoadTurns::take(const Turn &turn)
{
    if (!hasRoom(turn))
        return false;
    ++m_mounts[turn.mount];
    if (!turn.place.isEmpty())
        ++m_places[turn.place];
    return true;
}

void LoadTurns::wait(const Turn &turn, std::function<void()> work)
{
    m_waiting[turn.mount].push_back({turn, std::move(work)});
}

std::function<void()> LoadTurns::release(const Turn &turn)
{
    if (--m_mounts[turn.mount] <= 0)
        m_mounts.remove(turn.mount);
    if (!turn.place.isEmpty() && --m_places[turn.place] <= 0)
        m_places.remove(turn.place);
    const auto waiting = m_waiting.find(turn.mount);
    if (waiting == m_waiting.end())
        return {};
    // Only this mount's work can have gained room. Those of a full place
    // are passed over: a place that hangs holds nothing of its neighbours.
    for (auto next = waiting->end(); next != waiting->begin();) {
        --next;
        if (!take(next->turn))
            continue;
        std::function<void()> work = std::move(next->work);
        waiting->erase(next);
        if (waiting->empty())
            m_waiting.erase(waiting);
        return work;
    }
    return {};
}
