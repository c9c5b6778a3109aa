/*
 * Runs a loopback HTTP/1.1 server for tests. Each connection's bytes are buffered and split into
 * requests by parseRequest(), and each request is logged in m_requests. answer() then replies with
 * the Answer routed to the request's path, or with the default. An answer can be delayed,
 * withheld, dropped, streamed as the socket drains or trickled a byte at a time, and cases() pairs
 * such answers with expected outcomes. The server listens on a port the system picks, and url()
 * and httpsUrl() build addresses from it.
 */
#include "HttpFixture.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <cctype>

#include <memory>

namespace {

// The request head ends at the first empty line; a body follows by its
// Content-Length. Returns false while the request is incomplete.
bool parseRequest(QByteArray &buffer, HttpFixture::Request &request)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    // Lines are split on bare '\n' and then trimmed, so the '\r' of each CRLF falls away.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // The request line 'GET /feed HTTP/1.1' gives method GET and path /feed; missing parts come
    // out empty.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // colon > 0 skips lines with no header name; names are lowercased so the content-length
        // lookup matches any spelling.
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing or unparsable Content-Length converts to 0, which means no body.
    const qsizetype length = request.headers.value("content-length").toLongLong();
    // Example: a head ending at 40 with Content-Length 10 needs 54 buffered bytes, which are the
    // 40 head bytes, the 4 separator bytes and the 10 body bytes.
    if (buffer.size() < end + 4 + length)
        return false;
    request.body = buffer.mid(end + 4, length);
    // Removing the consumed bytes lets a pipelined next request start at the front of the buffer.
    buffer.remove(0, end + 4 + length);
    return true;
}

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // Any other code gets a generic reason phrase.
    default: return "Status";
    }
}

} // namespace

HttpFixture::HttpFixture(QObject *parent) : QObject(parent)
{
    HttpClient::setLoopbackHttpAllowed(true);
    connect(&m_server, &QTcpServer::newConnection, this, &HttpFixture::onConnection);
    // Port 0 lets the system choose a free port, which serverPort() then reports.
    m_server.listen(QHostAddress::LocalHost, 0);
}

HttpFixture::~HttpFixture()
{
    HttpClient::setLoopbackHttpAllowed(false);
}

QUrl HttpFixture::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

