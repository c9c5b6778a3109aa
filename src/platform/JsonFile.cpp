#include "platform/JsonFile.h"

#include "platform/StoreProblems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonParseError>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace JsonFile {

namespace {

bool itemExists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Renames `from` to `to` unless something is at `to`; errno tells why not.
bool renameWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL) // EINVAL: a file system without the flag
        return false;
    if (itemExists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(source.constData(), target.constData()) == 0;
}

// The temporary files of our writes are named ".<name>.fontlark-tmp-XXXXXX"
// (six letters or digits), a name no person gives a file, so that a sweep of
// the leftovers of interrupted writes never takes one of theirs, such as a
// "sources.json.backup".
const QString temporaryMark = QStringLiteral(".fontlark-tmp-");

QString temporaryName(const QString &fileName)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix(6, Qt::Uninitialized);
    for (QChar &c : suffix)
        c = QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return QLatin1Char('.') + fileName + temporaryMark + suffix;
}

} // namespace

BytesResult readBytes(const QString &path, qint64 limit)
{
    BytesResult result;
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO must not wait for a writer; fstat() then
    // refuses it like anything else that is not a regular file.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        // A link that leads nowhere lands here too: there is an item, but
        // nothing we can read.
        if (itemExists(path)) {
            result.status = BytesResult::Status::Corrupt;
            result.error = qt_error_string(openError);
        }
        return result;
    }
    result.status = BytesResult::Status::Corrupt;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        result.error = qt_error_string(errno);
    } else if (S_ISDIR(st.st_mode)) {
        result.error = QStringLiteral("it is a folder");
    } else if (!S_ISREG(st.st_mode)) {
        result.error = QStringLiteral("it is not a regular file");
    } else if (st.st_size > limit) {
        result.status = BytesResult::Status::TooLarge;
        result.size = st.st_size;
    } else {
        result.size = st.st_size;
        // One byte past the size, so that a file growing meanwhile is seen;
        // it may grow up to the limit.
        QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
        qsizetype done = 0;
        for (;;) {
            if (done == bytes.size()) {
                if (done > limit)
                    break;
                bytes.resize(qsizetype(std::min<qint64>(limit + 1, qint64(done) * 2 + 4096)));
            }
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result.error = qt_error_string(errno);
                break;
            }
            if (n == 0)
                break;
            done += n;
        }
        if (done > limit) {
            result.status = BytesResult::Status::TooLarge;
            result.size = done;
        } else if (result.error.isEmpty()) {
            bytes.truncate(done);
            result.status = BytesResult::Status::Ok;
            result.bytes = std::move(bytes);
        }
    }
    if (result.status == BytesResult::Status::TooLarge)
        result.error = QStringLiteral("it is larger than %1 MB").arg(limit >> 20);
    ::close(fd);
    return result;
}

ReadResult read(const QString &path, qint64 limit)
{
    ReadResult result;
    const BytesResult bytes = readBytes(path, limit);
    result.status = bytes.status;
    result.error = bytes.error;
    if (!bytes.ok())
        return result;
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(bytes.bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || document.isNull()) {
        result.status = ReadResult::Status::Corrupt;
        result.error = QStringLiteral("it is not valid JSON (%1)").arg(parseError.errorString());
        return result;
    }
    result.document = std::move(document);
    return result;
}

QString write(const QString &path, const QJsonDocument &document, QJsonDocument::JsonFormat format)
{
    return writeBytes(path, document.toJson(format));
}

QString writeBytes(const QString &path, const QByteArray &bytes)
{
    return writeProduced(path, [&bytes](const Put &put) { put(bytes); });
}

