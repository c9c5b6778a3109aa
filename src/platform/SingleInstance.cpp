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
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// What names the lock's folder in the runtime folder: one runtime folder may
// serve homes (or configuration folders) of their own.
QString keyOf(const QString &lockFolder)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(lockFolder), QCryptographicHash::Sha256).toHex().left(16));
}

// What the lock file says of its holder. The first lines are those
// QLockFile wrote, so a file an earlier version left is read the same way.
struct Record
{
    qint64 pid = 0;
    QString name; // the program's file name
    QString host;
    QByteArray machine;
    QByteArray boot;
    QByteArray pidSpace; // the process namespace `pid` is counted in

    bool operator==(const Record &) const = default;
};

QByteArray linkTarget(const QString &link)
{
    char target[4096];
    const ssize_t size = ::readlink(QFile::encodeName(link).constData(), target, sizeof target);
    return size > 0 && size_t(size) < sizeof target ? QByteArray(target, size) : QByteArray();
}

// The file name of the program process `pid` runs; empty where it cannot be
// read (another user's process).
QString programOf(qint64 pid)
{
    QString target = QFile::decodeName(linkTarget(QStringLiteral("/proc/%1/exe").arg(pid)));
    // A program replaced on disk while it runs (an upgrade) is still itself.
    target.remove(QStringLiteral(" (deleted)"));
    return target.section(QLatin1Char('/'), -1);
}

// The namespace of processes that `process` ("self", or a process id) is
// counted in; empty where it cannot be read (another user's process).
QByteArray pidSpaceOf(const QString &process)
{
    return linkTarget(QStringLiteral("/proc/%1/ns/pid").arg(process));
}

Record ourRecord()
{
    const qint64 pid = ::getpid();
    return {pid,
            programOf(pid),
            QSysInfo::machineHostName(),
            QSysInfo::machineUniqueId(),
            QSysInfo::bootUniqueId(),
            pidSpaceOf(QStringLiteral("self"))};
}

QByteArray bytesOf(const Record &record)
{
    return QByteArray::number(record.pid) + '\n' + record.name.toUtf8() + '\n' + record.host.toUtf8() + '\n'
        + record.machine + '\n' + record.boot + '\n' + record.pidSpace + '\n';
}

// Whether a process of ours still runs in the process namespace `space`. A
// namespace ends with its first process, and every other one with it.
bool runsIn(const QByteArray &space)
{
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return std::any_of(processes.cbegin(), processes.cend(), [&space](const QString &process) {
        return process.front().isDigit() && pidSpaceOf(process) == space;
    });
}

Record readRecord(int fd)
{
    char buffer[1024];
    const ssize_t size = ::pread(fd, buffer, sizeof buffer, 0);
    if (size <= 0)
        return {};
    const QList<QByteArray> lines = QByteArray(buffer, size).split('\n');
    Record record;
    record.pid = lines.value(0).trimmed().toLongLong();
    record.name = QString::fromUtf8(lines.value(1));
    record.host = QString::fromUtf8(lines.value(2));
    record.machine = lines.value(3);
    record.boot = lines.value(4);
    record.pidSpace = lines.value(5);
    return record;
}

// Information only: failing to write it (a full disk, a folder opened
// read-only) changes nothing.
void writeRecord(int fd, const Record &record)
{
    const QByteArray bytes = bytesOf(record);
    if (::ftruncate(fd, 0) == 0)
        (void)::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0);
}

// Where the file system cannot lock, whether the holder a record names still
// runs. Only a holder on this machine can be judged; one of another machine
// (a home shared over the network) holds its place. The machine id decides,
// not the host name: cloned systems and the default name share one.
bool recordedHolderRuns(const Record &holder)
{
    if (holder.pid <= 0)
        return false;
    const Record self = ourRecord();
    const bool thisMachine = !holder.machine.isEmpty() && !self.machine.isEmpty()
        ? holder.machine == self.machine
        : holder.host.isEmpty() || holder.host == self.host;
    if (!thisMachine)
        return true;
    if (!holder.boot.isEmpty() && !self.boot.isEmpty() && holder.boot != self.boot)
        return false;
    // A holder in a sandbox counted its id in a namespace of its own, which
    // this launch may not see into: that namespace runs or it does not (from
    // inside another sandbox, a namespace outside it is not seen, and its
    // holder is taken for gone).
    if (!holder.pidSpace.isEmpty() && !self.pidSpace.isEmpty() && holder.pidSpace != self.pidSpace)
        return runsIn(holder.pidSpace);
    // A sandbox gives each launch the same low process id: the holder it
    // names is this launch.
    if (holder.pid == self.pid)
        return false;
    if (::kill(pid_t(holder.pid), 0) != 0 && errno == ESRCH)
        return false;
    // The id went to another program since.
    const QString program = programOf(holder.pid);
    return program.isEmpty() || holder.name.isEmpty() || program == holder.name;
}

