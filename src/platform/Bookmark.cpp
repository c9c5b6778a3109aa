#include "platform/Bookmark.h"

#include "platform/DataPaths.h"
#include "platform/MountTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <utility>

namespace {

// Bookmarks begin with this tag so that other bytes are never taken for one.
const QByteArray s_magic = QByteArrayLiteral("FLBM1");

// How long and how far a search may look before it gives up.
constexpr qint64 s_budgetMs = 400;
constexpr int s_searchDepth = 3;
constexpr int s_maxEntries = 50000;

// Inodes are reused: a folder made after another was deleted may get its
// number. The birth time tells them apart where the file system keeps one.
struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
    // Empty when the file system keeps no birth time.
    QString birth;
    bool isFolder = false;

    bool sameItem(const Identity &other) const
    {
        return device == other.device && inode == other.inode
               && (birth.isEmpty() || other.birth.isEmpty() || birth == other.birth);
    }
};

std::optional<Identity> identityOf(const QString &path, bool followLinks = true)
{
    struct statx info;
    const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), flags, STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0)
        return std::nullopt;
    Identity identity;
    identity.device = (quint64(info.stx_dev_major) << 32) | info.stx_dev_minor;
    identity.inode = info.stx_ino;
    if (info.stx_mask & STATX_BTIME)
        identity.birth = QString::number(info.stx_btime.tv_sec) + QLatin1Char('.') + QString::number(info.stx_btime.tv_nsec);
    identity.isFolder = S_ISDIR(info.stx_mode);
    return identity;
}

// The folders in `folder`, by name, without looking at any of them (a
// listing never touches a file system mounted on one of its entries).
QStringList folderNames(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const struct dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN)
            names.append(QFile::decodeName(name));
    }
    ::closedir(dir);
    names.sort(Qt::CaseInsensitive);
    return names;
}

struct Search
{
    Identity wanted;
    QElapsedTimer clock;
    int entries = 0;
    // The mount points of file systems other than the folder's own, which
    // the search neither enters nor looks at: a folder renamed or moved
    // stays on its file system, and on a share that hangs even a stat() of
    // its mount point waits for as long as the share does.
    QSet<QString> otherMounts;

    bool exhausted() const { return entries > s_maxEntries || clock.elapsed() > s_budgetMs; }

    // Breadth by depth: the nearer a candidate, the sooner it is found.
    std::optional<QString> findUnder(const QString &root, int depth)
    {
        QStringList level{root};
        for (int d = 0; d < depth && !level.isEmpty(); ++d) {
            QStringList next;
            for (const QString &folder : std::as_const(level)) {
                const QStringList names = folderNames(folder);
                for (const QString &name : names) {
                    if (exhausted())
                        return std::nullopt;
                    ++entries;
                    const QString path = folder == QLatin1String("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;
                    if (Bookmark::isInTrash(path) || otherMounts.contains(path))
                        continue;
                    const std::optional<Identity> candidate = identityOf(path, false);
                    if (!candidate || !candidate->isFolder)
                        continue;
                    if (candidate->sameItem(wanted))
                        return path;
                    next.append(path);
                }
            }
            level = next;
        }
        return std::nullopt;
    }
};

} // namespace

namespace Bookmark {

std::optional<QByteArray> create(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty() || !QDir::isAbsolutePath(clean))
        return std::nullopt;
    const std::optional<Identity> identity = identityOf(clean);
    if (!identity)
        return std::nullopt;
    QJsonObject object{
        {QStringLiteral("path"), clean},
        {QStringLiteral("device"), QString::number(identity->device)},
        {QStringLiteral("inode"), QString::number(identity->inode)},
    };
    if (!identity->birth.isEmpty())
        object.insert(QStringLiteral("birth"), identity->birth);
    return s_magic + QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString storedPath(const QByteArray &bookmark)
{
    if (!bookmark.startsWith(s_magic))
        return {};
    const QJsonObject object = QJsonDocument::fromJson(bookmark.mid(s_magic.size())).object();
    const QString path = object.value(QStringLiteral("path")).toString();
    return QDir::isAbsolutePath(path) ? path : QString();
}

std::optional<QString> resolve(const QByteArray &bookmark)
{
    if (!bookmark.startsWith(s_magic))
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(bookmark.mid(s_magic.size())).object();
    const QString path = object.value(QStringLiteral("path")).toString();
    bool deviceOk = false, inodeOk = false;
    const quint64 device = object.value(QStringLiteral("device")).toString().toULongLong(&deviceOk);
    const quint64 inode = object.value(QStringLiteral("inode")).toString().toULongLong(&inodeOk);
    if (!QDir::isAbsolutePath(path) || !deviceOk || !inodeOk)
        return std::nullopt;
    Identity wanted;
    wanted.device = device;
    wanted.inode = inode;
    wanted.birth = object.value(QStringLiteral("birth")).toString();

    if (const std::optional<Identity> here = identityOf(path); here && here->sameItem(wanted))
        return path;

    Search search{wanted, {}};
    search.clock.start();
    for (const MountTable::Mount &mount : MountTable::read())
        if (mount.device != wanted.device)
            search.otherMounts.insert(mount.point);
    // The old parent's subtree holds a renamed folder; when the parent went
    // too, the nearest ancestor that is still there.
    QString anchor = QFileInfo(path).path();
    while (!anchor.isEmpty() && anchor != QLatin1String("/") && !DataPaths::isFolder(anchor))
        anchor = QFileInfo(anchor).path();
    QStringList searched;
    if (!anchor.isEmpty() && anchor != QLatin1String("/") && !isInTrash(anchor)) {
        if (std::optional<QString> found = search.findUnder(anchor, s_searchDepth))
            return found;
        searched.append(anchor);
    }
    const QString home = QDir::cleanPath(DataPaths::home());
    if (!home.isEmpty() && !searched.contains(home) && DataPaths::isFolder(home))
        if (std::optional<QString> found = search.findUnder(home, s_searchDepth))
            return found;
    return std::nullopt;
}

bool isInTrash(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    const QString homeTrash = QDir::cleanPath(DataPaths::applicationSupport() + QStringLiteral("/Trash"));
    if (clean == homeTrash || DataPaths::isUnder(clean, homeTrash))
        return true;
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts)
        if (part == QLatin1String(".Trash") || part.startsWith(QLatin1String(".Trash-")))
            return true;
    return false;
}

} // namespace Bookmark
