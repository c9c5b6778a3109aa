// Our crash and launch reporting client. When started it
// - makes its folder (mode 0700) and opens this launch's report file there
//   (O_EXCL | O_NOFOLLOW, locked with flock while the process lives) for the
//   signal handler (CrashHandler), and installs the handler;
// - writes this launch's session record (when sessions are on), saying how
//   the previous launch ended: "exited" (its report file was removed at a
//   normal end), "crashed" (the handler wrote it) or "abnormal" (left empty:
//   killed, or the power went);
// - starts the hang watchdog, which writes one hang event per episode.
// Everything waits in the folder, one file per event, until sendPending()
// (the application calls it once its window shows): under an flock, each
// file becomes one JSON event, goes through beforeSend and is posted; a 2xx
// answer deletes it, another outcome counts a try, and the third failed try
// deletes it too. At most maxPerRun files go per run. Files that are not
// regular (links), empty, over maxReportBytes or not readable as an event are
// deleted unsent; a report file another running launch holds is left alone.
//
// The events carry no id of the person or the machine, no host or user
// name, no path, no environment and no font names (see CrashEvents).
//
// stop() (at quit) ends the watchdog, uninstalls the handler and removes this
// launch's report file. One client may run per process. Main thread.
#pragma once

#include "platform/crash/CrashEvents.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class HangWatchdog;

class CrashClient : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QUrl endpoint;                  // empty: start() does nothing
        bool debug = false;             // say on standard error what is sent
        bool sendsPersonalData = false; // this client collects none either way
        double tracesSampleRate = 0.0;  // this client traces nothing either way
        bool autoSessionTracking = true;
        std::chrono::milliseconds hangThreshold{4000};
        // Sees every event before it goes; nullopt drops it.
        std::function<std::optional<QJsonObject>(QJsonObject)> beforeSend;

        QString directory;              // where reports wait
        CrashEvents::Identity identity;
        int transferTimeoutMs = 20'000;
        int deadlineMs = 60'000;
    };

    static constexpr qint64 maxReportBytes = 256 * 1024;
    static constexpr int maxPerRun = 10;
    static constexpr int maxTries = 3;

    explicit CrashClient(QObject *parent = nullptr);
    ~CrashClient() override;

    // Starts the client once with the options `configure` sets. False when
    // it did not start: no endpoint, already started, another client runs,
    // or the folder or report file could not be made.
    bool start(const std::function<void(Options &)> &configure);
    bool isStarted() const { return m_started; }
    const Options &options() const { return m_options; }

    // Sends what waits in the folder (see above); `sendingFinished` follows.
    void sendPending();
    void stop();

    // This launch's report file; empty when not started.
    QString reportPath() const { return m_reportPath; }

signals:
    void sendingFinished();

private:
    struct Pending
    {
        QString path;
        QJsonObject event;
    };
    static QList<Pending> collect(const QString &directory, const QString &ownReport);
    void sendNext();
    void sent(const Pending &pending, bool success);
    QString lastOutcome() const;
    void writeEvent(const QString &kind, const QJsonObject &event) const;
    QString stamp() const;

    Options m_options;
    bool m_started = false;
    int m_reportFd = -1;
    QString m_reportPath;
    std::unique_ptr<HangWatchdog> m_watchdog;
    int m_lockFd = -1; // held while sending
    QList<Pending> m_queue;
};
