// JSON data files: missing and corrupt files told apart, atomic writes that
// leave the old file whole when they fail and replace a link rather than
// write through it, and setting a bad file aside.
#include "TestSupport.h"

#include "platform/JsonFile.h"
#include "platform/StoreProblems.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <thread>
#include <csignal>
#include <sys/resource.h>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Returns empty bytes when the file cannot be opened, so a missing file and an empty one compare
// the same.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opens truncated and the whole buffer is written.
bool writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Limits the size of files this process may write while it lives; writes
// beyond it fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    // Saves the old limit and SIGXFSZ handler, then ignores SIGXFSZ so that passing the limit
    // fails the write instead of ending the process; the soft limit is capped at the hard one
    // because setrlimit cannot raise it beyond that.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = m_old;
        limit.rlim_cur = std::min(bytes, m_old.rlim_max);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts back both the limit and the signal handler saved by the constructor.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // Not copyable, so the saved state is put back by one destructor only.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    struct rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

using Status = JsonFile::ReadResult::Status;
// Lets Status be used as a column type in the data functions.
Q_DECLARE_METATYPE(JsonFile::ReadResult::Status)

class TestJsonFile : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and drains earlier set-aside reports, so writeKeepingDamaged
    // counts only the report its own write makes.
    void init()
    {
        StoreProblems::instance().takeSetAside();
    }

    void readTellsMissingFromCorrupt_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<Status>("status");
        // Only an absent path is Missing: an empty file, a folder and a link to nothing are all
        // Corrupt.
        QTest::newRow("missing") << "missing" << Status::Missing;
        QTest::newRow("object") << "object" << Status::Ok;
        QTest::newRow("array") << "array" << Status::Ok;
        QTest::newRow("truncated") << "truncated" << Status::Corrupt;
        QTest::newRow("empty file") << "empty" << Status::Corrupt;
        QTest::newRow("folder") << "folder" << Status::Corrupt;
        QTest::newRow("dangling link") << "dangling" << Status::Corrupt;
    }

    void readTellsMissingFromCorrupt()
    {
        QFETCH(QString, setup);
        QFETCH(Status, status);
        QTemporaryDir dir;
        const QString path = dir.filePath("data.json");
        if (setup == "object")
            QVERIFY(writeRaw(path, R"({"a": [1, 2]})"));
        else if (setup == "array")
            QVERIFY(writeRaw(path, "[]"));
        else if (setup == "truncated")
            QVERIFY(writeRaw(path, R"({"a": [1, )"));
        else if (setup == "empty")
            QVERIFY(writeRaw(path, ""));
        else if (setup == "folder")
            QVERIFY(QDir().mkdir(path));
        else if (setup == "dangling")
            QVERIFY(QFile::link(dir.filePath("nowhere"), path));

        const JsonFile::ReadResult result = JsonFile::read(path, JsonFile::stateFileLimit);
        QCOMPARE(result.status, status);
        // Together these checks hold the contract: ok() only for Ok, a document only when Ok, and
        // error text only for Corrupt.
        QCOMPARE(result.ok(), status == Status::Ok);
        QCOMPARE(result.document.isNull(), status != Status::Ok);
        QCOMPARE(result.error.isEmpty(), status != Status::Corrupt);
        if (setup == "object")
            QCOMPARE(result.document.object().value("a").toArray().size(), 2);
    }

    // What stands where a state file should be never hangs a read or fills
    // the memory: nothing but a regular file within the limit is read.
    void readRefusesWhatIsNotASmallRegularFile_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<Status>("status");
        // FIFOs, devices and sockets are refused without being read; a regular file, even behind a
        // link, is read when within the limit.
        QTest::newRow("FIFO") << "fifo" << Status::Corrupt;
        QTest::newRow("link to a FIFO") << "fifo link" << Status::Corrupt;
        QTest::newRow("link to /dev/zero") << "zero" << Status::Corrupt;
        QTest::newRow("socket") << "socket" << Status::Corrupt;
        QTest::newRow("over the limit (sparse)") << "sparse" << Status::TooLarge;
        QTest::newRow("at the limit") << "at limit" << Status::Ok;
        QTest::newRow("link to a file") << "file link" << Status::Ok;
    }

    void readRefusesWhatIsNotASmallRegularFile()
    {
        QFETCH(QString, setup);
        QFETCH(Status, status);
        QTemporaryDir dir;
        const QString path = dir.filePath("data.json");
        const QByteArray native = QFile::encodeName(path);
        // A limit of 4096 bytes keeps the at-limit file small to write.
        constexpr qint64 limit = 4096;
        if (setup == "fifo") {
            QVERIFY(TestSupport::placeOddItem(path, "FIFO"));
        } else if (setup == "fifo link") {
            // This FIFO sits beside the path and is reached through a link, unlike the FIFO placed
            // at the path itself in the row above.
            QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
            QVERIFY(QFile::link(dir.filePath("pipe"), path));
        } else if (setup == "zero") {
            QVERIFY(TestSupport::placeOddItem(path, "link to /dev/zero"));
        } else if (setup == "socket") {
            // Binding a Unix socket to the path leaves a socket node there, which stays after the
            // descriptor is closed.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            struct sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, native.constData(), sizeof address.sun_path - 1);
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
            ::close(fd);
        } else if (setup == "sparse") {
            QVERIFY(TestSupport::placeOddItem(path, "oversized"));
        } else if (setup == "at limit") {
            // One bracket, 4094 spaces and one bracket make exactly 4096 bytes, which must still
            // read Ok, so the limit itself is allowed.
            QVERIFY(writeRaw(path, "[" + QByteArray(limit - 2, ' ') + "]"));
        } else if (setup == "file link") {
            QVERIFY(writeRaw(dir.filePath("dotfiles.json"), "[1]"));
            QVERIFY(QFile::link(dir.filePath("dotfiles.json"), path));
        }

        const JsonFile::ReadResult result = JsonFile::read(path, limit);
        QCOMPARE(result.status, status);
        // Every refusal here, TooLarge included, carries error text.
        QCOMPARE(result.error.isEmpty(), status == Status::Ok);
        const JsonFile::BytesResult bytes = JsonFile::readBytes(path, limit);
        QCOMPARE(bytes.status, status);
        if (setup == "sparse")
            QCOMPARE(bytes.size, qint64(8) << 30);
        // Bytes come back only when Ok; QFileInfo follows the link, so for the linked file this is
        // 3, the size of "[1]".
        QCOMPARE(bytes.bytes.size(), status == Status::Ok ? QFileInfo(path).size() : 0);
    }

    // A write over such an item sets it aside instead of reading it.
    void writeKeepingDamagedOverAFifo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("store.json");
        QVERIFY(TestSupport::placeOddItem(path, "FIFO"));
        const auto intact = [](const QByteArray &) { return true; };
        QCOMPARE(JsonFile::writeKeepingDamaged(path, "[1]", JsonFile::stateFileLimit, intact), QString());
        QCOMPARE(fileBytes(path), QByteArray("[1]"));
        QVERIFY(QFileInfo(path + ".bad").exists());
        QVERIFY(!QFileInfo(path + ".bad").isFile());
    }

    void writeCreatesTheFolderAndRoundTrips()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a/b/c.json");
        QJsonObject object{{"name", "Fontlark"}, {"n", 3}};
        // An empty string means success; the missing folders a/b are created by the write.
        QCOMPARE(JsonFile::write(path, QJsonDocument(object)), QString());
        QCOMPARE(JsonFile::read(path, JsonFile::stateFileLimit).document.object(), object);
        // Compact by default: what the data files use.
        QVERIFY(!fileBytes(path).contains('\n'));
        // Replacing leaves no temporary files behind.
        QCOMPARE(JsonFile::write(path, QJsonDocument(QJsonArray{1})), QString());
        // Hidden files are listed too, so the second write leaves no temporary file beside c.json.
        QCOMPARE(QDir(dir.filePath("a/b")).entryList(QDir::Files | QDir::Hidden), QStringList{"c.json"});
    }

    void failedWriteLeavesTheOldFileWhole_data()
    {
        // Cases even root cannot write through.
        QTest::addColumn<QString>("target");
        // In both rows the write fails however privileged the process is.
        QTest::newRow("target is a folder") << "folder";
        QTest::newRow("parent is a file") << "under-file";
    }

    void failedWriteLeavesTheOldFileWhole()
    {
        QFETCH(QString, target);
        QTemporaryDir dir;
        const QString old = dir.filePath("old.json");
        QVERIFY(writeRaw(old, "[1]"));
        QString path;
        if (target == "folder") {
            path = dir.filePath("data.json");
            QVERIFY(QDir().mkdir(path));
            QVERIFY(writeRaw(path + "/inside", "keep"));
        } else {
            // The parent is a regular file, so no folder can be made there.
            path = old + "/data.json";
        }

        const QString error = JsonFile::write(path, QJsonDocument(QJsonArray{2}));
        QVERIFY2(!error.isEmpty(), "a failed write must say so");
        // The neighbouring file written before the attempt must be untouched.
        QCOMPARE(fileBytes(old), QByteArray("[1]"));
        if (target == "folder")
            QCOMPARE(fileBytes(path + "/inside"), QByteArray("keep"));
        // No stray temporary file beside the target.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.json"});
    }

    void writeReplacesALinkNeverItsTarget_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("link to a file") << "file";
        // In the dangling row the link's target is never created.
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("link to a folder") << "folder";
    }

    void writeReplacesALinkNeverItsTarget()
    {
        QFETCH(QString, link);
        QTemporaryDir dir;
        const QString elsewhere = dir.filePath("elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        QString target = elsewhere + "/target";
        if (link == "file")
            QVERIFY(writeRaw(target, "someone else's"));
        else if (link == "folder")
            QVERIFY(QDir().mkpath(target));
        const QString path = dir.filePath("data/store.json");
        QVERIFY(QDir().mkpath(dir.filePath("data")));
        QVERIFY(QFile::link(target, path));

        QCOMPARE(JsonFile::write(path, QJsonDocument(QJsonArray{7})), QString());
        // The link itself is replaced by a regular file rather than written through.
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(fileBytes(path), QByteArray("[7]"));
        // The target is as it was: the file unchanged, nothing made in its place or inside it.
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 link == "dangling" ? QStringList() : QStringList{"target"});
        if (link == "file")
            QCOMPARE(fileBytes(target), QByteArray("someone else's"));
        if (link == "folder")
            QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void writeKeepsTheFileMode()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("private.json");
        QVERIFY(writeRaw(path, "[1]"));
        // Mode 0600 must survive the replacement; the comparison masks the permission and special
        // bits with 07777.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        QCOMPARE(JsonFile::write(path, QJsonDocument(QJsonArray{2})), QString());
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    }

    void writeKeepingDamaged_data()
    {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QByteArray>("afterwards");
        // The new content is 202 bytes, above the 100-byte limit of the failing row.
        const QByteArray fresh = "[" + QByteArray(200, '2') + "]";
        QTest::newRow("intact file replaced") << QByteArray("[1]") << false << QStringList{"store.json"} << fresh;
        QTest::newRow("damaged file set aside") << QByteArray("[1") << false
                                                << QStringList{"store.json", "store.json.bad"} << fresh;
        // The write fails: the damaged file is back where it was, not left
        // aside where the next reader would not find it.
        QTest::newRow("damaged file put back") << QByteArray("[1") << true << QStringList{"store.json"} << QByteArray("[1");
    }

    void writeKeepingDamaged()
    {
        QFETCH(QByteArray, old);
        QFETCH(bool, fails);
        QFETCH(QStringList, files);
        QFETCH(QByteArray, afterwards);
        QTemporaryDir dir;
        const QString path = dir.filePath("store.json");
        QVERIFY(writeRaw(path, old));
        // A file counts as intact when it parses as JSON, which "[1" does not.
        const auto intact = [](const QByteArray &bytes) { return !QJsonDocument::fromJson(bytes).isNull(); };
        const QByteArray fresh = "[" + QByteArray(200, '2') + "]";
        QString error;
        {
            // A file-size limit below the new file's size makes the write
            // itself fail, after the damaged file was set aside.
            const FileSizeLimit limit(fails ? 100 : RLIM_INFINITY);
            error = JsonFile::writeKeepingDamaged(path, fresh, JsonFile::stateFileLimit, intact);
        }
        QCOMPARE(!error.isEmpty(), fails);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files);
        QCOMPARE(fileBytes(path), afterwards);
        // The user hears where the file went, and only once it is there.
        const QList<StoreProblems::SetAside> told = StoreProblems::instance().takeSetAside();
        // A report is made only when the damaged file stays aside; when it is put back there is
        // none.
        QCOMPARE(told.size(), files.contains("store.json.bad") ? 1 : 0);
        if (!told.isEmpty()) {
            QCOMPARE(told.first().path, path);
            QCOMPARE(told.first().asidePath, path + ".bad");
        }
    }

    // Only the temporary files of our own interrupted writes go: named as
    // only our writes name them, a regular file, and none that a write in
    // progress still holds. A person's own files beside the store stay,
    // whatever their names (the temporary files were once "<name>.XXXXXX",
    // which took "store.json.backup" too).
    void removeLeftovers()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("store.json");
        QVERIFY(writeRaw(path, "{}"));
        // Removed names start with a dot and the store's name, then fontlark-tmp- and exactly six
        // letters or digits.
        const QStringList gone{".store.json.fontlark-tmp-Ab12Cd", ".store.json.fontlark-tmp-000000"};
        // Each kept name breaks one of those rules: an old suffix, seven characters, a hyphen, no
        // leading dot, another store's name, or a lock held on it.
        const QStringList files{"store.json.bad",
                                "store.json.backup",
                                "store.json.2025v1",
                                "store.json.Ab12Cd",
                                ".store.json.fontlark-tmp-Ab12Cde",
                                ".store.json.fontlark-tmp-Ab-2Cd",
                                "store.json.fontlark-tmp-Ab12Cd",
                                ".other.json.fontlark-tmp-Ab12Cd",
                                ".store.json.fontlark-tmp-InUse1"};
        // A folder and a link bearing a removable name also stay, as only regular files are taken.
        const QStringList kept = QStringList{"store.json", ".store.json.fontlark-tmp-Folder",
                                             ".store.json.fontlark-tmp-LinkTo"}
                                 + files;
        for (const QString &name : gone + files)
            QVERIFY(writeRaw(dir.filePath(name), "{"));
        QVERIFY(QDir().mkdir(dir.filePath(".store.json.fontlark-tmp-Folder")));
        QVERIFY(QFile::link(dir.filePath("store.json.backup"), dir.filePath(".store.json.fontlark-tmp-LinkTo")));
        // A write of another process, under way.
        const QByteArray inUse = QFile::encodeName(dir.filePath(".store.json.fontlark-tmp-InUse1"));
        // An exclusive flock on the file stands for another process's write in progress, which the
        // sweep must leave alone.
        const int held = ::open(inUse.constData(), O_RDONLY);
        QCOMPARE(::flock(held, LOCK_EX), 0);

        JsonFile::removeLeftovers(path);
        ::close(held);
        QStringList remaining = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                                           | QDir::NoDotAndDotDot);
        QStringList expected = kept;
        remaining.sort();
        expected.sort();
        QCOMPARE(remaining, expected);
        // The sweep removed the link's name only, if anything, and never the file it points to.
        QCOMPARE(fileBytes(dir.filePath("store.json.backup")), QByteArray("{"));

        // What a write leaves when it is cut off half-way is what a sweep takes.
        QString temporary;
        // writeProduced hands the producer a put callback; between the two puts the temporary file
        // exists, and the one name not expected is recorded as it.
        QVERIFY(JsonFile::writeProduced(path, [&](const JsonFile::Put &put) {
                    put("[");
                    const QStringList now = QDir(dir.path()).entryList({".store.json.*"}, QDir::Files | QDir::Hidden);
                    for (const QString &name : now)
                        if (!expected.contains(name))
                            temporary = name;
                    put("]");
                }).isEmpty());
        QVERIFY2(temporary.startsWith(".store.json.fontlark-tmp-"), qPrintable(temporary));
        // After the write it holds the store's name no more, so a file is made again under it with
        // half-written content for the sweep to find.
        QVERIFY(writeRaw(dir.filePath(temporary), "[half"));
        JsonFile::removeLeftovers(path);
        QVERIFY(!QFileInfo::exists(dir.filePath(temporary)));
        // The sweep took the leftover and left the finished store as written.
        QCOMPARE(fileBytes(path), QByteArray("[]"));

        // The writer's own temporary file is held while it is written: a
        // sweep meanwhile cannot make the write fail.
        const QByteArray big(4 << 20, ' ');
        std::atomic<bool> done = false;
        std::thread sweeper([&] {
            while (!done)
                JsonFile::removeLeftovers(path);
        });
        QString error;
        for (int i = 0; i < 20 && error.isEmpty(); ++i)
            error = JsonFile::writeBytes(path, "[" + big + "]");
        done = true;
        sweeper.join();
        QCOMPARE(error, QString());
    }

    void setAsideNeverReplacesAnEarlierOne()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("sources.json");
        QVERIFY(writeRaw(path, "first"));
        // setAside returns the new name, which is .bad when no earlier file is aside.
        QCOMPARE(JsonFile::setAside(path), path + ".bad");
        QVERIFY(!QFileInfo::exists(path));

        QVERIFY(writeRaw(path, "second"));
        // With .bad already taken the next name is .bad.1, and both contents stay apart.
        QCOMPARE(JsonFile::setAside(path), path + ".bad.1");
        QCOMPARE(fileBytes(path + ".bad"), QByteArray("first"));
        QCOMPARE(fileBytes(path + ".bad.1"), QByteArray("second"));

        // With nothing at the path there is nothing to set aside, so the result is empty.
        QCOMPARE(JsonFile::setAside(path), QString()); // nothing there
    }
};

// Runs the test object under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestJsonFile)
#include "TestJsonFile.moc"
