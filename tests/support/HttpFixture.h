// A scripted plain-HTTP server on 127.0.0.1 for the tests of everything that
// talks to the network. Each path answers by its Answer (the default Answer
// for unknown paths); every request is recorded. While a fixture exists,
// HttpClient lets plain http reach loopback addresses.
//
// An https address of the fixture (httpsUrl()) reaches a server that cannot
// speak TLS: the client's handshake fails.
//
// Runs on the main thread's event loop: tests wait with QSignalSpy::wait or
// QTRY_*.
#pragma once

#include "platform/HttpClient.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrl>

class HttpFixture : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0;          // wait this long before answering
        bool silent = false;      // read the request, never answer
        bool drop = false;        // close the connection without an answer
        int trickleMs = 0;        // send the body one byte every trickleMs
        qint64 streamBytes = 0;   // send this many bytes of body instead of `body`
        bool announceLength = true; // send Content-Length (streamed bodies may not)

        static Answer ok(const QByteArray &body = {}) { Answer a; a.body = body; return a; }
        static Answer withStatus(int status) { Answer a; a.status = status; return a; }
        static Answer redirect(const QByteArray &location, int status = 302)
        {
            Answer a;
            a.status = status;
            a.headers.append({"Location", location});
            return a;
        }
    };

    // One of the standard ways a server misbehaves or answers, with what the
    // client must make of it; every test of a network feature runs through
    // the same list (see cases()).
    struct Outcome
    {
        HttpResponse::Failure failure = HttpResponse::Failure::None;
        int status = 0; // when failure is None
    };
    struct Case
    {
        QString name;
        Answer answer;
        bool https = false; // ask with https: the handshake fails
        Outcome get;        // what a GET makes of it
        Outcome post;       // what a POST makes of it (redirects are answers)
    };

    // The time limits a client under test uses: short enough for the silent
    // and trickling cases to end soon, long enough for a busy machine.
    static constexpr int transferTimeoutMs = 600;
    static constexpr int deadlineMs = 2500;

    // The standard cases, for a client with the limits above and a size cap
    // below 2 MiB. Install one with setDefaultAnswer(): a redirect loop
    // leads back into the same fixture and must get the same answer there.
    static QList<Case> cases();

    struct Request
    {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit HttpFixture(QObject *parent = nullptr);
    ~HttpFixture() override;

    // http://127.0.0.1:<port><path>
    QUrl url(const QString &path) const;
    // https://127.0.0.1:<port><path>: no TLS is spoken there.
    QUrl httpsUrl(const QString &path) const;

    void route(const QString &path, const Answer &answer) { m_routes.insert(path.toUtf8(), answer); }
    void setDefaultAnswer(const Answer &answer) { m_default = answer; }

    const QList<Request> &requests() const { return m_requests; }
    int requestCount(const QString &path) const;
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived();

private:
    void onConnection();
    void answer(class QTcpSocket *socket, const Answer &answer);

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_routes;
    Answer m_default;
    QList<Request> m_requests;
};
