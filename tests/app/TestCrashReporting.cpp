// CrashReporting: the stored choice (absent or not a Boolean: on), the
// breadcrumbs filter, a build without an endpoint starting nothing, and a
// started client sending what waits once the first window shows.
#include "HttpFixture.h"
#include "TestSupport.h"
#include "app/CrashReporting.h"
#include "fontfiles/AppFiles.h"
#include "platform/UserDefaults.h"
#include "platform/crash/CrashClient.h"
#include "platform/crash/CrashHandler.h"
#include "preferences/ViewOptions.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

class TestCrashReporting : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts from an empty in-memory defaults store, so a value stored by one isEnabled
    // row cannot carry into the next.
    void init() { UserDefaults::installStandard(UserDefaults::inMemory()); }

    void isEnabled_data()
    {
        QTest::addColumn<QString>("stored"); // JSON; empty: absent
        QTest::addColumn<bool>("enabled");
        QTest::newRow("absent") << "" << true;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("false") << "false" << false;
        // Only a JSON Boolean false turns reporting off; text such as "NO" or an array holding
        // false leaves it on.
        QTest::newRow("text NO") << "\"NO\"" << true;
        QTest::newRow("text") << "\"off\"" << true;
        QTest::newRow("array") << "[false]" << true;
    }

    void isEnabled()
    {
        QFETCH(QString, stored);
        QFETCH(bool, enabled);
        // The stored text is wrapped as "[...]" because QJsonDocument only parses an array or
        // object at the top level; element 0 is the value stored.
        if (!stored.isEmpty())
            UserDefaults::standard().setValue(ViewOptions::sendsCrashReportsKey,
                                              QJsonDocument::fromJson("[" + stored.toUtf8() + "]").array().at(0));
        QCOMPARE(CrashReporting::isEnabled(), enabled);
    }

    void beforeSendDropsBreadcrumbsOnly()
    {
        const QJsonObject with{{"type", "crash"}, {"breadcrumbs", QJsonArray{"opened a folder"}}, {"signal", "SIGSEGV"}};
        // beforeSend removes only the breadcrumbs key; a report without one comes back unchanged
        // rather than being dropped.
        QCOMPARE(CrashReporting::beforeSend(with), std::optional<QJsonObject>({{"type", "crash"}, {"signal", "SIGSEGV"}}));
        const QJsonObject without{{"type", "hang"}, {"seconds", 4.5}};
        QCOMPARE(CrashReporting::beforeSend(without), std::optional<QJsonObject>(without));
    }

    // Runs first of the starting tests: once a client runs, it runs for the
    // rest of the process.
    void withoutEndpointNothingStarts()
    {
        // Both an explicit empty URL and the build's default must leave no client, no installed
        // handler and no crashes folder.
        CrashReporting::start(QUrl());
        CrashReporting::start(); // this build's endpoint is empty
        QVERIFY(!CrashReporting::client());
        QVERIFY(!CrashHandler::isInstalled());
        QVERIFY(!QFileInfo::exists(AppFiles::directory() + "/crashes"));
    }

    void sendsOnceTheWindowShows()
    {
        HttpFixture fixture;
        CrashReporting::start(fixture.url("/report"));
        CrashClient *client = CrashReporting::client();
        QVERIFY(client);
        QVERIFY(CrashHandler::isInstalled());
        QSignalSpy finished(client, &CrashClient::sendingFinished);
        // For 200 ms with no window shown, nothing is sent yet.
        QTest::qWait(200);
        QCOMPARE(fixture.requests().size(), 0);

        QWidget window;
        window.show();
        QVERIFY(finished.wait(TestSupport::waitMs));
        // Showing the first window releases the waiting record, and exactly one request arrives.
        QCOMPARE(fixture.requests().size(), 1); // this launch's record
        const QJsonObject session = QJsonDocument::fromJson(fixture.requests().first().body).object();
        QCOMPARE(session.value("type").toString(), QStringLiteral("session"));
        QCOMPARE(session.value("release").toString(), QStringLiteral(FONTLARK_VERSION));
        QCOMPARE(session.value("build").toString(), QStringLiteral("?"));

        // Invoking aboutToQuit directly acts as the application quitting, and the crash handler
        // must be uninstalled by it.
        QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
        QVERIFY(!CrashHandler::isInstalled());
    }
};

QTEST_MAIN(TestCrashReporting)
#include "TestCrashReporting.moc"
