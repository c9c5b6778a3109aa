#include "platform/StoreProblems.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <utility>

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

void StoreProblems::saveEnded(const QString &path, const QString &error)
{
    {
        QMutexLocker lock(&m_mutex);
        if (error.isEmpty()) {
            m_failing.remove(path);
            return;
        }
        if (m_failing.contains(path))
            return;
        m_failing.insert(path);
        m_saveFailures.append({path, error});
    }
    emit reported();
}

void StoreProblems::setAside(const QString &path, const QString &asidePath, const QString &reason)
{
    {
        QMutexLocker lock(&m_mutex);
        m_setAside.append({path, asidePath, reason});
    }
    emit reported();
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
