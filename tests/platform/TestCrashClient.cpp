// CrashClient: real crashes in a child process (each ends by its signal and
// leaves a report), the next launch sending them without anything personal,
// what a failed send keeps, what is deleted unsent, the outcome the next
// launch's record names, and the hang watchdog.
#include "HttpFixture.h"
#include "TestSupport.h"
#include "platform/crash/CrashClient.h"
#include "platform/crash/CrashEvents.h"
#include "platform/crash/CrashHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Lets HttpFixture::Case serve as a QTest data column in standardCases().
Q_DECLARE_METATYPE(HttpFixture::Case)

namespace {

// Release, build and system, in that order; the crash test expects the build to come back as "7".
const CrashEvents::Identity identity{"0.1.0", "7", "Test OS 1"};

// Volatile, so each call must read it again and the compiler cannot prove the recursion endless
// and drop it.
volatile int s_keepRecursing = 1;

// Each frame keeps a 2048-byte volatile buffer, and the function is never inlined, so the main
// thread's stack runs out after a few thousand calls and the process gets SIGSEGV.
[[gnu::noinline]] int recurse(int depth)
{
    volatile char pad[2048];
    pad[0] = char(depth);
    if (s_keepRecursing)
        return recurse(depth + 1) + pad[0];
    return pad[0];
}

void writeNearNull()
{
    // Not address 0: the undefined-behaviour sanitizer would catch a null
    // pointer before the fault does.
    volatile std::uintptr_t address = 64;
    *reinterpret_cast<volatile int *>(address) = 1;
}

// The child: starts a client on `directory`, then does `kind`.
int crashChild(int argc, char **argv)
{
    // The child's own application object. It exists only in the re-executed process, where main()
    // hands over before creating its own.
    QCoreApplication app(argc, argv);
    // Core dumps are switched off, so each deliberate crash leaves only the client's report.
    const struct rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const QString kind = QString::fromLocal8Bit(argv[2]);
    CrashClient client;
    const bool started = client.start([&](CrashClient::Options &options) {
        // The endpoint is never contacted in the child; this launch only writes its records and
        // any crash report to the folder named on the command line.
        options.endpoint = QUrl("https://example.invalid/report");
        options.directory = QString::fromLocal8Bit(argv[3]);
        options.identity = identity;
    });
    // A client that fails to start makes runChild() return -3.
    if (!started)
        return 3;
    // Any kind not named below, such as "exit", falls through to stop() and a normal return, which
    // the next launch records as "exited".
    if (kind == "write")
        writeNearNull();
    else if (kind == "abort")
        std::abort();
    else if (kind == "throw")
        throw std::runtime_error("uncaught");
    else if (kind == "thread")
        std::thread(writeNearNull).join();
    else if (kind == "overflow")
        return recurse(0);
    else if (kind == "idle")
        for (;;)
            pause();
    client.stop();
    return 0;
}

// Runs the child; returns the signal it died of, or -(exit status).
int runChild(const QString &kind, const QString &directory, pid_t *idlePid = nullptr)
{
    // The child re-runs this same binary with --crash-child, which main() routes to crashChild().
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray kindBytes = kind.toLocal8Bit();
    const QByteArray dirBytes = QFile::encodeName(directory);
    const pid_t pid = fork();
    if (pid == 0) {
        // Sanitizer builds: their own handlers would end the child first.
        setenv("ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:handle_abort=0:"
                               "detect_leaks=0:allow_user_segv_handler=1", 1);
        setenv("UBSAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:handle_abort=0", 1);
        // The child's stderr is silenced so that crash output does not mix into the test log.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execl(self.constData(), self.constData(), "--crash-child", kindBytes.constData(), dirBytes.constData(),
              static_cast<char *>(nullptr));
        // Reached only if exec fails. _exit skips the parent's exit handlers copied into the
        // forked child.
        _exit(127);
    }
    // With idlePid set, the call returns at once without waiting, and the caller must kill and
    // reap the child.
    if (idlePid) {
        *idlePid = pid;
        return 0;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by SIGABRT returns 6; an exit with status 3 returns -3.
    return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
}

QStringList pending(const QString &directory)
{
    // Lists the files the client treats as its own, in name order. QDir::System also lists the
    // broken symlink and the FIFO that badFilesAreDeletedUnsent plants.
    return QDir(directory).entryList({"crash-*", "hang-*", "session-*"}, QDir::Files | QDir::System, QDir::Name);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failing QVERIFY leaves only this helper, not the calling test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray hangEvent()
{
    return QJsonDocument(CrashEvents::hang(identity, 4.2)).toJson(QJsonDocument::Compact);
}

} // namespace

class TestCrashClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_dir;
    std::unique_ptr<HttpFixture> m_fixture;

