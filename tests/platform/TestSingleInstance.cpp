// One instance per session, on a session bus of the test's own and, without
// a bus, through the lock and socket in a runtime folder: a second launch
// hands over to the first and the first hears of it; a holder that crashed
// blocks nothing; a relaunch waits for the old instance to end. The other
// launches are this binary run again as a child.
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
// none) and prints the outcome; then, as the primary, `then` is "crash"
// (killed at once, holding its place), "end" (ends after a moment, as a
// relaunching instance does) or "stay" (serves until it is ended).
int claimAndReport(const QByteArray &where, const QString &folder, const QByteArray &then, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SingleInstance instance(where == "bus" ? QDBusConnection::sessionBus() : noBus(), folder);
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
    QTemporaryDir m_runtime;
    int m_connections = 0;

    // The parent's connection for the row: the private bus, or none.
    QDBusConnection connection(bool onBus)
    {
        if (!onBus)
            return noBus();
        return QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("test-%1").arg(++m_connections));
    }

    void startChild(QProcess &child, bool onBus, const QString &then)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (onBus)
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--claim"), onBus ? QStringLiteral("bus") : QStringLiteral("folder"),
                     m_runtime.path(), then});
        QVERIFY(child.waitForStarted());
    }

    // The child has ended, or ends within the time; an event loop that ran
    // meanwhile may have seen it end already.
    static bool ended(QProcess &child)
    {
        return child.state() == QProcess::NotRunning || child.waitForFinished(20000);
    }

    static QString firstLine(QProcess &child)
    {
        while (!child.canReadLine() && child.waitForReadyRead(20000)) {
        }
        return QString::fromLocal8Bit(child.readLine()).trimmed();
    }

    void addRows()
    {
        QTest::addColumn<bool>("onBus");
        QTest::newRow("session bus") << true;
        QTest::newRow("runtime folder") << false;
    }

private slots:
    void initTestCase() { QVERIFY(m_runtime.isValid()); }

    void init()
    {
        if (QByteArray(QTest::currentDataTag()) == "session bus" && m_bus.address().isEmpty())
            QSKIP(qPrintable(m_bus.error()));
    }

    void secondLaunchHandsOver_data() { addRows(); }
    void secondLaunchHandsOver()
    {
        QFETCH(bool, onBus);
        SingleInstance first(connection(onBus), m_runtime.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::primary);
        QCOMPARE(first.holding(), onBus ? QStringLiteral("bus") : QStringLiteral("lock"));
        QSignalSpy asked(&first, &SingleInstance::activationRequested);

        for (int launch = 1; launch <= 2; ++launch) {
            QProcess second;
            startChild(second, onBus, QStringLiteral("stay"));
            // The first answers from its event loop, which the wait runs.
            QTRY_COMPARE_WITH_TIMEOUT(asked.count(), launch, 20000);
            QVERIFY(ended(second));
            QCOMPARE(QString::fromLocal8Bit(second.readAllStandardOutput()).trimmed(), QStringLiteral("handedOver"));
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
        }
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
        if (!onBus) {
            // What it left behind: a lock and a socket nobody serves.
            QVERIFY(QFileInfo::exists(m_runtime.filePath(QStringLiteral("instance.lock"))));
            QVERIFY(QFileInfo::exists(m_runtime.filePath(QStringLiteral("instance.socket"))));
        }

        SingleInstance next(connection(onBus), m_runtime.path());
        QCOMPARE(next.claim(), SingleInstance::Claim::primary);
        // And it serves the launches after it.
        QSignalSpy asked(&next, &SingleInstance::activationRequested);
        QProcess later;
        startChild(later, onBus, QStringLiteral("stay"));
        QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, 20000);
        QVERIFY(ended(later));
        QCOMPARE(later.exitCode(), 0);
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

        SingleInstance relaunched(connection(onBus), m_runtime.path());
        QCOMPARE(relaunched.claim(20000), SingleInstance::Claim::primary);
        QVERIFY(ended(old));
        QCOMPARE(old.exitCode(), 0);
    }
};

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--claim") == 0)
        return claimAndReport(argv[2], QString::fromLocal8Bit(argv[3]), argv[4], argc, argv);
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestSingleInstance.moc"
