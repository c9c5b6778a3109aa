/*
 * Keeps crash, hang and session records as files in a private folder and posts them later. start()
 * opens and locks this launch's report file, hands it to the signal handler, records its name in
 * last-launch and writes events through writeEvent(). stop() removes that report, so the next
 * launch reads a normal end. sendPending() takes the send lock, collect() reads and filters the
 * folder in a task, and then sendNext() and sent() post the queue one file at a time. Each reply
 * deletes or renames its file before the next post goes. The lock descriptor stays held from
 * sendPending() until the queue runs empty.
 */
#include "platform/crash/CrashClient.h"

#include "platform/HttpClient.h"
#include "platform/Tasks.h"
#include "platform/crash/CrashHandler.h"
#include "platform/crash/HangWatchdog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtDebug>

#include <algorithm>
#include <atomic>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Process-wide guard so a second client cannot start while one runs; start() sets it and stop()
// clears it only when a report file was open.
bool s_running = false;
// Shared across threads so two events written in the same millisecond still get different file
// names, since the stamp alone can repeat.
std::atomic<int> s_eventCounter{0};

const QString lockName = QStringLiteral(".send.lock");
const QString lastLaunchName = QStringLiteral("last-launch");

// "<kind>-<stamp>-<pid>[-<n>].<report|json>[.retry<k>]"
const QRegularExpression &pendingName()
{
    // Capture 2 is the stamp used for sorting, 4 tells a report from a JSON event, 5 is the whole
    // retry suffix and 6 its count: session-<stamp>-42-0.json.retry1 gives json in capture 4 and 1
    // in capture 6.
    static const QRegularExpression pattern(
        QStringLiteral("^(crash|hang|session)-([0-9T]+)-[0-9]+(-[0-9]+)?\\.(report|json)(\\.retry([0-9]))?$"));
    return pattern;
}

QByteArray nativePath(const QString &path)
{
    // Converts to the local 8-bit file name encoding that the POSIX calls below take.
    return QFile::encodeName(path);
}

// The folder exists, is a real folder of ours and only we may enter it.
bool prepareFolder(const QString &path)
{
    // mkpath's result is ignored; the lstat below decides, refusing a link, a non-folder or a
    // folder owned by another user even when it already existed.
    QDir().mkpath(path);
    struct stat status{};
    if (lstat(nativePath(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode)
        || status.st_uid != getuid())
        return false;
    // Also narrows a folder that mkpath found already there with wider rights.
    return chmod(nativePath(path).constData(), 0700) == 0;
}

int openNew(const QString &path)
{
    // O_EXCL with O_NOFOLLOW fails on any existing name or link, so a file is only written when
    // this call created it; 0600 keeps it to the owner.
    return open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Reads a pending file without following a link and without blocking on
// anything that is not a regular file. Returns nullopt when the file should
// go unsent, and sets `keep` when it must stay (another launch holds it).
std::optional<QByteArray> readPending(const QString &path, bool isReport, bool &keep)
{
    keep = false;
    // O_NONBLOCK keeps open from hanging on a FIFO under a pending name; the fstat check below
    // then refuses anything that is not a regular file.
    const int fd = open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> bytes;
    struct stat status{};
    // A running launch holds LOCK_EX on its report, so a failing non-blocking shared lock means
    // the file is in use and must be neither read nor deleted.
    if (isReport && flock(fd, LOCK_SH | LOCK_NB) != 0) {
        keep = true; // the report file of a launch still running
    } else if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0
               && status.st_size <= CrashClient::maxReportBytes) {
        QByteArray data(qsizetype(status.st_size), Qt::Uninitialized);
        qsizetype got = 0;
        // Reads up to the size fstat reported; an error or an early end leaves got short and the
        // data is dropped rather than parsed half-read.
        while (got < data.size()) {
            const ssize_t n = read(fd, data.data() + got, size_t(data.size() - got));
            if (n <= 0)
                break;
            got += n;
        }
        if (got == data.size())
            bytes = data;
    }
    close(fd);
    return bytes;
}

} // namespace

CrashClient::CrashClient(QObject *parent) : QObject(parent) {}

CrashClient::~CrashClient()
{
    // Ends the watchdog, whose callback writes through this object, before the members it uses are
    // destroyed.
    stop();
    // A send still under way holds the lock file; closing it releases the flock for other
    // launches.
    if (m_lockFd >= 0)
        close(m_lockFd);
}

QString CrashClient::stamp() const
{
    // Digits and T only, in an order that sorts by time, which both the name pattern and
    // collect()'s oldest-first order need.
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz"));
}

