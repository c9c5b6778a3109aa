// HttpClient: the standard server cases for GET and POST, what is refused
// before anything is sent, a redirect that is followed, and the one header a
// POST carries.
#include "HttpFixture.h"
#include "TestSupport.h"
#include "platform/HttpClient.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

// Lets a whole fixture case travel in one data column, which addColumn and QFETCH need for a type
// of their own.
Q_DECLARE_METATYPE(HttpFixture::Case)

namespace {

// Sends one request and spins the event loop until its callback fires; after 10 seconds without
// one it returns status -1, so every comparison in the caller fails instead of the test hanging.
// The context lives only for this call, and goneContextIsNotCalled checks that a reply arriving
// after its end is not delivered.
HttpResponse exchange(const HttpRequest &request)
{
    QObject context;
    std::optional<HttpResponse> result;
    HttpClient::send(request, &context, [&](HttpResponse response) { result = std::move(response); });
    // qWaitFor processes events while it polls, which the callback needs in order to run on this
    // thread.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 10'000)) {
        HttpResponse never;
        never.status = -1; // no outcome at all: fails every comparison
        never.errorText = QStringLiteral("no outcome");
        return never;
    }
    return *result;
}

// Every request carries a JSON body, even a GET, takes its timeouts from the fixture, and caps the
// response at 64 KiB, the bound standardCases checks body sizes against.
HttpRequest request(HttpRequest::Method method, const QUrl &url)
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.body = "{}";
    request.contentType = "application/json";
    request.transferTimeoutMs = HttpFixture::transferTimeoutMs;
    request.deadlineMs = HttpFixture::deadlineMs;
    request.maxResponseBytes = 64 * 1024;
    return request;
}

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT

private slots:
    // Each fixture case yields two rows, GET and POST, since a case holds a separate expected
    // outcome for each method.
    void standardCases_data()
    {
        QTest::addColumn<bool>("post");
        QTest::addColumn<HttpFixture::Case>("kase");
        for (const HttpFixture::Case &kase : HttpFixture::cases()) {
            QTest::addRow("GET %s", qPrintable(kase.name)) << false << kase;
            QTest::addRow("POST %s", qPrintable(kase.name)) << true << kase;
        }
    }

    void standardCases()
    {
        QFETCH(bool, post);
        QFETCH(HttpFixture::Case, kase);
        HttpFixture fixture;
        fixture.setDefaultAnswer(kase.answer);
        const QUrl url = kase.https ? fixture.httpsUrl("/x") : fixture.url("/x");
        const HttpResponse response =
            exchange(request(post ? HttpRequest::Method::Post : HttpRequest::Method::Get, url));
        const HttpFixture::Outcome expected = post ? kase.post : kase.get;
        // On a mismatch the message shows the failure as a number, then the status and the error
        // text.
        QVERIFY2(response.failure == expected.failure,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(int(response.failure)).arg(response.status).arg(response.errorText)));
        QCOMPARE(response.status, expected.status);
        // Whatever the case answers, the body stays within the maxResponseBytes set in request().
        QVERIFY(response.body.size() <= 64 * 1024);
    }

    void refusesBeforeSending_data()
    {
        QTest::addColumn<QString>("url");
        // A plain-http host other than the fixture's, other schemes, a relative URL and an empty
        // one must all be refused.
        QTest::newRow("http elsewhere") << "http://example.org/feed";
        QTest::newRow("ftp") << "ftp://127.0.0.1/feed";
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("relative") << "/feed";
        QTest::newRow("empty") << "";
    }

    void refusesBeforeSending()
    {
        QFETCH(QString, url);
        HttpFixture fixture;
        const HttpResponse response = exchange(request(HttpRequest::Method::Get, QUrl(url)));
        QCOMPARE(response.failure, HttpResponse::Failure::Refused);
        // The fixture is running yet saw nothing, so the refusal came before any connection was
        // made.
        QVERIFY(fixture.requests().isEmpty());
    }

    // Plain http to the loopback fixture is allowed only while a fixture exists; once it is
    // destroyed the same URL is refused, while https to a remote host stays allowed.
    void loopbackHttpOnlyWhileAllowed()
    {
        QUrl url;
        {
            HttpFixture fixture;
            url = fixture.url("/x");
            QVERIFY(HttpClient::isAllowed(url));
        }
        QVERIFY(!HttpClient::isAllowed(url));
        QVERIFY(HttpClient::isAllowed(QUrl("https://example.org/feed")));
    }

    void followsAnAllowedRedirect()
    {
        HttpFixture fixture;
        // As many hops as allowed, over one kept-alive connection.
        fixture.route("/old", HttpFixture::Answer::redirect("/a", 301));
        // Three hops with the statuses 301, 307 and 302 before the final 200; the final path must
        // be requested exactly once.
        fixture.route("/a", HttpFixture::Answer::redirect("/b", 307));
        fixture.route("/b", HttpFixture::Answer::redirect("/new", 302));
        fixture.route("/new", HttpFixture::Answer::ok("here"));
        const HttpResponse response = exchange(request(HttpRequest::Method::Get, fixture.url("/old")));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body, QByteArray("here"));
        QCOMPARE(fixture.requestCount("/new"), 1);
    }

    void postCarriesBodyAndContentType()
    {
        HttpFixture fixture;
        HttpRequest post = request(HttpRequest::Method::Post, fixture.url("/api"));
        // The escaped slash must reach the server byte for byte, with no re-encoding of the body.
        post.body = R"({"a":"b\/c"})";
        const HttpResponse response = exchange(post);
        QCOMPARE(response.status, 200);
        QCOMPARE(fixture.requests().size(), 1);
        const HttpFixture::Request &received = fixture.requests().first();
        QCOMPARE(received.method, QByteArray("POST"));
        QCOMPARE(received.body, post.body);
        QCOMPARE(received.headers.value("content-type"), QByteArray("application/json"));
        // The content type is sent, and no cookie header goes with it.
        QVERIFY(!received.headers.contains("cookie"));
    }

    void goneContextIsNotCalled()
    {
        HttpFixture fixture;
        bool called = false;
        {
            QObject context;
            HttpClient::send(request(HttpRequest::Method::Get, fixture.url("/x")), &context,
                             [&](HttpResponse) { called = true; });
        }
        // Waiting until the server has the request means the reply comes after the context is
        // gone; the extra 100 ms gives a late callback time to run.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.requests().size(), 1, TestSupport::waitMs);
        QTest::qWait(100);
        QVERIFY(!called);
    }
};

// Runs the test object under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "TestHttpClient.moc"
