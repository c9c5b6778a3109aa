// Updater: the signature is checked before the feed is read, what the feed
// parser refuses or skips, which item is offered, every standard server case
// ending as a failed check that tells the delegate nothing, one check at a
// time, and the daily schedule.
#include "FeedSigner.h"
#include "HttpFixture.h"
#include "TestSupport.h"
#include "platform/UserDefaults.h"
#include "platform/update/UpdateDelegate.h"
#include "platform/update/Updater.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(HttpFixture::Case)

namespace {

QByteArray item(const QByteArray &version, const QByteArray &page = "https://example.org/get",
                const QByteArray &extra = {})
{
    return "<item><version>" + version + "</version><page>" + page + "</page>" + extra + "</item>";
}

QByteArray feed(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed>" + items + "</feed>\n";
}

class RecordingDelegate : public UpdateDelegate
{
public:
    QSet<QString> channels;
    QStringList calls;
    FeedItem lastFound;

    QSet<QString> allowedChannels() override { calls << "channels"; return channels; }
    bool supportsGentleReminders() override { return true; }
    bool updaterShowsScheduledUpdates() override { return false; }
    void updateFound(const FeedItem &item) override { calls << "found " + item.displayVersion; lastFound = item; }
    void noUpdateFound() override { calls << "none"; }
    void updateWillInstall(const FeedItem &) override { calls << "install"; }
    void versionHistoryRequested() override { calls << "history"; }
};

} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT

    FeedSigner m_signer;

    Updater::Verdict judge(const QByteArray &xml, const QSet<QString> &channels = {})
    {
        return Updater::judge(xml, m_signer.sigFile(xml), m_signer.publicKey(), QVersionNumber(1, 2, 0), channels);
    }

    Updater::Config config(const QUrl &url)
    {
        Updater::Config config;
        config.feedUrl = url;
        config.publicKey = m_signer.publicKey();
        config.runningVersion = QVersionNumber(1, 2, 0);
        config.firstCheckDelayMs = 0;
        config.transferTimeoutMs = HttpFixture::transferTimeoutMs;
        config.deadlineMs = HttpFixture::deadlineMs;
        return config;
    }

    // One check the person asked for, to its end; the prompts it showed.
    QList<UpdatePrompt> userCheck(const QUrl &feedUrl, RecordingDelegate &delegate, UserDefaults &defaults)
    {
        Updater updater(config(feedUrl), delegate, defaults);
        QSignalSpy prompts(&updater, &Updater::promptChanged);
        QSignalSpy finished(&updater, &Updater::checkFinished);
        updater.checkForUpdates();
        if (!finished.wait(TestSupport::waitMs))
            return {};
        QList<UpdatePrompt> shown;
        for (const QList<QVariant> &prompt : prompts)
            shown.append(prompt.at(0).value<UpdatePrompt>());
        return shown;
    }

    void serve(HttpFixture &fixture, const QByteArray &xml)
    {
        fixture.route("/feed.xml", HttpFixture::Answer::ok(xml));
        fixture.route("/feed.xml.sig", HttpFixture::Answer::ok(m_signer.sigFile(xml)));
    }

