// Font files opened for drawing: read in place on a local disk, whole from a
// share (the slow-open shim stands in for an NFS mount, in a child process
// of this test), read again once a file that failed has changed, and loads
// that wait on a share never keep local files from loading.
#include "Shims.h"
#include "TestSupport.h"

#include "platform/text/FontFile.h"
#include "platform/text/FontLoader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <mutex>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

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

// Replaces `path` by a file of `bytes`, renamed over it as an editor saves.
bool saveOver(const QString &path, const QByteArray &bytes)
{
    QFile file(path + QStringLiteral(".new"));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()
           && ::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) == 0;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The paths the loader has said may answer otherwise now.
class ChangeLog
{
public:
    ChangeLog()
    {
        FontLoader::instance().setChangeListener([this](const QString &path) {
            const std::lock_guard lock(m_mutex);
            m_paths.append(path);
        });
    }
    ~ChangeLog() { FontLoader::instance().setChangeListener({}); }
    int count(const QString &path) const
    {
        const std::lock_guard lock(m_mutex);
        return int(m_paths.count(path));
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_paths;
};

const QString s_shareVariable = QStringLiteral("FL_SLOW_OPEN_UNDER");
const QString s_dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");

} // namespace

class TestFontLoader : public QObject
{
    Q_OBJECT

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
        if (told)
            loader.fileChanged(path);
        else
            QTest::qWait(int(FontLoader::LookAgainAfter.count()) + 100);
        // Asked again as a view does when it lays out.
        QTRY_VERIFY_WITH_TIMEOUT(drawable(loader.request(path)), 10000);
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

    // On a share (the shim's folder is NFS to the child), each in a child.
    void share_data()
    {
        QTest::addColumn<QString>("function");
        QTest::newRow("read whole") << QStringLiteral("childShareFileIsReadWhole");
        QTest::newRow("copies bounded") << QStringLiteral("childShareCopiesStayWithinTheirBytes");
        QTest::newRow("hung loads take no turn") << QStringLiteral("childLoadsThatHangTakeNoTurn");
    }
    void share()
    {
        QFETCH(QString, function);
        if (!QFile::exists(s_dejaVu))
            QSKIP("fonts-dejavu-core is not installed");
        QTemporaryDir root;
        const QString share = root.filePath(QStringLiteral("Share"));
        QVERIFY(QDir().mkpath(share));
        const QString hold = root.filePath(QStringLiteral("share-hangs"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        Shims::holdBelow(environment, QStringLiteral(FL_SLOW_OPEN), share, hold, hold + QStringLiteral(".held"));
        environment.insert(QStringLiteral("FL_TEST_LOCAL"), root.filePath(QStringLiteral("Local")));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("Local"))));
        QString output;
        QVERIFY2(Shims::runTestFunction(environment, function, &output, [&hold] { QFile::remove(hold); }),
                 qPrintable(output));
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
        FontLoader::instance().setRoomListener([&roomAsked] { ++roomAsked; });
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
        FontLoader::instance().setRoomListener({});
    }

    // However many loads wait on a share that hangs, a local file loads at once.
    void childLoadsThatHangTakeNoTurn()
    {
        if (!qEnvironmentVariableIsSet("FL_SLOW_OPEN_UNDER"))
            QSKIP("runs in a child of share()");
        const QString share = qEnvironmentVariable("FL_SLOW_OPEN_UNDER");
        const QString hold = qEnvironmentVariable("FL_SLOW_OPEN_HOLD");
        const QString fixture = TestSupport::fixture(QStringLiteral("Sans-Regular-OFL.ttf"));
        QStringList onShare;
        for (int i = 0; i < 300; ++i) {
            onShare.append(share + QStringLiteral("/%1.ttf").arg(i));
            QVERIFY(QFile::copy(fixture, onShare.last()));
        }
        QFile block(hold);
        QVERIFY(block.open(QIODevice::WriteOnly));
        block.close();
        for (const QString &path : std::as_const(onShare))
            QVERIFY(!FontLoader::instance().request(path));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(hold + QStringLiteral(".held")), 10000);
        const QString local = qEnvironmentVariable("FL_TEST_LOCAL") + QStringLiteral("/Local.ttf");
        QVERIFY(QFile::copy(fixture, local));
        QVERIFY(drawable(FontLoader::instance().await(local, 10s)));
        QVERIFY(!FontLoader::instance().request(onShare.last()));
        // The share answers again: every load ends.
        QVERIFY(QFile::remove(hold));
        for (const QString &path : std::as_const(onShare)) {
            const FontLoader::File file = FontLoader::instance().await(path, 30s);
            QVERIFY2(drawable(file), qPrintable(path + QStringLiteral(": ") + (file ? file->error() : QStringLiteral("still loading"))));
        }
    }
};

QTEST_GUILESS_MAIN(TestFontLoader)
#include "TestFontLoader.moc"
