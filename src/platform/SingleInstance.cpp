#include "platform/SingleInstance.h"

#include "platform/DataPaths.h"

#include <QCryptographicHash>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSaveFile>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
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

SingleInstance::SingleInstance(QDBusConnection bus, QString lockFolder, QString runtimeFolder, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_lockFolder(std::move(lockFolder))
    , m_runtimeFolder(std::move(runtimeFolder))
{
}

SingleInstance::~SingleInstance()
{
    if (m_ownsName)
        releaseName();
    // The server and its address first: closing the server removes the
    // socket before the lock that guards both is released.
    m_server.reset();
    if (!m_addressFile.isEmpty())
        QFile::remove(m_addressFile);
    m_lock.reset();
}

QStringList SingleInstance::holding() const
{
    QStringList ways;
    if (m_ownsName)
        ways.append(QStringLiteral("bus"));
    if (m_lock)
        ways.append(QStringLiteral("lock"));
    return ways;
}

SingleInstance::Claim SingleInstance::claim(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    const std::optional<Claim> onBus = claimOnBus(deadline);
    if (onBus && *onBus != Claim::primary)
        return *onBus;
    // The name alone is not enough: an instance started without this bus
    // (another session, a terminal without one) holds only the lock.
    const Claim inFolder = claimLock(deadline);
    if (inFolder != Claim::primary && m_ownsName)
        releaseName();
    return inFolder;
}

std::optional<SingleInstance::Claim> SingleInstance::claimOnBus(const QDeadlineTimer &deadline)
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

void SingleInstance::releaseName()
{
    m_bus.unregisterService(busName());
    m_bus.unregisterObject(objectPath());
    m_ownsName = false;
}

SingleInstance::Claim SingleInstance::claimLock(const QDeadlineTimer &deadline)
{
    const QString folder = m_lockFolder.isEmpty() ? DataPaths::config() + QStringLiteral("/Fontlark") : m_lockFolder;
    if (!QDir().mkpath(folder)) {
        // Nothing to coordinate with beyond the bus, and refusing to start
        // would help nobody.
        warn(QStringLiteral("Fontlark cannot use %1: another instance cannot be found.").arg(folder));
        return Claim::primary;
    }
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral("/instance.lock"));
    // Held for as long as the instance runs: stale only when its process is
    // gone (QLockFile checks), never because of its age.
    lock->setStaleLockTime(0);
    bool locked = lock->tryLock(int(std::max<qint64>(deadline.remainingTime(), 0)));
    // A lock taken on another machine that shares this home can be judged by
    // neither its process nor its socket. The file system's own lock on the
    // file, which its holder keeps while it runs, decides: what a crashed or
    // restarted machine left behind is taken over.
    if (!locked && lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, application;
        if (lock->getLockInfo(&pid, &host, &application) && !host.isEmpty() && host != QSysInfo::machineHostName()
            && lock->removeStaleLockFile())
            locked = lock->tryLock(0);
    }
    if (locked) {
        m_lock = std::move(lock);
        listen(folder);
        return Claim::primary;
    }
    if (lock->error() != QLockFile::LockFailedError) {
        warn(QStringLiteral("Fontlark cannot lock %1: another instance cannot be found.").arg(lock->fileName()));
        return Claim::primary;
    }
    return handOverThroughSocket(folder);
}

void SingleInstance::listen(const QString &lockFolder)
{
    const QString runtime = m_runtimeFolder.isEmpty() ? DataPaths::temporary() : m_runtimeFolder;
    if (runtime.isEmpty()) {
        warn(QStringLiteral("Fontlark has no runtime folder to listen in: a later launch cannot reach it."));
        return;
    }
    // Named after the lock's folder: one runtime folder may serve homes
    // (or configuration folders) of their own.
    const QByteArray key =
        QCryptographicHash::hash(QFile::encodeName(lockFolder), QCryptographicHash::Sha256).toHex().left(16);
    const QString socketPath = runtime + QStringLiteral("/instance-") + QString::fromLatin1(key) + QStringLiteral(".socket");
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left behind by a crashed holder would refuse the listen;
    // with the lock held, nobody else listens there.
    QLocalServer::removeServer(socketPath);
    if (!m_server->listen(socketPath)) {
        warn(QStringLiteral("Fontlark cannot listen at %1: %2").arg(socketPath, m_server->errorString()));
        return;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::serveConnection);
    QSaveFile address(lockFolder + QStringLiteral("/instance.address"));
    if (address.open(QIODevice::WriteOnly) && address.write(QFile::encodeName(socketPath)) >= 0 && address.commit())
        m_addressFile = address.fileName();
    else
        warn(QStringLiteral("Fontlark cannot write %1: a later launch cannot reach it.").arg(address.fileName()));
}

SingleInstance::Claim SingleInstance::handOverThroughSocket(const QString &lockFolder)
{
    // The holder listens and writes its address right after it takes the
    // lock; a moment may pass in between, and until then an address a
    // crashed holder left may lead nowhere.
    const QDeadlineTimer deadline(s_answerMs);
    QFile addressFile(lockFolder + QStringLiteral("/instance.address"));
    QLocalSocket socket;
    for (;;) {
        QString address;
        if (addressFile.open(QIODevice::ReadOnly)) {
            address = QFile::decodeName(addressFile.readAll());
            addressFile.close();
        }
        if (!address.isEmpty()) {
            socket.connectToServer(address);
            if (socket.waitForConnected(int(deadline.remainingTime())))
                break;
        }
        if (deadline.hasExpired())
            return Claim::unanswered;
        QThread::msleep(50);
    }
    socket.write(s_request);
    // Writing may read the answer already: what has come is taken before
    // waiting for more, and what came with the holder's closing too.
    QByteArray answer;
    while (answer.size() < s_answer.size()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime()))) {
            answer += socket.read(s_answer.size() - answer.size());
            break;
        }
        answer += socket.read(s_answer.size() - answer.size());
    }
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
                // On its way before the window comes forward: the launch
                // waits for it, and this event loop may be busy for a while.
                socket->write(s_answer);
                socket->flush();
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
