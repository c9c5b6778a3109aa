// SingleInstance: one running instance of the application per home.
// Two instances on one home would each write their whole folder list,
// collections and settings over the other's, so a second launch (a second
// click on the launcher) hands over to the first and ends.
//
// Every instance holds a lock beside its settings ("instance.lock" in
// $XDG_CONFIG_HOME/Fontlark), whatever session it runs in: two sessions of
// one user may have neither a bus nor a runtime folder in common, but they
// share the home. The lock's holder listens on a local socket in its
// runtime folder ($XDG_RUNTIME_DIR/Fontlark) and writes where beside the
// lock ("instance.address"), so a later launch from any session can ask it
// to come forward. Where a session bus answers, the first instance also
// owns a unique name there and serves the freedesktop Application
// interface's Activate; a later launch on that bus calls Activate on it.
// Either way the first emits activationRequested(), and the later launch
// ends with status 0.
//
// The lock is the file system's lock (flock) on that file, which the kernel
// drops with its holder's process however it ends: a crash, a kill or a
// power cut leaves a file that blocks nothing, whatever process, host or
// machine it names (in a sandbox every launch may be process 1). What the
// file says (process, program, host, machine, boot and process namespace)
// is information only, except where the file system cannot lock (an NFS
// home without its lock service): there a launch takes the place by making
// a claim beside the lock ("instance.claim.<n>") with link(), which such
// file systems keep atomic, so that of launches at one moment exactly one
// takes it; the claim's words and the file's decide, and a holder of this
// machine whose process (or sandbox) is gone, or that names the launch
// itself, is taken over; one of another machine cannot be judged and holds
// its place. A configuration folder that cannot be written locks all the
// same: the file read-only, else the folder itself, else a lock keyed by
// that folder in the runtime folder. A lock file that is a link is never
// opened, so what it leads to is neither written nor made: the folder is
// locked instead. A launch that cannot read the holder's address looks for
// the socket where its own would be. A launch that finds the place held
// and nobody answering says where (heldAt()).
//
// A relaunch (the settings import starts a new instance and quits) waits for
// the old instance to end instead of handing over to it.
//
// Main thread only. Keep the object for the life of the process: the name
// and the lock go with it.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QDeadlineTimer;
class QLocalServer;

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        primary,    // this is the one instance: it serves activations from now on
        handedOver, // another instance runs and was asked to come forward: end now
        unanswered, // another instance holds the place but did not answer
    };

    // The bus name, "org.fontlark.Fontlark", and its object path.
    static QString busName();
    static QString objectPath();
    // The argument a relaunch passes to the new instance.
    static QString relaunchArgument();

    // `bus`: the session bus (QDBusConnection::sessionBus()); a connection
    // that is not connected means there is none. `lockFolder`: where the
    // lock and the holder's address go; empty: "Fontlark" in
    // DataPaths::config(). `runtimeFolder`: where the holder's socket goes;
    // empty: DataPaths::temporary().
    explicit SingleInstance(QDBusConnection bus, QString lockFolder = {}, QString runtimeFolder = {},
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes this instance's place, or hands over to the instance that holds
    // it. `waitMs`: how long a holder may take to end before this one hands
    // over to it (a relaunch waits; a launch does not). Where neither the
    // bus nor any lock can be used, nothing can be coordinated and the
    // answer is primary. Call once.
    Claim claim(int waitMs = 0);

    // How this instance holds its place (for tests): "bus", "lock", both or
    // neither.
    QStringList holding() const;

    // After a claim that found the lock held: the lock's file (or folder,
    // or the claim where the file system cannot lock) that another instance
    // holds, to tell the user. Empty when the bus decided or nothing was
    // held.
    QString heldAt() const { return m_heldAt; }

signals:
    // Another launch asked this instance to come forward.
    void activationRequested();

private:
    // The name's outcome: primary when the name is now ours, nothing
    // without a bus.
    std::optional<Claim> claimOnBus(const QDeadlineTimer &deadline);
    void releaseName();
    Claim claimLock(const QDeadlineTimer &deadline);
    QString runtimeFolder() const;
    QString socketPath(const QString &lockFolder) const;
    void listen(const QString &lockFolder);
    Claim handOverThroughSocket(const QString &lockFolder) const;
    void serveConnection();
    void releaseLock();

    QDBusConnection m_bus;
    QString m_lockFolder;
    QString m_runtimeFolder;
    bool m_ownsName = false;
    int m_lockFd = -1;                      // locked while this is the primary
    QString m_claims;                       // where the file system cannot lock: the claims beside the lock
    quint64 m_claim = 0;                    // and the claim that holds the place
    QString m_heldAt;                       // see heldAt()
    std::unique_ptr<QLocalServer> m_server; // listens while the lock is held
    QString m_addressFile;                  // says where m_server listens
};
