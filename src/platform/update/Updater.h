// Checks the signed update feed, on a daily schedule and when the person
// asks, and tells the UpdateDelegate what it found. It never downloads,
// writes or runs an update: getting one opens the item's download page.
//
// A check: GET the feed (at most 1 MiB) and its signature (feed address +
// ".sig"), both through HttpClient; verify the signature with the build's
// public key before the feed is parsed (off the main thread); offer the
// newest item above the running version in the default channel or one the
// delegate allows. One check runs at a time: asking while one runs joins it.
//
// The schedule: the first check comes firstCheckDelayMs after start(), then
// one each interval after the previous one; the time of the last check is
// kept in the user defaults ("lastUpdateCheck", seconds since the epoch), and
// a time in the future counts as due. Without a feed address nothing is
// scheduled, and a check asked for says the build does not check.
//
// What a person sees of a check they asked for (and of a scheduled find the
// delegate lets the updater show) comes out as promptChanged(); the
// application draws it (UpdateCheckDialog) and calls installUpdate() or
// showVersionHistory() for its buttons.
//
// Lives on the main thread; the delegate and the defaults must outlive it.
#pragma once

#include "platform/update/UpdateFeed.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>

#include <functional>

class UpdateDelegate;
class UserDefaults;
struct HttpResponse;

// What the updater's prompt shows.
struct UpdatePrompt
{
    enum class Phase {
        Checking,    // a check the person asked for is under way
        Found,       // `item` is newer than the running version
        UpToDate,    // nothing newer
        Failed,      // `reason`, one sentence
        Unavailable, // this build has no feed
    };
    Phase phase = Phase::Checking;
    FeedItem item;
    QString reason;
};

class Updater : public QObject
{
    Q_OBJECT

public:
    struct Config
    {
        QUrl feedUrl;                 // empty: no checks
        QByteArray publicKey;         // 32 raw bytes
        QVersionNumber runningVersion;
        int firstCheckDelayMs = 30'000;
        qint64 intervalSeconds = 24 * 60 * 60;
        int transferTimeoutMs = 20'000;
        int deadlineMs = 60'000;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    };

    static const QString lastUpdateCheckKey;
    static constexpr qint64 maxFeedBytes = 1 << 20;

    Updater(const Config &config, UpdateDelegate &delegate, UserDefaults &defaults, QObject *parent = nullptr);
    ~Updater() override;

    // Whether this build checks for updates at all.
    bool checksForUpdates() const { return !m_config.feedUrl.isEmpty(); }
    bool isChecking() const { return m_checking; }

    // Starts the schedule; does nothing without a feed address.
    void start();
    // A check the person asked for: shows its progress and outcome.
    void checkForUpdates();
    // The person chose to get `item`: the delegate hears it will install,
    // then the item's page opens in the browser. Nothing is downloaded.
    void installUpdate(const FeedItem &item);
    void showVersionHistory();
    // The person closed the prompt of a running check: it ends quietly.
    void dismissPrompt() { m_userWaiting = false; }

    // What the signature and feed checks make of a fetched feed: the item to
    // offer, none, or why the feed was refused. Pure; any thread.
    struct Verdict
    {
        bool ok = false;
        std::optional<FeedItem> offer;
        QString reason; // when not ok
    };
    static Verdict judge(const QByteArray &feed, const QByteArray &sigFile, const QByteArray &publicKey,
                         const QVersionNumber &running, const QSet<QString> &channels);

signals:
    void promptChanged(const UpdatePrompt &prompt);
    // A check ended, whatever its outcome (tests and the schedule wait on it).
    void checkFinished();

private:
    void check(bool userInitiated);
    void fetched(const QByteArray &feed, const QByteArray &sigFile);
    void finish(const Verdict &verdict);
    void fail(const QString &reason);
    void scheduleNext();
    bool isDue() const;
    static QString transferFailure(const HttpResponse &response);

    const Config m_config;
    UpdateDelegate &m_delegate;
    UserDefaults &m_defaults;
    QTimer m_timer;
    bool m_checking = false;
    bool m_userWaiting = false; // the running check shows its outcome
    QSet<QString> m_channels;   // of the running check
};

Q_DECLARE_METATYPE(UpdatePrompt)
