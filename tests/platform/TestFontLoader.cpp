// Font files opened for drawing: read in place on a local disk, held open
// only while read and within a budget of descriptors (a drive drawn from can
// be unmounted, a deleted file's space is freed), whole from a share (the
// slow-open shim stands in for an NFS mount, in a child process of this
// test), read again once a file that failed has changed or a passing cause
// has passed, and loads that wait on a share hold few threads and never keep
// local files from loading.
#include "MountNamespace.h"
#include "ScratchFileSystem.h"
#include "Shims.h"
#include "TestSupport.h"

#include "platform/text/FontFile.h"
#include "platform/text/FontLoader.h"
#include "platform/text/FontTag.h"
#include "platform/text/OpenFontFile.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using TestSupport::contents;
using TestSupport::lowerFileLimit;
using TestSupport::openFiles;
using TestSupport::saveOver;

// A glyph outline of `file`'s first face, as a card draws it.
QPainterPath outline(const FontLoader::File &file, char32_t c)
{
    const Font font = file->openFont(file->descriptors().first(), 40);
    return font.glyphPath(font.glyphForCharacter(c));
}

bool drawable(const FontLoader::File &file)
{
    return file && file->holdsItsFile() && !file->descriptors().isEmpty();
}


bool contentsWritten(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}


// The paths the loader has said may answer otherwise now.
class ChangeLog
{
public:
    ChangeLog()
        : m_listener(FontLoader::instance().addChangeListener([this](const QString &path) {
              const std::lock_guard lock(m_mutex);
              m_paths.append(path);
          }))
    {
    }
    ~ChangeLog() { FontLoader::instance().removeListener(m_listener); }
    int count(const QString &path) const
    {
        const std::lock_guard lock(m_mutex);
        return int(m_paths.count(path));
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_paths;
    const int m_listener;
};

const QString s_shareVariable = QStringLiteral("FL_SLOW_OPEN_UNDER");
const QString s_dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
// Where a child of child() makes its files.
constexpr char s_childDir[] = "FL_TEST_CHILD_DIR";



int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Copies of `font` (a fixture by default) at `folder`/0.ttf, 1.ttf...
QStringList copies(const QString &folder, int count, const QString &font = QString())
{
    const QString fixture = font.isEmpty() ? TestSupport::fixture(QStringLiteral("Sans-Regular-OFL.ttf")) : font;
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths.append(folder + QStringLiteral("/%1.ttf").arg(i));
        if (!QFile::copy(fixture, paths.last()))
            return {};
    }
    return paths;
}


rlim_t softFileLimit()
{
    struct rlimit limit {};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 0;
}

} // namespace

class TestFontLoader : public QObject
{
    Q_OBJECT

    // Runs the test function in a child with `environment`: passes when it
    // passed, skips when it skipped.
    void runChild(const QProcessEnvironment &environment, const QString &function,
                  const std::function<void()> &cleanUp = {})
    {
        QString output;
        const bool passed = Shims::runTestFunction(environment, function, &output, cleanUp);
        const QString skipped = QStringLiteral("SKIP   : ");
        if (output.contains(skipped))
            QSKIP(qPrintable(output.section(skipped, 1).section(QLatin1Char('\n'), 0, 0)));
        QVERIFY2(passed, qPrintable(output));
    }

private slots:
    // Read in place: nothing of the file is held in memory, and its fonts
    // read the file that was opened, never one put in its place.
    void localFileIsReadInPlace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Serif.ttf"));
        QVERIFY(QFile::copy(s_dejaVu, path));
        const FontLoader::File file = FontLoader::instance().await(path, 5s);
        QVERIFY(drawable(file));
        QCOMPARE(file->bytesHeld(), 0);
        const QPainterPath g = outline(file, U'g');
        QVERIFY(!g.isEmpty());

