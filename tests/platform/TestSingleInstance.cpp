// One instance per home: on a session bus of the test's own, without a bus,
// and across sessions that share the home but not the bus or the runtime
// folder (the lock and the holder's address beside the settings, the socket
// in each session's runtime folder): a second launch hands over to the first
// and the first hears of it; a holder that crashed blocks nothing, nor does a
// lock another machine left; a relaunch waits for the old instance to end.
// A lock file never keeps a launch out once its holder is gone: not in
// sandboxes whose launches are all process 1, not on a file system without
// locks (a shim fails them), not when it names another machine of the same
// name; a configuration folder that is read-only or full still keeps two
// launches apart. Launches started in one instant give one primary, on a
// file system without locks too, where nothing else that bears a claim's
// name (a FIFO, a folder, a link) keeps a launch out or waiting. The files
// beside the settings are never written through a link. The other launches
// are this binary run again as a child.
#include "platform/SingleInstance.h"

#include "PrivateBus.h"
#include "ScratchFileSystem.h"
#include "Shims.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString claimText(SingleInstance::Claim claim)
{
    switch (claim) {
    case SingleInstance::Claim::primary: return QStringLiteral("primary");
    case SingleInstance::Claim::handedOver: return QStringLiteral("handedOver");
    case SingleInstance::Claim::unanswered: return QStringLiteral("unanswered");
    }
    return {};
}

// A connection that is not connected: no bus.
QDBusConnection noBus()
{
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/fontlark-test-bus"),
                                         QStringLiteral("fontlark-no-bus"));
}

// How a launch is started, beyond its bus and runtime folder.
struct Where
{
    QString lockFolder;     // the test's own when empty
    bool sandboxed = false; // in a process namespace of its own, as process 1
    bool noLocks = false;   // the lock folder's file system has no locks
};