    // Points the client at the local HTTP fixture with the fixture's short timeouts. Session
    // tracking is off unless asked for, so by default only planted files are sent.
    bool startClient(CrashClient &client, bool sessions = false)
    {
        return client.start([&](CrashClient::Options &options) {
            options.endpoint = m_fixture->url("/report");
            options.directory = m_dir;
            options.identity = identity;
            options.autoSessionTracking = sessions;
            options.transferTimeoutMs = HttpFixture::transferTimeoutMs;
            options.deadlineMs = HttpFixture::deadlineMs;
        });
    }

    // One launch of the client that sends what waits; returns the bodies
    // the endpoint received.
    QList<QJsonObject> sendAll(bool sessions = false)
    {
        // Requests left over from an earlier launch are cleared, so the returned bodies belong to
        // this launch alone.
        m_fixture->clearRequests();
        CrashClient client;
        if (!startClient(client, sessions))
            return {};
        QSignalSpy finished(&client, &CrashClient::sendingFinished);
        client.sendPending();
        // The wait's result is not checked; callers count the bodies instead.
        finished.wait(20'000);
        client.stop();
        QList<QJsonObject> bodies;
        for (const HttpFixture::Request &request : m_fixture->requests())
            bodies.append(QJsonDocument::fromJson(request.body).object());
        return bodies;
    }

    // A child's client has started once its launch record is written.
    void waitForStart()
    {
        // The child writes exactly one session record once its client has started.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(m_dir).entryList({"session-*"}, QDir::Files).size(), 1, TestSupport::waitMs);
    }

private slots:
    void init()
    {
        // The crash folder lies under a home named like a person, whose name
        // must never reach the endpoint.
        m_root = std::make_unique<QTemporaryDir>();
        // The folder is not created here. The client creates it on start, and
        // noEndpointStartsNothing relies on it being absent.
        m_dir = m_root->path() + "/home/markerperson/.local/share/Fontlark/crashes";
        m_fixture = std::make_unique<HttpFixture>();
    }

    void cleanup()
    {
        m_fixture.reset();
        m_root.reset();
    }

    void crashesAreReportedAndSent_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("terminate");
        QTest::newRow("write near null") << "write" << SIGSEGV << false;
        QTest::newRow("abort") << "abort" << SIGABRT << false;
        // An uncaught exception ends by SIGABRT, and its report gives the reason "terminate".
        QTest::newRow("uncaught exception") << "throw" << SIGABRT << true;
        QTest::newRow("worker thread") << "thread" << SIGSEGV << false;
        QTest::newRow("main-thread stack overflow") << "overflow" << SIGSEGV << false;
    }

