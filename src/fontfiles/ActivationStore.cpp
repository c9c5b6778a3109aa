#include "ActivationStore.h"

#include "fontfiles/AppFiles.h"
#include "platform/JsonFile.h"
#include "platform/StoreProblems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

struct Decoded
{
    QSet<QString> paths;
    bool complete = false; // an array of absolute paths and nothing else
};

Decoded decode(const QJsonDocument &document)
{
    Decoded result;
    if (!document.isArray())
        return result;
    result.complete = true;
    for (const QJsonValue &entry : document.array()) {
        const QString path = entry.toString();
        if (path.startsWith(QLatin1Char('/')))
            result.paths.insert(path);
        else
            result.complete = false;
    }
    return result;
}

// The set in the file; std::nullopt when it is missing or cannot be read.
std::optional<QSet<QString>> read(const QString &file)
{
    const JsonFile::ReadResult read = JsonFile::read(file, JsonFile::stateFileLimit);
    if (!read.ok() || !read.document.isArray())
        return std::nullopt;
    return decode(read.document).paths;
}

// An exclusive lock on a folder, held while the object lives. flock() on the
// folder rather than on the file: the file is replaced by each write, and a
// lock on a replaced file guards nothing.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};

} // namespace

QString ActivationStore::file() const
{
    const QString folder = AppFiles::directory();
    QDir().mkpath(folder);
    return folder + QStringLiteral("/activated.json");
}

QSet<QString> ActivationStore::load() const
{
    const QString path = file();
    JsonFile::removeLeftovers(path);
    const JsonFile::ReadResult found = JsonFile::read(path, JsonFile::stateFileLimit);
    if (found.status == JsonFile::ReadStatus::Missing)
        return {};
    const Decoded decoded = found.ok() ? decode(found.document) : Decoded();
    if (!decoded.complete) {
        // Set aside now, where the user is told to find it: by writing back
        // what could be read, or by a rename when nothing could.
        if (decoded.paths.isEmpty())
            JsonFile::setAsideDamaged(path, found.ok() ? QStringLiteral("it holds no list of files") : found.error);
        else
            change(decoded.paths, {}, {});
    }
    return decoded.paths;
}

ActivationStore::Change ActivationStore::change(const QSet<QString> &known, const QSet<QString> &added,
                                                const QSet<QString> &removed) const
{
    Change result;
    result.paths = known;
    const QString path = file();
    const FolderLock lock(QFileInfo(path).absolutePath());
    QSet<QString> paths = read(path).value_or(known);
    paths.subtract(removed);
    paths.unite(added);

    QStringList sorted(paths.cbegin(), paths.cend());
    std::sort(sorted.begin(), sorted.end());
    const QByteArray bytes = QJsonDocument(QJsonArray::fromStringList(sorted)).toJson(QJsonDocument::Compact);
    result.error = JsonFile::writeKeepingDamaged(path, bytes, JsonFile::stateFileLimit, [](const QByteArray &old) {
        return decode(QJsonDocument::fromJson(old)).complete;
    });
    if (result.ok()) {
        result.paths = paths;
        // A change saved like any store's: the saves the others owe since a
        // failure (a full disk) are made again now that one worked. A failed
        // one is no change: the caller undoes it and tells the user.
        StoreProblems::instance().saveEnded(path, QString());
    }
    return result;
}
