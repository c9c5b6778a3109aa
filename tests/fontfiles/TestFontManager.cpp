// The font manager against real files in the test's own home: standing of a
// family, activation links, disabling, validation, the Trash and the store.
#include "fontfiles/FontManager.h"

#include "TestSupport.h"
#include "Unprivileged.h"
#include "fontfiles/AppFiles.h"
#include "library/SourceStore.h"
#include "platform/StoreProblems.h"
#include "platform/DataPaths.h"
#include "platform/Tasks.h"
#include "platform/Trash.h"
#include "platform/UserFontLinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <vector>

using State = FontManager::State;

namespace {

// The record's id comes from makeId over path and PostScript name, so two faces in one file still
// get distinct ids. familyName is always "Test Family", even when family() is given another name.
FontRecord face(const QString &path, const QString &postScriptName)
{
    FontRecord record;
    record.url = path;
    record.postScriptName = postScriptName;
    record.id = FontRecord::makeId(path, postScriptName);
    record.familyName = QStringLiteral("Test Family");
    return record;
}

// A family with one face per path; a path may repeat (faces of one collection).
FontFamily family(const QStringList &paths, const QString &name = QStringLiteral("Test Family"))
{
    // PostScript names are the family name with spaces removed, a dash and the face index. For
    // example, "Test Family" with three paths gives TestFamily-0, TestFamily-1 and TestFamily-2,
    // the names validate_data expects in its messages.
    FontFamily result;
    result.name = name;
    result.id = FontRecord::familyKey(name, false);
    for (qsizetype i = 0; i < paths.size(); ++i)
        result.faces.append(face(paths[i], name.simplified().remove(QLatin1Char(' ')) + QStringLiteral("-") + QString::number(i)));
    return result;
}

// Activation reads the files on the pool and links them on the main thread
// afterwards: both are waited for.
void activateNow(FontManager &manager, const QList<FontFamily> &families)
{
    // Starts the activation, which reads the files on the shared pool.
    manager.activate(families);
    // Waits until every pool read has finished.
    Tasks::pool()->waitForDone();
    // Delivers the results the pool posted back, so the links and the record are in place once
    // this returns.
    QCoreApplication::sendPostedEvents();
}

// Builds a path inside the test's home folder; init clears several of these folders before each
// test.
QString home(const QString &relative)
{
    return QDir::homePath() + QLatin1Char('/') + relative;
}

// Copies a fixture font to `path` (creating its folder).
QString placeFont(const QString &path, const QString &fixture = QStringLiteral("Sans-Regular-OFL.ttf"))
{
    // Creates the target folder first, because QFile::copy does not create folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy refuses to overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(path);
    // Returns an empty string if the copy failed, which callers check with isEmpty.
    return QFile::copy(TestSupport::fixture(fixture), path) ? path : QString();
}

// Reads activated.json straight from disk, bypassing any manager, so tests see what was actually
// saved. A missing or unreadable file gives an empty list, and the result is sorted so comparisons
// ignore the stored order.
QStringList storedPaths()
{
    QFile file(AppFiles::directory() + QStringLiteral("/activated.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array())
        paths.append(value.toString());
    paths.sort();
    return paths;
}

// Writes raw bytes so that tests can plant records that are malformed, cut short or not an array.
// Truncate replaces any earlier content, and a failed QVERIFY returns from this helper only.
void writeStore(const QByteArray &bytes)
{
    QDir().mkpath(AppFiles::directory());
    QFile file(AppFiles::directory() + QStringLiteral("/activated.json"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class TestFontManager : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before init and every test, so every folder the manager derives from the data
    // home lies inside the test's home.
    void initTestCase()
    {
        // The desktop default: the user's data folder under home, so the font
        // folder fontconfig reads is ~/.local/share/fonts.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home(QStringLiteral(".local/share"))));
    }

    // The folders are removed before each test so that leftovers of one test cannot count as
    // activations, links, disabled files or trash in the next one.
    void init()
    {
        // Every test starts without activations, disabled files or trash.
        for (const QString &folder : {AppFiles::directory(), DataPaths::userFonts(), FontManager::userFontFolder(),
                                      FontManager::disabledFolder(), Trash::homeTrash(), home(QStringLiteral("Downloads")),
                                      home(QStringLiteral("Type")), home(QStringLiteral("Type Old")),
                                      home(QStringLiteral("Type Moved")), home(QStringLiteral("Renamed")),
                                      home(QStringLiteral("Drive")), home(QStringLiteral("Drive Away"))})
            QDir(folder).removeRecursively();
    }

    // The user font folder and the disabled folder follow XDG_DATA_HOME as set in initTestCase;
    // the disabled folder is a sibling of the user folder with a suffix added. The computer and
    // system folders are fixed paths.
    void folders()
    {
        QCOMPARE(FontManager::userFontFolder(), home(QStringLiteral(".local/share/fonts")));
        QCOMPARE(FontManager::disabledFolder(), home(QStringLiteral(".local/share/fonts (Disabled by Fontlark)")));
        QCOMPARE(FontManager::computerFontFolder(), QStringLiteral("/usr/local/share/fonts"));
        QCOMPARE(FontManager::systemFontFolder(), QStringLiteral("/usr/share/fonts"));
    }

    // Precedence, case by case: a single face in the system folder makes the whole family system
    // even when another face is activated. Faces only in the user and computer folders make it
    // installed, and so does a family with no faces. Otherwise the activated share of the distinct
    // paths decides between active, partial and inactive.
    void state_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("activated");
        QTest::addColumn<State>("expected");
        // The trailing slashes let rows append file names directly.
        const QString user = home(QStringLiteral(".local/share/fonts/"));
        const QString other = home(QStringLiteral("Downloads/"));
        QTest::newRow("one face in the system folder") << QStringList{other + "a.ttf", "/usr/share/fonts/truetype/b.ttf"}
                                                       << QStringList{other + "a.ttf"} << State::system;
        QTest::newRow("user and computer folders, even when activated")
            << QStringList{user + "a.ttf", "/usr/local/share/fonts/b.otf"} << QStringList{user + "a.ttf"} << State::installed;
        QTest::newRow("no faces") << QStringList{} << QStringList{} << State::installed;
        // The path a.ttf repeats, as in a collection: the two distinct paths are both activated,
        // so the family is active.
        QTest::newRow("all activated") << QStringList{other + "a.ttf", other + "b.ttf", other + "a.ttf"}
                                       << QStringList{other + "a.ttf", other + "b.ttf"} << State::active;
        QTest::newRow("none activated") << QStringList{other + "a.ttf"} << QStringList{} << State::inactive;
        QTest::newRow("some activated") << QStringList{other + "a.ttf", other + "b.ttf"} << QStringList{other + "b.ttf"}
                                        << State::partial;
        // The installed face does not count toward activation; the face elsewhere is not
        // activated, so the family is inactive.
        QTest::newRow("installed and elsewhere") << QStringList{user + "a.ttf", other + "b.ttf"} << QStringList{}
                                                 << State::inactive;
        // Whole path components: the disabled folder and look-alikes are not installed.
        QTest::newRow("disabled folder is not installed")
            << QStringList{home(QStringLiteral(".local/share/fonts (Disabled by Fontlark)/a.ttf"))} << QStringList{}
            << State::inactive;
        QTest::newRow("fonts old is not installed")
            << QStringList{home(QStringLiteral(".local/share/fonts Old/a.ttf"))} << QStringList{} << State::inactive;
        QTest::newRow("a sibling of the system folder")
            << QStringList{QStringLiteral("/usr/share/fonts-extra/a.ttf")} << QStringList{} << State::inactive;
        QTest::newRow("a folder inside the user folder") << QStringList{user + "sub/a.ttf"} << QStringList{}
                                                         << State::installed;
    }

    // The record is written before the manager is built, because a new manager takes its
    // activations from the stored record.
    void state()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, activated);
        QFETCH(State, expected);
        writeStore(QJsonDocument(QJsonArray::fromStringList(activated)).toJson());
        FontManager manager;
        QCOMPARE(manager.state(family(paths)), expected);
    }

    void activateAndDeactivate()
    {
        // Both files are named "Sans Regular.ttf" but lie in different folders, which makes the
        // links' names collide unless they are told apart.
        const QString regular = placeFont(home(QStringLiteral("Downloads/Sans Regular.ttf")));
        const QString bold = placeFont(home(QStringLiteral("Downloads/other/Sans Regular.ttf")), QStringLiteral("Sans-Bold-Apache.ttf"));
        QVERIFY(!regular.isEmpty() && !bold.isEmpty());
        // Two faces share the first file; installed and system files are left alone.
        const FontFamily sans = family({regular, regular, bold});
        const FontFamily installed = family({placeFont(home(QStringLiteral(".local/share/fonts/Inst.ttf")))});
        // The system file does not exist, yet no failure is reported, because faces in the system
        // folder are skipped rather than activated.
        const FontFamily system = family({QStringLiteral("/usr/share/fonts/truetype/Missing.ttf")});

        FontManager manager;
        // The spies count signals across the whole test: one per call that actually changed the
        // set, and reports only when something failed.
        QSignalSpy activatedChanged(&manager, &FontManager::activatedURLsChanged);
        QSignalSpy reportChanged(&manager, &FontManager::reportChanged);
        activateNow(manager, {sans, installed, system});
        // The duplicate path counts once, and the installed and system families add nothing.
        QCOMPARE(manager.activatedURLs(), (QSet<QString>{regular, bold}));
        QCOMPARE(activatedChanged.size(), 1);
        QCOMPARE(reportChanged.size(), 0);
        QCOMPARE(manager.state(sans), State::active);
        QCOMPARE(storedPaths(), (QStringList{regular, bold}));

        // One link each, named apart although the files share a name, inside
        // the folder fontconfig reads.
        const QString linkFolder = DataPaths::userFonts() + QStringLiteral("/Fontlark Activated");
        QCOMPARE(UserFontLinks::folder(), linkFolder);
        // QDir::System is included so that symbolic links are listed even when their targets are
        // gone.
        const QStringList links = QDir(linkFolder).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        QCOMPARE(links.size(), 2);
        QCOMPARE(QFileInfo(UserFontLinks::linkPath(regular)).symLinkTarget(), regular);
        QCOMPARE(QFileInfo(UserFontLinks::linkPath(bold)).symLinkTarget(), bold);
        // Each link keeps the file's name after a distinguishing prefix and a dash, so two files
        // sharing a name get two different links.
        QVERIFY(UserFontLinks::linkPath(regular).endsWith(QStringLiteral("-Sans Regular.ttf")));

        // A new manager remembers.
        QCOMPARE(FontManager().activatedURLs(), (QSet<QString>{regular, bold}));

        // Again: nothing registered, nothing written, nothing reported.
        QFile::remove(AppFiles::directory() + QStringLiteral("/activated.json"));
        activateNow(manager, {sans});
        QCOMPARE(activatedChanged.size(), 1);
        QVERIFY(!QFileInfo::exists(AppFiles::directory() + QStringLiteral("/activated.json")));
        QVERIFY(!manager.report());

        // Deactivating removes the links.
        manager.deactivate({sans, installed});
        QVERIFY(manager.activatedURLs().isEmpty());
        QCOMPARE(manager.state(sans), State::inactive);
        QVERIFY(QDir(linkFolder).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot).isEmpty());
        QCOMPARE(storedPaths(), QStringList{});
        // Deactivation removes only the links; the font files themselves stay.
        QVERIFY(QFileInfo::exists(regular) && QFileInfo::exists(bold));
        QVERIFY(QFileInfo::exists(installed.faces.first().url));

        // Deactivating what was never activated does nothing at all.
        manager.deactivate({sans});
        // Two signals: the activation and the first deactivation. The second deactivation emitted
        // nothing.
        QCOMPARE(activatedChanged.size(), 2);
        QVERIFY(!manager.report());
    }

    // One file holds garbage and one is missing. Only the good file is activated, recorded and
    // linked, and the report names the two failures by file name, one per line, in the order the
    // families were given.
    void activationFailuresAreReported()
    {
        const QString good = placeFont(home(QStringLiteral("Downloads/Good.ttf")));
        const QString garbage = placeFont(home(QStringLiteral("Downloads/Garbage.ttf")), QStringLiteral("Bad-garbage.ttf"));
        const QString missing = home(QStringLiteral("Downloads/Gone.otf"));
        FontManager manager;
        activateNow(manager, {family({garbage, good}), family({missing})});
        QCOMPARE(manager.activatedURLs(), QSet<QString>{good});
        QVERIFY(manager.report());
        QCOMPARE(manager.report()->title, QStringLiteral("Could Not Activate"));
        QCOMPARE(manager.report()->message, QStringLiteral("Garbage.ttf\nGone.otf"));
        QCOMPARE(storedPaths(), QStringList{good});

        // A file that is not our link where the link belongs is not removed.
        QVERIFY(QFile::remove(UserFontLinks::linkPath(good)));
        QVERIFY(QFile::copy(good, UserFontLinks::linkPath(good)));
        manager.deactivate({family({good})});
        QCOMPARE(manager.report()->title, QStringLiteral("Could Not Deactivate"));
        QCOMPARE(manager.report()->message, QStringLiteral("Good.ttf"));
        QCOMPARE(manager.activatedURLs(), QSet<QString>{good});
        QVERIFY(QFileInfo(UserFontLinks::linkPath(good)).isFile());
    }

    void linksAlreadyInPlaceOrGoneCountAsDone()
    {
        // The record and the links can drift apart (another instance, a link
        // removed by hand): our own link already in place counts as activated,
        // a link already gone as deactivated, and neither is a failure.
        const QString font = placeFont(home(QStringLiteral("Downloads/Drift.ttf")));
        FontManager manager;
        // add returns an empty string on success, and the link is made without telling the
        // manager.
        QCOMPARE(UserFontLinks::add(font), QString()); // made behind the manager's back
        activateNow(manager, {family({font})});
        QVERIFY(!manager.report());
        QCOMPARE(manager.activatedURLs(), QSet<QString>{font});
        QCOMPARE(storedPaths(), QStringList{font});

        // The link is removed by hand, so the deactivation finds nothing to remove and still
        // succeeds without a report.
        QVERIFY(QFile::remove(UserFontLinks::linkPath(font)));
        manager.deactivate({family({font})});
        QVERIFY(!manager.report());
        QVERIFY(manager.activatedURLs().isEmpty());
        QCOMPARE(storedPaths(), QStringList{});
    }

    // Three ways the record can disagree with the links on disk. A record cut short is invalid
    // JSON and is set aside as .bad; a lost record is simply absent; a valid record can lack the
    // activated file.
    void linksOnNoRecordAreTakenBackAtStart_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("record cut short") << QByteArray(R"(["/elsewhere/a.ttf",)") << true;
        QTest::newRow("record lost") << QByteArray() << false;
        QTest::newRow("record without the file") << QByteArray(R"(["/elsewhere/a.ttf"])") << false;
    }