    void crashesAreReportedAndSent()
    {
        QFETCH(QString, kind);
        QFETCH(int, signal);
        QFETCH(bool, terminate);
        QCOMPARE(runChild(kind, m_dir), signal);

        const QStringList reports = QDir(m_dir).entryList({"crash-*.report"}, QDir::Files);
        QCOMPARE(reports.size(), 1);
        QFile report(m_dir + "/" + reports.first());
        QVERIFY(report.open(QIODevice::ReadOnly));
        const std::optional<QJsonObject> event = CrashEvents::fromReport(report.readAll());
        QVERIFY(event);
        QVERIFY(!event->value("frames").toArray().isEmpty());

        // The child's launch record, this launch's record, and the crash.
        const QList<QJsonObject> sent = sendAll(true);
        QCOMPARE(sent.size(), 3);
        QJsonObject session, crash;
        for (const QJsonObject &event : sent)
            (event.value("type") == "crash" ? crash : session) = event;
        QCOMPARE(session.value("lastOutcome").toString(), QStringLiteral("crashed"));
        QCOMPARE(crash.value("signal").toString(), QString(signal == SIGSEGV ? "SIGSEGV" : "SIGABRT"));
        QCOMPARE(crash.value("reason").toString(), QString(terminate ? "terminate" : ""));
        QCOMPARE(crash.value("build").toString(), QStringLiteral("7"));
        QStringList modules;
        for (const QJsonValue &frame : crash.value("frames").toArray())
            modules << frame.toObject().value("module").toString();
        // The frames must name the test binary by file name, without its folder.
        QVERIFY2(modules.contains(QFileInfo(QCoreApplication::applicationFilePath()).fileName()),
                 qPrintable(modules.join(' ')));

        for (const HttpFixture::Request &request : m_fixture->requests()) {
            for (const QString &secret : {QStringLiteral("markerperson"), QDir::homePath(), m_root->path(),
                                          QCoreApplication::applicationDirPath(), QSysInfo::machineHostName()}) {
                // Empty strings are skipped, since any body contains an empty string.
                if (!secret.isEmpty())
                    QVERIFY2(!request.body.contains(secret.toUtf8()), qPrintable(secret));
            }
        }
        // Every sent file is removed, including the crash report and both launch records.
        QVERIFY(pending(m_dir).isEmpty());
    }

