// The application as a whole: what start-up makes and in which order, the
// menus reaching the main window (the Edit items, chosen with the mouse or
// the keyboard, acting on the text being edited), Preferences, the sheets opening over the
// main window from every requester, closing the main window ending the
// application, the real program applying a pending settings import before
// anything can write over it, and two launches of the real program on one
// home.
#include "../mainwindow/MainWindowFixture.h"
#include "AppViewTesting.h"
#include "PrivateBus.h"
#include "TestSupport.h"
#include "app/ChangelogFlow.h"
#include "app/ChangelogSheet.h"
#include "app/FontlarkApp.h"
#include "app/InstanceAlert.h"
#include "app/LicencesFlow.h"
#include "app/LicencesSheet.h"
#include "app/StoreAlerts.h"
#include "app/UpdateStatus.h"
#include "fontfiles/AppFiles.h"
#include "mainwindow/BrowserArea.h"
#include "mainwindow/BrowserToolbar.h"
#include "mainwindow/DetailTabs.h"
#include "mainwindow/FamilyCard.h"
#include "mainwindow/FamilyCardsView.h"
#include "mainwindow/FamilyDetailPage.h"
#include "mainwindow/SearchField.h"
#include "specimen/EditableSpecimen.h"
#include "specimen/SpecimenRow.h"
#include "specimen/SpecimenTextView.h"
#include "fontfiles/FontManager.h"
#include "mainwindow/ContentView.h"
#include "library/SourceStore.h"
#include "platform/DataPaths.h"
#include "platform/JsonFile.h"
#include "platform/SingleInstance.h"
#include "platform/StoreProblems.h"
#include "platform/UserDefaults.h"
#include "preferences/DataPorter.h"
#include "preferences/DataPorterUi.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"

#include <QAction>
#include <QClipboard>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FontlarkApp::Config quietConfig()
{
    FontlarkApp::Config config;
    // No built-in location and no folder: nothing is scanned.
    config.library.builtInRoots = [](BuiltInLibrary) { return QStringList(); };
    return config;
}

// The menu item at "Menu/Item" of the main window.
QAction *menuItem(ContentView *window, const QString &path)
{
    const QStringList parts = path.split(u'/');
    for (QAction *menu : window->menuBar()->actions()) {
        if (menu->text().remove(u'&') != parts.first())
            continue;
        for (QAction *item : menu->menu()->actions())
            if (item->text() == parts.last())
                return item;
    }
    return nullptr;
}

// A left click at `at` of `widget` as the window system delivers it: to the
// widget's window, through the application's event filters.
void clickAt(QWidget *widget, QPoint at)
{
    QWidget *top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, at));
}