bool CrashClient::start(const std::function<void(Options &)> &configure)
{
    if (m_started || s_running)
        return false;
    Options options;
    configure(options);
    if (options.endpoint.isEmpty() || options.directory.isEmpty() || !prepareFolder(options.directory))
        return false;
    m_options = options;

    // Runs before last-launch is replaced below, since it reads the name the previous launch left
    // there.
    const QString outcome = lastOutcome();
    const QString name = QStringLiteral("crash-%1-%2.report").arg(stamp()).arg(getpid());
    m_reportPath = m_options.directory + QLatin1Char('/') + name;
    m_reportFd = openNew(m_reportPath);
    // The exclusive lock marks the report as held by a live launch; collect() in any other launch
    // skips it while the lock lasts.
    if (m_reportFd < 0 || flock(m_reportFd, LOCK_EX | LOCK_NB) != 0
        || !CrashHandler::install(m_reportFd, CrashEvents::reportHeader(m_options.identity))) {
        // On failure the fresh empty file is removed so a later launch does not read it as an
        // abnormal end.
        if (m_reportFd >= 0) {
            close(m_reportFd);
            unlink(nativePath(m_reportPath).constData());
        }
        m_reportFd = -1;
        m_reportPath.clear();
        return false;
    }
    // Which report file this launch has, so the next one can tell how it
    // ended.
    const QString lastLaunch = m_options.directory + QLatin1Char('/') + lastLaunchName;
    // The old file is unlinked first because openNew() refuses an existing name.
    unlink(nativePath(lastLaunch).constData());
    if (const int fd = openNew(lastLaunch); fd >= 0) {
        const QByteArray bytes = name.toUtf8();
        [[maybe_unused]] const ssize_t written = write(fd, bytes.constData(), size_t(bytes.size()));
        close(fd);
    }

    m_started = true;
    s_running = true;
    if (m_options.autoSessionTracking)
        writeEvent(QStringLiteral("session"), CrashEvents::session(m_options.identity, outcome));
    // Runs on the watchdog's thread; the silence in milliseconds becomes seconds, so 4500 ms is
    // sent as 4.5.
    m_watchdog = std::make_unique<HangWatchdog>(m_options.hangThreshold, [this](std::chrono::milliseconds silence) {
        writeEvent(QStringLiteral("hang"), CrashEvents::hang(m_options.identity, silence.count() / 1000.0));
    });
    m_watchdog->start();
    return true;
}

QString CrashClient::lastOutcome() const
{
    const QString lastLaunch = m_options.directory + QLatin1Char('/') + lastLaunchName;
    bool keep = false;
    // A missing, linked or unreadable last-launch gives an empty name, which fails the pattern and
    // counts as exited; the pattern also keeps the name inside the folder.
    const QString name = QString::fromUtf8(readPending(lastLaunch, false, keep).value_or(QByteArray()));
    if (!pendingName().match(name).hasMatch())
        return QStringLiteral("exited");
    struct stat status{};
    if (lstat(nativePath(m_options.directory + QLatin1Char('/') + name).constData(), &status) != 0)
        return QStringLiteral("exited"); // a normal end removes its report file
    // A report still present means that launch never reached stop(): with bytes the handler wrote
    // a crash, empty it ended without the handler writing.
    return status.st_size > 0 ? QStringLiteral("crashed") : QStringLiteral("abnormal");
}

void CrashClient::writeEvent(const QString &kind, const QJsonObject &event) const
{
    // Called from the watchdog thread too: every name is new.
    const QString path = QStringLiteral("%1/%2-%3-%4-%5.json")
                             .arg(m_options.directory, kind, stamp())
                             .arg(getpid())
                             .arg(s_eventCounter.fetch_add(1));
    const int fd = openNew(path);
    // A failed create drops the event; nothing tries it again.
    if (fd < 0)
        return;
    const QByteArray bytes = QJsonDocument(event).toJson(QJsonDocument::Compact);
    [[maybe_unused]] const ssize_t written = write(fd, bytes.constData(), size_t(bytes.size()));
    close(fd);
}

void CrashClient::stop()
{
    if (m_watchdog)
        m_watchdog->stop();
    m_watchdog.reset();
    if (m_reportFd >= 0) {
        // The handler is uninstalled before the descriptor it was given is closed.
        CrashHandler::uninstall();
        close(m_reportFd);
        m_reportFd = -1;
        // A normal end leaves no report behind (see lastOutcome()).
        unlink(nativePath(m_reportPath).constData());
        s_running = false;
    }
}