// This uses the same plain-HTTP server, so a TLS client here meets a peer that cannot complete a
// handshake.
QUrl HttpFixture::httpsUrl(const QString &path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

int HttpFixture::requestCount(const QString &path) const
{
    // Paths are compared as the raw bytes of the request line, including any query string.
    const QByteArray wanted = path.toUtf8();
    int count = 0;
    for (const Request &request : m_requests)
        count += request.path == wanted;
    return count;
}

QList<HttpFixture::Case> HttpFixture::cases()
{
    using F = HttpResponse::Failure;
    // Each outcome is a failure kind plus a status, and the status is 0 when nothing was answered.
    auto answered = [](int status) { return Outcome{F::None, status}; };
    auto failed = [](F failure) { return Outcome{failure, 0}; };

    Answer silent;
    silent.silent = true;
    Answer trickle = Answer::ok(QByteArray(100, 'x'));
    trickle.trickleMs = 100;
    Answer hugeAnnounced;
    // 2 << 20 gives a 2 MiB body.
    hugeAnnounced.streamBytes = 2 << 20;
    Answer hugeUnannounced = hugeAnnounced;
    hugeUnannounced.announceLength = false;
    Answer drop;
    drop.drop = true;
    Answer slow = Answer::withStatus(500);
    slow.delayMs = 100;

    // In both redirect cases, one outcome expects a Redirect failure and the other expects a plain
    // 302.
    return {
        {QStringLiteral("500"), slow, false, answered(500), answered(500)},
        {QStringLiteral("201"), Answer::withStatus(201), false, answered(201), answered(201)},
        {QStringLiteral("404"), Answer::withStatus(404), false, answered(404), answered(404)},
        {QStringLiteral("redirect to http"), Answer::redirect("http://example.invalid/x"), false,
         failed(F::Redirect), answered(302)},
        {QStringLiteral("redirect loop"), Answer::redirect("/loop"), false, failed(F::Redirect), answered(302)},
        {QStringLiteral("silent"), silent, false, failed(F::Timeout), failed(F::Timeout)},
        {QStringLiteral("trickle"), trickle, false, failed(F::Timeout), failed(F::Timeout)},
        {QStringLiteral("huge, announced"), hugeAnnounced, false, failed(F::TooLarge), failed(F::TooLarge)},
        {QStringLiteral("huge, unannounced"), hugeUnannounced, false, failed(F::TooLarge), failed(F::TooLarge)},
        {QStringLiteral("dropped"), drop, false, failed(F::Network), failed(F::Network)},
        {QStringLiteral("tls"), Answer::ok(), true, failed(F::Tls), failed(F::Tls)},
    };
}

void HttpFixture::onConnection()
{
    // The loop takes every pending connection, because one newConnection signal may stand for
    // several.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The buffer is shared so that the readyRead lambda keeps a single per-connection buffer
        // across its calls.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            // An HTTP request begins with the letters of a method, while a TLS handshake record
            // begins with a byte that is not a letter.
            if (!buffer->isEmpty() && !std::isalpha(static_cast<unsigned char>(buffer->at(0)))) {
                // Not HTTP (a TLS handshake): answer in plain text, which
                // the client's TLS cannot read.
                socket->write("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            Request request;
            // The loop answers, in order, every complete request that arrived in one read.
            while (parseRequest(*buffer, request)) {
                m_requests.append(request);
                // Paths without a route get m_default.
                const Answer answer = m_routes.value(request.path, m_default);
                emit requestReceived();
                if (answer.delayMs > 0) {
                    // The guard drops the delayed answer if the socket was deleted in the
                    // meantime.
                    QPointer<QTcpSocket> guard(socket);
                    QTimer::singleShot(answer.delayMs, this, [this, guard, answer] {
                        if (guard)
                            this->answer(guard, answer);
                    });
                } else {
                    this->answer(socket, answer);
                }
                // The reset keeps headers from this request out of the next, since parseRequest()
                // only inserts.
                request = Request();
            }
        });
    }
}

void HttpFixture::answer(QTcpSocket *socket, const Answer &answer)
{
    // A silent answer sends nothing and leaves the connection open.
    if (answer.silent)
        return;
    if (answer.drop) {
        // abort() drops the connection at once, with no response.
        socket->abort();
        return;
    }
    // A streamed answer announces streamBytes, not the size of its empty body.
    const qint64 length = answer.streamBytes > 0 ? answer.streamBytes : answer.body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    for (const auto &[name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    // With a length the connection stays open for the client's next request,
    // as HTTP/1.1 servers do; without one, its end marks the body's end.
    const bool closes = !answer.announceLength;
    if (answer.announceLength)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    if (closes)
        head += "Connection: close\r\n";
    head += "\r\n";
    socket->write(head);

    QPointer<QTcpSocket> guard(socket);
    if (answer.streamBytes > 0) {
        // Written as the socket drains, so the client's cap is what stops it.
        auto left = std::make_shared<qint64>(answer.streamBytes);
        auto more = [guard, left, closes] {
            if (!guard || *left <= 0)
                return;
            // Example: 2 MiB goes out as 32 chunks of 64 KiB, and each chunk follows only once the
            // previous one has fully drained.
            const qint64 chunk = qMin<qint64>(*left, 64 * 1024);
            *left -= chunk;
            guard->write(QByteArray(chunk, 'x'));
            // Closing after the last chunk marks the body's end when no length was announced.
            if (*left <= 0 && closes)
                guard->disconnectFromHost();
        };
        // The socket is the context object, so this connection ends with the socket.
        connect(socket, &QTcpSocket::bytesWritten, socket, [guard, more] {
            if (guard && guard->bytesToWrite() == 0)
                more();
        });
        more();
    } else if (answer.trickleMs > 0) {
        // Parenting the timer to the socket makes it go away with the socket.
        auto timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [guard, timer, sent, body = answer.body] {
            if (!guard)
                return;
            if (*sent >= body.size()) {
                timer->stop();
                return;
            }
            // One byte goes out per tick, so a 100-byte body at 100 ms takes 10 seconds.
            guard->write(body.mid((*sent)++, 1));
        });
        timer->start(answer.trickleMs);
    } else {
        socket->write(answer.body);
    }
}
