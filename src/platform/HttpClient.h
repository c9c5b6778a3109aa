// The program's one way to the network: the update check, crash reports and
// feedback all send through here, so every request gets the same rules.
//
// - Only https. Plain http is refused, except to a loopback address while a
//   test has allowed it (setLoopbackHttpAllowed()); the build settings accept
//   only https addresses, so the application never asks for anything else.
// - TLS certificates are always verified; errors are never ignored.
// - Redirects: a GET follows at most `maxRedirects` hops, each one checked by
//   the rules above before it is followed (Qt on its own would follow a
//   redirect from https to http on any host). A POST never follows one: the
//   3xx answer is the result.
// - Time: `transferTimeoutMs` ends a transfer that stays silent that long,
//   and `deadlineMs` ends the whole exchange, since a server that trickles a
//   byte now and then is never silent.
// - Size: an answer longer than `maxResponseBytes` (by its Content-Length or
//   by the bytes that arrive) is dropped.
//
// Threads: call send() on the main thread only; `done` runs there too,
// exactly once, unless `context` is gone by then.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

struct HttpRequest
{
    enum class Method { Get, Post };

    Method method = Method::Get;
    QUrl url;
    QByteArray body;        // POST only
    QByteArray contentType; // POST only; sent as the one header we set
    qint64 maxResponseBytes = 1 << 20;
    int transferTimeoutMs = 20'000;
    int deadlineMs = 60'000;
    int maxRedirects = 3; // GET only
};

struct HttpResponse
{
    enum class Failure {
        None,     // an answer arrived; see `status`
        Refused,  // the address breaks the rules above; nothing was sent
        Redirect, // a redirect broke the rules, or there were too many
        Tls,      // the secure connection failed
        Timeout,  // silent too long, or past the deadline
        TooLarge, // the answer is longer than allowed
        Network,  // any other transfer failure
    };

    Failure failure = Failure::None;
    int status = 0;     // the HTTP status of the last hop; 0 without an answer
    QByteArray body;    // at most maxResponseBytes
    QString errorText;  // one line for logs; empty on success

    bool answered() const { return failure == Failure::None; }
    bool isSuccess() const { return answered() && status >= 200 && status < 300; }
};

namespace HttpClient {

// Whether the rules above let a request (or a redirect hop) go to `url`.
bool isAllowed(const QUrl &url);

// Sends `request`; `done` gets the outcome on the main thread.
void send(const HttpRequest &request, QObject *context, std::function<void(HttpResponse)> done);

// Tests only: lets plain http reach 127.0.0.1, ::1 and "localhost".
void setLoopbackHttpAllowed(bool allowed);

} // namespace HttpClient
