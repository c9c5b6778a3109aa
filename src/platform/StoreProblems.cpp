#include "platform/StoreProblems.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <algorithm>
#include <utility>

namespace {

// Set while saveAgain() runs the saves on this thread: what they report is
// no change of a store's own, and sets off nothing more.
thread_local bool t_savingAgain = false;

} // namespace

StoreProblems &StoreProblems::instance()
{
    // Never destroyed: a writer thread may still report while the process
    // ends. It belongs to the main thread whichever thread made it, so that
    // it outlives a writer thread that was first to report.
    static StoreProblems *s_instance = [] {
        auto *problems = new StoreProblems;
        if (QCoreApplication *app = QCoreApplication::instance())
            problems->moveToThread(app->thread());
        return problems;
    }();
    return *s_instance;
}

void StoreProblems::saveEnded(const QString &path, const QString &error, SaveAgain again)
{
    bool told = false;
    bool queue = false;
    {
        QMutexLocker lock(&m_mutex);
        if (error.isEmpty()) {
            m_failing.remove(path);
        } else {
            const bool first = !m_failing.contains(path);
            m_failing.insert(path, {error, std::move(again), false});
            if (first) {
                m_saveFailures.append({path, error});
                told = true;
            }
        }
        if (!t_savingAgain) {
            // A store saved a change of its own: the others that owe a save
            // try again too, once the caller has gone on.
            for (auto it = m_failing.begin(); it != m_failing.end(); ++it)
                if (it.key() != path && it->again && !it->due)
                    it->due = queue = true;
            queue = queue && !m_saveAgainQueued;
            m_saveAgainQueued = m_saveAgainQueued || queue;
        }
    }
    if (told)
        emit reported();
    if (queue)
        QMetaObject::invokeMethod(this, &StoreProblems::saveAgainAfterChange, Qt::QueuedConnection);
}

void StoreProblems::setAside(const QString &path, const QString &asidePath, const QString &reason)
{
    {
        QMutexLocker lock(&m_mutex);
        m_setAside.append({path, asidePath, reason});
    }
    emit reported();
}

void StoreProblems::saveAgain()
{
    saveAgainOf(false);
}

void StoreProblems::saveAgainAfterChange()
{
    saveAgainOf(true);
}

void StoreProblems::saveAgainOf(bool dueOnly)
{
    QList<std::pair<QString, SaveAgain>> owed;
    {
        QMutexLocker lock(&m_mutex);
        if (dueOnly)
            m_saveAgainQueued = false;
        for (auto it = m_failing.begin(); it != m_failing.end(); ++it) {
            if (it->again && (it->due || !dueOnly))
                owed.append({it.key(), it->again});
            it->due = false;
        }
    }
    const bool outer = !t_savingAgain;
    t_savingAgain = true;
    for (const auto &[path, again] : std::as_const(owed)) {
        if (!again()) {
            QMutexLocker lock(&m_mutex);
            m_failing.remove(path);
        }
    }
    if (outer)
        t_savingAgain = false;
}

QList<StoreProblems::SaveFailure> StoreProblems::failing() const
{
    QMutexLocker lock(&m_mutex);
    QList<SaveFailure> failures;
    for (auto it = m_failing.cbegin(); it != m_failing.cend(); ++it)
        failures.append({it.key(), it->error});
    std::sort(failures.begin(), failures.end(),
              [](const SaveFailure &a, const SaveFailure &b) { return a.path < b.path; });
    return failures;
}

QList<StoreProblems::SaveFailure> StoreProblems::takeSaveFailures()
{
    QMutexLocker lock(&m_mutex);
    return std::exchange(m_saveFailures, {});
}

QList<StoreProblems::SetAside> StoreProblems::takeSetAside()
{
    QMutexLocker lock(&m_mutex);
    return std::exchange(m_setAside, {});
}

void StoreProblems::resetForTesting()
{
    QMutexLocker lock(&m_mutex);
    m_failing.clear();
    m_saveFailures.clear();
    m_setAside.clear();
}
