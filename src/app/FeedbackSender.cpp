/*
 * Carries one feedback through a fixed order. send() counts only once; it either posts a document
 * built on a task or, with no endpoint, goes straight to the mail fallback. A failed build, or any
 * answer other than 200, emits failed() and then runs sendViaMail(). The mail path runs xdg-email
 * or opens a mailto: address, and finishMail() latches the outcome so that at most one of
 * mailHandedOver() and mailUnavailable() is emitted. The object deletes itself after a 200, or
 * once the hand-off has ended.
 */
#include "app/FeedbackSender.h"

#include "app/BuildSettings.h"
#include "platform/HttpClient.h"
#include "platform/Tasks.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QUrlQuery>

const QString FeedbackSender::mailSubject = QStringLiteral("Fontlark Feedback");

FeedbackSender::Config FeedbackSender::buildConfig()
{
    Config config;
    config.endpoint = BuildSettings::feedbackEndpoint();
    config.mailbox = BuildSettings::feedbackMailbox();
    return config;
}

FeedbackSender::FeedbackSender(const FeedbackContent &content, const QString &screenshotFile,
                               const Config &config, QObject *parent)
    : QObject(parent), m_content(content), m_screenshotFile(screenshotFile), m_config(config)
{
}

FeedbackSender::~FeedbackSender()
{
    // A running xdg-email is ended with us at quit; that is no failed
    // hand-off, and nothing is left to give the feedback back to.
    if (m_mailer)
        m_mailer->disconnect(this);
}

void FeedbackSender::send()
{
    if (m_started)
        return;
    m_started = true;
    if (m_config.endpoint.isEmpty()) {
        // Nowhere to post: as if the endpoint had refused, on the next turn
        // so the caller sees the same order of signals either way.
        QTimer::singleShot(0, this, [this] {
            emit failed();
            sendViaMail();
        });
        return;
    }
    // The content is copied into the task, so the build never touches this object off the main
    // thread; the result comes back with this object as context.
    Tasks::run(
        TaskPriority::UserInitiated, this, [content = m_content] { return FeedbackPayload::build(content); },
        [this](const FeedbackPayload::Result &result) {
            // A refused build (TooLarge or Unreadable) is treated like a refused post.
            if (result.status != FeedbackPayload::Result::Status::Ok) {
                emit failed();
                return sendViaMail();
            }
            post(result.document);
        });
}

void FeedbackSender::post(const QByteArray &document)
{
    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.url = m_config.endpoint;
    request.body = document;
    request.contentType = "application/json";
    request.maxResponseBytes = 64 * 1024;
    request.transferTimeoutMs = m_config.transferTimeoutMs;
    request.deadlineMs = m_config.deadlineMs;
    HttpClient::send(request, this, [this](const HttpResponse &response) {
        // Any other status, including another 2xx, or no answer at all, counts as a failure.
        if (response.answered() && response.status == 200) {
            emit sent();
            deleteLater();
            return;
        }
        emit failed();
        sendViaMail();
    });
}

QStringList FeedbackSender::mailArguments() const
{
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), mailSubject,
                          QStringLiteral("--body"), FeedbackPayload::mailBody(m_content)};
    QStringList files = m_content.attachments;
    if (!m_screenshotFile.isEmpty())
        files.prepend(m_screenshotFile);
    for (const QString &file : std::as_const(files)) {
        if (QFileInfo(file).isFile())
            arguments << QStringLiteral("--attach") << QFileInfo(file).absoluteFilePath();
    }
    if (!m_config.mailbox.isEmpty())
        arguments << m_config.mailbox;
    return arguments;
}

void FeedbackSender::sendViaMail()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty()) {
        QUrl mailto(QStringLiteral("mailto:") + m_config.mailbox);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("subject"), QString::fromUtf8(QUrl::toPercentEncoding(mailSubject)));
        query.addQueryItem(QStringLiteral("body"),
                           QString::fromUtf8(QUrl::toPercentEncoding(FeedbackPayload::mailBody(m_content))));
        mailto.setQuery(query);
        // Nothing is left running here, so the outcome is decided and the object deleted at once.
        finishMail(QDesktopServices::openUrl(mailto));
        deleteLater();
        return;
    }
    m_mailer = new QProcess(this);
    m_mailer->setProgram(program);
    m_mailer->setArguments(mailArguments());
    // Standard input comes from the null device, so the process never waits on input.
    m_mailer->setStandardInputFile(QProcess::nullDevice());
    connect(m_mailer, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        finishMail(status == QProcess::NormalExit && exitCode == 0);
        deleteLater();
    });
    connect(m_mailer, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Other errors are left to finished(), which also follows a crash and decides the outcome.
        if (error == QProcess::FailedToStart) {
            finishMail(false);
            deleteLater();
        }
    });
    // A mail program that opens its window may keep xdg-email running until
    // it quits; but a slow xdg-email may also still fail. So the grace time
    // decides nothing: the exit does, whenever it comes.
    QTimer::singleShot(m_config.mailGraceMs, this, [this] {
        // Reported only while the outcome is undecided and the process still runs.
        if (!m_mailDecided && m_mailer && m_mailer->state() != QProcess::NotRunning)
            emit mailStillRunning();
    });
    // Started last, so the handlers and the grace timer are in place before any signal arrives.
    m_mailer->start();
}

void FeedbackSender::finishMail(bool handedOver)
{
    // Only the first decision counts; a later signal from the process emits nothing.
    if (m_mailDecided)
        return;
    m_mailDecided = true;
    if (handedOver)
        emit mailHandedOver();
    else
        emit mailUnavailable();
}
