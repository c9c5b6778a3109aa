// SIGTERM, SIGINT and SIGHUP quit through the event loop: a setting changed
// just before the signal, still waiting to be written behind, is on disk
// once the process has ended. Each case runs this binary again as a child.
#include "platform/TerminationSignals.h"

#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

const QString s_key = QStringLiteral("lastWords");

// The child's part: a setting changed, then the signal: from the test once
// the child says "ready", or (`how` "during start-up") sent to itself while
// an event loop of start-up's own runs, before the main loop.
int changeThenWait(const QByteArray &how, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!TerminationSignals::install())
        return 3;
    // Written behind far later than the test waits: only the quit can write it.
    UserDefaults::installStandard(UserDefaults::openFile(UserDefaults::standardPath(), std::chrono::minutes(10)));
    UserDefaults::standard().setString(s_key, QString::fromLatin1(how));
    if (how == "during start-up") {
        // As a start-up alert's exec() would: the signal must end it too.
        QEventLoop startupAlert;
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        startupAlert.exec();
    } else {
        std::printf("ready\n");
        std::fflush(stdout);
    }
    return TerminationSignals::exec();
}

} // namespace

class TestTerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void settingLandsBeforeTheEnd_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("during start-up") << 0;
    }

    void settingLandsBeforeTheEnd()
    {
        QFETCH(int, signal);
        QFile::remove(UserDefaults::standardPath());
        const QByteArray how = QTest::currentDataTag();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--change-then-wait"), QString::fromLatin1(how)});
        QVERIFY(child.waitForStarted());
        if (signal != 0) {
            while (!child.canReadLine() && child.waitForReadyRead(60000)) {
            }
            QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
            QVERIFY(::kill(pid_t(child.processId()), signal) == 0);
        }
        QVERIFY2(child.waitForFinished(60000), "the child did not end");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        const std::unique_ptr<UserDefaults> written = UserDefaults::openFile(UserDefaults::standardPath());
        QCOMPARE(written->stringValue(s_key), std::optional<QString>(QString::fromLatin1(how)));
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--change-then-wait") == 0)
        return changeThenWait(argv[2], argc, argv);
    QCoreApplication app(argc, argv);
    TestTerminationSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestTerminationSignals.moc"
