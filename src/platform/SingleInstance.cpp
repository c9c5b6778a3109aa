#include "platform/SingleInstance.h"

#include "platform/DataPaths.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>

namespace {

// How long a launch waits for the running instance to answer. Normally it
// answers at once; a holder still making its window answers when its event
// loop runs.
constexpr int s_answerMs = 10000;

// What a launch says on the socket, and what the holder answers.
const QByteArray s_request = QByteArrayLiteral("activate\n");
const QByteArray s_answer = QByteArrayLiteral("ok\n");

const QString s_applicationInterface = QStringLiteral("org.freedesktop.Application");

void warn(const QString &line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

} // namespace

// The freedesktop Application interface, as far as a second launch uses it.
// Its method names are the interface's.
class ApplicationAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationAdaptor(SingleInstance *instance) : QDBusAbstractAdaptor(instance), m_instance(instance) {}

public slots:
    // `platformData` (a startup id, an activation token) is not used: Qt
    // raises the window as well as it can without them.
    void Activate(const QVariantMap &platformData)
    {
        Q_UNUSED(platformData);
        emit m_instance->activationRequested();
    }

private:
    SingleInstance *m_instance;
};

QString SingleInstance::busName()
{
    return QStringLiteral("org.fontlark.Fontlark");
}

QString SingleInstance::objectPath()
{
    return QStringLiteral("/org/fontlark/Fontlark");
}

QString SingleInstance::relaunchArgument()
{
    return QStringLiteral("--relaunched");
}

SingleInstance::SingleInstance(QDBusConnection bus, QString runtimeFolder, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_runtimeFolder(std::move(runtimeFolder))
{
}

SingleInstance::~SingleInstance()
{
    if (m_ownsName) {
        m_bus.unregisterService(busName());
        m_bus.unregisterObject(objectPath());
    }
    // The server first: closing it removes the socket before the lock that
    // guards it is released.
    m_server.reset();
    m_lock.reset();
}

QString SingleInstance::holding() const
{
    if (m_ownsName)
        return QStringLiteral("bus");
    return m_lock ? QStringLiteral("lock") : QString();
}

SingleInstance::Claim SingleInstance::claim(int waitMs)
{
    if (const std::optional<Claim> onBus = claimOnBus(waitMs))
        return *onBus;
    const QString folder = m_runtimeFolder.isEmpty() ? DataPaths::temporary() : m_runtimeFolder;
    if (folder.isEmpty()) {
        warn(QStringLiteral("No session bus and no runtime folder: another instance of Fontlark cannot be found."));
        return Claim::primary;
    }
    return claimInFolder(folder, waitMs);
}

std::optional<SingleInstance::Claim> SingleInstance::claimOnBus(int waitMs)
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return std::nullopt;
    // Served before the name is ours, so that an Activate never finds the
    // name without its object.
    auto *adaptor = new ApplicationAdaptor(this);
    if (!m_bus.registerObject(objectPath(), this, QDBusConnection::ExportAdaptors)) {
        delete adaptor;
        return std::nullopt;
    }
    const QDeadlineTimer deadline(waitMs);
    // Twice at most: a holder may end between our request for the name and
    // our call, and then the name is ours to take.
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (;;) {
            const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_bus.interface()->registerService(
                busName(), QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
            if (!reply.isValid()) {
                // A bus that does not hand out names is no bus to coordinate on.
                m_bus.unregisterObject(objectPath());
                delete adaptor;
                return std::nullopt;
            }
            if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
                m_ownsName = true;
                return Claim::primary;
            }
            if (deadline.hasExpired())
                break;
            QThread::msleep(100);
        }
        QDBusMessage activate =
            QDBusMessage::createMethodCall(busName(), objectPath(), s_applicationInterface, QStringLiteral("Activate"));
        activate << QVariantMap();
        const QDBusMessage answer = m_bus.call(activate, QDBus::Block, s_answerMs);
        if (answer.type() == QDBusMessage::ReplyMessage)
            break;
        if (answer.errorName() != QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")
            && answer.errorName() != QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"))
            return Claim::unanswered;
        if (attempt == 1)
            return Claim::unanswered;
    }
    m_bus.unregisterObject(objectPath());
    delete adaptor;
    return Claim::handedOver;
}

SingleInstance::Claim SingleInstance::claimInFolder(const QString &folder, int waitMs)
{
    const QString socketPath = folder + QStringLiteral("/instance.socket");
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral("/instance.lock"));
    // Held for as long as the instance runs: stale only when its process is
    // gone (QLockFile checks), never because of its age.
    lock->setStaleLockTime(0);
    if (lock->tryLock(waitMs)) {
        m_lock = std::move(lock);
        m_server = std::make_unique<QLocalServer>();
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        // A socket left behind by a crashed holder would refuse the listen;
        // with the lock held, nobody else listens there.
        QLocalServer::removeServer(socketPath);
        if (!m_server->listen(socketPath))
            warn(QStringLiteral("Fontlark cannot listen at %1: %2").arg(socketPath, m_server->errorString()));
        connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::serveConnection);
        return Claim::primary;
    }
    if (lock->error() != QLockFile::LockFailedError) {
        // The folder cannot hold a lock: there is nothing to coordinate with,
        // and refusing to start would help nobody.
        warn(QStringLiteral("Fontlark cannot lock %1: another instance cannot be found.").arg(lock->fileName()));
        return Claim::primary;
    }

    // The holder listens right after it takes the lock; a moment may pass
    // in between.
    const QDeadlineTimer deadline(s_answerMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return Claim::unanswered;
        QThread::msleep(50);
    }
    socket.write(s_request);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return Claim::unanswered;
    QByteArray answer;
    while (answer.size() < s_answer.size() && socket.waitForReadyRead(int(deadline.remainingTime())))
        answer += socket.read(s_answer.size() - answer.size());
    return answer == s_answer ? Claim::handedOver : Claim::unanswered;
}

void SingleInstance::serveConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto readRequest = [this, socket] {
            if (socket->bytesAvailable() < s_request.size())
                return;
            // Anything but the request is answered by closing.
            if (socket->read(s_request.size()) == s_request) {
                socket->write(s_answer);
                emit activationRequested();
            }
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequest);
        // A client that says nothing is not kept waiting for.
        QTimer::singleShot(s_answerMs, socket, [socket] { socket->abort(); });
        readRequest();
    }
}

#include "SingleInstance.moc"
