// One sending of feedback, which outlives the sheet that started it: closing
// the sheet does not stop it. It builds the document off the main thread,
// posts it to the feedback endpoint (no redirects; only 200 counts as taken)
// and, on any other outcome, hands the same content to the person's mail
// program instead:
//   xdg-email --utf8 --subject "Fontlark Feedback" --body <body>
//             [--attach <file>]... [<mailbox>]
// run with an argument list and not waited on. An exit with 0 counts as
// handed over; another exit (3: no mail program) as unavailable. One still
// running after mailGraceMs is reported as such: a mail program may keep it
// running until it quits, or it may yet fail, and its exit still decides.
// Without xdg-email a mailto: address (without attachments) goes to
// QDesktopServices. Only regular files that still exist are attached to the
// mail; a mail program refuses the whole mail for one that is missing.
//
// Made on the main thread and parented to something long-lived (the
// application); deletes itself once everything it started has ended.
#pragma once

#include "app/FeedbackPayload.h"

#include <QObject>
#include <QProcess>
#include <QUrl>

class FeedbackSender : public QObject
{
    Q_OBJECT

public:
    struct Config
    {
        QUrl endpoint;      // empty: go straight to mail
        QString mailbox;    // may be empty: the person fills it in
        int transferTimeoutMs = 20'000;
        int deadlineMs = 120'000;
        int mailGraceMs = 3'000;
    };

    // The build's endpoint and mailbox.
    static Config buildConfig();

    // `screenshotFile`: the window screenshot the mail attaches; empty when
    // there is none or it does not go along.
    FeedbackSender(const FeedbackContent &content, const QString &screenshotFile, const Config &config,
                   QObject *parent = nullptr);
    ~FeedbackSender() override;

    // Starts the sending; only the first call counts.
    void send();

    // The argument list for xdg-email (tests read it).
    QStringList mailArguments() const;
    static const QString mailSubject;

signals:
    void sent();          // the endpoint took it (200)
    void failed();        // it was not taken; the mail fallback runs now
    // The mail program has it: xdg-email ended well, or the mailto: address
    // was opened.
    void mailHandedOver();
    // xdg-email still runs after the grace time; mailHandedOver() or
    // mailUnavailable() follows when it ends.
    void mailStillRunning();
    // No mail program took it. At most one of mailHandedOver() and this.
    void mailUnavailable();

private:
    void post(const QByteArray &document);
    void sendViaMail();
    void finishMail(bool handedOver);

    const FeedbackContent m_content;
    const QString m_screenshotFile;
    const Config m_config;
    bool m_started = false;
    bool m_mailDecided = false;
    QProcess *m_mailer = nullptr;
};
