// Quitting while scans read: a program that starts a scan of a large folder,
// takes a couple of events and ends must end cleanly, with or without an
// application object, and whether it drops its stream or leaves it running.
// Each case runs this binary again as a child, several times, because a
// reader that outlives the objects it uses crashes only now and then.
#include "fontfiles/FontScanner.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>

namespace {

constexpr int kRuns = 8;

// The child's part. `how` is one of the rows below; `folder` the collection.
int scanAndEnd(const QByteArray &how, const QString &folder, int argc, char **argv)
{
    if (how == "return") {
        // No application: the stream is dropped while chunks are being read.
        ScanStream stream = FontScanner::scan(folder, {});
        stream.next();
        stream.next();
        return 0;
    }
    if (how == "abandon") {
        // No application, and nobody ever cancels: the stream is kept alive
        // (as by a leaked object) while main returns.
        static ScanStream *stream = nullptr;
        stream = new ScanStream(FontScanner::scan(folder, {}));
        stream->next();
        stream->next();
        return 0;
    }
    if (how == "quit") {
        // An application that quits while its scan still runs.
        QCoreApplication app(argc, argv);
        ScanStream stream = FontScanner::scan(folder, {});
        stream.next();
        stream.next();
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        const int status = app.exec();
        // Quitting stopped the scan and waited for it: the stream has ended.
        if (stream.next())
            return 3;
        return status;
    }
    return 2;
}

// Copies every fixture and the DejaVu fonts into `folder`, several times over,
// so that reading takes a good while after the first chunk.
bool makeCollection(const QString &folder)
{
    QStringList sources;
    for (const QString &name : QDir(TestSupport::fixturesDir()).entryList(QDir::Files))
        sources.append(TestSupport::fixturesDir() + QLatin1Char('/') + name);
    const QString dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu");
    for (const QString &name : QDir(dejaVu).entryList({QStringLiteral("*.ttf")}, QDir::Files))
        sources.append(dejaVu + QLatin1Char('/') + name);
    for (int copy = 0; copy < 4; ++copy) {
        const QString into = folder + QStringLiteral("/copy%1").arg(copy);
        if (!QDir().mkpath(into))
            return false;
        for (const QString &source : sources)
            if (!QFile::copy(source, into + QLatin1Char('/') + QFileInfo(source).fileName()))
                return false;
    }
    return true;
}

} // namespace

class TestScanAtExit : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QVERIFY(makeCollection(m_folder.path()));
    }

    void endsCleanly_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("stream dropped, main returns") << QStringLiteral("return");
        QTest::newRow("stream never cancelled, main returns") << QStringLiteral("abandon");
        QTest::newRow("application quits") << QStringLiteral("quit");
    }

    void endsCleanly()
    {
        QFETCH(QString, how);
        for (int run = 0; run < kRuns; ++run) {
            QProcess child;
            child.setProgram(QCoreApplication::applicationFilePath());
            child.setArguments({QStringLiteral("--scan-and-end"), how, m_folder.path()});
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start();
            QVERIFY2(child.waitForFinished(120000), "the child did not end");
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     qPrintable(QStringLiteral("run %1 ended with status %2, code %3:\n%4")
                                    .arg(run)
                                    .arg(int(child.exitStatus()))
                                    .arg(child.exitCode())
                                    .arg(QString::fromLocal8Bit(output.right(4000)))));
        }
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--scan-and-end") == 0)
        return scanAndEnd(argv[2], QString::fromLocal8Bit(argv[3]), argc, argv);
    QCoreApplication app(argc, argv);
    TestScanAtExit test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestScanAtExit.moc"
