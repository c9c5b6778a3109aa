// StoreProblems: what the data stores meet that the user must hear of but
// that a store cannot show: a save that failed, and a damaged file that was
// set aside. The stores live in libraries without widgets; the application
// turns what gathers here into alerts.
//
// A failed save is kept once per episode: the first failure of a file is
// kept, and the next ones are not until a save of that file has worked
// again, so a disk that stays full does not repeat the alert at every change.
// Every set-aside file is kept.
//
// One instance for the process (instance()). Every member may be called
// from any thread; reported() is emitted on the thread that reported, so a
// receiver on the main thread gets it queued.
#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

class StoreProblems : public QObject
{
    Q_OBJECT

public:
    struct SaveFailure
    {
        QString path;  // the file that could not be written
        QString error; // why
    };

    struct SetAside
    {
        QString path;      // where the file was
        QString asidePath; // where it is now
        QString reason;    // why it could not be used
    };

    static StoreProblems &instance();

    // A save of the file at `path` ended; an empty `error` means it worked.
    void saveEnded(const QString &path, const QString &error);
    // The damaged file at `path` now lies at `asidePath`.
    void setAside(const QString &path, const QString &asidePath, const QString &reason);

    // What was kept since the last call, oldest first; the lists are emptied.
    QList<SaveFailure> takeSaveFailures();
    QList<SetAside> takeSetAside();

signals:
    // Something was kept for the take functions.
    void reported();

private:
    StoreProblems() = default;

    QMutex m_mutex;
    QSet<QString> m_failing; // files whose last save failed and was kept
    QList<SaveFailure> m_saveFailures;
    QList<SetAside> m_setAside;
};