// Keys typed as the window system delivers them, to the window.
void typeInto(QWidget *window, const QString &text)
{
    for (QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

enum class Way { mouse, keyboard };

// Opens a menu of the main window's bar: a click on its title, or Alt and
// its mnemonic. Null when it did not open.
QMenu *openMenu(ContentView *window, const QString &title, Way way)
{
    QMenuBar *bar = window->menuBar();
    QAction *menu = nullptr;
    for (QAction *candidate : bar->actions())
        if (candidate->text().remove(u'&') == title)
            menu = candidate;
    if (!menu)
        return nullptr;
    if (way == Way::mouse)
        clickAt(bar, bar->actionGeometry(menu).center());
    else
        QTest::keyClick(window->windowHandle(), Qt::Key(title.at(0).toUpper().unicode()), Qt::AltModifier);
    if (!QTest::qWaitFor([menu] { return menu->menu()->isVisible(); }))
        return nullptr;
    return menu->menu();
}

// Chooses "Menu/Item" of the main window the way asked: a click on the
// menu's title and then on the item, or Alt and the menu's mnemonic, the
// arrows down to the item and Return.
bool choose(ContentView *window, const QString &path, Way way)
{
    const QStringList parts = path.split(u'/');
    QMenu *menu = openMenu(window, parts.first(), way);
    QAction *item = menuItem(window, path);
    if (!menu || !item)
        return false;
    if (way == Way::mouse) {
        clickAt(menu, menu->actionGeometry(item).center());
    } else {
        for (int i = 0; i < 12 && menu->activeAction() != item; ++i)
            QTest::keyClick(menu->windowHandle(), Qt::Key_Down);
        if (menu->activeAction() != item)
            return false;
        QTest::keyClick(menu->windowHandle(), Qt::Key_Return);
    }
    return QTest::qWaitFor([menu] { return !menu->isVisible(); });
}

// What lies at `path`, by its kind: "FIFO", "link", "folder", "file" or
// "" for nothing.
QString kindAt(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (S_ISFIFO(st.st_mode))
        return u"FIFO"_qs;
    if (S_ISLNK(st.st_mode))
        return u"link"_qs;
    return S_ISDIR(st.st_mode) ? u"folder"_qs : u"file"_qs;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Answers an import with "Later".
class LaterUi : public DataPorterUi
{
public:
    explicit LaterUi(QString path) : m_path(std::move(path)) {}
    QString chooseExportPath(const QString &) override { return {}; }
    QString chooseImportPath() override { return m_path; }
    void showAlert(const QString &title, const QString &message) override
    {
        QFAIL(qPrintable(title + u": "_qs + message));
    }
    bool askRelaunch(const QString &, const QString &, const QString &) override { return false; }
    bool startNewInstance() override { return false; }
    void quit() override {}

private:
    QString m_path;
};

} // namespace

class TestFontlarkApp : public QObject
{
    Q_OBJECT

    std::unique_ptr<FontlarkApp> m_app;
    // The made-up source of startWithFamilies(); it outlives the application.
    std::unique_ptr<MainWindowFixture> m_fonts;

    // The window over `count` families of real files, shown and active.
    ContentView *startWithFamilies(int count)
    {
        m_fonts = std::make_unique<MainWindowFixture>();
        const QString folder = m_fonts->folder(u"My Fonts"_qs);
        m_fonts->serve(folder, m_fonts->realFamilies(folder, count));
        FontlarkApp::Config config = quietConfig();
        config.library = m_fonts->libraryOptions();
        m_app = std::make_unique<FontlarkApp>(config);
        m_app->library().addSource(folder);
        if (!QTest::qWaitFor([this, count] {
                return m_app->library().scanning().isEmpty() && m_app->library().allFamilies().size() >= count;
            }))
            return nullptr;
        ContentView *window = startWithWindow(false);
        if (!window || !QTest::qWaitFor([window] { return !window->browser()->cardsView()->liveCards().isEmpty(); }))
            return nullptr;
        return window;
    }

    ContentView *startWithWindow(bool quiet = true)
    {
        if (quiet)
            m_app = std::make_unique<FontlarkApp>(quietConfig());
        m_app->showMainWindow();
        ContentView *window = m_app->mainWindow();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return nullptr;
        return window;
    }

private slots:
    void initTestCase() { AppViewTesting::useApplicationLook(); }

    void init()
    {
        UserDefaults::installStandard(UserDefaults::inMemory());
        StoreProblems::instance().resetForTesting();
    }

    void cleanup()
    {
        m_app.reset();
        m_fonts.reset();
        qunsetenv("FL_FAKE_UPDATE");
        TestSupport::clearAppFiles();
        QFile::remove(AppFiles::directory());
        QDir(QFileInfo(UserDefaults::standardPath()).absolutePath()).removeRecursively();
    }

    // The shared objects come first, in the order each one expects the
    // others, and the window only when asked for; the update status is
    // seeded from the environment before anything reads it.
    void startUp()
    {
        qputenv("FL_FAKE_UPDATE", "");
        m_app = std::make_unique<FontlarkApp>(quietConfig());
        QStringList order;
        for (const FontlarkApp::Step &step : m_app->steps())
            order.append(step.name);
        QCOMPARE(order, (QStringList{u"update status"_qs, u"view options"_qs, u"library"_qs,
                                     u"preview settings"_qs, u"selection"_qs, u"font manager"_qs,
                                     u"crash reporting"_qs, u"updater delegate"_qs, u"updater"_qs}));
        QCOMPARE(m_app->updateStatus().availableVersion(), std::optional<QString>(QString()));
        QVERIFY(!m_app->mainWindow());
        QVERIFY(!m_app->preferences());

        m_app->showMainWindow();
        ContentView *window = m_app->mainWindow();
        QVERIFY(window->isVisible());
        QCOMPARE(window->size(), QSize(1280, 800));
        QCOMPARE(window->updateStatus(), &m_app->updateStatus());
        QStringList menus;
        for (QAction *menu : window->menuBar()->actions())
            menus.append(menu->text().remove(u'&'));
        QCOMPARE(menus, (QStringList{u"File"_qs, u"Edit"_qs, u"View"_qs, u"Help"_qs}));
        // Showing it again makes no second window.
        m_app->showMainWindow();
        QCOMPARE(m_app->mainWindow(), window);
    }

    // Ctrl+= is the window's own key and Ctrl++ the menu's: each enlarges
    // once (one key on two actions would fire neither).
    void enlargeKeys()
    {
        ContentView *window = startWithWindow();
        QVERIFY(window);
        PreviewSettings &preview = m_app->preview();
        QCOMPARE(preview.size(), 48.0);
        QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(preview.size(), 60.0);
        QTest::keyClick(window, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(preview.size(), 75.0);
        QTest::keyClick(window, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(preview.size(), 60.0);
    }

    // Ctrl+, opens Preferences on General; "About Fontlark" opens the same
    // window on About; the window stays one.
    void preferencesFromTheMenus()
    {
        ContentView *window = startWithWindow();
        QVERIFY(window);
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        SettingsView *preferences = m_app->preferences();
        QVERIFY(preferences);
        QVERIFY(QTest::qWaitForWindowExposed(preferences));
        QCOMPARE(preferences->currentTab(), SettingsView::Tab::general);

        menuItem(window, u"Help/About Fontlark"_qs)->trigger();
        QCOMPARE(m_app->preferences(), preferences);
        QCOMPARE(preferences->currentTab(), SettingsView::Tab::about);

        // Escape closes it; Ctrl+, brings it back on General.
        QTest::keyClick(preferences, Qt::Key_Escape);
        QVERIFY(!preferences->isVisible());
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(preferences->isVisible());
        QCOMPARE(preferences->currentTab(), SettingsView::Tab::general);
    }

    // The menu, the About page and the updater's "Version History" open one
    // What's New over the main window; what comes while it is open is
    // absorbed. "Licences…" on the About page opens its sheet over the main
    // window too, which comes forward over Preferences.
    void sheetsOverTheMainWindow()
    {
        ContentView *window = startWithWindow();
        QVERIFY(window);
        menuItem(window, u"Help/What's New…"_qs)->trigger();
        QPointer<QDialog> sheet = m_app->changelogFlow()->sheet();
        QVERIFY(qobject_cast<ChangelogSheet *>(sheet.data()));
        QCOMPARE(sheet->parentWidget(), window);
        QVERIFY(sheet->isModal());
        m_app->updateStatus().requestVersionHistory();
        menuItem(window, u"Help/What's New…"_qs)->trigger();
        QCOMPARE(m_app->changelogFlow()->sheet(), sheet.data());
        QCOMPARE(window->findChildren<ChangelogSheet *>().size(), 1);
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_VERIFY(sheet.isNull());

        m_app->updateStatus().requestVersionHistory();
        QVERIFY(qobject_cast<ChangelogSheet *>(m_app->changelogFlow()->sheet()));
        QTest::keyClick(m_app->changelogFlow()->sheet(), Qt::Key_Escape);
        QVERIFY(!m_app->changelogFlow()->isPresented());

        m_app->showPreferences(SettingsView::Tab::about);
        SettingsView *preferences = m_app->preferences();
        QVERIFY(QTest::qWaitForWindowActive(preferences));
        preferences->findChild<QPushButton *>(u"licences"_qs)->click();
        QDialog *licences = m_app->licencesFlow()->sheet();
        QVERIFY(qobject_cast<LicencesSheet *>(licences));
        QCOMPARE(licences->parentWidget(), window);
        QVERIFY(QTest::qWaitForWindowExposed(licences));
        QTRY_VERIFY(QApplication::activeWindow() != preferences);
        QTest::keyClick(licences, Qt::Key_Escape);
        QVERIFY(!m_app->licencesFlow()->isPresented());
    }

    // The real program: an import answered with "Later", then a setting and
    // the stars changed by the running objects, which still hold the old
    // state. The next start keeps those changes and the rest of the import;
    // a copy of the import that an earlier version left to apply at the
    // start goes unread.
    void realProgramKeepsWhatChangedAfterLater()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"settings.json"_qs);
        const QByteArray import =
            R"({"defaults": {"previewSize2": 100, "gridDensity": 4, "starredFamilies": ["Imported\u0001s"]}})";
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(import);
        out.close();
        const QStringList starredAfter{u"Old\x01s"_qs, u"New\x01s"_qs};
        {
            std::unique_ptr<UserDefaults> stored = UserDefaults::openFile(UserDefaults::standardPath());
            LaterUi ui(file);
            DataPorter::importFromFile(ui, *stored, AppFiles::directory());
            stored->setDouble(u"previewSize2"_qs, 30);
            stored->setStringList(u"starredFamilies"_qs, starredAfter);
        }
        const QString leftover = AppFiles::directory() + u'/' + DataPorter::pendingImportFileName();
        QCOMPARE(JsonFile::writeBytes(leftover, import), QString());

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"FL_SHOT_TEST"_qs, u"1"_qs);
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(FL_APP_BINARY), {});
        QVERIFY(program.waitForFinished(60000));
        const QByteArray output = program.readAllStandardOutput();
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(output.contains("SHOT-TEST saved"), output.constData());

        std::unique_ptr<UserDefaults> after = UserDefaults::openFile(UserDefaults::standardPath());
        QCOMPARE(after->doubleValue(u"previewSize2"_qs), std::optional<double>(30));
        QCOMPARE(after->stringListValue(u"starredFamilies"_qs), std::optional<QStringList>(starredAfter));
        QCOMPARE(after->doubleValue(u"gridDensity"_qs), std::optional<double>(4));
        QVERIFY(!QFile::exists(leftover));
    }

    // The curated collection switched off is not scanned even once before
    // the window copies the setting; the font manager hears of every folder
    // the library follows.
    void sharedObjectsAreWired()
    {
        QTemporaryDir dir;
        const QString collection = dir.filePath(u"collection"_qs);
        QVERIFY(QDir().mkpath(collection));
        UserDefaults::standard().setBool(ViewOptions::syncsQuillbinLibraryKey, false);
        FontlarkApp::Config config = quietConfig();
        config.library.builtInRoots = [collection](BuiltInLibrary location) {
            return location == BuiltInLibrary::quillbin ? QStringList{collection} : QStringList();
        };
        m_app = std::make_unique<FontlarkApp>(config);
        QVERIFY(!m_app->library().syncsQuillbin());
        QVERIFY(!m_app->library().scanning().contains(Library::Scope::builtIn(BuiltInLibrary::quillbin)));

        const QString from = dir.filePath(u"Type"_qs);
        const QString to = dir.filePath(u"Type Moved"_qs);
        QVERIFY(QDir().mkpath(from));
        QVERIFY(QFile::copy(TestSupport::fixture(u"Sans-Regular-OFL.ttf"_qs), from + u"/Sans.ttf"_qs));
        FontFamily family;
        family.faces.append(TestSupport::faceRecord(from + u"/Sans.ttf"_qs));
        // Linked once the file has been read, on the pool.
        m_app->manager().activate({family});
        QTRY_COMPARE(m_app->manager().activatedURLs(), QSet<QString>{from + u"/Sans.ttf"_qs});
        QVERIFY(QDir().rename(from, to));
        emit m_app->library().sourceMoved({from, to});
        QCOMPARE(m_app->manager().activatedURLs(), QSet<QString>{to + u"/Sans.ttf"_qs});
        FontFamily moved;
        moved.faces.append(TestSupport::faceRecord(to + u"/Sans.ttf"_qs));
        m_app->manager().deactivate({moved});
        QVERIFY(m_app->manager().activatedURLs().isEmpty());
    }

    // Two launches on one home, on a session bus, without one, and the
    // second from a terminal that has neither the bus nor the runtime
    // folder: the second hands over to the first and ends at once with
    // status 0; a first instance killed outright leaves nothing that stops
    // the next start; SIGTERM ends an instance normally.
    void twoLaunchesOnOneHome_data()
    {
        QTest::addColumn<bool>("onBus");
        QTest::addColumn<bool>("secondInTerminal");
        QTest::newRow("session bus") << true << false;
        QTest::newRow("no bus") << false << false;
        QTest::newRow("session bus, then a terminal") << true << true;
    }

    void twoLaunchesOnOneHome()
    {
        QFETCH(bool, onBus);
        QFETCH(bool, secondInTerminal);
        PrivateBus bus;
        if (onBus && bus.address().isEmpty())
            QSKIP(qPrintable(bus.error()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_qs);
        QProcessEnvironment terminal = environment;
        terminal.remove(u"XDG_RUNTIME_DIR"_qs);
        if (onBus)
            environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, bus.address());
        QDBusConnection watch = QDBusConnection::connectToBus(onBus ? bus.address() : u"unix:path=/nonexistent"_qs,
                                                              u"twoLaunches"_qs + QTest::currentDataTag());
        const QString lockFile = DataPaths::config() + u"/Fontlark/instance.lock"_qs;
        // The process that holds the instance's place now.
        const auto holder = [&]() -> qint64 {
            if (onBus)
                return watch.interface()->servicePid(SingleInstance::busName()).value();
            QFile lock(lockFile);
            return lock.open(QIODevice::ReadOnly) ? lock.readLine().trimmed().toLongLong() : 0;
        };
        const auto launch = [&](QProcess &program, const QProcessEnvironment &in) {
            program.setProcessEnvironment(in);
            program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            program.start(QStringLiteral(FL_APP_BINARY), {});
            QVERIFY(program.waitForStarted(60000));
        };
        const auto handsOver = [&](QProcess &running) {
            QProcess second;
            launch(second, secondInTerminal ? terminal : environment);
            QVERIFY2(second.waitForFinished(60000), "the second launch did not end");
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
            QCOMPARE(running.state(), QProcess::Running);
        };

        QProcess first;
        launch(first, environment);
        QTRY_COMPARE_WITH_TIMEOUT(holder(), first.processId(), 60000);
        handsOver(first);
        first.kill();
        QVERIFY(first.state() == QProcess::NotRunning || first.waitForFinished(60000));

        QProcess next;
        launch(next, environment);
        QTRY_COMPARE_WITH_TIMEOUT(holder(), next.processId(), 60000);
        handsOver(next);
        QVERIFY(::kill(pid_t(next.processId()), SIGTERM) == 0);
        QVERIFY2(next.waitForFinished(60000), "SIGTERM did not end the instance");
        QCOMPARE(next.exitStatus(), QProcess::NormalExit);
        QCOMPARE(next.exitCode(), 0);
        QDBusConnection::disconnectFromBus(u"twoLaunches"_qs + QTest::currentDataTag());
    }

    // A launch that finds the place held and nobody answering (a holder that
    // hangs, or one on another computer sharing the home) tells the person
    // in a window, which stays until it is closed, and ends with status 1
    // then; started from a menu, its line on standard error is never seen.
    void launchNobodyAnswersShowsAWindow()
    {
        const QString folder = DataPaths::config() + u"/Fontlark"_qs;
        QVERIFY(QDir().mkpath(folder));
        const QString lockFile = folder + u"/instance.lock"_qs;
        // Held as a running instance holds it, with nothing listening.
        const int held = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(held >= 0);
        const auto release = qScopeGuard([held] { ::close(held); });
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_qs);
        program.setProcessEnvironment(environment);
        program.setReadChannel(QProcess::StandardError);
        program.start(QStringLiteral(FL_APP_BINARY), {});
        QVERIFY(program.waitForStarted(60000));
        QByteArray said;
        while (!said.contains('\n') && program.waitForReadyRead(60000))
            said += program.readAllStandardError();
        QVERIFY2(said.contains(QFile::encodeName(lockFile)), said.constData());
        QVERIFY2(!program.waitForFinished(2000), "the launch ended without a window");
        QVERIFY(::kill(pid_t(program.processId()), SIGTERM) == 0);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
    }

    // Its words: what holds the place and what to do, the file named as it
    // is; a file can be deleted, a folder's lock or the bus's name cannot.
    void instanceAlertWords_data()
    {
        QTest::addColumn<QString>("heldAt");
        QTest::addColumn<bool>("toldToDelete");
        QTest::newRow("lock file") << DataPaths::config() + u"/Fontlark/instance.lock"_qs << true;
        QTest::newRow("folder") << DataPaths::config() + u"/Fontlark"_qs << false;
        QTest::newRow("session bus") << QString() << false;
    }

    void instanceAlertWords()
    {
        QFETCH(QString, heldAt);
        QFETCH(bool, toldToDelete);
        QVERIFY(QDir().mkpath(DataPaths::config() + u"/Fontlark"_qs));
        const std::unique_ptr<QMessageBox> alert = InstanceAlert::make(heldAt);
        QCOMPARE(alert->objectName(), u"instanceAlert"_qs);
        QCOMPARE(alert->text(), u"Fontlark Is Already Open"_qs);
        const QString message = alert->informativeText();
        QVERIFY2(message.contains(u"does not answer"_qs) && message.contains(u"open Fontlark again"_qs),
                 qPrintable(message));
        if (!heldAt.isEmpty())
            QVERIFY2(message.contains(u'\n' + heldAt + u'\n'), qPrintable(message));
        QCOMPARE(message.contains(u"delete that file"_qs), toldToDelete);

        alert->open();
        QVERIFY(QTest::qWaitForWindowExposed(alert.get()));
        if (QByteArray(QTest::currentDataTag()) == "lock file")
            AppViewTesting::saveLightAndDark(alert.get(), u"instance-alert"_qs);
        QSignalSpy closed(alert.get(), &QMessageBox::finished);
        QTest::keyClick(alert.get(), Qt::Key_Return);
        QCOMPARE(closed.count(), 1);
    }

    // Whatever stands where a state file should be: the start never waits
    // on it (a FIFO), never reads it without end (a link to /dev/zero),
    // never writes through it, and sets it aside. Of the files that hold the
    // user's own work the user is told, once the window is up: which, and
    // where it went. The measured verdicts are only measured again.
    void oddStateFilesAtStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("told");
        const QStringList userFiles{u"defaults.json"_qs,  u"sources.json"_qs,        u"smart-collections.json"_qs,
                                    u"languages.json"_qs, u"user-substyles.json"_qs, u"activated.json"_qs};
        for (const QString &file : userFiles + QStringList{u"measured-substyles-v22.json"_qs}) {
            for (const char *kind : {"FIFO", "link to /dev/zero", "folder", "oversized"})
                QTest::newRow(qPrintable(file + u", "_qs + QLatin1String(kind)))
                    << file << QString::fromLatin1(kind) << userFiles.contains(file);
        }
    }

    void oddStateFilesAtStart()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(bool, told);
        const QString path = file == u"defaults.json"_qs ? UserDefaults::standardPath()
                                                         : AppFiles::directory() + u'/' + file;
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(TestSupport::placeOddItem(path, kind));
        const QString expected = kind == u"link to /dev/zero"_qs ? u"link"_qs
                                 : kind == u"oversized"_qs        ? u"file"_qs
                                                                  : kind;

        UserDefaults::installStandard(UserDefaults::openFile(UserDefaults::standardPath()));
        QVERIFY(startWithWindow());
        QCOMPARE(kindAt(path + u".bad"_qs), expected);
        QCOMPARE(kindAt(path), QString());
        if (!told) {
            QTest::qWait(50);
            QVERIFY(!m_app->storeAlerts()->alert());
            return;
        }
        QTRY_VERIFY(m_app->storeAlerts()->alert());
        QMessageBox *alert = m_app->storeAlerts()->alert();
        QCOMPARE(alert->text(), u"Damaged File Set Aside"_qs);
        const QString message = alert->informativeText();
        QVERIFY2(message.contains(u'\u201C' + file + u'\u201D') && message.contains(path + u".bad"_qs),
                 qPrintable(message));
    }

    // A folder list that cannot be saved: the folder is there all the same,
    // the user is told once, naming the file and the error, while saves go
    // on failing; the next save that works writes every folder; a later
    // failure is told again.
    void failedFolderListSave()
    {
        QVERIFY(startWithWindow());
        Library &library = m_app->library();
        QTemporaryDir fonts;
        for (const char *name : {"A", "B", "C"})
            QVERIFY(QDir().mkpath(fonts.filePath(QLatin1String(name))));
        // A file where the data folder should be: nothing can be written
        // there, not even by root.
        const QString data = AppFiles::directory();
        const QString sources = data + u'/' + SourceStore::fileName;
        QDir(data).removeRecursively();
        writeFile(data, "in the way");

        QByteArray printed = TestSupport::captureOutput(1, [&] { library.addSource(fonts.filePath(u"A"_qs)); });
        QVERIFY2(printed.startsWith("Could not save the folder list: "), printed.constData());
        QCOMPARE(library.sources().size(), 1);
        QTRY_VERIFY(m_app->storeAlerts()->alert());
        QMessageBox *alert = m_app->storeAlerts()->alert();
        QCOMPARE(alert->text(), u"Could Not Save"_qs);
        QVERIFY2(alert->informativeText().contains(sources), qPrintable(alert->informativeText()));
        QVERIFY2(alert->informativeText().contains(QString::fromLocal8Bit(printed.mid(32).trimmed())),
                 qPrintable(alert->informativeText()));
        QTest::keyClick(alert, Qt::Key_Return);
        QTRY_VERIFY(!m_app->storeAlerts()->alert());

        printed = TestSupport::captureOutput(1, [&] { library.addSource(fonts.filePath(u"B"_qs)); });
        QVERIFY(printed.startsWith("Could not save the folder list: "));
        QTest::qWait(50);
        QVERIFY(!m_app->storeAlerts()->alert());

        QVERIFY(QFile::remove(data));
        library.addSource(fonts.filePath(u"C"_qs));
        QCOMPARE(JsonFile::read(sources, JsonFile::stateFileLimit).document.array().size(), 3);
        QTest::qWait(50);
        QVERIFY(!m_app->storeAlerts()->alert());

        QVERIFY(QDir(data).removeRecursively());
        writeFile(data, "in the way again");
        TestSupport::captureOutput(1, [&] { library.removeSource(library.sources().constLast().id); });
        QTRY_VERIFY(m_app->storeAlerts()->alert());
        QCOMPARE(library.sources().size(), 2);
    }

    // A folder list and settings that could not be saved (a file stands
    // where each folder should be; the user was told of both) are saved once
    // there is room again: at the next change of any store, here of the
    // settings, although the folder list did not change again; and at quit.
    // What still cannot be saved at quit the user hears of before the end.
    void failedSavesAreMadeAgain_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("a change of the settings") << u"change"_qs;
        QTest::newRow("quit") << u"quit"_qs;
        QTest::newRow("quit, still no room") << u"quit, full"_qs;
    }

    void failedSavesAreMadeAgain()
    {
        QFETCH(QString, then);
        UserDefaults::installStandard(UserDefaults::openFile(UserDefaults::standardPath()));
        QVERIFY(startWithWindow());
        Library &library = m_app->library();
        QTemporaryDir fonts;
        const QString data = AppFiles::directory();
        const QString config = QFileInfo(UserDefaults::standardPath()).absolutePath();
        const QString sources = data + u'/' + SourceStore::fileName;
        for (const QString &folder : {data, config}) {
            QDir(folder).removeRecursively();
            writeFile(folder, "in the way");
        }
        const auto makeRoom = [&] {
            QVERIFY(QFile::remove(data));
            QVERIFY(QFile::remove(config));
        };

        TestSupport::captureOutput(1, [&] { library.addSource(fonts.path()); });
        TestSupport::captureStandardError([&] {
            library.toggleStar(u"Family"_qs);
            UserDefaults::standard().flush();
        });
        QTRY_VERIFY(m_app->storeAlerts()->alert());
        const QString alerted = m_app->storeAlerts()->alert()->informativeText();
        QVERIFY2(alerted.contains(sources) && alerted.contains(UserDefaults::standardPath()), qPrintable(alerted));
        QTest::keyClick(m_app->storeAlerts()->alert(), Qt::Key_Return);
        QTRY_VERIFY(!m_app->storeAlerts()->alert());

        if (then == u"change"_qs) {
            makeRoom();
            library.setSortOrder(Library::SortOrder::added);
            UserDefaults::standard().flush();
            QTRY_COMPARE(JsonFile::read(sources, JsonFile::stateFileLimit).document.array().size(), 1);
        } else {
            if (then == u"quit"_qs)
                makeRoom();
            // The quit waits for the alert: read and answered as it shows.
            QString told;
            QTimer answer;
            connect(&answer, &QTimer::timeout, this, [&] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    told = box->text() + u'\n' + box->informativeText();
                    box->defaultButton()->click();
                }
            });
            answer.start(20);
            QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
            answer.stop();
            if (then == u"quit, full"_qs) {
                QVERIFY2(told.startsWith(u"Could Not Save\n"_qs) && told.contains(sources)
                             && told.contains(UserDefaults::standardPath())
                             && told.contains(u"lost when it ends"_qs),
                         qPrintable(told));
                makeRoom();
                return;
            }
            QCOMPARE(told, QString());
            QCOMPARE(JsonFile::read(sources, JsonFile::stateFileLimit).document.array().size(), 1);
        }
        const QJsonObject settings = JsonFile::read(UserDefaults::standardPath(), JsonFile::stateFileLimit).document.object();
        QCOMPARE(settings.value(u"starredFamilies"_qs), QJsonValue(QJsonArray{u"Family"_qs}));
        QVERIFY(StoreProblems::instance().failing().isEmpty());
        QTest::qWait(50);
        QVERIFY(!m_app->storeAlerts()->alert());
    }

    // Temporary files that a write killed half-way left behind go at start,
    // beside every store's file; a person's own files beside them stay,
    // whatever their names, those the temporary files once had too.
    void leftoversOfInterruptedWritesGoAtStart()
    {
        const QString data = AppFiles::directory();
        const QString config = QFileInfo(UserDefaults::standardPath()).absolutePath();
        QVERIFY(QDir().mkpath(data));
        QVERIFY(QDir().mkpath(config));
        QStringList leftovers{config + u"/.defaults.json.fontlark-tmp-Ab12Cd"_qs};
        for (const char *name : {"sources.json", "smart-collections.json", "languages.json", "user-substyles.json",
                                 "activated.json", "measured-substyles-v22.json"})
            leftovers.append(data + u"/."_qs + QLatin1String(name) + u".fontlark-tmp-x9Y8z7"_qs);
        const QStringList kept{config + u"/defaults.json.backup"_qs, config + u"/defaults.json.Ab12Cd"_qs,
                               data + u"/sources.json.backup"_qs,    data + u"/sources.json.2025v1"_qs,
                               data + u"/sources.json.bad"_qs,       data + u"/.notes.json.fontlark-tmp-Ab12Cd"_qs};
        for (const QString &path : leftovers + kept)
            writeFile(path, "[");

        UserDefaults::installStandard(UserDefaults::openFile(UserDefaults::standardPath()));
        QVERIFY(startWithWindow());
        for (const QString &path : leftovers)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        for (const QString &path : kept)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QTest::qWait(50);
        QVERIFY(!m_app->storeAlerts()->alert());
    }

    // Typing in the search field, Edit > Select All, then a key: the key
    // replaces the text. A press on the menu bar once took the focus from
    // the field, so the item selected nothing and the key was lost.
    void editItemsReachTheSearchField_issue47_data()
    {
        QTest::addColumn<Way>("way");
        QTest::newRow("mouse") << Way::mouse;
        QTest::newRow("keyboard") << Way::keyboard;
    }

    void editItemsReachTheSearchField_issue47()
    {
        QFETCH(Way, way);
        ContentView *window = startWithFamilies(3);
        QVERIFY(window);
        QLineEdit *field = window->toolbar()->searchField()->lineEdit();
        clickAt(field, field->rect().center());
        QTRY_VERIFY(field->hasFocus());
        typeInto(window, u"fg"_qs);
        QCOMPARE(field->text(), u"fg"_qs);
        QVERIFY(choose(window, u"Edit/Select All"_qs, way));
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->selectedText(), u"fg"_qs);
        typeInto(window, u"Z"_qs);
        QCOMPARE(field->text(), u"Z"_qs);
    }

    // Editing a card's specimen: Select All, Paste and Undo from the Edit
    // menu act on it, and the editing goes on. Chosen with the mouse they
    // once ended the editing and did nothing.
    void editItemsReachTheCardBeingEdited_issue47_data()
    {
        QTest::addColumn<Way>("way");
        QTest::newRow("mouse") << Way::mouse;
        QTest::newRow("keyboard") << Way::keyboard;
    }

    void editItemsReachTheCardBeingEdited_issue47()
    {
        QFETCH(Way, way);
        ContentView *window = startWithFamilies(3);
        QVERIFY(window);
        auto *card = qobject_cast<FamilyCard *>(window->browser()->cardsView()->liveCards().first());
        QVERIFY(card);
        QTRY_VERIFY(!card->rows().isEmpty());
        EditableSpecimen *specimen = card->rows().first()->specimen();
        SpecimenTextView *view = specimen->textView();
        clickAt(view, QPoint(10, view->height() / 2));
        QTRY_VERIFY(view->isEditing());
        const QString face = card->rows().first()->face().id;
        QCOMPARE(m_app->preview().editingID(), std::optional<QString>(face));
        const QString before = view->text();
        typeInto(window, u"ab"_qs);
        const QString typed = view->text();
        QCOMPARE(typed.size(), before.size() + 2);

        QVERIFY(choose(window, u"Edit/Select All"_qs, way));
        QTRY_VERIFY(view->hasFocus());
        QCOMPARE(view->selectedText(), typed);
        QGuiApplication::clipboard()->setText(u"Pasted"_qs);
        QVERIFY(choose(window, u"Edit/Paste"_qs, way));
        QTRY_VERIFY(view->hasFocus());
        QCOMPARE(view->text(), u"Pasted"_qs);
        QVERIFY(choose(window, u"Edit/Undo"_qs, way));
        QTRY_VERIFY(view->hasFocus());
        QCOMPARE(view->text(), typed);
        // The undo gave back the selection the paste replaced.
        typeInto(window, u"Z"_qs);
        QCOMPARE(view->text(), u"Z"_qs);
        QVERIFY(view->isEditing());
        QCOMPARE(m_app->preview().editingID(), std::optional<QString>(face));
    }

    // A value of the About tab has the focus: Undo, Redo, Cut and Paste are
    // offered on no opening of Edit, from the keyboard or with the mouse,
    // also after the keyboard has used the menu; Select All reaches the
    // value. Opened with Alt+E they were judged on the menu bar, which then
    // had the focus.
    void editItemsFollowTheTextBeforeTheMenu_issue47()
    {
        ContentView *window = startWithFamilies(2);
        QVERIFY(window);
        window->open(window->families().first());
        auto *page = qobject_cast<FamilyDetailPage *>(window->currentPage());
        QVERIFY(page);
        page->setTab(FamilyDetailPage::Tab::about);
        auto *about = qobject_cast<AboutTab *>(page->tabWidget());
        QVERIFY(about);
        QTRY_VERIFY(!about->valueLabels().isEmpty());
        QLabel *value = about->valueLabels().first();
        QTRY_VERIFY(value->isVisible());
        clickAt(value, QPoint(2, 2));
        QTRY_COMPARE(QApplication::focusWidget(), value);

        const auto offered = [window] {
            QStringList names;
            for (const char *name : {"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"})
                if (menuItem(window, u"Edit/"_qs + QLatin1String(name))->isEnabled())
                    names.append(QLatin1String(name));
            return names;
        };
        const QStringList readOnly{u"Copy"_qs, u"Select All"_qs};
        const auto close = [window](QMenu *menu) {
            QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
            QTRY_VERIFY(!menu->isVisible());
            // The bar a key opened keeps the keyboard until Escape again.
            if (QApplication::focusWidget() == window->menuBar())
                QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        };
        for (const Way way : {Way::keyboard, Way::mouse, Way::keyboard, Way::mouse}) {
            QMenu *edit = openMenu(window, u"Edit"_qs, way);
            QVERIFY(edit);
            QCOMPARE(offered(), readOnly);
            close(edit);
            QTRY_COMPARE(QApplication::focusWidget(), value);
            QCOMPARE(offered(), readOnly);
        }
        for (const Way way : {Way::keyboard, Way::mouse}) {
            value->setSelection(0, 0);
            QVERIFY(choose(window, u"Edit/Select All"_qs, way));
            QCOMPARE(value->selectedText(), value->text());
        }
    }

    // Closing the main window ends the application even while Preferences
    // is open; closing Preferences ends nothing. (Last last, as it ends the
    // event loop the way the program's does.)
    void closingTheMainWindowQuits()
    {
        ContentView *window = startWithWindow();
        QVERIFY(window);
        m_app->showPreferences();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->preferences()));
        bool windowClosed = false;
        bool timedOut = false;
        QTimer::singleShot(0, m_app->preferences(), &QWidget::close);
        QTimer::singleShot(100, window, [&] {
            // Still running: Preferences' closing ended nothing.
            m_app->showPreferences();
            windowClosed = window->close();
        });
        QTimer::singleShot(10000, qApp, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(windowClosed);
        QVERIFY(!timedOut);
    }
};

QTEST_MAIN(TestFontlarkApp)
#include "TestFontlarkApp.moc"
