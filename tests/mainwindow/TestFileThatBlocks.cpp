// A font file whose open blocks, under a window of real cards:
// - the file of a shown card is swapped for a FIFO (anything that opens it
//   to read, as FreeType's own file access does, waits for a writer that
//   never comes) after the card has read it, and the window must keep
//   painting and measuring text while the background work that comes after
//   meets the FIFO;
// - one card's file lies on a share that hangs (a preloaded shim makes every
//   open under a folder wait, as on an NFS mount whose server is gone, until
//   the test lets it go): the window paints, the other cards show their
//   fonts, that card shows nothing until its file answers and then its font,
//   and the program quits while the file still does not answer;
// - what the main thread does with a face on such a share beyond drawing its
//   card (checking its file, standing in for a face whose file is gone)
//   leaves the file to other threads, and shows its outcome once the share
//   answers.
// These run in a child process of this test with the shim preloaded; the
// test always lets the share go at the end, so nothing is left waiting.
#include "MainWindowFixture.h"
#include "Shims.h"

#include "design/TextStyles.h"
#include "fontfiles/FontActivator.h"
#include "mainwindow/DetailTabs.h"
#include "mainwindow/FamilyCard.h"
#include "platform/DataPaths.h"
#include "platform/text/FontRegistry.h"
#include "specimen/EditableSpecimen.h"
#include "specimen/SpecimenRenderer.h"
#include "specimen/SpecimenTextView.h"

#include <QDeadlineTimer>
#include <QFontMetrics>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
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