QList<CrashClient::Pending> CrashClient::collect(const QString &directory, const QString &ownReport)
{
    struct Found
    {
        QString stamp;
        Pending pending;
    };
    QList<Found> found;
    // Hidden and system entries are listed too, so anything under a pending name is examined and
    // cleaned; name order decides between equal stamps.
    const QStringList names = QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = pendingName().match(name);
        const QString path = directory + QLatin1Char('/') + name;
        // This launch's own report is skipped, as it is still locked and in use.
        if (!match.hasMatch() || path == ownReport)
            continue;
        struct stat status{};
        // lstat judges a link as a link: it is not regular, gets no bytes and is deleted below;
        // folders are only skipped.
        if (lstat(nativePath(path).constData(), &status) != 0 || S_ISDIR(status.st_mode))
            continue;
        const bool isReport = match.captured(4) == QLatin1String("report");
        bool keep = false;
        const std::optional<QByteArray> bytes =
            S_ISREG(status.st_mode) ? readPending(path, isReport, keep) : std::nullopt;
        // Another live launch's report stays in place for that launch's stop() or a later run.
        if (keep)
            continue;
        std::optional<QJsonObject> event;
        if (bytes && isReport) {
            event = CrashEvents::fromReport(*bytes);
        } else if (bytes) {
            const QJsonObject object = QJsonDocument::fromJson(*bytes).object();
            if (CrashEvents::isEvent(object))
                event = object;
        }
        if (!event) {
            // A link, an empty or oversized file, or one we cannot read as
            // ours: never sent.
            unlink(nativePath(path).constData());
            continue;
        }
        // Capture 2 is the stamp, so the sort below orders by time across all kinds.
        found.append({match.captured(2), {path, *event}});
    }
    // Stable, so equal stamps keep entryList's name order; with 14 valid files the 10 oldest go
    // now and the rest wait for the next run.
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.stamp < b.stamp; });
    QList<Pending> pending;
    for (qsizetype i = 0; i < found.size() && i < maxPerRun; ++i)
        pending.append(found[i].pending);
    return pending;
}

void CrashClient::sendPending()
{
    // Nothing before start() or while a run is under way; an open m_lockFd marks the run in
    // progress.
    if (!m_started || m_lockFd >= 0)
        return;
    m_lockFd = open(nativePath(m_options.directory + QLatin1Char('/') + lockName).constData(),
                    O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_lockFd >= 0 && flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        close(m_lockFd); // another launch is sending
        m_lockFd = -1;
    }
    // A failed open also ends here, still emitting sendingFinished so the caller is not left
    // waiting.
    if (m_lockFd < 0) {
        emit sendingFinished();
        return;
    }
    // collect() is static and gets copies of the folder and own report path, so the task touches
    // no member.
    Tasks::run(
        TaskPriority::Utility, this,
        [directory = m_options.directory, own = m_reportPath] { return collect(directory, own); },
        [this](const QList<Pending> &pending) {
            m_queue = pending;
            sendNext();
        });
}

void CrashClient::sendNext()
{
    // An empty queue ends the run; the lock is released before sendingFinished, so a receiver may
    // start another run.
    if (m_queue.isEmpty()) {
        close(m_lockFd);
        m_lockFd = -1;
        emit sendingFinished();
        return;
    }
    const Pending pending = m_queue.takeFirst();
    // beforeSend may rewrite the event or veto it; a vetoed file is deleted, never retried.
    const std::optional<QJsonObject> event = m_options.beforeSend ? m_options.beforeSend(pending.event)
                                                                  : std::optional<QJsonObject>(pending.event);
    if (!event) {
        unlink(nativePath(pending.path).constData());
        // Recursion depth stays within maxPerRun, as each call takes one item off the queue.
        return sendNext();
    }
    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.url = m_options.endpoint;
    request.body = QJsonDocument(*event).toJson(QJsonDocument::Compact);
    request.contentType = "application/json";
    request.maxResponseBytes = 64 * 1024;
    request.transferTimeoutMs = m_options.transferTimeoutMs;
    request.deadlineMs = m_options.deadlineMs;
    // The next post starts only from this reply, so posts go strictly one at a time.
    HttpClient::send(request, this, [this, pending](const HttpResponse &response) {
        if (m_options.debug)
            qInfo().noquote() << "crash client:" << pending.event.value(QStringLiteral("type")).toString()
                              << (response.answered() ? QString::number(response.status) : response.errorText);
        sent(pending, response.isSuccess());
    });
}

void CrashClient::sent(const Pending &pending, bool success)
{
    const QRegularExpressionMatch match = pendingName().match(QFileInfo(pending.path).fileName());
    // A name without a suffix has 0 tries, so its first failure makes .retry1; a .retry2 file that
    // fails again reaches 3 and is deleted.
    const int tries = match.captured(6).toInt() + 1;
    if (success || tries >= maxTries) {
        unlink(nativePath(pending.path).constData());
    } else {
        QString next = pending.path;
        // The old suffix is cut before the new count, so x.json.retry1 becomes x.json.retry2
        // rather than gaining a second suffix.
        if (match.capturedLength(5) > 0)
            next.chop(match.capturedLength(5));
        next += QStringLiteral(".retry%1").arg(tries);
        // A failed rename leaves the file under its old name, to be tried with the same count next
        // run.
        rename(nativePath(pending.path).constData(), nativePath(next).constData());
    }
    sendNext();
}
