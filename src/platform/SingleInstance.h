// SingleInstance: one running instance of the application per user session.
// Two instances on one home would each write their whole folder list,
// collections and settings over the other's, so a second launch (a second
// click on the launcher) hands over to the first and ends.
//
// The first instance owns a unique name on the session bus and serves the
// freedesktop Application interface's Activate there; a later launch calls
// Activate on it, which emits activationRequested() in the first, and ends
// with status 0. Where no session bus answers, the same through a lock file
// and a local socket in the runtime folder ($XDG_RUNTIME_DIR/Fontlark): the
// lock's holder listens on the socket. A crashed instance blocks nothing: the
// bus drops its name with its connection, and a lock whose process is gone
// is taken over.
//
// A relaunch (the settings import starts a new instance and quits) waits for
// the old instance to end instead of handing over to it.
//
// Main thread only. Keep the object for the life of the process: the name
// or the lock goes with it.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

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
    // that is not connected means there is none. `runtimeFolder`: where the
    // lock and the socket go without a bus; empty: DataPaths::temporary().
    explicit SingleInstance(QDBusConnection bus, QString runtimeFolder = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes this instance's place, or hands over to the instance that holds
    // it. `waitMs`: how long a holder may take to end before this one hands
    // over to it (a relaunch waits; a launch does not). Where neither the
    // bus nor the runtime folder can be used, nothing can be coordinated and
    // the answer is primary. Call once.
    Claim claim(int waitMs = 0);

    // How this instance holds its place (for tests): "bus", "lock", or empty.
    QString holding() const;

signals:
    // Another launch asked this instance to come forward.
    void activationRequested();

private:
    std::optional<Claim> claimOnBus(int waitMs);
    Claim claimInFolder(const QString &folder, int waitMs);
    void serveConnection();

    QDBusConnection m_bus;
    QString m_runtimeFolder;
    bool m_ownsName = false;
    std::unique_ptr<QLockFile> m_lock;     // held while this is the primary without a bus
    std::unique_ptr<QLocalServer> m_server; // listens beside the lock
};
