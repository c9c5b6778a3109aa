/*
 * Each Call adds its start time to a set that all copies share and removes it when it ends;
 * isWaiting() measures how long the oldest call still recorded has run.
 */
#include "platform/FileWaits.h"

FileWaits::FileWaits() : m_state(std::make_shared<State>()) {}

FileWaits::Call::Call(const FileWaits &waits) : m_waits(waits)
{
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(m_waits.m_state->mutex);
    // A multiset keeps calls begun at the same instant apart, and the iterator kept here lets the
    // destructor erase only this call's entry.
    m_begun = m_waits.m_state->begun.insert(now);
}

FileWaits::Call::~Call()
{
    const std::lock_guard lock(m_waits.m_state->mutex);
    m_waits.m_state->begun.erase(m_begun);
}

bool FileWaits::isWaiting(std::chrono::milliseconds quiet) const
{
    std::chrono::steady_clock::time_point oldest;
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->begun.empty())
            return false;
        oldest = *m_state->begun.begin();
    }
    return std::chrono::steady_clock::now() - oldest >= quiet;
}
