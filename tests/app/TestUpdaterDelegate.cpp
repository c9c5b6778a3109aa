// UpdaterDelegate with the real Updater: the beta channel from the stored
// preference, notices reaching UpdateStatus on the next turn and only on a
// change, a failed check keeping what was known, and getting an update
// opening its page and writing nothing but the defaults file.
#include "FeedSigner.h"
#include "HttpFixture.h"
#include "TestSupport.h"
#include "UrlCatcher.h"
#include "app/UpdateStatus.h"
#include "app/UpdaterDelegate.h"
#include "platform/UserDefaults.h"
#include "platform/update/Updater.h"
#include "preferences/ViewOptions.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

QByteArray feed(const QByteArray &version)
{
    return "<feed><item><version>" + version + "</version><displayVersion>v" + version
        + "</displayVersion><page>https://example.org/get/" + version + "</page></item></feed>";
}

// Every file under the test's HOME and XDG folders with a hash of its bytes.
QMap<QString, QByteArray> snapshot()
{
    QMap<QString, QByteArray> files;
    for (const char *variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        QDirIterator it(qEnvironmentVariable(variable), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            // Each file is keyed by its path and holds the SHA-256 of its bytes, so comparing two
            // snapshots shows files that were added, removed or changed.
            files.insert(path, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
        }
    }
    return files;
}

} // namespace

class TestUpdaterDelegate : public QObject
{
    Q_OBJECT

    FeedSigner m_signer;
    // Rebuilt in init and reset in cleanup, so routes and default answers never carry over from
    // one test to the next.
    std::unique_ptr<HttpFixture> m_fixture;

    // The status, its delegate and an updater on the fixture's feed.
    struct Chain
    {
        // Members are built in declaration order: the status exists before the delegate is given
        // it, and the defaults exist before the updater that uses them. Destruction runs in
        // reverse, so the updater goes first, while the delegate and defaults it refers to still
        // exist.
        UpdateStatus status;
        UpdaterDelegate delegate{status};
        std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
        std::unique_ptr<Updater> updater;
    };
    std::unique_ptr<Chain> chain()
    {
        auto made = std::make_unique<Chain>();
        // The updater is filled in after the Chain is constructed, because it needs the chain's
        // own delegate and defaults.
        made->updater = updater(made->delegate, *made->defaults);
        return made;
    }

    std::unique_ptr<Updater> updater(UpdaterDelegate &delegate, UserDefaults &defaults)
    {
        Updater::Config config;
        config.feedUrl = m_fixture->url("/feed.xml");
        config.publicKey = m_signer.publicKey();
        // Running version 1.2: the feed items 1.3, 1.5 and 2.0 below count as finds, and 1.1 does
        // not.
        config.runningVersion = QVersionNumber(1, 2);
        config.transferTimeoutMs = HttpFixture::transferTimeoutMs;
        config.deadlineMs = HttpFixture::deadlineMs;
        return std::make_unique<Updater>(config, delegate, defaults);
    }

    void serve(const QByteArray &xml)
    {
        // The .sig is made by the same signer whose public key the updater is configured with, so
        // a served feed passes verification.
        m_fixture->route("/feed.xml", HttpFixture::Answer::ok(xml));
        m_fixture->route("/feed.xml.sig", HttpFixture::Answer::ok(m_signer.sigFile(xml)));
    }

    static void check(Updater &updater)
    {
        QSignalSpy finished(&updater, &Updater::checkFinished);
        updater.checkForUpdates();
        // The check must finish within waitMs. The zero wait and processEvents then deliver the
        // delegate's queued notices before the caller asserts anything.
        QVERIFY(finished.wait(TestSupport::waitMs));
        QTest::qWait(0); // the delegate's notices arrive on the next turn
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        // A fresh in-memory standard store for each test, so the beta preference read by the
        // delegate starts out absent.
        UserDefaults::installStandard(UserDefaults::inMemory());
        m_fixture = std::make_unique<HttpFixture>();
        qunsetenv("FL_FAKE_UPDATE");
    }

    void cleanup()
    {
        m_fixture.reset();
        qunsetenv("FL_FAKE_UPDATE");
    }

    void betaChannelFromThePreference_data()
    {
        // Each value is parsed inside brackets at 199, so scalars such as true or 1 become valid
        // JSON, and element 0 is what gets stored.
        QTest::addColumn<QString>("stored"); // JSON; empty: absent
        QTest::addColumn<bool>("beta");
        QTest::newRow("absent") << "" << false;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("false") << "false" << false;
        // The string "YES" and the number 1 count as true, like true itself; "NO", false and an
        // object give no channel.
        QTest::newRow("YES") << "\"YES\"" << true;
        QTest::newRow("NO") << "\"NO\"" << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("an object") << "{}" << false;
    }

    void betaChannelFromThePreference()
    {
        QFETCH(QString, stored);
        QFETCH(bool, beta);
        if (!stored.isEmpty())
            UserDefaults::standard().setValue(
                ViewOptions::betaUpdatesKey, QJsonDocument::fromJson("[" + stored.toUtf8() + "]").array().at(0));
        UpdateStatus status;
        UpdaterDelegate delegate(status);
        // The channel set is {"beta"} for a true preference and empty otherwise.
        QCOMPARE(delegate.allowedChannels(), beta ? QSet<QString>{"beta"} : QSet<QString>{});
        QVERIFY(delegate.supportsGentleReminders());
        QVERIFY(!delegate.updaterShowsScheduledUpdates());
    }

