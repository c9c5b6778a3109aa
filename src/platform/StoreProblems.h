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
// A failed save is also owed: the store hands over a way to save the file
// again (what it holds now, or what failed), and every file whose last save
// failed is saved again soon after any store saves one of its own (a change
// somewhere), and when saveAgain() is called (at quit), so that a change is
// not lost merely because its own store did not change again after the disk
// had room. A save made again does not itself set off more.
//
// One instance for the process (instance()). Every member may be called
// from any thread; reported() is emitted on the thread that reported, so a
// receiver on the main thread gets it queued. The saves made again after a
// change run on the main thread.
#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>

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

    // Saves a file once more, reporting the outcome with saveEnded() as any
    // save does. False when nothing is left that could save it (its store
    // is gone): the failure is then forgotten.
    using SaveAgain = std::function<bool()>;

    static StoreProblems &instance();

    // A save of the file at `path` ended; an empty `error` means it worked.
    // On a failure, `again` saves the file again later (none: it is not
    // saved again from here).
    void saveEnded(const QString &path, const QString &error, SaveAgain again = {});
    // The damaged file at `path` now lies at `asidePath`.
    void setAside(const QString &path, const QString &asidePath, const QString &reason);

    // Saves again, on the calling thread, every file whose last save failed.
    // Returns once every save has ended.
    void saveAgain();
    // The files whose last save failed, with the latest error, by path.
    QList<SaveFailure> failing() const;

    // What was kept since the last call, oldest first; the lists are emptied.
    QList<SaveFailure> takeSaveFailures();
    QList<SetAside> takeSetAside();

    // Forgets everything, the files still owed too (tests start afresh).
    void resetForTesting();

signals:
    // Something was kept for the take functions.
    void reported();

private:
    StoreProblems() = default;
    // Saves again the files due after another store saved a change.
    void saveAgainAfterChange();
    // Saves again the files due, or every file that owes a save.
    void saveAgainOf(bool dueOnly);

    struct Owed
    {
        QString error;
        SaveAgain again;
        bool due = false; // another store saved since this save failed
    };

    mutable QMutex m_mutex;
    QHash<QString, Owed> m_failing; // files whose last save failed
    bool m_saveAgainQueued = false; // saveAgainAfterChange() is on its way
    QList<SaveFailure> m_saveFailures;
    QList<SetAside> m_setAside;
};
