#include "platform/update/Updater.h"

#include "platform/HttpClient.h"
#include "platform/Tasks.h"
#include "platform/UserDefaults.h"
#include "platform/update/FeedSignature.h"
#include "platform/update/UpdateDelegate.h"

#include <QDesktopServices>

#include <algorithm>

namespace {

constexpr qint64 maxSignatureBytes = 4096;
// The schedule looks again at least this often, so a clock that jumps or a
// machine that sleeps delays a due check by at most this much.
constexpr qint64 maxWaitSeconds = 60 * 60;

} // namespace

const QString Updater::lastUpdateCheckKey = QStringLiteral("lastUpdateCheck");

Updater::Updater(const Config &config, UpdateDelegate &delegate, UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_config(config), m_delegate(delegate), m_defaults(defaults)
{
    qRegisterMetaType<UpdatePrompt>();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_checking)
            return;
        if (isDue())
            check(false);
        else
            scheduleNext();
    });
}

Updater::~Updater() = default;

void Updater::start()
{
    if (checksForUpdates())
        m_timer.start(m_config.firstCheckDelayMs);
}

void Updater::checkForUpdates()
{
    check(true);
}

void Updater::installUpdate(const FeedItem &item)
{
    m_delegate.updateWillInstall(item);
    QDesktopServices::openUrl(item.page);
}

void Updater::showVersionHistory()
{
    m_delegate.versionHistoryRequested();
}

bool Updater::isDue() const
{
    const std::optional<double> last = m_defaults.doubleValue(lastUpdateCheckKey);
    if (!last)
        return true;
    const double now = m_config.now().toSecsSinceEpoch();
    // A last check in the future means the clock was wrong then or is now.
    return *last > now || now - *last >= double(m_config.intervalSeconds);
}

void Updater::scheduleNext()
{
    if (!checksForUpdates())
        return;
    const std::optional<double> last = m_defaults.doubleValue(lastUpdateCheckKey);
    const double now = m_config.now().toSecsSinceEpoch();
    const qint64 left = last && *last <= now ? qint64(*last + double(m_config.intervalSeconds) - now) : 0;
    m_timer.start(int(std::clamp<qint64>(left, 1, maxWaitSeconds) * 1000));
}

void Updater::check(bool userInitiated)
{
    if (!checksForUpdates()) {
        if (userInitiated)
            emit promptChanged({UpdatePrompt::Phase::Unavailable, {},
                                tr("This build does not check for updates.")});
        return;
    }
    if (userInitiated) {
        m_userWaiting = true;
        emit promptChanged({UpdatePrompt::Phase::Checking, {}, {}});
    }
    if (m_checking)
        return;
    m_checking = true;
    m_timer.stop();
    m_channels = m_delegate.allowedChannels();
    m_defaults.setDouble(lastUpdateCheckKey, double(m_config.now().toSecsSinceEpoch()));

    HttpRequest feed;
    feed.url = m_config.feedUrl;
    feed.maxResponseBytes = maxFeedBytes;
    feed.transferTimeoutMs = m_config.transferTimeoutMs;
    feed.deadlineMs = m_config.deadlineMs;
    HttpClient::send(feed, this, [this, feed](const HttpResponse &feedResponse) {
        if (!feedResponse.isSuccess())
            return fail(transferFailure(feedResponse));
        HttpRequest signature = feed;
        signature.url.setPath(feed.url.path() + QStringLiteral(".sig"));
        signature.maxResponseBytes = maxSignatureBytes;
        HttpClient::send(signature, this, [this, body = feedResponse.body](const HttpResponse &sigResponse) {
            if (!sigResponse.isSuccess() && sigResponse.answered() && sigResponse.status == 404)
                return fail(tr("The update feed is not signed."));
            if (!sigResponse.isSuccess())
                return fail(transferFailure(sigResponse));
            fetched(body, sigResponse.body);
        });
    });
}

void Updater::fetched(const QByteArray &feed, const QByteArray &sigFile)
{
    Tasks::run(
        TaskPriority::Utility, this,
        [feed, sigFile, key = m_config.publicKey, running = m_config.runningVersion, channels = m_channels] {
            return judge(feed, sigFile, key, running, channels);
        },
        [this](const Verdict &verdict) { finish(verdict); });
}

Updater::Verdict Updater::judge(const QByteArray &feed, const QByteArray &sigFile, const QByteArray &publicKey,
                                const QVersionNumber &running, const QSet<QString> &channels)
{
    Verdict verdict;
    if (!FeedSignature::verify(feed, FeedSignature::decode(sigFile), publicKey)) {
        verdict.reason = tr("The update feed's signature is not valid.");
        return verdict;
    }
    const UpdateFeed::ParseResult parsed = UpdateFeed::parse(feed);
    if (!parsed.ok) {
        verdict.reason = tr("The update feed could not be read.");
        return verdict;
    }
    verdict.ok = true;
    verdict.offer = UpdateFeed::newest(parsed.items, running, channels);
    return verdict;
}

void Updater::finish(const Verdict &verdict)
{
    if (!verdict.ok)
        return fail(verdict.reason);
    const bool shows = m_userWaiting
        || m_delegate.updaterShowsScheduledUpdates() || !m_delegate.supportsGentleReminders();
    if (verdict.offer) {
        m_delegate.updateFound(*verdict.offer);
        if (shows)
            emit promptChanged({UpdatePrompt::Phase::Found, *verdict.offer, {}});
    } else {
        m_delegate.noUpdateFound();
        if (m_userWaiting)
            emit promptChanged({UpdatePrompt::Phase::UpToDate, {}, {}});
    }
    m_checking = false;
    m_userWaiting = false;
    scheduleNext();
    emit checkFinished();
}

void Updater::fail(const QString &reason)
{
    // A failed check tells the delegate nothing: what it knew stays.
    if (m_userWaiting)
        emit promptChanged({UpdatePrompt::Phase::Failed, {}, reason});
    m_checking = false;
    m_userWaiting = false;
    scheduleNext();
    emit checkFinished();
}

QString Updater::transferFailure(const HttpResponse &response)
{
    using Failure = HttpResponse::Failure;
    switch (response.failure) {
    case Failure::None:
        return tr("The update server answered with an error (%1).").arg(response.status);
    case Failure::Tls:
        return tr("The update server's identity could not be verified.");
    case Failure::Timeout:
        return tr("The update server did not answer in time.");
    case Failure::TooLarge:
        return tr("The update server sent more than an update feed can hold.");
    case Failure::Refused:
    case Failure::Redirect:
        return tr("The update server sent Fontlark to an address it does not trust.");
    case Failure::Network:
        break;
    }
    return tr("Fontlark could not reach the update server.");
}