private slots:
    void signatureComesFirst_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<QByteArray>("sigFile");
        QTest::addColumn<bool>("ok");
        const QByteArray good = feed(item("1.3"));
        FeedSigner other;
        QByteArray tampered = good;
        tampered.replace("1.3", "9.3");
        QTest::newRow("valid") << good << m_signer.sigFile(good) << true;
        QTest::newRow("feed changed after signing") << tampered << m_signer.sigFile(good) << false;
        QTest::newRow("another key") << good << other.sigFile(good) << false;
        QTest::newRow("empty") << good << QByteArray() << false;
        QTest::newRow("not base64") << good << QByteArray("***") << false;
        QTest::newRow("short") << good << m_signer.sign(good).left(40).toBase64() << false;
        QTest::newRow("raw bytes") << good << m_signer.sign(good) << false;
        // Refused for its signature: the DTD is never parsed.
        const QByteArray dtd = "<!DOCTYPE feed [<!ENTITY a \"b\">]>" + good;
        QTest::newRow("unsigned DTD") << dtd << QByteArray() << false;
    }

    void signatureComesFirst()
    {
        QFETCH(QByteArray, feed);
        QFETCH(QByteArray, sigFile);
        QFETCH(bool, ok);
        const Updater::Verdict verdict =
            Updater::judge(feed, sigFile, m_signer.publicKey(), QVersionNumber(1, 2, 0), {});
        QCOMPARE(verdict.ok, ok);
        if (!ok)
            QCOMPARE(verdict.reason, QStringLiteral("The update feed's signature is not valid."));
        else
            QCOMPARE(verdict.offer->version, QVersionNumber(1, 3));
    }

    void refusedFeeds_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QByteArray many;
        for (int i = 0; i < 501; ++i)
            many += item("1.0." + QByteArray::number(i));
        QTest::newRow("DTD with an entity") << "<?xml version=\"1.0\"?><!DOCTYPE feed [<!ENTITY v \"9.9\">]>"
                                                   + feed(item("&v;"));
        QTest::newRow("bare DTD") << "<!DOCTYPE feed SYSTEM \"file:///etc/passwd\">" + feed(item("2.0"));
        QTest::newRow("undeclared entity") << feed(item("2.0", "https://example.org/get", "<notes>&x;</notes>"));
        QTest::newRow("malformed") << QByteArray("<feed><item><version>2.0</version></feed>");
        QTest::newRow("not XML") << QByteArray("\x89PNG\r\n");
        QTest::newRow("not UTF-8") << feed(item("2.0", "https://example.org/get", "<notes>caf\xe9</notes>"));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("other root") << QByteArray("<rss>") + item("2.0") + "</rss>";
        QTest::newRow("501 items") << feed(many);
    }

    void refusedFeeds()
    {
        QFETCH(QByteArray, xml);
        const Updater::Verdict verdict = judge(xml);
        QVERIFY(!verdict.ok);
        QCOMPARE(verdict.reason, QStringLiteral("The update feed could not be read."));
    }

    void offeredItem_data()
    {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<bool>("beta");
        QTest::addColumn<QString>("offered"); // display version, empty: none
        QTest::newRow("newest of several") << item("1.3") + item("1.10") + item("1.9") << false << "1.10";
        QTest::newRow("running version") << item("1.2") + item("1.2.0") << false << "";
        QTest::newRow("older") << item("1.1.9") << false << "";
        QTest::newRow("http page skipped") << item("2.0", "http://example.org/get") + item("1.3") << false << "1.3";
        QTest::newRow("page without host") << item("2.0", "https:///get") << false << "";
        QTest::newRow("javascript page") << item("2.0", "javascript:alert(1)") << false << "";
        QTest::newRow("letters in version") << item("2.0a") + item("1.3") << false << "1.3";
        QTest::newRow("empty part") << item("2..0") << false << "";
        QTest::newRow("negative") << item("-2") << false << "";
        QTest::newRow("huge number") << item("99999999999") << false << "";
        QTest::newRow("beta not allowed")
            << item("2.0", "https://example.org/get", "<channel>beta</channel>") + item("1.3") << false << "1.3";
        QTest::newRow("beta allowed")
            << item("2.0", "https://example.org/get", "<channel>beta</channel>") + item("1.3") << true << "2.0";
        QTest::newRow("other channel")
            << item("2.0", "https://example.org/get", "<channel>nightly</channel>") << true << "";
        QTest::newRow("display version")
            << item("2.0", "https://example.org/get", "<displayVersion>2.0 \"Lark\"</displayVersion>") << false
            << "2.0 \"Lark\"";
        QTest::newRow("markup is text")
            << item("2.0", "https://example.org/get", "<displayVersion>&lt;img src=x&gt;</displayVersion>")
            << false << "<img src=x>";
        QTest::newRow("line breaks")
            << item("2.0", "https://example.org/get", "<displayVersion>2.0\n\nnow</displayVersion>") << false
            << "2.0 now";
        QTest::newRow("long text cut")
            << item("2.0", "https://example.org/get", "<displayVersion>" + QByteArray(100, 'v') + "</displayVersion>")
            << false << QString(63, 'v') + QChar(0x2026);
        QTest::newRow("unknown elements")
            << "<extra>" + item("5") + "</extra>" + item("1.3", "https://example.org/get", "<size>9</size>")
            << false << "1.3";
    }

    void offeredItem()
    {
        QFETCH(QByteArray, items);
        QFETCH(bool, beta);
        QFETCH(QString, offered);
        const Updater::Verdict verdict = judge(feed(items), beta ? QSet<QString>{"beta"} : QSet<QString>{});
        QVERIFY2(verdict.ok, qPrintable(verdict.reason));
        QCOMPARE(verdict.offer ? verdict.offer->displayVersion : QString(), offered);
    }

    void fiveHundredItemsAreFine()
    {
        QByteArray items;
        for (int i = 0; i < 500; ++i)
            items += item("1.3." + QByteArray::number(i));
        const Updater::Verdict verdict = judge(feed(items));
        QVERIFY(verdict.ok);
        QCOMPARE(verdict.offer->version, QVersionNumber(1, 3, 499));
    }

    void userCheckFindsAndOffers()
    {
        HttpFixture fixture;
        const QByteArray xml = feed(item("1.4", "https://example.org/get", "<notes>Faster scans</notes>"));
        serve(fixture, xml);
        RecordingDelegate delegate;
        auto defaults = UserDefaults::inMemory();
        const QList<UpdatePrompt> prompts = userCheck(fixture.url("/feed.xml"), delegate, *defaults);
        QCOMPARE(prompts.size(), 2);
        QCOMPARE(prompts.at(0).phase, UpdatePrompt::Phase::Checking);
        QCOMPARE(prompts.at(1).phase, UpdatePrompt::Phase::Found);
        QCOMPARE(prompts.at(1).item.notes, QStringLiteral("Faster scans"));
        QCOMPARE(delegate.calls, QStringList({"channels", "found 1.4"}));
        QVERIFY(defaults->contains(Updater::lastUpdateCheckKey));
    }

    void standardCasesFailTheCheck_data()
    {
        QTest::addColumn<HttpFixture::Case>("kase");
        for (const HttpFixture::Case &kase : HttpFixture::cases())
            QTest::newRow(qPrintable(kase.name)) << kase;
    }

    void standardCasesFailTheCheck()
    {
        QFETCH(HttpFixture::Case, kase);
        HttpFixture fixture;
        fixture.setDefaultAnswer(kase.answer);
        RecordingDelegate delegate;
        auto defaults = UserDefaults::inMemory();
        const QList<UpdatePrompt> prompts =
            userCheck(kase.https ? fixture.httpsUrl("/feed.xml") : fixture.url("/feed.xml"), delegate, *defaults);
        QVERIFY(!prompts.isEmpty());
        const UpdatePrompt last = prompts.last();
        QCOMPARE(last.phase, UpdatePrompt::Phase::Failed);
        QVERIFY(!last.reason.isEmpty());
        QVERIFY(last.reason.endsWith('.'));
        // The delegate hears nothing of a failure: the status keeps its value.
        QCOMPARE(delegate.calls, QStringList({"channels"}));
    }

    void feedWithoutSignatureFails()
    {
        HttpFixture fixture;
        fixture.route("/feed.xml", HttpFixture::Answer::ok(feed(item("1.4"))));
        fixture.route("/feed.xml.sig", HttpFixture::Answer::withStatus(404));
        RecordingDelegate delegate;
        auto defaults = UserDefaults::inMemory();
        const QList<UpdatePrompt> prompts = userCheck(fixture.url("/feed.xml"), delegate, *defaults);
        QVERIFY(!prompts.isEmpty());
        QCOMPARE(prompts.last().reason, QStringLiteral("The update feed is not signed."));
    }

    void oneCheckAtATime()
    {
        HttpFixture fixture;
        const QByteArray xml = feed(item("1.1"));
        HttpFixture::Answer slow = HttpFixture::Answer::ok(xml);
        slow.delayMs = 200;
        fixture.route("/feed.xml", slow);
        fixture.route("/feed.xml.sig", HttpFixture::Answer::ok(m_signer.sigFile(xml)));
        RecordingDelegate delegate;
        auto defaults = UserDefaults::inMemory();
        Updater updater(config(fixture.url("/feed.xml")), delegate, *defaults);
        QSignalSpy prompts(&updater, &Updater::promptChanged);
        QSignalSpy finished(&updater, &Updater::checkFinished);
        updater.checkForUpdates();
        updater.checkForUpdates();
        QVERIFY(finished.wait(TestSupport::waitMs));
        QTest::qWait(300);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(fixture.requestCount("/feed.xml"), 1);
        QCOMPARE(prompts.last().at(0).value<UpdatePrompt>().phase, UpdatePrompt::Phase::UpToDate);
        QCOMPARE(delegate.calls, QStringList({"channels", "none"}));
    }

    void schedule_data()
    {
        QTest::addColumn<qint64>("lastCheckAgo"); // seconds; 0: never
        QTest::addColumn<bool>("checks");
        QTest::newRow("never checked") << qint64(0) << true;
        QTest::newRow("an hour ago") << qint64(3600) << false;
        QTest::newRow("a day ago") << qint64(24 * 3600) << true;
        QTest::newRow("in the future") << qint64(-3600) << true;
    }

    void schedule()
    {
        QFETCH(qint64, lastCheckAgo);
        QFETCH(bool, checks);
        HttpFixture fixture;
        serve(fixture, feed(item("1.4")));
        RecordingDelegate delegate;
        auto defaults = UserDefaults::inMemory();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (lastCheckAgo != 0)
            defaults->setDouble(Updater::lastUpdateCheckKey, double(now.toSecsSinceEpoch() - lastCheckAgo));
        Updater::Config settings = config(fixture.url("/feed.xml"));
        settings.now = [now] { return now; };
        Updater updater(settings, delegate, *defaults);
        QSignalSpy prompts(&updater, &Updater::promptChanged);
        QSignalSpy finished(&updater, &Updater::checkFinished);
        updater.start();
        QCOMPARE(finished.wait(checks ? TestSupport::waitMs : 500), checks);
        // A scheduled find tells the delegate but shows no prompt of its own.
        QCOMPARE(delegate.calls, checks ? QStringList({"channels", "found 1.4"}) : QStringList());
        QCOMPARE(prompts.count(), 0);
        if (checks)
            QCOMPARE(defaults->doubleValue(Updater::lastUpdateCheckKey), double(now.toSecsSinceEpoch()));
    }

    void buildWithoutFeed()
    {
        RecordingDelegate delegate;
        auto defaults = UserDefaults::inMemory();
        Updater updater(config(QUrl()), delegate, *defaults);
        QVERIFY(!updater.checksForUpdates());
        QSignalSpy prompts(&updater, &Updater::promptChanged);
        QSignalSpy finished(&updater, &Updater::checkFinished);
        updater.start();
        updater.checkForUpdates();
        QCOMPARE(prompts.count(), 1);
        const UpdatePrompt prompt = prompts.first().at(0).value<UpdatePrompt>();
        QCOMPARE(prompt.phase, UpdatePrompt::Phase::Unavailable);
        QCOMPARE(prompt.reason, QStringLiteral("This build does not check for updates."));
        QVERIFY(!finished.wait(300));
        QVERIFY(delegate.calls.isEmpty());
        QVERIFY(defaults->keys().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "TestUpdater.moc"