    void betaSwitchAppliesToTheNextCheck()
    {
        // A default-channel 1.3 plus a beta 2.0 item without displayVersion, reported as "2.0".
        QByteArray both = feed("1.3");
        both.replace("</feed>", "<item><version>2.0</version><channel>beta</channel>"
                                "<page>https://example.org/beta</page></item></feed>");
        serve(both);
        auto c = chain();
        check(*c->updater);
        QCOMPARE(c->status.availableVersion(), std::optional<QString>("v1.3"));
        // The preference changes after the updater is built, and the next check by the same
        // updater already uses the beta item.
        UserDefaults::standard().setBool(ViewOptions::betaUpdatesKey, true);
        check(*c->updater);
        QCOMPARE(c->status.availableVersion(), std::optional<QString>("2.0"));
    }

    void sameVersionTwiceNotifiesOnce()
    {
        serve(feed("1.3"));
        auto c = chain();
        QSignalSpy changed(&c->status, &UpdateStatus::availableVersionChanged);
        check(*c->updater);
        // Both checks find the same item, so only the first one changes the status.
        check(*c->updater);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(c->status.availableVersion(), std::optional<QString>("v1.3"));
    }

    void noticesArriveOnTheNextTurn()
    {
        UpdateStatus status;
        UpdaterDelegate delegate(status);
        delegate.updateFound(FeedItem{QVersionNumber(2), "2", {}, QUrl("https://example.org"), {}});
        delegate.versionHistoryRequested();
        // Directly after the calls nothing has reached the status yet; QTRY_COMPARE spins the
        // event loop until the history count arrives, and by then the version has arrived too.
        QVERIFY(!status.availableVersion());
        QCOMPARE(status.versionHistoryRequests(), 0);
        QTRY_COMPARE(status.versionHistoryRequests(), 1);
        QCOMPARE(status.availableVersion(), std::optional<QString>("2"));
    }

    void noFindClearsAFakedUpdate_data()
    {
        QTest::addColumn<QByteArray>("fake");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("version") << QByteArray("9.0");
    }

    void noFindClearsAFakedUpdate()
    {
        QFETCH(QByteArray, fake);
        // Either fake makes the status start out known. The 1.1 feed is not newer than 1.2, so the
        // check finds nothing and clears it.
        qputenv("FL_FAKE_UPDATE", fake);
        serve(feed("1.1"));
        auto c = chain();
        QVERIFY(c->status.availableVersion());
        check(*c->updater);
        QVERIFY(!c->status.availableVersion());
    }

    void failedCheckKeepsTheVersion()
    {
        qputenv("FL_FAKE_UPDATE", "3.0");
        // Every request answers 500, so the check fails: the faked 3.0 stays and no change is
        // signalled.
        m_fixture->setDefaultAnswer(HttpFixture::Answer::withStatus(500));
        auto c = chain();
        QSignalSpy changed(&c->status, &UpdateStatus::availableVersionChanged);
        check(*c->updater);
        QCOMPARE(c->status.availableVersion(), std::optional<QString>("3.0"));
        QCOMPARE(changed.count(), 0);
    }

    void downloadOpensThePageAndWritesNothingElse()
    {
        // Defaults go to the real standard file here, the one file this test lets change; its path
        // is removed from both snapshots before they are compared.
        UserDefaults::installStandard(UserDefaults::openFile(UserDefaults::standardPath()));
        serve(feed("1.5"));
        UrlCatcher catcher("https");
        // Taken before the status and updater exist, so anything they write shows up in the
        // comparison.
        const QMap<QString, QByteArray> before = snapshot();

        UpdateStatus status;
        UpdaterDelegate delegate(status);
        auto checker = updater(delegate, UserDefaults::standard());
        QSignalSpy prompts(checker.get(), &Updater::promptChanged);
        check(*checker);
        // The last promptChanged carries the found item that installUpdate is given.
        const UpdatePrompt found = prompts.last().at(0).value<UpdatePrompt>();
        QCOMPARE(found.phase, UpdatePrompt::Phase::Found);
        QCOMPARE(status.availableVersion(), std::optional<QString>("v1.5"));
        checker->installUpdate(found.item);
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl("https://example.org/get/1.5")});
        // Opening the page clears the available version, on a later turn.
        QTRY_VERIFY(!status.availableVersion());

        checker->showVersionHistory();
        QTRY_COMPARE(status.versionHistoryRequests(), 1);

        QMap<QString, QByteArray> after = snapshot();
        after.remove(UserDefaults::standardPath());
        QMap<QString, QByteArray> expected = before;
        expected.remove(UserDefaults::standardPath());
        // Comparing the keys first reports an added or removed file by name; the full map
        // comparison then catches changed contents.
        QCOMPARE(after.keys(), expected.keys());
        QCOMPARE(after, expected);
    }
};

QTEST_MAIN(TestUpdaterDelegate)
#include "TestUpdaterDelegate.moc"