// What one try at the lock found.
struct LockTry
{
    enum Outcome { taken, held, unusable } outcome = unusable;
    int fd = -1;       // taken: the locked file or folder
    QString path;      // taken or held: what was locked, or the claim that holds the place
    QString claims;    // taken where the file system cannot lock: the stem of the claims
    quint64 claim = 0; // and the claim that holds the place
};

// The errors of a file system that has no locks (or none for a file opened
// read-only, as NFS).
bool cannotLock(int error)
{
    return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == EBADF;
}

int lockOnce(int fd)
{
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

int openFile(const QString &path, int flags)
{
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Where the file system cannot lock, the place is held by claims beside the
// lock: files "<stem><n>" whose number only grows, the highest naming the
// holder in a record (empty: nobody). A launch takes the place by making the
// next number with link(), which makes a name only where none is, and does
// so atomically even on NFS: of launches that judge the same claim gone or
// free at once, one makes the next and the others find it there, held. A
// holder leaves by making the next number empty. Claims below the highest
// are let go, so a launch that makes one of their numbers again (it looked
// before they went) finds a higher one and gives way. Whatever else bears a
// claim's name (a folder, a FIFO, a link, a file this user cannot read) was
// not made here and names nobody: the claim below it decides, but its
// number is taken all the same, as link() cannot make a name where one is.
class Claims
{
public:
    explicit Claims(QString stem) : m_stem(std::move(stem)) {}

    // The place taken where the file system cannot lock: `fd` is the lock,
    // whose own record (written where the file system could lock, or by an
    // earlier version) holds the place as a claim does.
    LockTry take(int fd, const QString &lockPath) const
    {
        const QByteArray ours = bytesOf(ourRecord());
        // Each try that comes to nothing follows another launch's claim.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (recordedHolderRuns(readRecord(fd)))
                return {LockTry::held, -1, lockPath};
            const QList<quint64> numbers = this->numbers();
            const quint64 last = numbers.value(0);
            Holder holder = Holder::none;
            quint64 claim = 0;
            for (const quint64 number : numbers) {
                holder = holderOf(number);
                if (holder != Holder::notAClaim) {
                    claim = number;
                    break;
                }
            }
            // Let go since it was listed: a higher one was made.
            if (holder == Holder::removed)
                continue;
            if (holder == Holder::runs)
                return {LockTry::held, -1, path(claim)};
            switch (make(last + 1, ours)) {
            case Made::failed: return {};
            case Made::lost: continue;
            case Made::made: break;
            }
            // A claim of this number may have come and gone meanwhile, let
            // go below a higher one: that one holds the place.
            if (this->numbers().value(0) != last + 1) {
                ::unlink(QFile::encodeName(path(last + 1)).constData());
                continue;
            }
            letGoBelow(last + 1);
            return {LockTry::taken, fd, lockPath, m_stem, last + 1};
        }
        return {LockTry::held, -1, lockPath};
    }

    // Leaves the place the claim `number` holds, unless another launch took
    // it meanwhile.
    void leave(quint64 number) const
    {
        if (make(number + 1, {}) == Made::made)
            ::unlink(QFile::encodeName(path(number)).constData());
    }

private:
    QString path(quint64 number) const { return m_stem + QString::number(number); }

    // The numbers that bear a name here, whatever the name is, highest
    // first (value(0): the highest, 0 where none does).
    QList<quint64> numbers() const
    {
        QList<quint64> numbers;
        for (const QString &suffix : suffixes()) {
            if (const quint64 number = numberOf(suffix); number > 0)
                numbers.append(number);
        }
        std::sort(numbers.begin(), numbers.end(), std::greater<>());
        return numbers;
    }

    enum class Holder { runs, none, notAClaim, removed };

    // What the name of `number` says of the place: that its holder runs,
    // that nobody holds it, that it is not a claim, or that it was removed.
    // Never waits: a FIFO would keep open() until a writer came, and a link
    // is not followed, to a claim elsewhere or to nothing.
    Holder holderOf(quint64 number) const
    {
        const int fd = openFile(path(number), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
        if (fd < 0) {
            if (errno == ENOENT)
                return Holder::removed;
            // A link, a socket, or a file that is not this user's to read.
            if (errno == ELOOP || errno == ENXIO || errno == EACCES || errno == EPERM)
                return Holder::notAClaim;
            // A claim that cannot be read now (an I/O error) holds the place,
            // and is named.
            return Holder::runs;
        }
        struct stat status;
        const bool known = ::fstat(fd, &status) == 0;
        Holder holder = Holder::runs;
        if (known && !S_ISREG(status.st_mode))
            holder = Holder::notAClaim;
        else if (known && !recordedHolderRuns(readRecord(fd)))
            holder = Holder::none;
        ::close(fd);
        return holder;
    }

    enum class Made { made, lost, failed };

    // Makes the claim `number` holding `record`, where no claim of that
    // number is; lost where one is (or the draft was let go meanwhile);
    // failed where nothing can be written here.
    Made make(quint64 number, const QByteArray &record) const
    {
        // Written whole under a name of its own first, so that a claim is
        // never read half written. O_EXCL never follows a link.
        const QString draft = m_stem + s_draft
            + QStringLiteral("%1-%2").arg(::getpid()).arg(QRandomGenerator::global()->generate64(), 0, 16);
        const int fd = openFile(draft, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
        if (fd < 0)
            return Made::failed;
        Made made = Made::failed;
        if (::write(fd, record.constData(), size_t(record.size())) == record.size()) {
            const bool linked =
                ::link(QFile::encodeName(draft).constData(), QFile::encodeName(path(number)).constData()) == 0;
            const int error = errno;
            // NFS answers a link whose first answer was lost with EEXIST;
            // the draft's count of names tells.
            struct stat status;
            if (linked || (::fstat(fd, &status) == 0 && status.st_nlink == 2))
                made = Made::made;
            else if (error == EEXIST || error == ENOENT)
                made = Made::lost;
        }
        ::close(fd);
        ::unlink(QFile::encodeName(draft).constData());
        return made;
    }

    // Lets go the claims below `number`, and the drafts of launches killed
    // while they wrote one (a draft still being written is lost to its
    // launch, which looks again).
    void letGoBelow(quint64 number) const
    {
        for (const QString &suffix : suffixes()) {
            const quint64 other = numberOf(suffix);
            if ((other > 0 && other < number) || suffix.startsWith(s_draft))
                ::unlink(QFile::encodeName(m_stem + suffix).constData());
        }
    }

    // What follows the stem in the names of the claims and drafts there.
    QStringList suffixes() const
    {
        const QFileInfo stem(m_stem);
        // Folders too: they take a name as a claim does.
        QStringList names = QDir(stem.path()).entryList({stem.fileName() + u'*'},
                                                        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (QString &name : names)
            name.remove(0, stem.fileName().size());
        return names;
    }

    // The claim a suffix names; 0 where it names none.
    static quint64 numberOf(const QString &suffix)
    {
        bool ok = false;
        const quint64 number = suffix.toULongLong(&ok);
        return ok && QString::number(number) == suffix ? number : 0;
    }

    static constexpr QLatin1String s_draft{"new-"};
    QString m_stem; // the folder and the start of each claim's name
};

// Where the claims beside the lock file `lockFile` ("<name>.lock") go.
QString claimStem(const QString &lockFile)
{
    return lockFile.chopped(4) + QStringLiteral("claim.");
}

// Locks the open `fd` (closed unless taken). Where the file system cannot
// lock, the claims of `claimStem` decide.
LockTry lockOpen(int fd, const QString &path, const QString &claimStem)
{
    const int error = lockOnce(fd);
    if (error == 0)
        return {LockTry::taken, fd, path};
    LockTry found{error == EWOULDBLOCK ? LockTry::held : LockTry::unusable, -1, path};
    if (cannotLock(error))
        found = Claims(claimStem).take(fd, path);
    if (found.outcome != LockTry::taken)
        ::close(fd);
    return found;
}

// The instance's place, in the first of these that can lock: the lock file
// beside the settings; the same file read-only, where the folder cannot be
// written; the folder itself, where the file cannot be made either or is a
// link; a lock keyed by the folder in the runtime folder, where the
// configuration folder is not there at all. Each launch on one home takes
// the same way as long as the folder stays as it is. A lock file that is a
// link (dotfile managers link files into the folder) is never opened: what
// it leads to is not ours to write, nor to make.
LockTry tryLock(const QString &lockFolder, const QString &runtimeLock)
{
    const QString file = lockFolder + QStringLiteral("/instance.lock");
    const QString claims = claimStem(file);
    if (const int fd = openFile(file, O_RDWR | O_CREAT | O_NOFOLLOW); fd >= 0)
        return lockOpen(fd, file, claims);
    if (const int fd = openFile(file, O_RDONLY | O_NONBLOCK | O_NOFOLLOW); fd >= 0) {
        if (LockTry found = lockOpen(fd, file, claims); found.outcome != LockTry::unusable)
            return found;
    } else if (const int fd = openFile(lockFolder, O_RDONLY | O_DIRECTORY); fd >= 0) {
        if (LockTry found = lockOpen(fd, lockFolder, claims); found.outcome != LockTry::unusable)
            return found;
    }
    if (runtimeLock.isEmpty())
        return {};
    if (const int fd = openFile(runtimeLock, O_RDWR | O_CREAT | O_NOFOLLOW); fd >= 0)
        return lockOpen(fd, runtimeLock, claimStem(runtimeLock));
    return {};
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
    releaseLock();
}

void SingleInstance::releaseLock()
{
    if (m_lockFd < 0)
        return;
    // Where the file system cannot lock, the lock's record holds the place
    // as well as the claim: it is cleared, unless another launch wrote its
    // own meanwhile. A lock the file system keeps goes with the file's
    // closing; the file stays, so that a launch never locks a file that is
    // being removed.
    if (m_claim > 0) {
        if (readRecord(m_lockFd) == ourRecord())
            (void)::ftruncate(m_lockFd, 0);
        Claims(m_claims).leave(m_claim);
    }
    ::close(m_lockFd);
    m_lockFd = -1;
}

QStringList SingleInstance::holding() const
{
    QStringList ways;
    if (m_ownsName)
        ways.append(QStringLiteral("bus"));
    if (m_lockFd >= 0)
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
    // A folder that cannot be made (a read-only or full disk) is locked
    // another way.
    QDir().mkpath(folder);
    const QString runtime = runtimeFolder();
    const QString runtimeLock = runtime.isEmpty()
        ? QString()
        : runtime + QStringLiteral("/instance-") + keyOf(folder) + QStringLiteral(".lock");
    for (;;) {
        const LockTry found = tryLock(folder, runtimeLock);
        if (found.outcome == LockTry::taken) {
            m_lockFd = found.fd;
            m_claims = found.claims;
            m_claim = found.claim;
            // Who holds it, for whoever looks at the file (and for earlier
            // versions, where the file system cannot lock); a folder or a
            // file that cannot be written says nothing.
            writeRecord(m_lockFd, ourRecord());
            listen(folder);
            return Claim::primary;
        }
        if (found.outcome == LockTry::unusable) {
            // Nothing to coordinate with beyond the bus, and refusing to start
            // would help nobody.
            warn(QStringLiteral("Fontlark cannot lock %1: another instance cannot be found.").arg(folder));
            return Claim::primary;
        }
        if (deadline.hasExpired()) {
            m_heldAt = found.path;
            return handOverThroughSocket(folder);
        }
        QThread::msleep(100);
    }
}

QString SingleInstance::runtimeFolder() const
{
    return m_runtimeFolder.isEmpty() ? DataPaths::temporary() : m_runtimeFolder;
}

QString SingleInstance::socketPath(const QString &lockFolder) const
{
    const QString runtime = runtimeFolder();
    if (runtime.isEmpty())
        return {};
    return runtime + QStringLiteral("/instance-") + keyOf(lockFolder) + QStringLiteral(".socket");
}

void SingleInstance::listen(const QString &lockFolder)
{
    const QString socketPath = this->socketPath(lockFolder);
    if (socketPath.isEmpty()) {
        warn(QStringLiteral("Fontlark has no runtime folder to listen in: a later launch cannot reach it."));
        return;
    }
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
    // Launches from this runtime folder find the socket without it. A link
    // in its place goes first: QSaveFile would replace the file it leads to.
    const QString addressFile = lockFolder + QStringLiteral("/instance.address");
    if (QFileInfo(addressFile).isSymLink())
        QFile::remove(addressFile);
    QSaveFile address(addressFile);
    if (address.open(QIODevice::WriteOnly) && address.write(QFile::encodeName(socketPath)) >= 0 && address.commit())
        m_addressFile = address.fileName();
    else
        warn(QStringLiteral("Fontlark cannot write %1: a launch from another session cannot reach it.")
                 .arg(address.fileName()));
}

SingleInstance::Claim SingleInstance::handOverThroughSocket(const QString &lockFolder) const
{
    // The holder listens and writes its address right after it takes the
    // lock; a moment may pass in between, and until then an address a
    // crashed holder left may lead nowhere. Where the address cannot be
    // written (or read), the holder's socket is where this launch's own
    // would be, if the two share the runtime folder.
    const QDeadlineTimer deadline(s_answerMs);
    const QString ownSocket = socketPath(lockFolder);
    QFile addressFile(lockFolder + QStringLiteral("/instance.address"));
    QLocalSocket socket;
    const auto connectTo = [&](const QString &address) {
        if (address.isEmpty())
            return false;
        socket.connectToServer(address);
        return socket.waitForConnected(int(deadline.remainingTime()));
    };
    for (;;) {
        QString address;
        if (addressFile.open(QIODevice::ReadOnly)) {
            address = QFile::decodeName(addressFile.readAll());
            addressFile.close();
        }
        if (connectTo(address) || (address != ownSocket && connectTo(ownSocket)))
            break;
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
