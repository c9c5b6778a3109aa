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
// A crashed instance blocks nothing: the bus drops its name with its
// connection, and a lock whose process is gone is taken over; so is a lock
// left by another machine that shares the home once the file system no
// longer holds it for that machine's process.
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
class QLockFile;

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
    // bus nor the lock folder can be used, nothing can be coordinated and
    // the answer is primary. Call once.
    Claim claim(int waitMs = 0);

    // How this instance holds its place (for tests): "bus", "lock", both or
    // neither.
    QStringList holding() const;

signals:
    // Another launch asked this instance to come forward.
    void activationRequested();

private:
    // The name's outcome: primary when the name is now ours, nothing
    // without a bus.
    std::optional<Claim> claimOnBus(const QDeadlineTimer &deadline);
    void releaseName();
    Claim claimLock(const QDeadlineTimer &deadline);
    void listen(const QString &lockFolder);
    static Claim handOverThroughSocket(const QString &lockFolder);
    void serveConnection();

    QDBusConnection m_bus;
    QString m_lockFolder;
    QString m_runtimeFolder;
    bool m_ownsName = false;
    std::unique_ptr<QLockFile> m_lock;      // held while this is the primary
    std::unique_ptr<QLocalServer> m_server; // listens while the lock is held
    QString m_addressFile;                  // says where m_server listens
};