    void lastOutcome_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("normal end") << "exit" << "exited";
        QTest::newRow("crash") << "abort" << "crashed";
        QTest::newRow("killed") << "idle" << "abnormal";
        // No child runs, so this launch's record is the first one.
        QTest::newRow("first launch") << "" << "exited";
    }

    void lastOutcome()
    {
        QFETCH(QString, kind);
        QFETCH(QString, outcome);
        // The idle child is killed only after its launch record exists, so it dies with a record
        // that no clean stop has closed.
        if (kind == "idle") {
            pid_t pid = 0;
            runChild(kind, m_dir, &pid);
            waitForStart();
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        } else if (!kind.isEmpty()) {
            runChild(kind, m_dir);
        }
        QList<QJsonObject> sent = sendAll(true);
        QJsonObject session;
        for (const QJsonObject &event : sent) {
            if (event.value("type") == "session")
                session = event;
        }
        QCOMPARE(session.value("lastOutcome").toString(), outcome);
        QVERIFY(!session.contains("id"));
        // The session record carries exactly these five keys and nothing else, no id in
        // particular.
        QCOMPARE(session.keys(), QStringList({"build", "lastOutcome", "release", "system", "type"}));
    }

    void aRunningLaunchKeepsItsReport()
    {
        pid_t pid = 0;
        runChild("idle", m_dir, &pid);
        waitForStart();
        sendAll();
        // The child is still running, so its report file must survive this launch's sending.
        QCOMPARE(QDir(m_dir).entryList({"crash-*.report"}, QDir::Files).size(), 1);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

    void failedSendsAreKeptThenDropped()
    {
        QDir().mkpath(m_dir);
        // Every send fails with status 500. Each failure renames the file, first to .retry1 and
        // then to .retry2, and the third failure drops it. Each launch still posts it once.
        writeFile(m_dir + "/hang-20240101T000000000-1-0.json", hangEvent());
        m_fixture->setDefaultAnswer(HttpFixture::Answer::withStatus(500));
        QCOMPARE(sendAll().size(), 1);
        QCOMPARE(pending(m_dir), QStringList({"hang-20240101T000000000-1-0.json.retry1"}));
        QCOMPARE(sendAll().size(), 1);
        QCOMPARE(pending(m_dir), QStringList({"hang-20240101T000000000-1-0.json.retry2"}));
        QCOMPARE(sendAll().size(), 1);
        QVERIFY(pending(m_dir).isEmpty());
    }

    void standardCases_data()
    {
        QTest::addColumn<HttpFixture::Case>("kase");
        for (const HttpFixture::Case &kase : HttpFixture::cases())
            QTest::newRow(qPrintable(kase.name)) << kase;
    }

    void standardCases()
    {
        QFETCH(HttpFixture::Case, kase);
        QDir().mkpath(m_dir);
        writeFile(m_dir + "/hang-20240101T000000000-1-0.json", hangEvent());
        m_fixture->setDefaultAnswer(kase.answer);
        CrashClient client;
        QVERIFY(client.start([&](CrashClient::Options &options) {
            options.endpoint = kase.https ? m_fixture->httpsUrl("/report") : m_fixture->url("/report");
            options.directory = m_dir;
            options.identity = identity;
            options.autoSessionTracking = false;
            options.transferTimeoutMs = HttpFixture::transferTimeoutMs;
            options.deadlineMs = HttpFixture::deadlineMs;
        }));
        QSignalSpy finished(&client, &CrashClient::sendingFinished);
        client.sendPending();
        QVERIFY(finished.wait(10'000));
        client.stop();
        // The file is taken only on a 2xx answer with no transport failure; any other case leaves
        // it renamed to .retry1.
        const bool taken = kase.post.failure == HttpResponse::Failure::None && kase.post.status / 100 == 2;
        QCOMPARE(pending(m_dir), taken ? QStringList() : QStringList({"hang-20240101T000000000-1-0.json.retry1"}));
    }

    void badFilesAreDeletedUnsent()
    {
        QDir().mkpath(m_dir);
        QTemporaryDir outside;
        const QString target = outside.path() + "/secret.json";
        writeFile(target, hangEvent());
        // A link to a valid event outside the folder; the link is deleted but the file it points
        // to must survive.
        QVERIFY(QFile::link(target, m_dir + "/hang-20240101T000000001-1-0.json"));
        // A broken link, an empty report, a report without the magic line, a signal-9 report,
        // truncated JSON, a JSON array, an oversized report and a FIFO all sit under the client's
        // own names. Each is deleted without being sent.
        QVERIFY(QFile::link(outside.path() + "/gone", m_dir + "/crash-20240101T000000002-1.report"));
        writeFile(m_dir + "/crash-20240101T000000003-1.report", QByteArray());
        writeFile(m_dir + "/crash-20240101T000000004-1.report", "not a report\nsignal 11\n");
        writeFile(m_dir + "/crash-20240101T000000005-1.report",
                  QByteArray(CrashHandler::magicLine) + "\nsignal 9\n");
        writeFile(m_dir + "/session-20240101T000000006-1-0.json", "{\"type\":\"session\"");
        writeFile(m_dir + "/hang-20240101T000000007-1-0.json", "[1,2]");
        writeFile(m_dir + "/crash-20240101T000000008-1.report",
                  QByteArray(CrashHandler::magicLine) + "\nsignal 11\nmaps\n"
                      + QByteArray(CrashClient::maxReportBytes, 'x'));
        QVERIFY(mkfifo(QFile::encodeName(m_dir + "/hang-20240101T000000009-1-0.json").constData(), 0600) == 0);
        // A file outside the client's name patterns is left alone.
        writeFile(m_dir + "/notes.txt", "not ours");

        QVERIFY(sendAll().isEmpty());
        QCOMPARE(pending(m_dir), QStringList());
        QVERIFY(QFile::exists(target));
        QVERIFY(QFile::exists(m_dir + "/notes.txt"));
    }

    void atMostTenPerLaunch()
    {
        QDir().mkpath(m_dir);
        // The index is zero-padded to two digits, so name order matches creation order.
        for (int i = 0; i < 12; ++i)
            writeFile(m_dir + QStringLiteral("/hang-20240101T0000000%1-1-0.json").arg(i, 2, 10, QChar('0')),
                      hangEvent());
        // Ten are sent in this launch; the other two stay for the next.
        QCOMPARE(sendAll().size(), 10);
        QCOMPARE(pending(m_dir).size(), 2);
    }

    void beforeSendSeesEveryEvent()
    {
        QDir().mkpath(m_dir);
        writeFile(m_dir + "/hang-20240101T000000000-1-0.json", hangEvent());
        writeFile(m_dir + "/hang-20240101T000000001-1-0.json", hangEvent());
        CrashClient client;
        int seen = 0;
        QVERIFY(client.start([&](CrashClient::Options &options) {
            options.endpoint = m_fixture->url("/report");
            options.directory = m_dir;
            options.autoSessionTracking = false;
            // The first event is dropped, and a dropped event is deleted rather than kept. The
            // second is sent with an extra field.
            options.beforeSend = [&](QJsonObject event) -> std::optional<QJsonObject> {
                if (seen++ == 0)
                    return std::nullopt;
                event.insert("seen", true);
                return event;
            };
        }));
        QSignalSpy finished(&client, &CrashClient::sendingFinished);
        client.sendPending();
        QVERIFY(finished.wait(10'000));
        client.stop();
        QCOMPARE(seen, 2);
        QCOMPARE(m_fixture->requests().size(), 1);
        QVERIFY(m_fixture->requests().first().body.contains("\"seen\":true"));
        QVERIFY(pending(m_dir).isEmpty());
    }

    void noEndpointStartsNothing()
    {
        struct sigaction before{};
        // Records the SIGSEGV handler in place before start, so the test can show that a failed
        // start installs none.
        sigaction(SIGSEGV, nullptr, &before);
        CrashClient client;
        QVERIFY(!client.start([&](CrashClient::Options &options) { options.directory = m_dir; }));
        struct sigaction after{};
        sigaction(SIGSEGV, nullptr, &after);
        QVERIFY(after.sa_sigaction == before.sa_sigaction);
        QVERIFY(!CrashHandler::isInstalled());
        QVERIFY(!QFileInfo::exists(m_dir));
    }

    void folderIsPrivate()
    {
        CrashClient client;
        QVERIFY(startClient(client));
        // 0x0077 covers every group and other permission bit in QFileDevice::Permissions, so the
        // folder is open to its owner only.
        QCOMPARE(QFileInfo(m_dir).permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(QFileInfo(client.reportPath()).exists());
        QVERIFY(CrashHandler::isInstalled());
        client.stop();
        QVERIFY(!CrashHandler::isInstalled());
        // stop() removes the handler and deletes the report file.
        QVERIFY(!QFileInfo::exists(client.reportPath()));
    }

    void hangs_data()
    {
        QTest::addColumn<int>("blockedMs");
        QTest::addColumn<int>("hangs");
        // The threshold is 4 s. Two seconds either side: a busy machine may
        // wake the watchdog late, or the main thread after its block.
        QTest::newRow("6 s") << 6000 << 1;
        QTest::newRow("2 s") << 2000 << 0;
    }

    void hangs()
    {
        QFETCH(int, blockedMs);
        QFETCH(int, hangs);
        CrashClient client;
        QVERIFY(startClient(client));
        // The first wait lets the watchdog start. msleep then blocks the main thread, and the
        // final wait gives the watchdog time to write its record before stop().
        QTest::qWait(400);
        QThread::msleep(blockedMs);
        QTest::qWait(400);
        client.stop();
        QCOMPARE(QDir(m_dir).entryList({"hang-*"}, QDir::Files).size(), hangs);
    }
};

int main(int argc, char **argv)
{
    // Re-executed children are routed here before any application object exists, since
    // crashChild() makes its own.
    if (argc >= 4 && std::strcmp(argv[1], "--crash-child") == 0)
        return crashChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestCrashClient test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestCrashClient.moc"