QString writeProduced(const QString &path, const std::function<void(const Put &put)> &produce)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("Could not create the folder %1").arg(folder);

    const QByteArray target = QFile::encodeName(path);
    // The old file's permissions carry over (a link's or a missing file's
    // give way to the usual 0666 less the umask).
    struct stat old;
    const bool keepMode = ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = QFile::encodeName(folder + QLatin1Char('/') + temporaryName(QFileInfo(path).fileName()));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return QStringLiteral("Could not create a file in %1: %2").arg(folder, qt_error_string(errno));
        // Held until the file is closed: removeLeftovers() removes only a
        // temporary file it holds itself. One that a sweep took between the
        // open and the lock is gone or going: another name, then.
        // (A file system without locks leaves the file unlocked.)
        if (fd < 0)
            continue;
        struct stat made;
        const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 ? errno == EWOULDBLOCK
                                                               : ::fstat(fd, &made) == 0 && made.st_nlink == 0;
        if (taken) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return QStringLiteral("Could not create a file in %1").arg(folder);

    QString error;
    if (keepMode)
        ::fchmod(fd, old.st_mode & 07777);
    const Put put = [&](QByteArrayView bytes) {
        for (qsizetype done = 0; error.isEmpty() && done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                error = qt_error_string(n < 0 ? errno : ENOSPC);
            else
                done += n;
        }
        return error.isEmpty();
    };
    produce(put);
    // On disk before it takes the old file's place, so a crash leaves one whole file.
    if (error.isEmpty() && ::fsync(fd) != 0)
        error = qt_error_string(errno);
    // Renamed while still open, so still locked: a sweep of leftovers cannot
    // take it in between. (After fsync() a close has nothing left to fail.)
    // rename() replaces a link at the path itself, never the link's target.
    if (error.isEmpty() && ::rename(temporary.constData(), target.constData()) != 0)
        error = QStringLiteral("Could not replace %1: %2").arg(path, qt_error_string(errno));
    if (!error.isEmpty())
        ::unlink(temporary.constData());
    ::close(fd);
    return error;
}

QString writeKeepingDamaged(const QString &path, const QByteArray &bytes, qint64 limit,
                            const std::function<bool(const QByteArray &)> &intact)
{
    QString aside;
    QString reason;
    const BytesResult old = readBytes(path, limit);
    if (old.status != BytesResult::Status::Missing && (!old.ok() || !intact(old.bytes))) {
        aside = setAside(path);
        reason = old.ok() ? QStringLiteral("some of what it holds is damaged") : old.error;
    }
    const QString error = writeBytes(path, bytes);
    // Set aside, the old file would read as missing next time: what it held
    // would be gone from view although nothing replaced it.
    if (!error.isEmpty() && !aside.isEmpty())
        renameWithoutReplacing(aside, path);
    else if (!aside.isEmpty())
        StoreProblems::instance().setAside(path, aside, reason);
    return error;
}

QString setAside(const QString &path)
{
    if (!itemExists(path))
        return {};
    for (int n = 0; n < 1000; ++n) {
        const QString target = n == 0 ? path + QStringLiteral(".bad")
                                      : path + QStringLiteral(".bad.%1").arg(n);
        // Never replace an earlier set-aside file, even one that appears
        // between a test and the rename.
        if (renameWithoutReplacing(path, target))
            return target;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

QString setAsideDamaged(const QString &path, const QString &reason)
{
    const QString aside = setAside(path);
    if (!aside.isEmpty())
        StoreProblems::instance().setAside(path, aside, reason);
    return aside;
}

void removeLeftovers(const QString &path)
{
    const QFileInfo info(path);
    const QRegularExpression leftover(QStringLiteral("^\\.") + QRegularExpression::escape(info.fileName())
                                      + QRegularExpression::escape(temporaryMark) + QStringLiteral("[A-Za-z0-9]{6}$"));
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    DIR *listing = ::opendir(folder.constData());
    if (!listing)
        return;
    const int folderFd = ::dirfd(listing);
    while (const dirent *entry = ::readdir(listing)) {
        if (!leftover.match(QFile::decodeName(entry->d_name)).hasMatch())
            continue;
        // Only a regular file of ours, opened without following a link or
        // waiting, and only while no write holds it.
        const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(listing);
}

} // namespace JsonFile