    // A first manager activates two files; then one of them is deleted, leaving a link that leads
    // nowhere, a foreign link is added and the record is replaced. A new manager checks the links
    // in the background: the remaining link is taken back into the record, the dangling one is
    // not, and paths from a valid record stay. The startsWith test matches only the complete
    // array: the cut-short bytes lack the closing bracket, so for that row the expected list is
    // just the kept font.
    void linksOnNoRecordAreTakenBackAtStart()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, setAside);
        const QString font = placeFont(home(QStringLiteral("Downloads/Kept.ttf")));
        const QString gone = placeFont(home(QStringLiteral("Downloads/Gone.ttf")));
        {
            FontManager manager;
            activateNow(manager, {family({font, gone})});
        }
        QVERIFY(QFile::remove(gone)); // its link now leads nowhere
        // Not our link's name for its target: left alone.
        QVERIFY(QFile::link(font, UserFontLinks::folder() + QStringLiteral("/someone else's.ttf")));
        const QString file = AppFiles::directory() + QStringLiteral("/activated.json");
        QVERIFY(QFile::remove(file));
        if (!record.isNull())
            writeStore(record);

        FontManager manager;
        // checkingLinks stays true while the background check of the links runs; QTRY polls until
        // it ends.
        QTRY_VERIFY(!manager.checkingLinks());
        QStringList expected{font};
        if (record.startsWith("[\"/elsewhere/a.ttf\"]"))
            expected.append(QStringLiteral("/elsewhere/a.ttf"));
        expected.sort();
        QCOMPARE(storedPaths(), expected);
        QCOMPARE(manager.activatedURLs(), QSet<QString>(expected.cbegin(), expected.cend()));
        // Only the unreadable record is set aside, and the .bad file keeps its original bytes
        // unchanged.
        QCOMPARE(QFileInfo::exists(file + QStringLiteral(".bad")), setAside);
        if (setAside) {
            QFile bad(file + QStringLiteral(".bad"));
            QVERIFY(bad.open(QIODevice::ReadOnly));
            QCOMPARE(bad.readAll(), record);
        }

        // Deactivate works again: the link goes.
        manager.deactivate({family({font})});
        QVERIFY(!manager.report());
        QVERIFY(!QFileInfo(UserFontLinks::linkPath(font)).isSymLink());
    }

    // A followed folder takes its activations along: links at the new
    // place, the record rewritten, Deactivate offered again.
    void activationsFollowAMovedFolder()
    {
        // Five files are activated. Top, Nested, Lost and Stuck lie under Type, while Look lies in
        // "Type Old", whose name begins with the same text.
        const QString from = home(QStringLiteral("Type"));
        const QString top = placeFont(from + QStringLiteral("/Top.ttf"));
        const QString nested = placeFont(from + QStringLiteral("/sub/Nested.ttf"));
        const QString lost = placeFont(from + QStringLiteral("/Lost.ttf"));
        const QString stuck = placeFont(from + QStringLiteral("/Stuck.ttf"));
        const QString lookalike = placeFont(home(QStringLiteral("Type Old/Look.ttf")));
        FontManager manager;
        activateNow(manager, {family({top, nested, lost, stuck, lookalike})});
        // All five are activated before the move.
        QCOMPARE(manager.activatedURLs().size(), 5);
        // Not our link where Stuck's belongs: its activation stays as it was.
        QVERIFY(QFile::remove(UserFontLinks::linkPath(stuck)));
        QVERIFY(QFile::copy(stuck, UserFontLinks::linkPath(stuck)));

        const QString to = home(QStringLiteral("Renamed/Type"));
        // The parent of the target must exist for the rename to succeed.
        QVERIFY(QDir().mkpath(home(QStringLiteral("Renamed"))));
        QVERIFY(QDir().rename(from, to));
        QVERIFY(QFile::remove(to + QStringLiteral("/Lost.ttf"))); // gone on the way
        QSignalSpy changed(&manager, &FontManager::activatedURLsChanged);
        // The move is passed as a pair of old and new folder paths.
        manager.followMove({from, to});

        // Top and Nested, even in a subfolder, take the new path. Stuck keeps its old path because
        // its link cannot be replaced, Look stays because "Type Old" is a different folder, and
        // Lost is dropped because its file is gone.
        const QSet<QString> expected{to + QStringLiteral("/Top.ttf"), to + QStringLiteral("/sub/Nested.ttf"), stuck, lookalike};
        QCOMPARE(manager.activatedURLs(), expected);
        // The whole move gives a single signal.
        QCOMPARE(changed.size(), 1);
        QStringList stored(expected.cbegin(), expected.cend());
        stored.sort();
        QCOMPARE(storedPaths(), stored);
        for (const QString &path : {top, nested, lost})
            QVERIFY2(!QFileInfo(UserFontLinks::linkPath(path)).isSymLink(), qPrintable(path));
        for (const QString &path : {to + QStringLiteral("/Top.ttf"), to + QStringLiteral("/sub/Nested.ttf"), lookalike})
            QCOMPARE(QFileInfo(UserFontLinks::linkPath(path)).symLinkTarget(), path);
        QVERIFY(!manager.report());

        // Faces at the new paths show as active and can be deactivated there.
        const FontFamily moved = family({to + QStringLiteral("/Top.ttf"), to + QStringLiteral("/sub/Nested.ttf")});
        QCOMPARE(manager.state(moved), State::active);
        manager.deactivate({moved});
        QVERIFY(!manager.report());
        QCOMPARE(manager.activatedURLs(), (QSet<QString>{stuck, lookalike}));

        // A folder without activations changes nothing.
        manager.followMove({home(QStringLiteral("Elsewhere")), home(QStringLiteral("Moved"))});
        // The count stays at two (the move and the deactivation), so a move of a folder without
        // activations emitted nothing.
        QCOMPARE(changed.size(), 2);
    }

    // At start: our links that lead nowhere go, with their records; those
    // of a folder that moved while the app was closed lead somewhere again
    // once the library has followed it, whenever its answer comes (their
    // folder is not there, so they never count as gone).
    void linksToGoneFilesAreRemovedAtStart()
    {
        // Moving.ttf's folder is renamed while no manager runs, Deleted.ttf is deleted and
        // Kept.ttf stays in place.
        const QString from = home(QStringLiteral("Type"));
        const QString moving = placeFont(from + QStringLiteral("/Moving.ttf"));
        const QString deleted = placeFont(home(QStringLiteral("Downloads/Deleted.ttf")));
        const QString kept = placeFont(home(QStringLiteral("Downloads/Kept.ttf")));
        {
            FontManager manager;
            activateNow(manager, {family({moving, deleted, kept})});
        }
        const QString to = home(QStringLiteral("Type Moved"));
        QVERIFY(QDir().rename(from, to));
        QVERIFY(QFile::remove(deleted));
        // Only on the record, without a link: not ours to judge, kept.
        ActivationStore().change({}, {QStringLiteral("/unmounted/Drive.ttf")}, {});

        FontManager manager;
        // followMove is called right after construction, while the background check of the links
        // may still be running; the outcome must not depend on which finishes first.
        manager.followMove({from, to});
        QTRY_VERIFY(!manager.checkingLinks());
        const QSet<QString> expected{to + QStringLiteral("/Moving.ttf"), kept, QStringLiteral("/unmounted/Drive.ttf")};
        QCOMPARE(manager.activatedURLs(), expected);
        QStringList stored(expected.cbegin(), expected.cend());
        stored.sort();
        QCOMPARE(storedPaths(), stored);
        QCOMPARE(QFileInfo(UserFontLinks::linkPath(to + QStringLiteral("/Moving.ttf"))).symLinkTarget(),
                 to + QStringLiteral("/Moving.ttf"));
        for (const QString &path : {moving, deleted})
            QVERIFY2(!QFileInfo(UserFontLinks::linkPath(path)).isSymLink(), qPrintable(path));
        QVERIFY(QFileInfo(UserFontLinks::linkPath(kept)).isSymLink());
        // No gone files remain listed once the check has finished.
        QVERIFY(UserFontLinks::goneFiles().isEmpty());
    }

    // A file that is only away at a start (its drive not mounted, its folder
    // moved away) keeps its link and its record: Deactivate still works
    // meanwhile, and once the file is back every program sees it again.
    void absentFilesKeepTheirActivationsAtStart_data()
    {
        // In every row the file is away at start in a different way: its whole top folder is
        // renamed away; the top folder is recreated empty in its place; or only an inner folder is
        // moved away while the top folder stays.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("away"); // the folder that goes away with the drive
        QTest::addColumn<bool>("keepsMountPoint");
        QTest::newRow("mount point goes") << QStringLiteral("Drive/Fonts/Away.ttf") << QStringLiteral("Drive") << false;
        QTest::newRow("empty mount point stays") << QStringLiteral("Drive/Away.ttf") << QStringLiteral("Drive") << true;
        QTest::newRow("folder moved away") << QStringLiteral("Drive/Pack/Sub/Away.ttf") << QStringLiteral("Drive/Pack") << false;
    }

    void absentFilesKeepTheirActivationsAtStart()
    {
        QFETCH(QString, file);
        QFETCH(QString, away);
        QFETCH(bool, keepsMountPoint);
        // The font is placed under the folder that goes away, and the neighbour and the deleted
        // file are placed in Downloads, which stays.
        const QString font = placeFont(home(file));
        const QString neighbour = placeFont(home(QStringLiteral("Downloads/Neighbour.ttf")));
        const QString deleted = placeFont(home(QStringLiteral("Downloads/Deleted.ttf")));
        {
            FontManager manager;
            activateNow(manager, {family({font, neighbour, deleted})});
            QCOMPARE(manager.activatedURLs().size(), 3);
        }
        const QString parked = home(QStringLiteral("Drive Away"));
        // Parks the folder beside home and, in the second row, recreates the empty folder in its
        // place.
        const auto takeAway = [&] {
            QVERIFY(QDir().rename(home(away), parked));
            if (keepsMountPoint)
                QVERIFY(QDir().mkpath(home(away)));
        };
        const auto bringBack = [&] {
            // The empty placeholder is removed first, so that the parked folder can be renamed
            // back.
            QVERIFY(QDir(home(away)).removeRecursively());
            QVERIFY(QDir().rename(parked, home(away)));
        };
        takeAway();
        QVERIFY(QFile::remove(deleted)); // deleted from a folder that is still there: cleaned up

        // Both the absent file and its neighbour keep their activation; only the deleted file
        // loses it.
        const QSet<QString> kept{font, neighbour};
        QStringList stored(kept.cbegin(), kept.cend());
        stored.sort();
        {
            FontManager manager;
            QTRY_VERIFY(!manager.checkingLinks());
            QCOMPARE(manager.activatedURLs(), kept);
            QCOMPARE(storedPaths(), stored);
            QCOMPARE(QFileInfo(UserFontLinks::linkPath(font)).symLinkTarget(), font);
            QVERIFY(!QFileInfo(UserFontLinks::linkPath(deleted)).isSymLink());
            // While the file is away, its family still shows as active.
            QCOMPARE(manager.state(family({font})), State::active);
        }

        bringBack();
        {
            FontManager manager;
            QTRY_VERIFY(!manager.checkingLinks());
            QCOMPARE(manager.activatedURLs(), kept);
            // isFile follows the link, so it is true only when the target is reachable again.
            QVERIFY(QFileInfo(UserFontLinks::linkPath(font)).isFile()); // the link leads to it again
            QVERIFY(UserFontLinks::linkedFiles().contains(font));
        }

        // Away again: Deactivate removes the link and the record all the same.
        takeAway();
        FontManager manager;
        QTRY_VERIFY(!manager.checkingLinks());
        manager.deactivate({family({font})});
        QVERIFY(!manager.report());
        QCOMPARE(manager.activatedURLs(), QSet<QString>{neighbour});
        QCOMPARE(storedPaths(), QStringList{neighbour});
        QVERIFY(!QFileInfo(UserFontLinks::linkPath(font)).isSymLink());
    }

    // A folder of activated files followed into the user's font folder:
    // disabling them removes their links first, so none leads aside.
    void disablingDeactivatesFirst()
    {
        // An activated file is moved, by following its folder, into the user's font folder, and
        // then disabled from there.
        const QString from = home(QStringLiteral("Downloads/Pack"));
        const QString font = placeFont(from + QStringLiteral("/Pack.ttf"));
        FontManager manager;
        activateNow(manager, {family({font})});
        const QString to = FontManager::userFontFolder() + QStringLiteral("/Pack");
        QVERIFY(QDir().mkpath(FontManager::userFontFolder()));
        QVERIFY(QDir().rename(from, to));
        manager.followMove({from, to});
        const QString installed = to + QStringLiteral("/Pack.ttf");
        QCOMPARE(manager.activatedURLs(), QSet<QString>{installed});

        // disableInstalled is given an empty refresh callback here.
        manager.disableInstalled({family({installed})}, {});
        QCOMPARE(manager.report()->title, QStringLiteral("Disabled"));
        // The file lands in the disabled folder under its own name, its activation is dropped from
        // the set and the record, and its link is removed.
        QVERIFY(QFileInfo::exists(FontManager::disabledFolder() + QStringLiteral("/Pack.ttf")));
        QVERIFY(manager.activatedURLs().isEmpty());
        QCOMPARE(storedPaths(), QStringList{});
        QVERIFY(!QFileInfo(UserFontLinks::linkPath(installed)).isSymLink());
    }

    // The data folder is replaced by a plain file, so the record cannot be saved. An activation
    // that cannot be saved is reported and undone, with no link left, and a deactivation that
    // cannot be saved keeps both the activation and its link.
    void unsavedActivationsAreReportedAndUndone()
    {
        const QString kept = placeFont(home(QStringLiteral("Downloads/Kept.ttf")));
        const QString font = placeFont(home(QStringLiteral("Downloads/Unsaved.ttf")));
        FontManager manager;
        activateNow(manager, {family({kept})});
        // The data folder cannot be used: a file stands in its place.
        const QString folder = AppFiles::directory();
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // init's removeRecursively does not delete a plain file, so the guard removes the blocker
        // even when a check fails.
        const auto restore = qScopeGuard([&] { QFile::remove(folder); });

        activateNow(manager, {family({font})});
        QVERIFY(manager.report());
        QCOMPARE(manager.report()->title, QStringLiteral("Could Not Activate"));
        QVERIFY2(manager.report()->message.startsWith(QStringLiteral("The list of activated fonts could not be saved: ")),
                 qPrintable(manager.report()->message));
        QCOMPARE(manager.activatedURLs(), QSet<QString>{kept});
        QVERIFY(!QFileInfo(UserFontLinks::linkPath(font)).isSymLink());

        manager.deactivate({family({kept})});
        QCOMPARE(manager.report()->title, QStringLiteral("Could Not Deactivate"));
        QCOMPARE(manager.activatedURLs(), QSet<QString>{kept});
        QVERIFY(QFileInfo(UserFontLinks::linkPath(kept)).isSymLink());
    }

    // An activation or a deactivation is a change like any other: once saved,
    // it makes the saves that other stores owe since a failed one (a disk
    // that was full), as their next change would.
    void activationsMakeTheSavesOwed()
    {
        // StoreProblems is a shared instance, so failures left over from earlier tests are cleared
        // first and again at the end.
        StoreProblems::instance().resetForTesting();
        const QString font = placeFont(home(QStringLiteral("Downloads/Owed.ttf")));
        FontManager manager;
        const QString folder = AppFiles::directory();
        // Makes the source store fail once while the data folder is blocked, checks that exactly
        // one store is failing, then frees the folder so the next save can succeed. captureOutput
        // takes what the failed save prints to standard output.
        const auto owe = [&](const QList<FontSource> &sources) {
            // The data folder cannot be used: a file stands in its place.
            QVERIFY(QDir(folder).removeRecursively());
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            TestSupport::captureOutput(STDOUT_FILENO, [&] { SourceStore::save(sources); });
            QCOMPARE(StoreProblems::instance().failing().size(), 1);
            QVERIFY(QFile::remove(folder));
        };
        // Reads the saved source list straight from disk; without a file the list is empty.
        const auto savedFolders = [&] {
            QFile file(folder + QLatin1Char('/') + SourceStore::fileName);
            return file.open(QIODevice::ReadOnly) ? SourceStore::decode(file.readAll()).sources : QList<FontSource>();
        };
        const FontSource first{QUuid::createUuid(), QStringLiteral("/fonts/first"), std::nullopt};
        const FontSource second{QUuid::createUuid(), QStringLiteral("/fonts/second"), std::nullopt};

        owe({first});
        activateNow(manager, {family({font})});
        QVERIFY(!manager.report());
        // QTRY is used because the owed save may complete after the activation returns.
        QTRY_COMPARE(savedFolders(), QList<FontSource>{first});
        QVERIFY(StoreProblems::instance().failing().isEmpty());

        // The second failure owes a newer list, and the deactivation's successful save must write
        // that newer one.
        owe({first, second});
        manager.deactivate({family({font})});
        QVERIFY(!manager.report());
        QCOMPARE(storedPaths(), QStringList{});
        QTRY_COMPARE(savedFolders(), (QList<FontSource>{first, second}));
        QVERIFY(StoreProblems::instance().failing().isEmpty());
        StoreProblems::instance().resetForTesting();
    }

    // Each save applies its own change to what is on disk, so the second manager's save keeps the
    // first manager's a and b, and the second manager's set reflects the merged record.
    void instancesMergeTheirChanges()
    {
        const QString a = placeFont(home(QStringLiteral("Downloads/A.ttf")));
        const QString b = placeFont(home(QStringLiteral("Downloads/B.ttf")));
        const QString c = placeFont(home(QStringLiteral("Downloads/C.ttf")));
        FontManager first;
        FontManager second;
        activateNow(first, {family({a, b})});
        activateNow(second, {family({c})});
        QCOMPARE(storedPaths(), (QStringList{a, b, c}));
        QCOMPARE(second.activatedURLs(), (QSet<QString>{a, b, c}));
        // A removal by one is not undone by the other's next save.
        first.deactivate({family({a})});
        second.deactivate({family({c})});
        // Only b remains: a was removed by the first manager and c by the second, and neither
        // removal was undone by the other's save.
        QCOMPARE(storedPaths(), QStringList{b});
        QCOMPARE(second.activatedURLs(), QSet<QString>{b});
    }

    void concurrentChangesAreAllKept()
    {
        // Instances saving at the same moment: each change is applied under
        // the lock to what the others wrote, so none is lost.
        constexpr int writers = 4;
        constexpr int changes = 25;
        // The folder is created before the threads start, so they do not race to create it.
        QDir().mkpath(AppFiles::directory());
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w) {
            // Each thread uses its own store and adds distinct paths, for example /fonts/2-7.ttf.
            // With 4 writers of 25 each, all 100 must be on disk afterwards.
            threads.emplace_back([w] {
                ActivationStore store;
                for (int i = 0; i < changes; ++i) {
                    const QString path = QStringLiteral("/fonts/%1-%2.ttf").arg(w).arg(i);
                    store.change({}, {path}, {});
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(storedPaths().size(), writers * changes);
    }

    // This test is skipped when fc-list is missing.
    void fontconfigSeesActivatedFonts()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("fc-list")).isEmpty())
            QSKIP("fc-list is not installed");
        const QString font = placeFont(home(QStringLiteral("Downloads/Activated Sans.ttf")));
        FontManager manager;
        activateNow(manager, {family({font})});
        QVERIFY(manager.activatedURLs().contains(font));

        auto listed = [] {
            QProcess fcList;
            // The format prints one file path per line; fontconfig lists the link's path, not the
            // original file.
            fcList.start(QStringLiteral("fc-list"), {QStringLiteral("--format"), QStringLiteral("%{file}\\n")});
            // Allows up to 120000 ms, since fc-list may rebuild its cache first.
            fcList.waitForFinished(120000);
            return QString::fromUtf8(fcList.readAllStandardOutput());
        };
        QVERIFY2(listed().contains(UserFontLinks::linkPath(font)), "fontconfig does not list the activated file");
        manager.deactivate({family({font})});
        QVERIFY(!listed().contains(UserFontLinks::linkPath(font)));
    }

    // Paths are relative to home. "occupied" names are pre-filled in the disabled folder with a
    // different fixture, and "moved" lists the files expected to leave. Files in a subfolder of
    // the user folder land flat in the disabled folder by file name, so sub/B.ttf becomes B.ttf. A
    // taken name skips only that file, and the report lists only the failures.
    void disable_data()
    {
        QTest::addColumn<QStringList>("files");      // relative to home
        QTest::addColumn<QStringList>("occupied");   // names already in the disabled folder
        QTest::addColumn<QStringList>("moved");      // relative to home
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        const QString disabledMessage = QStringLiteral(
            "Moved to ~/.local/share/fonts (Disabled by Fontlark). Drag a file back into ~/.local/share/fonts to re-enable it.");
        const QString nothingMessage = QStringLiteral("None of the selected files is in ~/.local/share/fonts, so nothing was moved.");
        QTest::newRow("installed files")
            << QStringList{".local/share/fonts/A.ttf", ".local/share/fonts/sub/B.ttf"} << QStringList{}
            << QStringList{".local/share/fonts/A.ttf", ".local/share/fonts/sub/B.ttf"} << "Disabled" << disabledMessage;
        QTest::newRow("only files elsewhere") << QStringList{"Downloads/A.ttf", ".local/share/fonts Old/B.ttf"}
                                              << QStringList{} << QStringList{} << "Nothing Disabled" << nothingMessage;
        QTest::newRow("already disabled") << QStringList{".local/share/fonts (Disabled by Fontlark)/A.ttf"} << QStringList{}
                                          << QStringList{} << "Nothing Disabled" << nothingMessage;
        QTest::newRow("a name taken in the disabled folder")
            << QStringList{".local/share/fonts/A.ttf", ".local/share/fonts/B.ttf"} << QStringList{"A.ttf"}
            << QStringList{".local/share/fonts/B.ttf"} << "Could Not Disable"
            << "A.ttf: a file of that name is already in ~/.local/share/fonts (Disabled by Fontlark)";
        QTest::newRow("two names taken")
            << QStringList{".local/share/fonts/A.ttf", ".local/share/fonts/sub/B.ttf"} << QStringList{"A.ttf", "B.ttf"}
            << QStringList{} << "Could Not Disable"
            << "A.ttf: a file of that name is already in ~/.local/share/fonts (Disabled by Fontlark)\n"
               "B.ttf: a file of that name is already in ~/.local/share/fonts (Disabled by Fontlark)";
    }

    void disable()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, occupied);
        QFETCH(QStringList, moved);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QStringList paths;
        for (const QString &file : files)
            paths.append(placeFont(home(file)));
        for (const QString &name : occupied)
            QVERIFY(!placeFont(FontManager::disabledFolder() + QLatin1Char('/') + name, QStringLiteral("Sans-Bold-Apache.ttf")).isEmpty());

        FontManager manager;
        QList<QStringList> refreshes;
        // The refresh callback receives the moved paths in one call, and is not called when
        // nothing moved.
        manager.disableInstalled({family(paths)}, [&](const QStringList &removed) { refreshes.append(removed); });

        QStringList expectedMoved;
        for (const QString &file : moved)
            expectedMoved.append(home(file));
        QCOMPARE(refreshes, expectedMoved.isEmpty() ? QList<QStringList>{} : QList<QStringList>{expectedMoved});
        for (const QString &path : paths) {
            const QString aside = FontManager::disabledFolder() + QLatin1Char('/') + QFileInfo(path).fileName();
            if (expectedMoved.contains(path)) {
                QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
                QCOMPARE(QFileInfo(aside).size(), QFileInfo(TestSupport::fixture(QStringLiteral("Sans-Regular-OFL.ttf"))).size());
            } else {
                QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            }
        }
        // A taken name keeps the file that was there.
        for (const QString &name : occupied)
            QCOMPARE(QFileInfo(FontManager::disabledFolder() + QLatin1Char('/') + name).size(),
                     QFileInfo(TestSupport::fixture(QStringLiteral("Sans-Bold-Apache.ttf"))).size());
        QVERIFY(manager.report());
        QCOMPARE(manager.report()->title, title);
        QCOMPARE(manager.report()->message, message);
        // Nothing was activated, so disabling leaves the activation set empty.
        QVERIFY(manager.activatedURLs().isEmpty());
    }

    // A name taken in the disabled folder names that folder where it is,
    // with "~" only when it lies in the home folder.
    void disableNamesTheFoldersWhereTheyAre_data()
    {
        QTest::addColumn<QString>("dataHome"); // none: XDG_DATA_HOME unset
        QTest::addColumn<QString>("shown");
        QTest::newRow("XDG_DATA_HOME unset") << QString() << "~/.local/share/fonts (Disabled by Fontlark)";
        QTest::newRow("in the home folder") << "$HOME/Data" << "~/Data/fonts (Disabled by Fontlark)";
        QTest::newRow("outside the home folder") << "$TMP/data" << "$TMP/data/fonts (Disabled by Fontlark)";
        QTest::newRow("beside the home folder, with its name")
            << "$HOME-other/data" << "$HOME-other/data/fonts (Disabled by Fontlark)";
    }

    // Each row points XDG_DATA_HOME elsewhere and occupies A.ttf in the disabled folder, then
    // checks how each report names the folders. The "$HOME-other" row checks that a path merely
    // starting with home's text is not shortened to "~".
    void disableNamesTheFoldersWhereTheyAre()
    {
        QFETCH(QString, dataHome);
        QFETCH(QString, shown);
        QTemporaryDir outside;
        // The temporary folder must really lie outside home, or the "outside" row would test
        // nothing.
        QVERIFY(outside.isValid() && !DataPaths::isUnder(outside.path(), QDir::homePath()));
        const auto expand = [&](QString text) {
            return text.replace(QStringLiteral("$HOME"), QDir::homePath()).replace(QStringLiteral("$TMP"), outside.path());
        };
        const QByteArray kept = qgetenv("XDG_DATA_HOME");
        // Removes the folders created under the changed data home and restores the variable, even
        // if a check fails.
        const auto restore = qScopeGuard([&] {
            QDir(FontManager::userFontFolder()).removeRecursively();
            QDir(FontManager::disabledFolder()).removeRecursively();
            qputenv("XDG_DATA_HOME", kept);
        });
        // A null string stands for an unset variable, which is distinct from an empty value.
        if (dataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", QFile::encodeName(expand(dataHome)));
        const QString font = placeFont(FontManager::userFontFolder() + QStringLiteral("/A.ttf"));
        QVERIFY(!placeFont(FontManager::disabledFolder() + QStringLiteral("/A.ttf")).isEmpty());

        FontManager manager;
        manager.disableInstalled({family({font})}, {});
        QVERIFY(manager.report());
        QCOMPARE(manager.report()->title, QStringLiteral("Could Not Disable"));
        QCOMPARE(manager.report()->message, QStringLiteral("A.ttf: a file of that name is already in ") + expand(shown));

        QVERIFY(QFile::remove(FontManager::disabledFolder() + QStringLiteral("/A.ttf")));
        manager.disableInstalled({family({font})}, {});
        QVERIFY(manager.report());
        QCOMPARE(manager.report()->title, QStringLiteral("Disabled"));
        // The user folder's shown name is the disabled folder's shown name minus its parenthesized
        // suffix; for example "~/Data/fonts (…)" gives "~/Data/fonts".
        const QString fonts = expand(shown).chopped(QStringLiteral(" (Disabled by Fontlark)").size());
        QCOMPARE(manager.report()->message,
                 QStringLiteral("Moved to %1. Drag a file back into %2 to re-enable it.").arg(expand(shown), fonts));
        // A file outside the user font folder is not moved, and the message names the user folder.
        manager.disableInstalled({family({placeFont(outside.filePath(QStringLiteral("B.ttf")))})}, {});
        QCOMPARE(manager.report()->title, QStringLiteral("Nothing Disabled"));
        QCOMPARE(manager.report()->message,
                 QStringLiteral("None of the selected files is in %1, so nothing was moved.").arg(fonts));
    }

    // Messages name faces by PostScript name, which family() derives from the index. Three faces
    // sharing one garbage file are each listed, while the readable fourth face is not; a missing
    // file and one with a truncated directory fail alike.
    void validate_data()
    {
        QTest::addColumn<QStringList>("fixtures");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("all valid") << QStringList{"Sans-Regular-OFL.ttf", "Sans-Regular-OFL.woff2", "Collection-3faces.ttc"}
                                   << "All Valid" << "Every selected font file parsed without errors.";
        // Each face is checked, so a broken collection names all its faces.
        QTest::newRow("broken collection")
            << QStringList{"Bad-garbage.ttf", "Bad-garbage.ttf", "Bad-garbage.ttf", "Sans-Regular-OFL.ttf"} << "Problems Found"
            << "These faces could not be read:\nTestFamily-0\nTestFamily-1\nTestFamily-2";
        QTest::newRow("missing and truncated")
            << QStringList{"missing.ttf", "Bad-truncated-directory.ttf"} << "Problems Found"
            << "These faces could not be read:\nTestFamily-0\nTestFamily-1";
    }

    // Validation reads on the pool and reports later, hence QTRY. Each report gets a new id, so an
    // identical outcome still counts as a new report.
    void validate()
    {
        QFETCH(QStringList, fixtures);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QStringList paths;
        for (const QString &fixture : fixtures)
            paths.append(TestSupport::fixture(fixture));
        FontManager manager;
        QSignalSpy reportChanged(&manager, &FontManager::reportChanged);
        // Reported once the files are read, on the pool.
        manager.validate({family(paths)});
        QTRY_COMPARE(reportChanged.size(), 1);
        QCOMPARE(manager.report()->title, title);
        QCOMPARE(manager.report()->message, message);
        // The same outcome again is a new report.
        const QUuid first = manager.report()->id;
        manager.validate({family(paths)});
        QTRY_COMPARE(reportChanged.size(), 2);
        QVERIFY(manager.report()->id != first);
    }

    // systemFamily holds one face in the system folder, so the whole family counts as system even
    // though its other face is the doomed file.
    void trashFlow()
    {
        const QString kept = placeFont(home(QStringLiteral("Downloads/Keep.ttf")));
        const QString doomed = placeFont(home(QStringLiteral("Downloads/Doomed.ttf")));
        const QString activated = placeFont(home(QStringLiteral("Downloads/Active.ttf")));
        const FontFamily systemFamily = family({doomed, QStringLiteral("/usr/share/fonts/x.ttf")}, QStringLiteral("System"));
        const FontFamily doomedFamily = family({doomed, activated}, QStringLiteral("Doomed"));

        FontManager manager;
        activateNow(manager, {family({activated, kept})});
        QCOMPARE(manager.activatedURLs(), (QSet<QString>{activated, kept}));
        QSignalSpy pendingChanged(&manager, &FontManager::pendingTrashChanged);

        // System families are left out; with only those nothing happens.
        manager.requestTrash({systemFamily});
        QVERIFY(!manager.pendingTrash());
        manager.requestTrash({systemFamily, doomedFamily});
        QCOMPARE(manager.pendingTrash(), std::optional<QList<FontFamily>>(QList<FontFamily>{doomedFamily}));
        manager.requestTrash({systemFamily});
        // A later request that holds only system families neither replaces nor clears the pending
        // one.
        QVERIFY(manager.pendingTrash()); // an earlier request stays
        manager.cancelTrash();
        QVERIFY(!manager.pendingTrash());
        manager.cancelTrash();
        // Two signals: the request that set doomedFamily and the first cancel; the second cancel
        // had nothing to clear.
        QCOMPARE(pendingChanged.size(), 2);

        QList<QStringList> refreshes;
        const auto refresh = [&](const QStringList &removed) { refreshes.append(removed); };
        // With nothing pending, confirming neither moves files nor calls the refresh.
        manager.confirmTrash(refresh); // nothing pending
        QVERIFY(refreshes.isEmpty());

        manager.requestTrash({doomedFamily});
        manager.confirmTrash(refresh);
        QVERIFY(!manager.pendingTrash());
        // The refresh receives the trashed paths once, in the family's face order.
        QCOMPARE(refreshes, QList<QStringList>{(QStringList{doomed, activated})});
        QVERIFY(!QFileInfo::exists(doomed) && !QFileInfo::exists(activated));
        // The home trash holds the file under files/ and its .trashinfo record under info/.
        QVERIFY(QFileInfo::exists(Trash::homeTrash() + QStringLiteral("/files/Doomed.ttf")));
        QVERIFY(QFileInfo::exists(Trash::homeTrash() + QStringLiteral("/info/Active.ttf.trashinfo")));
        // The trashed file's activation went with it; the other stays.
        QCOMPARE(manager.activatedURLs(), QSet<QString>{kept});
        QCOMPARE(storedPaths(), QStringList{kept});
        QVERIFY(!QFileInfo(UserFontLinks::linkPath(activated)).isSymLink());
        QVERIFY(QFileInfo(UserFontLinks::linkPath(kept)).isSymLink());
        QVERIFY(!manager.report());

        // Files that stay are reported; the others still go.
        refreshes.clear();
        // Vanished.ttf does not exist, so it stays and is reported by name, while kept still goes:
        // the refresh lists only kept, and its activation goes with it.
        manager.requestTrash({family({home(QStringLiteral("Downloads/Vanished.ttf")), kept})});
        manager.confirmTrash(refresh);
        QCOMPARE(manager.report()->title, QStringLiteral("Some Files Stayed"));
        QCOMPARE(manager.report()->message,
                 QStringLiteral("These could not be moved to the Trash (they may be protected):\nVanished.ttf"));
        QCOMPARE(refreshes, QList<QStringList>{QStringList{kept}});
        QVERIFY(manager.activatedURLs().isEmpty());
    }

    void protectedFileStaysActivated()
    {
        // The rest of the test runs as an ordinary user, since write permission matters to the
        // result.
        FL_RUN_UNPRIVILEGED();
        // As an ordinary user: a file in a folder without write permission.
        const QString folder = home(QStringLiteral("Downloads/locked"));
        const QString font = placeFont(folder + QStringLiteral("/Locked.ttf"));
        QVERIFY(!font.isEmpty());
        FontManager manager;
        activateNow(manager, {family({font})});
        // Write permission is taken away only after activation, so the link already exists; the
        // guard restores it so that init can remove the folder later.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        const auto unlock = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });

        manager.requestTrash({family({font})});
        // An empty callback is passed; the file stays and its activation, record and link stay
        // with it.
        manager.confirmTrash({});
        QCOMPARE(manager.report()->title, QStringLiteral("Some Files Stayed"));
        QCOMPARE(manager.report()->message,
                 QStringLiteral("These could not be moved to the Trash (they may be protected):\nLocked.ttf"));
        QVERIFY(QFileInfo::exists(font));
        QCOMPARE(manager.activatedURLs(), QSet<QString>{font});
        QVERIFY(QFileInfo(UserFontLinks::linkPath(font)).isSymLink());
    }

    void fileWhoseLinkCannotBeRemovedStays()
    {
        // Something that is not our link sits where the link belongs, so the
        // activation cannot be removed: the file must not go to the Trash and
        // leave its activation on record for a file that is gone.
        const QString font = placeFont(home(QStringLiteral("Downloads/Stuck.ttf")));
        const QString other = placeFont(home(QStringLiteral("Downloads/Other.ttf")));
        FontManager manager;
        activateNow(manager, {family({font, other})});
        QCOMPARE(manager.activatedURLs(), (QSet<QString>{font, other}));
        QVERIFY(QFile::remove(UserFontLinks::linkPath(font)));
        // A plain copy now stands where Stuck's link belongs, so its activation cannot be removed.
        QVERIFY(QFile::copy(font, UserFontLinks::linkPath(font)));

        QList<QStringList> refreshes;
        manager.requestTrash({family({font, other})});
        manager.confirmTrash([&](const QStringList &removed) { refreshes.append(removed); });
        QCOMPARE(manager.report()->title, QStringLiteral("Some Files Stayed"));
        QCOMPARE(manager.report()->message,
                 QStringLiteral("These could not be moved to the Trash (they may be protected):\nStuck.ttf"));
        QVERIFY(QFileInfo::exists(font));
        QVERIFY(!QFileInfo::exists(Trash::homeTrash() + QStringLiteral("/files/Stuck.ttf")));
        QCOMPARE(manager.activatedURLs(), QSet<QString>{font});
        QCOMPARE(storedPaths(), QStringList{font});
        // The other file went, with its link.
        QCOMPARE(refreshes, QList<QStringList>{QStringList{other}});
        QVERIFY(!QFileInfo(UserFontLinks::linkPath(other)).isSymLink());
    }

    // Escaped slashes and non-ASCII names are read as written. Entries that are not absolute,
    // non-empty path strings (a number, null, a relative name, an object, an empty string) are
    // skipped one by one, while input that is not JSON, or is not an array, gives no paths at all.
    void storeReading_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("missing") << QByteArray() << QStringList{};
        QTest::newRow("paths") << QByteArray(R"(["\/a\/b.ttf","/c d/é.otf"])") << QStringList{"/a/b.ttf", "/c d/é.otf"};
        QTest::newRow("one bad entry keeps the others")
            << QByteArray(R"(["/a.ttf", 7, null, "relative.ttf", {"x": 1}, "", "/b.ttf"])") << QStringList{"/a.ttf", "/b.ttf"};
        QTest::newRow("not json") << QByteArray("[\"/a.ttf\"") << QStringList{};
        QTest::newRow("not an array") << QByteArray(R"({"/a.ttf": true})") << QStringList{};
    }

    void storeReading()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QStringList, expected);
        // A null array stands for no file at all, as in the "missing" row.
        if (!contents.isNull())
            writeStore(contents);
        FontManager manager;
        const QSet<QString> expectedSet(expected.cbegin(), expected.cend());
        // The set holds exactly the usable entries read at construction.
        QCOMPARE(manager.activatedURLs(), expectedSet);
        // Reading creates the data folder.
        QVERIFY(QFileInfo(AppFiles::directory()).isDir());

        // The next change writes the file anew.
        const QString font = placeFont(home(QStringLiteral("Downloads/New.ttf")));
        // The next change saves the entries read plus the new font; for the unreadable rows, that
        // is the new font alone.
        activateNow(manager, {family({font})});
        QStringList written = expected;
        written.append(font);
        written.sort();
        QCOMPARE(storedPaths(), written);
    }
};

QTEST_GUILESS_MAIN(TestFontManager)
#include "TestFontManager.moc"
