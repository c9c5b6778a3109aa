// A font file whose open blocks, under a window of real cards: the file of a
// shown card is swapped for a FIFO (anything that opens it to read, as
// FreeType's own file access does, waits for a writer that never comes)
// after the card has read it, and the window must keep painting and
// measuring text while the background work that comes after meets the FIFO.
#include "MainWindowFixture.h"

#include "design/TextStyles.h"
#include "mainwindow/FamilyCard.h"
#include "platform/text/FontRegistry.h"

#include <QDeadlineTimer>
#include <QFontMetrics>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds every thread of the program's pool until opened, so the work the
// window starts meanwhile runs only afterwards.
class PoolGate
{
public:
    PoolGate()
    {
        for (int i = 0; i < m_threads; ++i)
            Tasks::start(TaskPriority::UserInitiated, [state = m_state] {
                std::unique_lock lock(state->mutex);
                ++state->holding;
                state->changed.wait(lock, [&] { return state->open; });
            });
    }
    ~PoolGate() { open(); }

    bool holdsAll() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->holding == m_threads;
    }

    void open()
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->open = true;
        m_state->changed.notify_all();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        int holding = 0;
        bool open = false;
    };
    const int m_threads = Tasks::pool()->maxThreadCount();
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The file at `path` replaced by a FIFO until released; releasing lets every
// open waiting on the FIFO go on (to an empty read) and puts the file back.
class FifoInPlace
{
public:
    FifoInPlace(const QString &path, const QString &keepAt)
        : m_path(QFile::encodeName(path)), m_kept(QFile::encodeName(keepAt))
    {
        const QByteArray fifo = m_path + ".fifo";
        m_ok = ::link(m_path.constData(), m_kept.constData()) == 0 && ::mkfifo(fifo.constData(), 0600) == 0
               && ::rename(fifo.constData(), m_path.constData()) == 0;
    }
    ~FifoInPlace() { release(); }
    bool isOk() const { return m_ok; }

    // Any thread, any number of times.
    void release()
    {
        const std::lock_guard lock(m_mutex);
        if (m_released || !m_ok)
            return;
        m_released = true;
        // A reader and writer at once: never waits, and wakes the openers.
        const int fd = ::open(m_path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ::rename(m_kept.constData(), m_path.constData());
        if (fd >= 0)
            ::close(fd);
    }

private:
    QByteArray m_path;
    QByteArray m_kept;
    bool m_ok = false;
    std::mutex m_mutex;
    bool m_released = false;
};

// Releases the FIFO if the main thread has not come back within a bound that
// only a hang exceeds, and tells whether it had to.
class Watchdog
{
public:
    explicit Watchdog(FifoInPlace &fifo)
        : m_thread([this, &fifo] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::seconds(60), [this] { return m_finished; })) {
                  m_fired = true;
                  lock.unlock();
                  std::fprintf(stderr, "The main thread is held: the FIFO is released.\n");
                  fifo.release();
              }
          })
    {
    }
    ~Watchdog() { finish(); }

    // Whether the watchdog had to release the FIFO.
    bool finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_fired = false;
    std::thread m_thread;
};

// Counts the paints of the cards it watches.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestFileThatBlocks : public QObject
{
    Q_OBJECT

private slots:
    void windowAnswersWhileAFileBlocks()
    {
        MainWindowFixture f;
        const QString fonts = f.folder(QStringLiteral("Share"));
        const QList<FontRecord> faces = f.realFamilies(fonts, 3);
        QCOMPARE(faces.size(), 3);
        f.serve(fonts, faces);
        f.start();
        f.library->addSource(fonts);
        QVERIFY(f.settled(3));
        const QString blocked = faces.first().url;

        std::unique_ptr<ContentView> window;
        PoolGate gate;
        QVERIFY(QTest::qWaitFor([&gate] { return gate.holdsAll(); }, 20000));
        window = std::make_unique<ContentView>(f.shared());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The card of the file has opened its face.
        QTRY_VERIFY_WITH_TIMEOUT(FontRegistry::instance().isRegistered(blocked), 20000);
        const QList<FamilyCard *> cards = window->findChildren<FamilyCard *>();
        QVERIFY(!cards.isEmpty());

        FifoInPlace fifo(blocked, f.root.filePath(QStringLiteral("kept.ttf")));
        QVERIFY(fifo.isOk());
        PaintCounter counter;
        int turns = 0;
        for (FamilyCard *card : cards)
            card->installEventFilter(&counter);
        {
            Watchdog watchdog(fifo);
            gate.open();
            // Every card opens its face again, the blocked one's too.
            f.preview->setSize(f.preview->size() + 7);
            // Until the background work has run out: the window paints, Qt
            // measures text (under its font database's lock) and events
            // come round.
            int measured = 0;
            QDeadlineTimer deadline(120000);
            do {
                QTimer::singleShot(0, &counter, [&turns] { ++turns; });
                window->repaint();
                measured += QFontMetrics(DS::Text::system(9 + measured % 40)).horizontalAdvance(QStringLiteral("Fontlark"));
                QCoreApplication::processEvents();
            } while (Tasks::pool()->activeThreadCount() > 0 && !deadline.hasExpired());
            QCoreApplication::processEvents();
            QVERIFY2(!watchdog.finish(), "the window stopped while a file could not be opened");
            QVERIFY(!deadline.hasExpired());
            QVERIFY(measured > 0);
            QVERIFY(turns > 0);
        }
        QVERIFY(counter.paints > 0);
    }
};

QTEST_MAIN(TestFileThatBlocks)
#include "TestFileThatBlocks.moc"