// A line from standard input; false at its end.
bool readLine(int fd)
{
    char c;
    ssize_t got;
    while ((got = ::read(fd, &c, 1)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0 && c == '\n')
            return true;
    return false;
}

// The child's part: claims (on the session bus of its environment, or on
// none, with the lock folder and its own runtime folder) and prints the
// outcome, and where it found the place held when none answered; then, as
// the primary, `then` is "crash" (killed at once, holding its place), "end"
// (ends after a moment, as a relaunching instance does), "stay" (serves
// until it is ended) or "cued" (says "ready" and claims on a line from its
// standard input, so that launches can start in one instant; serves until
// that input closes, then ends normally).
int claimAndReport(const QByteArray &where, const QString &lockFolder, const QString &runtimeFolder,
                   const QByteArray &then, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SingleInstance instance(where == "bus" ? QDBusConnection::sessionBus() : noBus(), lockFolder, runtimeFolder);
    if (then == "cued") {
        std::printf("ready\n");
        std::fflush(stdout);
        if (!readLine(STDIN_FILENO))
            return 2;
    }
    const SingleInstance::Claim claim = instance.claim();
    std::printf("%s\n", qPrintable(claimText(claim)));
    if (claim == SingleInstance::Claim::unanswered)
        std::printf("%s\n", qPrintable(instance.heldAt()));
    std::fflush(stdout);
    if (claim != SingleInstance::Claim::primary)
        return claim == SingleInstance::Claim::handedOver ? 0 : 1;
    if (then == "crash")
        ::raise(SIGKILL);
    if (then == "end")
        QTimer::singleShot(500, &app, &QCoreApplication::quit);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    input.setEnabled(then == "cued");
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        if (!readLine(STDIN_FILENO))
            app.quit();
    });
    return app.exec();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    PrivateBus m_bus;
    PrivateBus m_otherBus; // another session's
    QTemporaryDir m_lockFolder; // beside the settings of the one home
    QTemporaryDir m_runtime;
    QTemporaryDir m_otherRuntime; // another session's
    int m_connections = 0;

    // A connection to the bus at `address`; none for an empty one.
    QDBusConnection connectionTo(const QString &address)
    {
        if (address.isEmpty())
            return noBus();
        return QDBusConnection::connectToBus(address, QStringLiteral("test-%1").arg(++m_connections));
    }

    // The parent's connection for the row: the private bus, or none.
    QDBusConnection connection(bool onBus) { return connectionTo(onBus ? m_bus.address() : QString()); }

    // Starts a launch on the bus at `busAddress` (none when empty) with the
    // runtime folder `runtime` (the test's own when empty).
    void startChildOn(QProcess &child, const QString &busAddress, const QString &then, const QString &runtime = {},
                      const Where &where = {})
    {
        const QString lockFolder = where.lockFolder.isEmpty() ? m_lockFolder.path() : where.lockFolder;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        if (!busAddress.isEmpty())
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        if (where.noLocks) {
            Shims::preload(environment, QStringLiteral(FL_FAILING_LOCKS));
            environment.insert(QStringLiteral("FL_NO_LOCKS_UNDER"), lockFolder);
        }
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral("--claim"),
                              busAddress.isEmpty() ? QStringLiteral("none") : QStringLiteral("bus"), lockFolder,
                              runtime.isEmpty() ? m_runtime.path() : runtime, then};
        if (where.sandboxed) {
            arguments.prepend(QCoreApplication::applicationFilePath());
            // --kill-child: a launch left running ends with the unshare.
            const QStringList sandbox{QStringLiteral("-Urpf"), QStringLiteral("--mount-proc"),
                                      QStringLiteral("--kill-child")};
            child.start(QStringLiteral("unshare"), sandbox + arguments);
        } else {
            child.start(QCoreApplication::applicationFilePath(), arguments);
        }
        QVERIFY(child.waitForStarted(60000));
    }

    // Ends a launch as `kill -9` does; in a sandbox, the launch is the child
    // of the `unshare` started, which ends with it.
    static void killOutright(QProcess &child, bool sandboxed)
    {
        qint64 pid = child.processId();
        if (sandboxed) {
            QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
            QVERIFY(children.open(QIODevice::ReadOnly));
            pid = children.readAll().trimmed().toLongLong();
            QVERIFY(pid > 0);
        }
        QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
        QVERIFY(ended(child));
    }

    // The claim a launch printed, and what it found held when none answered.
    static QStringList report(QProcess &child)
    {
        const QStringList lines =
            QString::fromLocal8Bit(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        return lines.isEmpty() ? QStringList{QString()} : lines;
    }

    // Starts a launch without a bus that claims on cue(), once it is ready.
    void startCued(QProcess &child, const Where &where)
    {
        startChildOn(child, QString(), QStringLiteral("cued"), QString(), where);
        QCOMPARE(firstLine(child), QStringLiteral("ready"));
    }

    static void cue(QProcess &child)
    {
        QCOMPARE(child.write("go\n"), 3);
        QVERIFY(child.waitForBytesWritten(60000));
    }

    void startChild(QProcess &child, bool onBus, const QString &then)
    {
        startChildOn(child, onBus ? m_bus.address() : QString(), then);
    }

    // The child has ended, or ends within the time. The event loop runs
    // meanwhile: a launch that hands over to this process waits for its
    // answer, which this process sends from its event loop.
    static bool ended(QProcess &child)
    {
        if (child.state() == QProcess::NotRunning)
            return true;
        QSignalSpy finished(&child, &QProcess::finished);
        return child.state() == QProcess::NotRunning || finished.wait(60000);
    }

    // The child's first line; its claim needs nothing of this process.
    static QString firstLine(QProcess &child)
    {
        while (!child.canReadLine() && child.waitForReadyRead(60000)) {
        }
        return QString::fromLocal8Bit(child.readLine()).trimmed();
    }

    void addRows()
    {
        QTest::addColumn<bool>("onBus");
        QTest::newRow("session bus") << true;
        QTest::newRow("no bus") << false;
    }

    static void skipWithout(const PrivateBus &bus)
    {
        if (bus.address().isEmpty())
            QSKIP(qPrintable(bus.error()));
    }

    // Why no sandbox can be made here; empty when one can.
    static QString whyNoSandbox()
    {
        static const QString why = [] {
            QProcess probe;
            probe.setProcessChannelMode(QProcess::MergedChannels);
            probe.start(QStringLiteral("unshare"),
                        {QStringLiteral("-Urpf"), QStringLiteral("--mount-proc"), QStringLiteral("true")});
            if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
                return QStringLiteral("unshare -Urpf --mount-proc cannot run here: ") + probe.errorString() + u' '
                    + QString::fromLocal8Bit(probe.readAll()).trimmed();
            return QString();
        }();
        return why;
    }

    // The process namespace of this process, as a record names it.
    static QByteArray pidSpaceOfThisProcess()
    {
        const QByteArray target = QFile::encodeName(QFile::symLinkTarget(QStringLiteral("/proc/self/ns/pid")));
        return target.mid(target.lastIndexOf('/') + 1);
    }

    // A record in the lock file (or a claim), in the lines the program writes.
    static void writeRecord(const QString &file, qint64 pid, const QString &program, const QByteArray &machine,
                            const QByteArray &boot, const QByteArray &pidSpace)
    {
        QFile lock(file);
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8()
                   + '\n' + machine + '\n' + boot + '\n' + pidSpace + '\n');
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_lockFolder.isValid());
        QVERIFY(m_runtime.isValid());
        QVERIFY(m_otherRuntime.isValid());
    }

    void init()
    {
        if (QByteArray(QTest::currentDataTag()) == "session bus")
            skipWithout(m_bus);
    }

    void secondLaunchHandsOver_data() { addRows(); }
    void secondLaunchHandsOver()
    {
        QFETCH(bool, onBus);
        SingleInstance first(connection(onBus), m_lockFolder.path(), m_runtime.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::primary);
        QCOMPARE(first.holding(), (onBus ? QStringList{QStringLiteral("bus"), QStringLiteral("lock")}
                                         : QStringList{QStringLiteral("lock")}));
        QSignalSpy asked(&first, &SingleInstance::activationRequested);

        for (int launch = 1; launch <= 2; ++launch) {
            QProcess second;
            startChild(second, onBus, QStringLiteral("stay"));
            // The first answers from its event loop, which the wait runs.
            QTRY_COMPARE_WITH_TIMEOUT(asked.count(), launch, 60000);
            QVERIFY(ended(second));
            QCOMPARE(QString::fromLocal8Bit(second.readAllStandardOutput()).trimmed(), QStringLiteral("handedOver"));
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
        }
    }

    // A holder that is busy right after it was asked (its window takes a
    // while to come forward) has sent its answer already: the launch does
    // not wait for the holder's event loop to turn.
    void busyHolderHasAnswered()
    {
        SingleInstance first(noBus(), m_lockFolder.path(), m_runtime.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::primary);
        QProcess second;
        bool endedWhileBusy = false;
        connect(&first, &SingleInstance::activationRequested, this,
                [&] { endedWhileBusy = second.waitForFinished(60000); }); // no event loop meanwhile
        startChild(second, false, QStringLiteral("stay"));
        QTRY_VERIFY_WITH_TIMEOUT(endedWhileBusy, 60000);
        QCOMPARE(QString::fromLocal8Bit(second.readAllStandardOutput()).trimmed(), QStringLiteral("handedOver"));
        QCOMPARE(second.exitCode(), 0);
    }

    void crashedHolderBlocksNothing_data() { addRows(); }
    void crashedHolderBlocksNothing()
    {
        QFETCH(bool, onBus);
        QProcess crashed;
        startChild(crashed, onBus, QStringLiteral("crash"));
        QCOMPARE(firstLine(crashed), QStringLiteral("primary"));
        QVERIFY(ended(crashed));
        QCOMPARE(crashed.exitStatus(), QProcess::CrashExit);
        // What it left behind: a lock, and an address that leads to a
        // socket nobody serves.
        QVERIFY(QFileInfo::exists(m_lockFolder.filePath(QStringLiteral("instance.lock"))));
        QVERIFY(QFileInfo::exists(m_lockFolder.filePath(QStringLiteral("instance.address"))));

        SingleInstance next(connection(onBus), m_lockFolder.path(), m_runtime.path());
        QCOMPARE(next.claim(), SingleInstance::Claim::primary);
        // And it serves the launches after it.
        QSignalSpy asked(&next, &SingleInstance::activationRequested);
        QProcess later;
        startChild(later, onBus, QStringLiteral("stay"));
        QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, 60000);
        QVERIFY(ended(later));
        QCOMPARE(later.exitCode(), 0);
    }

    // Sessions of one home need not share a bus or a runtime folder (a
    // terminal without the bus, another login): a launch from one still
    // hands over to the instance of another.
    void launchesFromOtherSessionsHandOver_data()
    {
        QTest::addColumn<QString>("firstBus");
        QTest::addColumn<QString>("secondBus");
        QTest::newRow("bus, then none") << QStringLiteral("bus") << QString();
        QTest::newRow("none, then bus") << QString() << QStringLiteral("bus");
        QTest::newRow("bus, then another bus") << QStringLiteral("bus") << QStringLiteral("other");
    }

    void launchesFromOtherSessionsHandOver()
    {
        QFETCH(QString, firstBus);
        QFETCH(QString, secondBus);
        const auto address = [this](const QString &bus) {
            return bus == QStringLiteral("bus") ? m_bus.address() : bus == QStringLiteral("other") ? m_otherBus.address() : QString();
        };
        skipWithout(m_bus);
        if (secondBus == QStringLiteral("other"))
            skipWithout(m_otherBus);

        SingleInstance first(connectionTo(address(firstBus)), m_lockFolder.path(), m_runtime.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::primary);
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        QProcess second;
        startChildOn(second, address(secondBus), QStringLiteral("stay"), m_otherRuntime.path());
        QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, 60000);
        QVERIFY(ended(second));
        QCOMPARE(QString::fromLocal8Bit(second.readAllStandardOutput()).trimmed(), QStringLiteral("handedOver"));
        QCOMPARE(second.exitCode(), 0);
        // The first still holds its place on its bus.
        if (!firstBus.isEmpty())
            QCOMPARE(first.holding(), (QStringList{QStringLiteral("bus"), QStringLiteral("lock")}));
    }

    // A home shared with another machine: a lock taken there cannot be
    // judged by its process. While its holder runs, the file system keeps
    // the lock for it and a launch here hands over through its address; a
    // lock that machine left behind (it crashed or restarted) is taken over.
    void lockFromAnotherMachine()
    {
        const QString lockFile = m_lockFolder.filePath(QStringLiteral("instance.lock"));
        const auto moveToAnotherMachine = [&lockFile](qint64 pid) {
            QFile lock(lockFile);
            QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
            lock.write(QByteArray::number(pid) + "\nfontlark\nanother-machine.invalid\n");
        };
        {
            SingleInstance first(noBus(), m_lockFolder.path(), m_runtime.path());
            QCOMPARE(first.claim(), SingleInstance::Claim::primary);
            moveToAnotherMachine(QCoreApplication::applicationPid());
            QSignalSpy asked(&first, &SingleInstance::activationRequested);
            QProcess second;
            startChildOn(second, QString(), QStringLiteral("stay"), m_otherRuntime.path());
            QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, 60000);
            QVERIFY(ended(second));
            QCOMPARE(QString::fromLocal8Bit(second.readAllStandardOutput()).trimmed(), QStringLiteral("handedOver"));
        }

        moveToAnotherMachine(QCoreApplication::applicationPid());
        SingleInstance next(noBus(), m_lockFolder.path(), m_runtime.path());
        QCOMPARE(next.claim(), SingleInstance::Claim::primary);
        QCOMPARE(next.holding(), QStringList{QStringLiteral("lock")});
    }

    // A launch killed outright leaves its lock file behind. In a sandbox
    // every launch is process 1, so the file names the next launch itself;
    // on a file system without locks the file is all there is. Either way the
    // next launch takes the place, and the one after it hands over to it (in
    // sandboxes too, where both are process 1).
    void lockLeftByAKilledLaunch_data()
    {
        QTest::addColumn<bool>("sandboxed");
        QTest::addColumn<bool>("noLocks");
        QTest::newRow("in a sandbox") << true << false;
        QTest::newRow("file system without locks") << false << true;
        QTest::newRow("in a sandbox, file system without locks") << true << true;
    }

    void lockLeftByAKilledLaunch()
    {
        QFETCH(bool, sandboxed);
        QFETCH(bool, noLocks);
        if (sandboxed && !whyNoSandbox().isEmpty())
            QSKIP(qPrintable(whyNoSandbox()));
        const Where where{QString(), sandboxed, noLocks};
        QProcess killed;
        startChildOn(killed, QString(), QStringLiteral("stay"), QString(), where);
        QCOMPARE(firstLine(killed), QStringLiteral("primary"));
        killOutright(killed, sandboxed);
        QVERIFY(QFileInfo::exists(m_lockFolder.filePath(QStringLiteral("instance.lock"))));

        QProcess next;
        startChildOn(next, QString(), QStringLiteral("stay"), QString(), where);
        QCOMPARE(firstLine(next), QStringLiteral("primary"));
        // Without locks, a sandboxed holder cannot be told from the launch
        // itself: both are process 1 of this machine.
        if (!(sandboxed && noLocks)) {
            QProcess later;
            startChildOn(later, QString(), QStringLiteral("stay"), QString(), where);
            QVERIFY(ended(later));
            QCOMPARE(report(later).first(), QStringLiteral("handedOver"));
            QCOMPARE(later.exitCode(), 0);
        }
        killOutright(next, sandboxed);
    }

    // The files beside the settings are never written through a link
    // (dotfile managers link files into the configuration folder): the file
    // a link leads to keeps its content, a folder it leads to stays empty, a
    // dangling one makes no file, through a launch, a hand-over and an end;
    // and the launches still exclude each other. A link that is the lock
    // stays as it is.
    void filesThatAreLinks_data()
    {
        QTest::addColumn<QString>("linked");
        QTest::addColumn<QString>("leadsTo");
        QTest::addColumn<bool>("noLocks");
        const QString lock = QStringLiteral("instance.lock");
        for (const bool noLocks : {false, true}) {
            const QByteArray where = noLocks ? ", file system without locks" : "";
            QTest::newRow("lock, to a file" + where) << lock << QStringLiteral("file") << noLocks;
            QTest::newRow("lock, to a folder" + where) << lock << QStringLiteral("folder") << noLocks;
            QTest::newRow("lock, dangling" + where) << lock << QStringLiteral("nothing") << noLocks;
        }
        QTest::newRow("address, to a file") << QStringLiteral("instance.address") << QStringLiteral("file") << false;
    }

    void filesThatAreLinks()
    {
        QFETCH(QString, linked);
        QFETCH(QString, leadsTo);
        QFETCH(bool, noLocks);
        QTemporaryDir folder;
        QTemporaryDir elsewhere;
        QVERIFY(folder.isValid() && elsewhere.isValid());
        const QString link = folder.filePath(linked);
        const QString target = elsewhere.filePath(leadsTo);
        const QByteArray content = "# the person's own settings\nkeep = this\n";
        if (leadsTo == QStringLiteral("file")) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        } else if (leadsTo == QStringLiteral("folder")) {
            QVERIFY(QDir().mkdir(target));
        }
        QVERIFY(QFile::link(target, link));
        // What changed of the link and what it leads to; empty when nothing did.
        const auto changed = [&]() -> QString {
            if (linked == QStringLiteral("instance.lock") && QFileInfo(link).symLinkTarget() != target)
                return QStringLiteral("the link");
            const QStringList there =
                QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            if (there != (leadsTo == QStringLiteral("nothing") ? QStringList() : QStringList{leadsTo}))
                return QStringLiteral("the folder of its target: ") + there.join(u' ');
            QFile file(target);
            if (leadsTo == QStringLiteral("file") && (!file.open(QIODevice::ReadOnly) || file.readAll() != content))
                return QStringLiteral("the file");
            if (leadsTo == QStringLiteral("folder")
                && !QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                return QStringLiteral("the folder");
            return {};
        };

        const Where where{folder.path(), false, noLocks};
        QProcess first;
        startCued(first, where);
        cue(first);
        QCOMPARE(firstLine(first), QStringLiteral("primary"));
        QCOMPARE(changed(), QString());
        QProcess second;
        startChildOn(second, QString(), QStringLiteral("stay"), QString(), where);
        QVERIFY(ended(second));
        QCOMPARE(report(second).first(), QStringLiteral("handedOver"));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(changed(), QString());
        first.closeWriteChannel();
        QVERIFY(ended(first));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(changed(), QString());
    }

    // Where the file system cannot lock, what bears a claim's name but was
    // not made as one (a FIFO, a folder, a link to nothing or to a record of
    // a running holder, a socket, a file this user cannot read) names
    // nobody. Put above a live holder's claim, a second launch still hands
    // over to that holder; left above the claim of a holder that has ended
    // (which could not end it with the next number), the next launch takes
    // the place: it neither waits on a FIFO for good nor finds the place held
    // by nobody.
    void oddFilesAmongTheClaims_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"FIFO", "folder", "dangling link", "link to a record", "socket", "unreadable file"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void oddFilesAmongTheClaims()
    {
        QFETCH(QString, kind);
        if (kind == QStringLiteral("unreadable file") && ::geteuid() == 0)
            QSKIP("root reads any file");
        QTemporaryDir folder;
        QTemporaryDir elsewhere;
        QVERIFY(folder.isValid() && elsewhere.isValid());
        const Where where{folder.path(), false, true};
        QProcess first;
        startCued(first, where);
        cue(first);
        QCOMPARE(firstLine(first), QStringLiteral("primary"));
        QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("instance.claim.1"))));
        // The claim alone holds the place, as it does until the holder has
        // written its record in the lock, or where the lock cannot be written.
        QVERIFY(QFile::resize(folder.filePath(QStringLiteral("instance.lock")), 0));

        const QByteArray odd = QFile::encodeName(folder.filePath(QStringLiteral("instance.claim.2")));
        if (kind == QStringLiteral("FIFO")) {
            QCOMPARE(::mkfifo(odd.constData(), 0644), 0);
        } else if (kind == QStringLiteral("folder")) {
            QCOMPARE(::mkdir(odd.constData(), 0755), 0);
        } else if (kind == QStringLiteral("dangling link")) {
            QCOMPARE(::symlink(QFile::encodeName(elsewhere.filePath(QStringLiteral("nothing"))).constData(),
                               odd.constData()),
                     0);
        } else if (kind == QStringLiteral("link to a record")) {
            // Followed, it would hold the place for good: its holder runs.
            const QString record = elsewhere.filePath(QStringLiteral("record"));
            writeRecord(record, QCoreApplication::applicationPid(),
                        QFileInfo(QCoreApplication::applicationFilePath()).fileName(), QSysInfo::machineUniqueId(),
                        QSysInfo::bootUniqueId(), pidSpaceOfThisProcess());
            QCOMPARE(::symlink(QFile::encodeName(record).constData(), odd.constData()), 0);
        } else if (kind == QStringLiteral("socket")) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            QVERIFY(fd >= 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            QVERIFY(size_t(odd.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, odd.constData(), size_t(odd.size()));
            const int bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
            ::close(fd);
            QCOMPARE(bound, 0);
        } else {
            QFile junk(QFile::decodeName(odd));
            QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("\x7f\x01junk") == 6);
            junk.close();
            QCOMPARE(::chmod(odd.constData(), 0), 0);
        }

        QProcess second;
        startChildOn(second, QString(), QStringLiteral("stay"), QString(), where);
        // Nothing, where it waits for good; "primary", where it passed over
        // the holder's claim too.
        QCOMPARE(firstLine(second), QStringLiteral("handedOver"));
        QVERIFY(ended(second));
        QCOMPARE(second.exitCode(), 0);
        first.closeWriteChannel();
        QVERIFY(ended(first));
        QCOMPARE(first.exitCode(), 0);

        QProcess next;
        startChildOn(next, QString(), QStringLiteral("end"), QString(), where);
        QVERIFY2(ended(next), "the launch waits for good");
        QCOMPARE(report(next).join(u' '), QStringLiteral("primary"));
        QCOMPARE(next.exitCode(), 0);
    }

    // Launches started in one instant: exactly one takes the place and the
    // others hand over to it, round after round, on a file system without
    // locks too. Each round's primary ends normally or is killed, so the
    // next round's launches meet a place that was left free or a claim left
    // by a launch that is gone, which all of them judge gone at once.
    void launchesAtOnce_data()
    {
        QTest::addColumn<int>("launches");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<bool>("noLocks");
        QTest::newRow("two, file system without locks") << 2 << 16 << true;
        QTest::newRow("five, file system without locks") << 5 << 4 << true;
        QTest::newRow("five") << 5 << 4 << false;
    }

    void launchesAtOnce()
    {
        QFETCH(int, launches);
        QFETCH(int, rounds);
        QFETCH(bool, noLocks);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const Where where{folder.path(), false, noLocks};
        for (int round = 1; round <= rounds; ++round) {
            std::vector<std::unique_ptr<QProcess>> children;
            for (int launch = 0; launch < launches; ++launch) {
                children.push_back(std::make_unique<QProcess>());
                startCued(*children.back(), where);
            }
            for (const auto &child : children)
                cue(*child);
            QStringList claims;
            QProcess *primary = nullptr;
            for (const auto &child : children) {
                claims.append(firstLine(*child));
                if (claims.last() == QStringLiteral("primary"))
                    primary = child.get();
            }
            QVERIFY2(claims.count(QStringLiteral("primary")) == 1
                         && claims.count(QStringLiteral("handedOver")) == launches - 1,
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(claims.join(u' '))));
            for (const auto &child : children) {
                if (child.get() == primary)
                    continue;
                QVERIFY(ended(*child));
                QCOMPARE(child->exitCode(), 0);
            }
            if (round % 2 == 0) {
                killOutright(*primary, false);
            } else {
                primary->closeWriteChannel();
                QVERIFY(ended(*primary));
                QCOMPARE(primary->exitCode(), 0);
            }
        }
    }

    // What the lock file says of its holder. Where the file system locks,
    // nothing it says keeps a launch out once the holder's lock is gone, not
    // even another machine under this machine's host name (cloned systems,
    // the default name). Where it cannot lock, the file decides, and a claim
    // a launch left as well: a holder of this machine whose process is gone
    // (ended, from an earlier boot, its id now another program's, process 1
    // of a sandbox that has ended) is gone; one of another machine cannot be
    // judged, and the launch says which file holds it.
    void lockFileRecords_data()
    {
        QTest::addColumn<bool>("noLocks");
        QTest::addColumn<QString>("recordIn");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("claim");
        const struct
        {
            bool noLocks;
            QString recordIn;
            QLatin1String where;
        } places[] = {{false, QStringLiteral("instance.lock"), QLatin1String()},
                      {true, QStringLiteral("instance.lock"), QLatin1String(", file system without locks")},
                      // What a launch that could not lock left.
                      {true, QStringLiteral("instance.claim.1"), QLatin1String(", a claim without locks")}};
        for (const auto &place : places) {
            const auto row = [&](const char *holder) { return (QLatin1String(holder) + place.where).toUtf8(); };
            QTest::newRow(row("another machine of this name").constData())
                << place.noLocks << place.recordIn << QStringLiteral("another machine")
                << (place.noLocks ? QStringLiteral("unanswered") : QStringLiteral("primary"));
            QTest::newRow(row("process gone").constData())
                << place.noLocks << place.recordIn << QStringLiteral("gone") << QStringLiteral("primary");
            QTest::newRow(row("an earlier boot").constData())
                << place.noLocks << place.recordIn << QStringLiteral("earlier boot") << QStringLiteral("primary");
            QTest::newRow(row("its process id now another program's").constData())
                << place.noLocks << place.recordIn << QStringLiteral("another program") << QStringLiteral("primary");
            QTest::newRow(row("a sandbox that has ended").constData())
                << place.noLocks << place.recordIn << QStringLiteral("sandbox") << QStringLiteral("primary");
        }
    }

    void lockFileRecords()
    {
        QFETCH(bool, noLocks);
        QFETCH(QString, recordIn);
        QFETCH(QString, holder);
        QFETCH(QString, claim);
        const QByteArray machine = QSysInfo::machineUniqueId();
        const QByteArray boot = QSysInfo::bootUniqueId();
        if (machine.isEmpty() || boot.isEmpty())
            QSKIP("this system has no machine or boot id");
        // Running, and what it runs is what a launch runs.
        qint64 pid = QCoreApplication::applicationPid();
        QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QByteArray recordedMachine = machine;
        QByteArray recordedBoot = boot;
        QByteArray pidSpace = pidSpaceOfThisProcess();
        if (holder == QStringLiteral("another machine")) {
            recordedMachine = QByteArray(machine.size(), 'e');
        } else if (holder == QStringLiteral("gone")) {
            QProcess ended;
            ended.start(QStringLiteral("true"), QStringList());
            QVERIFY(ended.waitForFinished(60000));
            pid = ended.processId();
        } else if (holder == QStringLiteral("earlier boot")) {
            recordedBoot = QByteArray(boot.size(), 'e');
        } else if (holder == QStringLiteral("sandbox")) {
            pid = 1;
            pidSpace = "pid:[1]"; // no namespace has that number
        } else {
            program = QStringLiteral("fontlark");
        }
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        writeRecord(folder.filePath(recordIn), pid, program, recordedMachine, recordedBoot, pidSpace);

        QProcess launch;
        startChildOn(launch, QString(), QStringLiteral("end"), QString(), Where{folder.path(), false, noLocks});
        QVERIFY(ended(launch));
        const QStringList said = report(launch);
        QCOMPARE(said.first(), claim);
        if (claim == QStringLiteral("unanswered")) {
            QCOMPARE(said.value(1), folder.filePath(recordIn));
            QCOMPARE(launch.exitCode(), 1);
        }
    }

    // A configuration folder that cannot be written (mounted read-only, or
    // on a full disk) keeps two launches apart all the same, and the second
    // hands over to the first, though neither the lock's record nor the
    // holder's address could be written.
    void unwritableConfigurationFolder_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("read-only, no lock file") << QStringLiteral("read-only");
        QTest::newRow("read-only, a lock file left") << QStringLiteral("read-only, lock file");
        QTest::newRow("read-only, no folder") << QStringLiteral("read-only, no folder");
        QTest::newRow("full") << QStringLiteral("full");
    }

    void unwritableConfigurationFolder()
    {
        QFETCH(QString, state);
        QTemporaryDir mount;
        QVERIFY(mount.isValid());
        FL_MOUNT_SCRATCH_OR_SKIP(mount.path());
        const auto unmount = qScopeGuard([&] { TestSupport::unmountScratchFileSystem(mount.path()); });
        const QString folder = mount.filePath(QStringLiteral("Fontlark"));
        if (state != QStringLiteral("read-only, no folder"))
            QVERIFY(QDir().mkpath(folder));
        if (state == QStringLiteral("read-only, lock file")) {
            QFile left(folder + QStringLiteral("/instance.lock"));
            QVERIFY(left.open(QIODevice::WriteOnly));
        }
        if (state == QStringLiteral("full")) {
            const int fd = ::open(QFile::encodeName(mount.filePath(QStringLiteral("filler"))).constData(),
                                  O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(fd >= 0);
            const QByteArray block(1 << 16, 'x');
            while (::write(fd, block.constData(), size_t(block.size())) > 0) {
            }
            QCOMPARE(errno, ENOSPC);
            ::close(fd);
        } else {
            const QString why = TestSupport::remountScratchFileSystem(mount.path(), true);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }

        SingleInstance first(noBus(), folder, m_runtime.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::primary);
        QCOMPARE(first.holding(), QStringList{QStringLiteral("lock")});
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        QProcess second;
        startChildOn(second, QString(), QStringLiteral("stay"), QString(), Where{folder});
        QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, 60000);
        QVERIFY(ended(second));
        QCOMPARE(report(second).first(), QStringLiteral("handedOver"));
        QCOMPARE(second.exitCode(), 0);
    }

    // A relaunch waits for the instance that started it to end, and takes
    // its place instead of handing over to it.
    void relaunchWaitsForTheOldInstance_data() { addRows(); }
    void relaunchWaitsForTheOldInstance()
    {
        QFETCH(bool, onBus);
        QProcess old;
        startChild(old, onBus, QStringLiteral("end"));
        QCOMPARE(firstLine(old), QStringLiteral("primary"));

        SingleInstance relaunched(connection(onBus), m_lockFolder.path(), m_runtime.path());
        QCOMPARE(relaunched.claim(60000), SingleInstance::Claim::primary);
        QVERIFY(ended(old));
        QCOMPARE(old.exitCode(), 0);
    }
};

int main(int argc, char **argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--claim") == 0)
        return claimAndReport(argv[2], QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]), argv[5], argc,
                              argv);
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestSingleInstance.moc"
