// Quitting while the library scans a folder: the scanner stops, and the
// scan's commit must not take the files it never reached for gone. Each run
// is a child process of this binary, as quitting can be done only once.
#include "fontfiles/FontCache.h"
#include "library/Library.h"
#include "library/StandardScanBackend.h"
#include "platform/Tasks.h"
#include "platform/UserDefaults.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cstring>

namespace {

// More files than readers, so that most are still waiting when the quit comes.
constexpr int kFiles = 200;

// The child's outcomes besides 0.
constexpr int kDropped = 3;      // the cache lost an entry the scan never reached
constexpr int kNeverEnded = 4;   // the scan did not end after the quit
constexpr int kReadToTheEnd = 5; // every file was read before the quit: the run shows nothing

std::atomic<int> s_started{0};

// Each file takes a good while to read, so the quit finds the scan reading.
QList<FontRecord> slowRead(const QString &path)
{
    ++s_started;
    QThread::msleep(500);
    FontRecord record;
    record.familyName = QFileInfo(path).completeBaseName();
    record.styleName = QStringLiteral("Regular");
    record.postScriptName = record.familyName + QStringLiteral("-Regular");
    record.url = path;
    record.id = FontRecord::makeId(path, record.postScriptName);
    return {record};
}

int quitWhileScanning(const QString &folder, const QString &cacheFolder, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    UserDefaults::installStandard(UserDefaults::inMemory());
    FontCache cache(cacheFolder, std::chrono::hours(1));
    // Known from an earlier scan; this file is no longer there, but only a
    // scan that gets to the end of the folder may say so.
    const QString known = folder + QStringLiteral("/zz/Known.ttf");
    cache.commit({{known, CachedFile{QDateTime::currentDateTimeUtc(), 4, slowRead(known)}}}, {}, false);
    s_started = 0;

    Library::Options options;
    options.scanBackend = std::make_shared<StandardScanBackend>(cache, &slowRead);
    options.builtInRoots = [folder](BuiltInLibrary location) {
        return location == BuiltInLibrary::installed ? QStringList{folder} : QStringList{};
    };
    Library library(options);

    QTimer reading;
    QObject::connect(&reading, &QTimer::timeout, &app, [&] {
        if (s_started.load() > 0)
            QCoreApplication::quit();
    });
    reading.start(10);
    app.exec();

    // The scan task goes on after the quit and commits what it found.
    const QDeadlineTimer deadline(std::chrono::minutes(1));
    while (!library.scanning().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!library.scanning().isEmpty())
        return kNeverEnded;
    if (s_started.load() >= kFiles)
        return kReadToTheEnd;
    return cache.snapshot().contains(known) ? 0 : kDropped;
}

// A library that goes at once, as the application quits: its watcher, made
// in the background, is handed over after the last events were delivered.
int quitWhileTheWatcherIsMade(const QString &folder, const QString &cacheFolder, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    UserDefaults::installStandard(UserDefaults::inMemory());
    FontCache cache(cacheFolder, std::chrono::hours(1));
    {
        Library::Options options;
        options.scanBackend = std::make_shared<StandardScanBackend>(cache, &slowRead);
        options.builtInRoots = [folder](BuiltInLibrary location) {
            return location == BuiltInLibrary::installed ? QStringList{folder} : QStringList{};
        };
        Library library(options);
    }
    Tasks::pool()->waitForDone();
    return 0;
}

} // namespace

class TestScanAtQuit : public QObject
{
    Q_OBJECT

private slots:
    void quitKeepsWhatTheScanNeverReached()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("fonts"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/zz")));
        for (int i = 0; i < kFiles; ++i) {
            QFile file(folder + QStringLiteral("/F%1.ttf").arg(i, 3, 10, QLatin1Char('0')));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("font");
        }

        int code = kReadToTheEnd;
        for (int run = 0; run < 3 && code == kReadToTheEnd; ++run) {
            QProcess child;
            child.setProgram(QCoreApplication::applicationFilePath());
            child.setArguments({QStringLiteral("--quit-while-scanning"), folder,
                                dir.filePath(QStringLiteral("cache%1").arg(run))});
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start();
            QVERIFY2(child.waitForFinished(180000), "the child did not end");
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit,
                     qPrintable(QStringLiteral("the child crashed:\n") + QString::fromLocal8Bit(output.right(4000))));
            code = child.exitCode();
        }
        QVERIFY2(code != kReadToTheEnd, "the quit never came while the scan read");
        QVERIFY2(code != kNeverEnded, "the scan did not end after the quit");
        QVERIFY2(code != kDropped, "the quit's commit dropped a cache entry the scan never reached");
        QCOMPARE(code, 0);
    }

    // A library made and gone as the application quits: the hand-off of its
    // watcher, made in the background, is never delivered, and the
    // application frees it as it ends. The watcher's deletion, posted from
    // there, waited for ever for the events being freed.
    void quitWhileTheWatcherIsMadeEnds();
};

void TestScanAtQuit::quitWhileTheWatcherIsMadeEnds()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("fonts"));
    QVERIFY(QDir().mkpath(folder));
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--quit-while-watching"), folder, dir.filePath(QStringLiteral("cache"))});
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start();
    const bool ended = child.waitForFinished(2 * TestSupport::waitMs);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    QVERIFY2(ended, "the process hung at its end");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--quit-while-watching") == 0)
        return quitWhileTheWatcherIsMade(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--quit-while-scanning") == 0)
        return quitWhileScanning(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argc, argv);
    QCoreApplication app(argc, argv);
    TestScanAtQuit test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestScanAtQuit.moc"