// Lets the blocked file go if the main thread has not come back within a
// bound that only a hang exceeds, and tells whether it had to.
class Watchdog
{
public:
    explicit Watchdog(std::function<void()> release)
        : m_thread([this, release = std::move(release)] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::seconds(60), [this] { return m_finished; })) {
                  m_fired = true;
                  lock.unlock();
                  std::fprintf(stderr, "The main thread is held: the blocked file is let go.\n");
                  release();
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

// The share that hangs, as the child process sees it through the shim.
class HungShare
{
public:
    // In the parent: a share folder (`folder`, else one under `root`) that
    // does not hang yet; what holds it up lies in `root`.
    explicit HungShare(const QString &root, const QString &folder = QString())
        : m_folder(folder.isEmpty() ? root + QStringLiteral("/Share") : folder),
          m_block(root + QStringLiteral("/share-hangs")), m_parent(true)
    {
        QDir().mkpath(m_folder);
    }
    // In the child: the share the parent made (and lets go).
    HungShare()
        : m_folder(qEnvironmentVariable("FL_SLOW_OPEN_UNDER")), m_block(qEnvironmentVariable("FL_SLOW_OPEN_HOLD"))
    {
    }
    ~HungShare()
    {
        if (m_parent)
            release();
    }

    static bool inChild() { return qEnvironmentVariableIsSet("FL_SLOW_OPEN_UNDER"); }

    const QString &folder() const { return m_folder; }
    void hang() const
    {
        QFile::remove(m_block + QStringLiteral(".held"));
        QFile block(m_block);
        QVERIFY(block.open(QIODevice::WriteOnly));
    }
    void release() const { QFile::remove(m_block); }
    // Some open under the share has waited for it.
    bool heldACaller() const { return QFile::exists(m_block + QStringLiteral(".held")); }

    // Runs the test function `function` of this binary (its row `tag`, if
    // given) in a child process with the shim preloaded; true when it passed
    // and ended within a bound only a hang exceeds. The share is let go
    // whatever happens.
    bool runChild(const char *function, QString *output, const QString &tag = QString()) const
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        Shims::holdBelow(environment, QStringLiteral(FL_SLOW_OPEN), m_folder, m_block, m_block + QStringLiteral(".held"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        const QString name = QLatin1String(function) + (tag.isEmpty() ? QString() : QLatin1Char(':') + tag);
        child.start(QCoreApplication::applicationFilePath(), {name});
        const bool ended = child.waitForFinished(180000);
        if (!ended) {
            release();
            if (!child.waitForFinished(30000))
                child.kill();
            child.waitForFinished(10000);
        }
        release();
        *output = QString::fromLocal8Bit(child.readAll());
        return ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
               && output->contains(QStringLiteral("PASS   : TestFileThatBlocks::%1(%2)").arg(QLatin1String(function), tag));
    }

private:
    QString m_folder;
    QString m_block;
    bool m_parent = false;
};

// Every editable specimen of the window, by the file of its face.
QMultiHash<QString, EditableSpecimen *> specimensByFile(QWidget *window)
{
    QMultiHash<QString, EditableSpecimen *> found;
    for (EditableSpecimen *specimen : window->findChildren<EditableSpecimen *>())
        if (specimen->isVisibleTo(window))
            found.insert(specimen->record().url, specimen);
    return found;
}

// What the main thread does with a face on the share, beyond drawing its card.
void mainThreadRows()
{
    QTest::addColumn<QString>("action");
    // The actions menu's Validate: the report comes once the file answers.
    QTest::newRow("validate") << QStringLiteral("validate");
    // Its Activate: the file is linked once it has answered.
    QTest::newRow("activate") << QStringLiteral("activate");
    // A card whose own file is gone draws the face of its PostScript name,
    // which fontconfig finds on the share (a home folder on a share).
    QTest::newRow("stand-in") << QStringLiteral("stand-in");
}

bool drawsItsOwnFace(const EditableSpecimen *specimen)
{
    return !specimen->isFontLoading() && specimen->fieldFont().isValid()
           && specimen->fieldFont().descriptor().path == specimen->record().url
           && specimen->fieldFont().postScriptName() == specimen->record().postScriptName;
}

// The window paints and its events come round, twenty times over; `turns`
// counts the rounds that came. Always true, to sit in a QTRY condition.
bool paintAndTurn(QWidget &window, int &turns)
{
    for (int i = 0; i < 20; ++i) {
        QTimer::singleShot(0, &window, [&turns] { ++turns; });
        window.repaint();
        QCoreApplication::processEvents();
    }
    return true;
}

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
            Watchdog watchdog([&fifo] { fifo.release(); });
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

    // A card whose file lies on a share that hangs, among cards of local
    // files: the window goes on, and the program quits while the file still
    // does not answer (each run in a child process with the shim, which
    // ends as the program does).
    void cardOnAShareThatHangs_data()
    {
        QTest::addColumn<QByteArray>("child");
        QTest::newRow("shown") << QByteArray("childCardOnAShareThatHangs");
        QTest::newRow("at quit") << QByteArray("childQuitsWhileAFileHangs");
    }

    void cardOnAShareThatHangs()
    {
        QFETCH(QByteArray, child);
        QTemporaryDir root;
        HungShare share(root.path());
        QVERIFY(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
                            share.folder() + QStringLiteral("/Hung.ttf")));
        QString output;
        QVERIFY2(share.runChild(child.constData(), &output), qPrintable(output));
    }

    // The main thread leaves a file on a share that hangs to other threads,
    // whatever it does with it (run in a child process with the shim).
    void mainThreadLeavesTheShare_data() { mainThreadRows(); }
    void mainThreadLeavesTheShare()
    {
        QFETCH(QString, action);
        QTemporaryDir root;
        // fontconfig lists the user's font folder: a share there offers its
        // faces as stand-ins by name.
        QVERIFY(QDir().mkpath(DataPaths::userFonts()));
        QTemporaryDir inUserFonts(DataPaths::userFonts() + QStringLiteral("/Share-XXXXXX"));
        HungShare share(root.path(), action == QLatin1String("stand-in") ? inUserFonts.path() : QString());
        QVERIFY(QFile::copy(TestSupport::fixture(QStringLiteral("Sans-Regular-OFL.ttf")),
                            share.folder() + QStringLiteral("/Hung.ttf")));
        QString output;
        QVERIFY2(share.runChild("childMainThreadLeavesTheShare", &output, QString::fromLatin1(QTest::currentDataTag())),
                 qPrintable(output));
    }

    void childCardOnAShareThatHangs()
    {
        if (!HungShare::inChild())
            QSKIP("runs in the child process of cardOnAShareThatHangs");
        const HungShare share;
        MainWindowFixture f;
        const QString fonts = f.folder(QStringLiteral("Fonts"));
        QList<FontRecord> faces = f.realFamilies(fonts, 12);
        // Read before the share hangs, as the scan did.
        const FontRecord hung = MainWindowFixture::realFace(share.folder() + QStringLiteral("/Hung.ttf"),
                                                            QStringLiteral("Family 000"));
        QVERIFY(!hung.postScriptName.isEmpty());
        faces.prepend(hung);
        f.serve(fonts, faces);
        f.start();
        f.library->addSource(fonts);
        QVERIFY(f.settled(int(faces.size())));
        share.hang();

        ContentView window(f.shared());
        window.resize(1000, 1400);
        QFuture<QImage> hungImage;
        AlternatesTab alternates;
        {
            Watchdog watchdog([&share] { share.release(); });
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY_WITH_TIMEOUT(share.heldACaller(), 20000);
            QVERIFY(specimensByFile(&window).contains(hung.url));

            // Its image waits for the file; the images of the other faces
            // come, also those the same renderer worker draws (chosen as the
            // renderer chooses).
            SpecimenRenderer &renderer = SpecimenRenderer::shared();
            hungImage = renderer.image(hung, QStringLiteral("Hung"), 30, 1);
            const size_t workers = size_t(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
            std::stable_partition(faces.begin() + 1, faces.end(), [&](const FontRecord &face) {
                return qHash(face.id) % workers == qHash(hung.id) % workers;
            });
            QList<QFuture<QImage>> otherImages;
            for (qsizetype i = 1; i < faces.size(); ++i)
                otherImages.append(renderer.image(faces[i], QStringLiteral("Local"), 30, 1));

            // The window paints and its events come round, again and again,
            // while the file does not answer; the other cards show their own
            // faces, that card nothing.
            int turns = 0;
            const auto paintAWhile = [&] { return paintAndTurn(window, turns); };
            const auto othersDrawTheirOwn = [&] {
                const QMultiHash<QString, EditableSpecimen *> specimens = specimensByFile(&window);
                return std::all_of(specimens.cbegin(), specimens.cend(), [&](const EditableSpecimen *s) {
                    return s->record().url == hung.url || drawsItsOwnFace(s);
                });
            };
            QTRY_VERIFY_WITH_TIMEOUT(paintAWhile() && othersDrawTheirOwn(), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(std::all_of(otherImages.cbegin(), otherImages.cend(), [](const QFuture<QImage> &image) {
                                         return image.isFinished();
                                     }), 30000);
            for (const QFuture<QImage> &image : std::as_const(otherImages))
                QVERIFY(!image.result().isNull());
            QVERIFY(turns > 0);
            const QMultiHash<QString, EditableSpecimen *> specimens = specimensByFile(&window);
            QVERIFY(specimens.size() > specimens.count(hung.url));
            for (const EditableSpecimen *specimen : specimens.values(hung.url)) {
                QVERIFY(specimen->isFontLoading());
                QVERIFY(!specimen->fieldFont().isValid());
            }
            QVERIFY(FontActivator::shared().isLoading(hung.url));
            QVERIFY(!hungImage.isFinished());

            // Laid over the other cards, its family shows nothing yet; the
            // alternates of its face are still being compared.
            const QList<FontFamily> all = f.library->allFamilies();
            const auto family = std::find_if(all.cbegin(), all.cend(), [&hung](const FontFamily &family) {
                return family.name == hung.familyName;
            });
            QVERIFY(family != all.cend());
            f.preview->setOverlayFamilyID(family->id);
            f.preview->setOverlayCompare(true);
            alternates.setFace(hung);
            paintAWhile();
            QVERIFY(alternates.isLoading());
            QCOMPARE(alternates.message(), QStringLiteral("Comparing alternates…"));
            for (const EditableSpecimen *specimen : specimensByFile(&window))
                QVERIFY(!specimen->overlayView());
            QVERIFY2(!watchdog.finish(), "the window stopped while a file did not answer");
        }

        // The share answers again: the card shows its face, and the image comes.
        share.release();
        const auto hungDrawsItsOwn = [&] {
            const QList<EditableSpecimen *> hungSpecimens = specimensByFile(&window).values(hung.url);
            return !hungSpecimens.isEmpty() && std::all_of(hungSpecimens.cbegin(), hungSpecimens.cend(), drawsItsOwnFace);
        };
        QTRY_VERIFY_WITH_TIMEOUT(hungDrawsItsOwn(), 30000);
        const auto othersShowItsOverlay = [&] {
            const QMultiHash<QString, EditableSpecimen *> specimens = specimensByFile(&window);
            return std::all_of(specimens.cbegin(), specimens.cend(), [&](const EditableSpecimen *s) {
                return s->record().url == hung.url
                       || (s->overlayView() && s->overlayView()->font().postScriptName() == hung.postScriptName);
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(othersShowItsOverlay(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!alternates.isLoading(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(hungImage.isFinished(), 30000);
        QVERIFY(!hungImage.result().isNull());
    }

    void childMainThreadLeavesTheShare_data() { mainThreadRows(); }
    void childMainThreadLeavesTheShare()
    {
        if (!HungShare::inChild())
            QSKIP("runs in the child process of mainThreadLeavesTheShare");
        QFETCH(QString, action);
        const HungShare share;
        const QString onShare = share.folder() + QStringLiteral("/Hung.ttf");
        MainWindowFixture f;
        const QString fonts = f.folder(QStringLiteral("Fonts"));
        QList<FontRecord> faces = f.realFamilies(fonts, 6);
        // Read before the share hangs, as the scan did.
        const FontRecord hung = MainWindowFixture::realFace(onShare);
        QVERIFY(!hung.postScriptName.isEmpty());
        FontRecord gone = MainWindowFixture::madeUpFace(QStringLiteral("Family 000"), QStringLiteral("Regular"),
                                                        fonts + QStringLiteral("/Gone.ttf"));
        gone.postScriptName = hung.postScriptName;
        gone.id = FontRecord::makeId(gone.url, gone.postScriptName);
        if (action == QLatin1String("stand-in")) {
            faces.prepend(gone);
            // fontconfig lists the face on the share, as it did before the
            // share hung.
            const std::optional<FontRegistry::Place> place = FontRegistry::instance().placeOf(hung.postScriptName);
            QVERIFY(place);
            QCOMPARE(place->path, onShare);
        }
        f.serve(fonts, faces);
        f.start();
        f.library->addSource(fonts);
        QVERIFY(f.settled(int(faces.size())));
        share.hang();

        FontFamily family;
        family.name = QStringLiteral("Shared");
        family.id = FontRecord::familyKey(family.name, false);
        family.faces = {hung};
        QSignalSpy reports(f.manager.get(), &FontManager::reportChanged);
        std::unique_ptr<ContentView> shown;
        {
            Watchdog watchdog([&share] { share.release(); });
            // The cards ask for their fonts as the window is made.
            shown = std::make_unique<ContentView>(f.shared());
            ContentView &window = *shown;
            window.resize(1000, 1400);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            if (action == QLatin1String("validate"))
                f.manager->validate({family});
            else if (action == QLatin1String("activate"))
                f.manager->activate({family});
            QTRY_VERIFY_WITH_TIMEOUT(share.heldACaller(), 20000);
            // The window paints and its events come round while the file
            // does not answer; the cards of the other faces draw them.
            int turns = 0;
            const auto paintAWhile = [&] { return paintAndTurn(window, turns); };
            const auto othersDrawTheirOwn = [&] {
                const QMultiHash<QString, EditableSpecimen *> specimens = specimensByFile(&window);
                return !specimens.isEmpty() && std::all_of(specimens.cbegin(), specimens.cend(), [&](const EditableSpecimen *s) {
                    return s->record().url == gone.url || drawsItsOwnFace(s);
                });
            };
            QTRY_VERIFY_WITH_TIMEOUT(paintAWhile() && othersDrawTheirOwn(), 30000);
            QVERIFY(turns > 0);
            QVERIFY2(!watchdog.finish(), "the window stopped while a file did not answer");
            // Nothing is shown until the file answers: no report, no
            // activation, and the card of the face whose file is gone draws
            // nothing.
            QCOMPARE(reports.size(), 0);
            QVERIFY(f.manager->activatedURLs().isEmpty());
            const QMultiHash<QString, EditableSpecimen *> specimens = specimensByFile(&window);
            for (const EditableSpecimen *specimen : specimens.values(gone.url)) {
                QVERIFY(specimen->isFontLoading());
                QVERIFY(!specimen->fieldFont().isValid());
            }
            QCOMPARE(specimens.contains(gone.url), action == QLatin1String("stand-in"));
        }

        // The share answers again: the outcome shows.
        share.release();
        ContentView &window = *shown;
        if (action == QLatin1String("validate")) {
            QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 30000);
            QCOMPARE(f.manager->report()->title, QStringLiteral("All Valid"));
            QCOMPARE(f.manager->report()->message, QStringLiteral("Every selected font file parsed without errors."));
        } else if (action == QLatin1String("activate")) {
            QTRY_COMPARE_WITH_TIMEOUT(f.manager->activatedURLs(), QSet<QString>{onShare}, 30000);
            QCOMPARE(reports.size(), 0);
            f.manager->deactivate({family});
            QVERIFY(f.manager->activatedURLs().isEmpty());
        } else {
            const auto drawsTheStandIn = [&] {
                const QList<EditableSpecimen *> goneSpecimens = specimensByFile(&window).values(gone.url);
                return !goneSpecimens.isEmpty()
                       && std::all_of(goneSpecimens.cbegin(), goneSpecimens.cend(), [&](const EditableSpecimen *s) {
                              return !s->isFontLoading() && s->fieldFont().descriptor().path == onShare
                                     && s->fieldFont().postScriptName() == hung.postScriptName;
                          });
            };
            QTRY_VERIFY_WITH_TIMEOUT(drawsTheStandIn(), 30000);
        }
    }

    void childQuitsWhileAFileHangs()
    {
        if (!HungShare::inChild())
            QSKIP("runs in the child process of cardOnAShareThatHangs");
        const HungShare share;
        // The program's objects live until it ends, as the application's do.
        auto *f = new MainWindowFixture;
        const QString fonts = f->folder(QStringLiteral("Fonts"));
        QList<FontRecord> faces = f->realFamilies(fonts, 2);
        const FontRecord hung = MainWindowFixture::realFace(share.folder() + QStringLiteral("/Hung.ttf"),
                                                            QStringLiteral("Family 000"));
        faces.prepend(hung);
        f->serve(fonts, faces);
        f->start();
        f->library->addSource(fonts);
        QVERIFY(f->settled(int(faces.size())));
        share.hang();
        auto *window = new ContentView(f->shared());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY_WITH_TIMEOUT(share.heldACaller(), 20000);
        // An image of it is waited for too.
        const QFuture<QImage> image = SpecimenRenderer::shared().image(hung, QStringLiteral("Hung"), 30, 1);
        QTRY_VERIFY_WITH_TIMEOUT(FontActivator::shared().isLoading(hung.url), 20000);
        QVERIFY(!image.isFinished());
        // Returning ends the process as the program ends: the application
        // goes, the work it leaves is drained, the statics go.
    }
};

QTEST_MAIN(TestFileThatBlocks)
#include "TestFileThatBlocks.moc"
