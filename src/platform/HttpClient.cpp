#include "platform/HttpClient.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <atomic>

#include <openssl/crypto.h>

namespace {

std::atomic<bool> s_loopbackHttpAllowed{false};

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QNetworkAccessManager *manager()
{
    // Made on first use and owned by the application, so it goes away with
    // it (a static QObject would outlive the event dispatcher). It goes at
    // the start of the application's end, while the application still
    // exists: as one of its children it would go after that, and the TLS
    // connections it keeps open could then not close (OpenSSL's state of
    // each leaks, and Qt warns of a null connect).
    static QPointer<QNetworkAccessManager> shared;
    if (!shared && QCoreApplication::instance()) {
        // Before Qt's TLS backend first starts OpenSSL: by default OpenSSL
        // frees its state in an exit handler, and the manager's network
        // thread, which Qt lets go as soon as its event loop ends, may still
        // be releasing its own share of that state then. Freed twice, the
        // heap was corrupted and the process aborted (or hung) as it ended.
        // The system takes the memory back at the end anyway.
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        shared = new QNetworkAccessManager(QCoreApplication::instance());
        qAddPostRoutine([] { delete shared.data(); });
    }
    return shared;
}

// Whether Qt ended the reply with an HTTP status of its own kind (4xx, 5xx),
// which is still an answer, rather than a failed transfer.
bool isStatusError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// One request on its way: owns the reply and the deadline and delivers the
// outcome once. Deletes itself afterwards.
class Exchange : public QObject
{
public:
    Exchange(const HttpRequest &request, QObject *context, std::function<void(HttpResponse)> done)
        : m_request(request), m_context(context), m_done(std::move(done))
    {
    }

    void start(QNetworkAccessManager *network)
    {
        m_network = network;
        QTimer::singleShot(m_request.deadlineMs, this, [this] {
            fail(HttpResponse::Failure::Timeout, QStringLiteral("no whole answer within the deadline"));
        });
        open(m_request.url);
    }

    // For requests refused before anything is sent.
    void deliverLater(HttpResponse response)
    {
        m_response = std::move(response);
        m_delivered = true;
        QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
    }

private:
    // Each hop is a request of its own: Qt's built-in redirect following
    // (6.4) loses the answer after a redirect on a kept-alive connection,
    // and this way every hop passes isAllowed() before anything is sent.
    void open(const QUrl &url)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(m_request.transferTimeoutMs);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        // Nothing is remembered between requests.
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        if (m_request.method == HttpRequest::Method::Get) {
            m_reply = m_network->get(request);
        } else {
            request.setHeader(QNetworkRequest::ContentTypeHeader, m_request.contentType);
            m_reply = m_network->post(request, m_request.body);
        }
        m_reply->setParent(this);

        connect(m_reply, &QNetworkReply::metaDataChanged, this, &Exchange::onMetaData);
        connect(m_reply, &QNetworkReply::readyRead, this, &Exchange::onReadyRead);
        connect(m_reply, &QNetworkReply::finished, this, &Exchange::onFinished);
    }

    // A GET answered with a redirect goes on to its target, if the target
    // is allowed and hops are left; a POST's redirect is its answer.
    bool followRedirect(int status)
    {
        const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (m_request.method != HttpRequest::Method::Get || !redirect)
            return false;
        const QUrl next = m_reply->url().resolved(QUrl::fromEncoded(m_reply->rawHeader("Location")));
        if (++m_hops > m_request.maxRedirects) {
            fail(HttpResponse::Failure::Redirect, QStringLiteral("too many redirects"));
            return true;
        }
        if (!HttpClient::isAllowed(next)) {
            fail(HttpResponse::Failure::Redirect, QStringLiteral("redirect to a refused address"));
            return true;
        }
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->deleteLater();
        m_response.body.clear();
        open(next);
        return true;
    }

    void onMetaData()
    {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_request.maxResponseBytes)
            fail(HttpResponse::Failure::TooLarge, QStringLiteral("the announced answer is too long"));
    }

    void onReadyRead()
    {
        if (m_delivered)
            return;
        m_response.body += m_reply->readAll();
        if (m_response.body.size() > m_request.maxResponseBytes)
            fail(HttpResponse::Failure::TooLarge, QStringLiteral("the answer is too long"));
    }

    void onFinished()
    {
        if (m_delivered)
            return;
        if (m_reply->isOpen())
            m_response.body += m_reply->readAll();
        if (m_response.body.size() > m_request.maxResponseBytes)
            return fail(HttpResponse::Failure::TooLarge, QStringLiteral("the answer is too long"));
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QNetworkReply::NetworkError error = m_reply->error();
        // A final answer has a status of 200 or more; anything else did not
        // end as an answer.
        if (status.isValid() && status.toInt() >= 200 && (error == QNetworkReply::NoError || isStatusError(error))) {
            if (followRedirect(status.toInt()))
                return;
            m_response.status = status.toInt();
            return finish();
        }
        using Failure = HttpResponse::Failure;
        Failure failure = Failure::Network;
        switch (error) {
        case QNetworkReply::SslHandshakeFailedError:
            failure = Failure::Tls;
            break;
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError: // the transfer timeout aborts this way
            failure = Failure::Timeout;
            break;
        default:
            break;
        }
        fail(failure, QStringLiteral("%1 (%2)").arg(m_reply->errorString()).arg(int(error)));
    }

    void fail(HttpResponse::Failure failure, const QString &why)
    {
        if (m_delivered)
            return;
        m_response.failure = failure;
        m_response.errorText = why;
        m_response.body.clear();
        finish();
    }

    void finish()
    {
        m_delivered = true;
        if (m_reply) {
            disconnect(m_reply, nullptr, this, nullptr);
            m_reply->abort();
        }
        deliver();
    }

    void deliver()
    {
        if (m_context)
            m_done(std::move(m_response));
        deleteLater();
    }

    const HttpRequest m_request;
    const QPointer<QObject> m_context;
    const std::function<void(HttpResponse)> m_done;
    QNetworkAccessManager *m_network = nullptr;
    QNetworkReply *m_reply = nullptr;
    HttpResponse m_response;
    int m_hops = 0;
    bool m_delivered = false;
};

} // namespace

namespace HttpClient {

bool isAllowed(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && s_loopbackHttpAllowed.load() && isLoopback(url.host());
}

void send(const HttpRequest &request, QObject *context, std::function<void(HttpResponse)> done)
{
    auto *exchange = new Exchange(request, context, std::move(done));
    QNetworkAccessManager *network = manager();
    if (!network || !isAllowed(request.url)) {
        HttpResponse refused;
        refused.failure = HttpResponse::Failure::Refused;
        refused.errorText = QStringLiteral("refused address: %1").arg(request.url.scheme());
        exchange->deliverLater(std::move(refused));
        return;
    }
    exchange->start(network);
}

void setLoopbackHttpAllowed(bool allowed)
{
    s_loopbackHttpAllowed = allowed;
}

} // namespace HttpClient