        const QString opened = dir.filePath(QStringLiteral("Opened.ttf"));
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(opened).constData()), 0);
        QVERIFY(saveOver(path, contents(TestSupport::fixture(QStringLiteral("Sans-Regular-OFL.ttf")))));
        QCOMPARE(outline(file, U'g'), g);
        QCOMPARE(FontLoader::instance().request(path), file);
        // The file opened, cut short in place: its reads come short, and
        // nothing is drawn from what is not there.
        QCOMPARE(::truncate(QFile::encodeName(opened).constData(), 1000), 0);
        QVERIFY(outline(file, U'g').isEmpty());
    }

    // A file that could not be read is read again once it has changed: at
    // the next request after a while, or at once when a reader says so.
    void failedFileIsReadAgainOnceChanged_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("told");
        for (const bool told : {false, true}) {
            const char *how = told ? "told" : "asked";
            QTest::addRow("cut short, %s", how) << QStringLiteral("cut short") << told;
            QTest::addRow("missing, %s", how) << QStringLiteral("missing") << told;
            QTest::addRow("not a font, %s", how) << QStringLiteral("not a font") << told;
        }
    }
    void failedFileIsReadAgainOnceChanged()
    {
        QFETCH(QString, fault);
        QFETCH(bool, told);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Late.ttf"));
        const QByteArray good = contents(TestSupport::fixture(QStringLiteral("Sans-Regular-OFL.ttf")));
        if (fault == QLatin1String("cut short"))
            QVERIFY(saveOver(path, good.left(1000)));
        else if (fault == QLatin1String("not a font"))
            QVERIFY(saveOver(path, QByteArray(4000, 'x')));
        ChangeLog changes;
        FontLoader &loader = FontLoader::instance();
        const FontLoader::File failed = loader.await(path, 5s);
        QVERIFY(failed && !drawable(failed));

        QVERIFY(saveOver(path, good));
        if (told) {
            // At once: well before a request may have the file looked at again.
            loader.fileChanged(path);
            QVERIFY(drawable(loader.await(path, 5s)));
        } else {
            QTest::qWait(int(FontLoader::LookAgainAfter.count()) + 100);
            // Asked again as a view does when it lays out.
            QTRY_VERIFY_WITH_TIMEOUT(drawable(loader.request(path)), 10000);
        }
        QCOMPARE(changes.count(path), 1);
        QVERIFY(!outline(loader.request(path), U'a').isEmpty());
    }

    // Unchanged, it is not read again, however often it is asked for.
    void unchangedFailureStays()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Garbage.ttf"));
        QVERIFY(saveOver(path, QByteArray(4000, 'x')));
        ChangeLog changes;
        FontLoader &loader = FontLoader::instance();
        const FontLoader::File failed = loader.await(path, 5s);
        QVERIFY(failed && !drawable(failed));
        for (int i = 0; i < 3; ++i) {
            QTest::qWait(int(FontLoader::LookAgainAfter.count()) + 100);
            QCOMPARE(loader.request(path), failed);
        }
        QTest::qWait(200);
        QCOMPARE(loader.request(path), failed);
        QCOMPARE(changes.count(path), 0);
    }

    // What a scan reads again (the file changed) is read again for drawing:
    // the next request opens the file as it is now.
    void fileChangedIsReadAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Serif.ttf"));
        QVERIFY(QFile::copy(s_dejaVu, path));
        ChangeLog changes;
        FontLoader &loader = FontLoader::instance();
        const FontLoader::File before = loader.await(path, 5s);
        QVERIFY(drawable(before));
        QVERIFY(saveOver(path, contents(TestSupport::fixture(QStringLiteral("Sans-Regular-OFL.ttf")))));
        loader.fileChanged(path);
        QCOMPARE(changes.count(path), 1);
        const FontLoader::File after = loader.await(path, 5s);
        QVERIFY(drawable(after));
        QVERIFY(after != before);
        QCOMPARE(after->descriptors().first().postScriptName, QStringLiteral("FixtureSans-Regular"));
        // Never read: nothing to tell.
        loader.fileChanged(dir.filePath(QStringLiteral("Other.ttf")));
        QCOMPARE(changes.count(dir.filePath(QStringLiteral("Other.ttf"))), 0);
    }

    // A file nothing has read for a moment is not held open, and one put
    // in its place meanwhile is never read as if it were the one opened:
    // the file is read anew, as a changed file is. Also one written over in
    // place with the same size and its modification time set back (as
    // another file put where a deleted one was may get its inode): only its
    // change time tells.
    void fileLetGoAndReplacedIsReadAnew_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("saved over") << false;
        QTest::newRow("same inode, size and modification time") << true;
    }
    void fileLetGoAndReplacedIsReadAnew()
    {
        QFETCH(bool, inPlace);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Serif.ttf"));
        QVERIFY(QFile::copy(s_dejaVu, path));
        ChangeLog changes;
        FontLoader &loader = FontLoader::instance();
        const FontLoader::File before = loader.await(path, 5s);
        QVERIFY(drawable(before));
        const Font font = before->openFont(before->descriptors().first(), 40);
        QVERIFY(!font.glyphPath(font.glyphForCharacter(U'g')).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!openFiles().contains(path), 10000);

        QByteArray other = contents(TestSupport::fixture(QStringLiteral("Sans-Regular-OFL.ttf")));
        if (inPlace) {
            struct stat was {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &was), 0);
            QVERIFY(other.size() < was.st_size);
            other.append(QByteArray(qsizetype(was.st_size) - other.size(), '\0'));
            QFile over(path);
            QVERIFY(over.open(QIODevice::ReadWrite) && over.write(other) == other.size());
            over.close();
            const struct timespec times[2] = {was.st_atim, was.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        } else {
            QVERIFY(saveOver(path, other));
        }
        // Another face of what was read (nothing of it cached) reads the file.
        QVERIFY(outline(before, U'a').isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(path), 1, 10000);
        const FontLoader::File after = loader.await(path, 5s);
        QVERIFY(drawable(after));
        QCOMPARE(after->descriptors().first().postScriptName, QStringLiteral("FixtureSans-Regular"));
    }

    // In children: under a low limit on open files; on a drive of its own.
    void child_data()
    {
        QTest::addColumn<QString>("function");
        QTest::newRow("within the budget") << QStringLiteral("childDescriptorsStayWithinTheBudget");
        QTest::newRow("many threads") << QStringLiteral("childManyThreadsReadPastTheBudget");
        QTest::newRow("passing failure") << QStringLiteral("childPassingFailureIsTriedAgain");
        QTest::newRow("drive let go") << QStringLiteral("childDriveAndDeletedFileLetGo");
    }
    void child()
    {
        QFETCH(QString, function);
        QTemporaryDir root;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(s_childDir), root.path());
        runChild(environment, function);
    }

    // Many more files drawn than the descriptors' budget, under a limit of
    // 96 open files: all drawn, again and again, the process alive, its
    // limit as it was given (so that the programs it starts get it too).
    void childDescriptorsStayWithinTheBudget()
    {
        if (!qEnvironmentVariableIsSet(s_childDir))
            QSKIP("runs in a child of child()");
        QVERIFY(lowerFileLimit(96));
        QCOMPARE(OpenFontFile::descriptorBudget(), 24);
        const QStringList paths = copies(qEnvironmentVariable(s_childDir), 300);
        QCOMPARE(paths.size(), 300);
        // Kept as the caches and the views keep them.
        QList<FontLoader::File> files;
        QList<Font> fonts;
        for (const QString &path : paths) {
            files.append(FontLoader::instance().await(path, 10s));
            QVERIFY2(drawable(files.last()), qPrintable(path));
            fonts.append(files.last()->openFont(files.last()->descriptors().first(), 30));
            QVERIFY(!fonts.last().glyphPath(fonts.last().glyphForCharacter(U'a')).isEmpty());
            QVERIFY(OpenFontFile::descriptorsHeld() <= OpenFontFile::descriptorBudget());
        }
        for (const char32_t c : {U'b', U'c'})
            for (const Font &font : std::as_const(fonts))
                QVERIFY(!font.glyphPath(font.glyphForCharacter(c)).isEmpty());
        QVERIFY(openFiles().size() < 96);
        QCOMPARE(softFileLimit(), rlim_t(96));
    }

    // Fonts of many more files than the budget read from many threads at
    // once, as the window, the loader and the renderer's workers read: the
    // descriptors closed to make room are chosen while other threads read
    // (and store when they last read), and every read is right.
    void childManyThreadsReadPastTheBudget()
    {
        if (!qEnvironmentVariableIsSet(s_childDir))
            QSKIP("runs in a child of child()");
        QVERIFY(lowerFileLimit(64));
        QCOMPARE(OpenFontFile::descriptorBudget(), 16);
        // Large enough that its tables are read from the file each time.
        const QStringList paths = copies(qEnvironmentVariable(s_childDir), 120, s_dejaVu);
        QCOMPARE(paths.size(), 120);
        QList<Font> fonts;
        for (const QString &path : paths) {
            const FontLoader::File file = FontLoader::instance().await(path, 10s);
            QVERIFY2(drawable(file), qPrintable(path));
            fonts.append(file->openFont(file->descriptors().first(), 30));
        }
        const quint32 hmtx = FontTag::make('h', 'm', 't', 'x');
        const QByteArray expected = fonts.first().table(hmtx);
        QVERIFY(!expected.isEmpty());
        std::atomic<int> wrong = 0;
        std::atomic<int> reads = 0;
        const auto until = std::chrono::steady_clock::now() + 2s;
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&, t] {
                // A few fonts each, any other now and then.
                for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
                    const Font &font = fonts.at(i % 7 == 0 ? (i * 31 + t) % fonts.size() : (t * 4 + i % 4) % fonts.size());
                    if (font.table(hmtx) != expected)
                        ++wrong;
                    ++reads;
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
        QVERIFY(reads > 1000);
        QVERIFY(OpenFontFile::descriptorsHeld() <= OpenFontFile::descriptorBudget());
    }

    // A file that could not be opened for want of descriptors is not judged
    // by it: the loader tries again by itself, and says so once it has read it.
    void childPassingFailureIsTriedAgain()
    {
        if (!qEnvironmentVariableIsSet(s_childDir))
            QSKIP("runs in a child of child()");
        const QStringList paths = copies(qEnvironmentVariable(s_childDir), 1);
        QCOMPARE(paths.size(), 1);
        QVERIFY(lowerFileLimit(64));
        ChangeLog changes;
        FontLoader &loader = FontLoader::instance();
        QVERIFY(drawable(loader.await(TestSupport::fixture(QStringLiteral("Sans-Bold-Apache.ttf")), 10s)));
        // Its loader thread idle again, to take the loads to come: a thread
        // started while no descriptor is left dies in GLib (its wakeup).
        QTest::qWait(500);
        // Every descriptor taken.
        QList<int> taken;
        for (int fd; (fd = ::dup(STDERR_FILENO)) >= 0;)
            taken.append(fd);
        const FontLoader::File failed = loader.await(paths.first(), 10s);
        QVERIFY(failed && !drawable(failed) && failed->failedInPassing());
        QTest::qWait(500);
        for (const int fd : std::as_const(taken))
            ::close(fd);
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(paths.first()), 1, 10000);
        QVERIFY(drawable(loader.request(paths.first())));
    }

    // Files drawn from a drive of their own are let go once nothing reads
    // them, though their fonts are still held (by a cache): the drive can
    // be unmounted. A drawn file deleted is let go too (its space is freed).
    void childDriveAndDeletedFileLetGo()
    {
        if (!qEnvironmentVariableIsSet(s_childDir))
            QSKIP("runs in a child of child()");
        const QString root = qEnvironmentVariable(s_childDir);
        const QString drive = root + QStringLiteral("/drive");
        QVERIFY(QDir().mkpath(drive));
        FL_MOUNT_SCRATCH_OR_SKIP(drive);
        QStringList paths = copies(drive, 8);
        QCOMPARE(paths.size(), 8);
        const QString deleted = root + QStringLiteral("/Deleted.ttf");
        QVERIFY(QFile::copy(s_dejaVu, deleted));
        paths.append(deleted);
        ChangeLog changes;
        // Held as the caches and the views hold them.
        QList<FontLoader::File> files;
        QList<Font> fonts;
        for (const QString &path : std::as_const(paths)) {
            files.append(FontLoader::instance().await(path, 10s));
            QVERIFY(drawable(files.last()));
            fonts.append(files.last()->openFont(files.last()->descriptors().first(), 30));
            QVERIFY(!fonts.last().glyphPath(fonts.last().glyphForCharacter(U'a')).isEmpty());
        }
        QVERIFY(QFile::remove(deleted));
        // (QTRY evaluates its expression once more when it has held.)
        bool unmounted = false;
        QTRY_VERIFY_WITH_TIMEOUT(unmounted = unmounted || ::umount2(QFile::encodeName(drive).constData(), 0) == 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!openFiles().join(QLatin1Char('\n')).contains(deleted), 10000);
        // What is read of them from now on is nothing, and they are read anew.
        for (const FontLoader::File &file : std::as_const(files)) {
            QVERIFY(outline(file, U'b').isEmpty());
            QTRY_COMPARE_WITH_TIMEOUT(changes.count(file->path()), 1, 10000);
        }
    }

    // On a share (the shim's folder is NFS to the child), each in a child.
    void share_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<bool>("ownMount");
        QTest::newRow("read whole") << QStringLiteral("childShareFileIsReadWhole") << false;
        QTest::newRow("copies bounded") << QStringLiteral("childShareCopiesStayWithinTheirBytes") << false;
        QTest::newRow("hung loads take no turn") << QStringLiteral("childLoadsThatHangTakeNoTurn") << true;
        // A slow folder beside local ones, on their file system.
        QTest::newRow("hung folder on a local disk") << QStringLiteral("childLoadsThatHangTakeNoTurn") << false;
    }
    void share()
    {
        QFETCH(QString, function);
        QFETCH(bool, ownMount);
        if (!QFile::exists(s_dejaVu))
            QSKIP("fonts-dejavu-core is not installed");
        QTemporaryDir root;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QVERIFY(QFileInfo(Shims::shareUnder(environment, QStringLiteral(FL_SLOW_OPEN), root.path())).isDir());
        const QString hold = Shims::holdFile(root.path());
        environment.insert(QStringLiteral("FL_TEST_LOCAL"), root.filePath(QStringLiteral("Local")));
        if (ownMount)
            environment.insert(QStringLiteral("FL_TEST_SHARE_MOUNTED"), QStringLiteral("1"));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("Local"))));
        runChild(environment, function, [&hold] { QFile::remove(hold); });
    }

    void childShareFileIsReadWhole()
    {
        if (!qEnvironmentVariableIsSet("FL_SLOW_OPEN_UNDER"))
            QSKIP("runs in a child of share()");
        const QString path = qEnvironmentVariable("FL_SLOW_OPEN_UNDER") + QStringLiteral("/Serif.ttf");
        QVERIFY(QFile::copy(s_dejaVu, path));
        const FontLoader::File file = FontLoader::instance().await(path, 5s);
        QVERIFY(drawable(file));
        QCOMPARE(file->bytesHeld(), QFileInfo(path).size());
        QCOMPARE(FontLoader::instance().shareBytes(), file->bytesHeld());
        const QPainterPath g = outline(file, U'g');
        QVERIFY(!g.isEmpty());
        // Written over in place: its fonts never read the file again.
        QFile over(path);
        QVERIFY(over.open(QIODevice::ReadWrite));
        QCOMPARE(over.write(QByteArray(int(over.size()), 'x')), over.size());
        over.close();
        QCOMPARE(outline(file, U'g'), g);
    }

    // Whole copies alive at once, whoever holds them, stay within their
    // bytes: a load that would pass them waits until copies are let go.
    void childShareCopiesStayWithinTheirBytes()
    {
        if (!qEnvironmentVariableIsSet("FL_SLOW_OPEN_UNDER"))
            QSKIP("runs in a child of share()");
        const QString share = qEnvironmentVariable("FL_SLOW_OPEN_UNDER");
        const QString original = share + QStringLiteral("/Serif.ttf");
        QVERIFY(QFile::copy(s_dejaVu, original));
        const qint64 size = QFileInfo(original).size();
        const int fit = int(FontLoader::ShareBytes / size);
        std::atomic<int> roomAsked = 0;
        const int listener = FontLoader::instance().addRoomListener([&roomAsked] { ++roomAsked; });
        QList<FontLoader::File> held;
        for (int i = 0; i <= fit; ++i) {
            // Links: each path is a file of its own to the loader.
            const QString link = share + QStringLiteral("/%1.ttf").arg(i);
            QCOMPARE(::link(QFile::encodeName(original).constData(), QFile::encodeName(link).constData()), 0);
            if (i < fit) {
                held.append(FontLoader::instance().await(link, 5s));
                QVERIFY(drawable(held.last()));
            }
        }
        QCOMPARE(FontLoader::instance().shareBytes(), fit * size);
        const QString last = share + QStringLiteral("/%1.ttf").arg(fit);
        QVERIFY(!FontLoader::instance().await(last, 500ms));
        QVERIFY(roomAsked > 0);
        QVERIFY(FontLoader::instance().shareBytes() <= FontLoader::ShareBytes);
        // Let go (the loader keeps the last few itself): the load goes on.
        held.clear();
        QTRY_VERIFY_WITH_TIMEOUT(drawable(FontLoader::instance().request(last)), 10000);
        QVERIFY(FontLoader::instance().shareBytes() <= FontLoader::ShareBytes);
        FontLoader::instance().removeListener(listener);
    }

    // However many loads wait on a share that hangs (a mount of its own,
    // or a folder of the local disk), they hold a few threads, and a local
    // file loads at once.
    void childLoadsThatHangTakeNoTurn()
    {
        if (!qEnvironmentVariableIsSet("FL_SLOW_OPEN_UNDER"))
            QSKIP("runs in a child of share()");
        const QString share = qEnvironmentVariable("FL_SLOW_OPEN_UNDER");
        const QByteArray mountPoint = QFile::encodeName(share);
        if (qEnvironmentVariableIsSet("FL_TEST_SHARE_MOUNTED")
            && (!MountNamespace::enter()
                || ::mount(mountPoint.constData(), mountPoint.constData(), nullptr, MS_BIND, nullptr) != 0))
            QSKIP("the share needs a mount of its own, in a mount namespace the system refused");
        const QString hold = qEnvironmentVariable("FL_SLOW_OPEN_HOLD");
        const QString fixture = TestSupport::fixture(QStringLiteral("Sans-Regular-OFL.ttf"));
        const QString original = share + QStringLiteral("/Sans.ttf");
        QVERIFY(QFile::copy(fixture, original));
        QStringList onShare;
        for (int i = 0; i < 1000; ++i) {
            // Links: each path is a file of its own to the loader.
            onShare.append(share + QStringLiteral("/%1.ttf").arg(i));
            QCOMPARE(::link(QFile::encodeName(original).constData(), QFile::encodeName(onShare.last()).constData()), 0);
        }
        // The loader's own threads, started as a local file loads.
        const QString local = qEnvironmentVariable("FL_TEST_LOCAL") + QStringLiteral("/Local.ttf");
        QVERIFY(QFile::copy(fixture, local));
        QVERIFY(drawable(FontLoader::instance().await(local, 10s)));
        const int threadsBefore = threadCount();

        QFile block(hold);
        QVERIFY(block.open(QIODevice::WriteOnly));
        block.close();
        for (const QString &path : std::as_const(onShare))
            QVERIFY(!FontLoader::instance().request(path));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(hold + QStringLiteral(".held")), 10000);
        QTest::qWait(500);
        QVERIFY2(threadCount() - threadsBefore <= 32 + QThread::idealThreadCount(),
                 qPrintable(QStringLiteral("%1 threads, %2 before").arg(threadCount()).arg(threadsBefore)));
        const QString other = qEnvironmentVariable("FL_TEST_LOCAL") + QStringLiteral("/Other.ttf");
        QVERIFY(QFile::copy(fixture, other));
        QVERIFY(drawable(FontLoader::instance().await(other, 10s)));
        QVERIFY(!FontLoader::instance().request(onShare.last()));
        // The share answers again: every load ends.
        QVERIFY(QFile::remove(hold));
        for (const QString &path : std::as_const(onShare)) {
            const FontLoader::File file = FontLoader::instance().await(path, 30s);
            QVERIFY2(drawable(file), qPrintable(path + QStringLiteral(": ") + (file ? file->error() : QStringLiteral("still loading"))));
        }
    }

    // A share reached through links, its FUSE server stopped (bindfs, as a
    // server that stops answering): the local files beside the links load
    // at once, and the share holds a few threads.
    void linksToAStoppedShare()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty())
            QSKIP("bindfs is not installed");
        QTemporaryDir root;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(s_childDir), root.path());
        const QString pidFile = root.filePath(QStringLiteral("server.pid"));
        // However the child ended, the server is not left stopped.
        runChild(environment, QStringLiteral("childLinksToAStoppedShare"), [&pidFile] {
            bool ok = false;
            const pid_t server = pid_t(contents(pidFile).trimmed().toInt(&ok));
            if (ok && server > 0)
                ::kill(server, SIGKILL);
        });
    }
    void childLinksToAStoppedShare()
    {
        if (!qEnvironmentVariableIsSet(s_childDir))
            QSKIP("runs in a child of linksToAStoppedShare()");
        const QString root = qEnvironmentVariable(s_childDir);
        if (!MountNamespace::enter())
            QSKIP("a mount namespace of its own was refused");
        const QString served = root + QStringLiteral("/served");
        const QString share = root + QStringLiteral("/share");
        const QString local = root + QStringLiteral("/Local");
        QVERIFY(QDir().mkpath(served) && QDir().mkpath(share) && QDir().mkpath(local));
        const QStringList files = copies(served, 1);
        QCOMPARE(files.size(), 1);
        for (int i = 1; i < 200; ++i) {
            const QString link = served + QStringLiteral("/%1.ttf").arg(i);
            QCOMPARE(::link(QFile::encodeName(files.first()).constData(), QFile::encodeName(link).constData()), 0);
        }
        QProcess server;
        server.start(QStringLiteral("bindfs"), {QStringLiteral("-f"), served, share});
        QVERIFY(server.waitForStarted());
        QVERIFY(contentsWritten(root + QStringLiteral("/server.pid"), QByteArray::number(server.processId())));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(share + QStringLiteral("/0.ttf")), 10000);

        // Links to its files in a local folder, and a folder of it added
        // through a link.
        QStringList throughLinks;
        for (int i = 0; i < 100; ++i) {
            throughLinks.append(local + QStringLiteral("/Link-%1.ttf").arg(i));
            QVERIFY(QFile::link(share + QStringLiteral("/%1.ttf").arg(i), throughLinks.last()));
        }
        QVERIFY(QFile::link(share, root + QStringLiteral("/Added")));
        for (int i = 100; i < 200; ++i)
            throughLinks.append(root + QStringLiteral("/Added/%1.ttf").arg(i));
        const QString fixture = TestSupport::fixture(QStringLiteral("Sans-Regular-OFL.ttf"));
        QVERIFY(QFile::copy(fixture, local + QStringLiteral("/Local.ttf")));
        QVERIFY(drawable(FontLoader::instance().await(local + QStringLiteral("/Local.ttf"), 10s)));
        const int threadsBefore = threadCount();

        QCOMPARE(::kill(pid_t(server.processId()), SIGSTOP), 0);
        for (const QString &path : std::as_const(throughLinks))
            QVERIFY(!FontLoader::instance().request(path));
        QTest::qWait(500);
        QVERIFY2(threadCount() - threadsBefore <= 32 + QThread::idealThreadCount(),
                 qPrintable(QStringLiteral("%1 threads, %2 before").arg(threadCount()).arg(threadsBefore)));
        QVERIFY(QFile::copy(fixture, local + QStringLiteral("/Other.ttf")));
        QVERIFY(drawable(FontLoader::instance().await(local + QStringLiteral("/Other.ttf"), 10s)));

        // The server answers again: every load ends.
        QCOMPARE(::kill(pid_t(server.processId()), SIGCONT), 0);
        for (const QString &path : std::as_const(throughLinks)) {
            const FontLoader::File file = FontLoader::instance().await(path, 30s);
            QVERIFY2(drawable(file), qPrintable(path + QStringLiteral(": ") + (file ? file->error() : QStringLiteral("still loading"))));
        }
        ::umount2(QFile::encodeName(share).constData(), MNT_DETACH);
        server.kill();
        server.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestFontLoader)
#include "TestFontLoader.moc"
