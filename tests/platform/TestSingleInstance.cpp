// One instance per home: on a session bus of the test's own, without a bus,
// and across sessions that share the home but not the bus or the runtime
// folder (the lock and the holder's address beside the settings, the socket
// in each session's runtime folder): a second launch hands over to the first
// and the first hears of it; a holder that crashed blocks nothing, nor does a
// lock another machine left; a relaunch waits for the old instance to end.
// The other launches are this binary run again as a child.
#include "platform/SingleInstance.h"

#include "PrivateBus.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>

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

// The child's part: claims (on the session bus of its environment, or on
// none, with the lock folder and its own runtime folder) and prints the
// outcome; then, as the primary, `then` is "crash" (killed at once, holding
// its place), "end" (ends after a moment, as a relaunching instance does) or
// "stay" (serves until it is ended).
int claimAndReport(const QByteArray &where, const QString &lockFolder, const QString &runtimeFolder,
                   const QByteArray &then, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SingleInstance instance(where == "bus" ? QDBusConnection::sessionBus() : noBus(), lockFolder, runtimeFolder);
    const SingleInstance::Claim claim = instance.claim();
    std::printf("%s\n", qPrintable(claimText(claim)));
    std::fflush(stdout);
    if (claim != SingleInstance::Claim::primary)
        return claim == SingleInstance::Claim::handedOver ? 0 : 1;
    if (then == "crash")
        ::raise(SIGKILL);
    if (then == "end")
        QTimer::singleShot(500, &app, &QCoreApplication::quit);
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
    void startChildOn(QProcess &child, const QString &busAddress, const QString &then, const QString &runtime = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        if (!busAddress.isEmpty())
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--claim"), busAddress.isEmpty() ? QStringLiteral("none") : QStringLiteral("bus"),
                     m_lockFolder.path(), runtime.isEmpty() ? m_runtime.path() : runtime, then});
        QVERIFY(child.waitForStarted(60000));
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
