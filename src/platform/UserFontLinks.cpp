#include "UserFontLinks.h"

#include "DataPaths.h"
#include "text/FontFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the link at `link` holds, unresolved; empty when it is no link.
QString linkTarget(const QString &link)
{
    char target[4096];
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), target, sizeof target);
    if (length <= 0 || size_t(length) >= sizeof target)
        return {};
    return QFile::decodeName(QByteArray(target, length));
}

} // namespace

QString UserFontLinks::folder()
{
    return DataPaths::userFonts() + QStringLiteral("/Fontlark Activated");
}

QString UserFontLinks::linkPath(const QString &fontPath)
{
    const QByteArray hash = QCryptographicHash::hash(fontPath.toUtf8(), QCryptographicHash::Sha256).toHex().left(8);
    const QString name = fontPath.mid(fontPath.lastIndexOf(QLatin1Char('/')) + 1);
    return folder() + QLatin1Char('/') + QString::fromLatin1(hash) + QLatin1Char('-') + name;
}

QString UserFontLinks::add(const QString &fontPath)
{
    const QString refused = check(fontPath);
    return refused.isEmpty() ? link(fontPath) : refused;
}

QString UserFontLinks::check(const QString &fontPath)
{
    if (!fontPath.startsWith(QLatin1Char('/')))
        return QStringLiteral("not an absolute path");
    // fontconfig passes over what it cannot read without a word; refuse it here
    // so that the user hears about it.
    const FontFile file = FontFile::read(fontPath);
    if (file.descriptors().isEmpty())
        return file.error().isEmpty() ? QStringLiteral("no font in the file") : file.error();
    return {};
}

QString UserFontLinks::link(const QString &fontPath)
{
    if (!fontPath.startsWith(QLatin1Char('/')))
        return QStringLiteral("not an absolute path");
    if (!QDir().mkpath(folder()))
        return QStringLiteral("cannot create ") + folder();
    const QString link = linkPath(fontPath);
    const QByteArray encodedLink = QFile::encodeName(link);
    if (::symlink(QFile::encodeName(fontPath).constData(), encodedLink.constData()) == 0)
        return {};
    const int error = errno;
    if (error == EEXIST && linkTarget(link) == fontPath)
        return {};
    return qt_error_string(error);
}

QString UserFontLinks::remove(const QString &fontPath)
{
    const QByteArray link = QFile::encodeName(linkPath(fontPath));
    struct stat st;
    if (::lstat(link.constData(), &st) != 0)
        return errno == ENOENT ? QString() : qt_error_string(errno);
    if (!S_ISLNK(st.st_mode))
        return QStringLiteral("not a link: ") + linkPath(fontPath);
    if (::unlink(link.constData()) != 0)
        return qt_error_string(errno);
    return {};
}

namespace {

// The targets of the links in the folder that are ours: named as linkPath()
// names the link of their target.
QStringList ourTargets()
{
    QStringList targets;
    const QString links = UserFontLinks::folder();
    const QStringList names = QDir(links).entryList(QDir::System | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString link = links + QLatin1Char('/') + name;
        const QString target = linkTarget(link);
        if (target.startsWith(QLatin1Char('/')) && UserFontLinks::linkPath(target) == link)
            targets.append(target);
    }
    return targets;
}

} // namespace

QStringList UserFontLinks::linkedFiles()
{
    QStringList files;
    for (const QString &target : ourTargets()) {
        struct stat st;
        if (::stat(QFile::encodeName(target).constData(), &st) == 0 && S_ISREG(st.st_mode))
            files.append(target);
    }
    return files;
}

namespace {

// Whether the folder that holds `path` is there with something in it. A
// file whose folder is missing lies on a drive or a share that is not
// mounted, or in a folder moved away: it may come back. An empty folder is
// most likely the mount point of such a drive. Only a file missing from a
// folder that is there and holds other items was deleted.
bool folderIsThere(const QString &path)
{
    const QString folder = path.left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 1));
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // A folder that cannot be listed counts as empty.
    return !QDir(folder).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

QStringList UserFontLinks::goneFiles()
{
    QStringList files;
    for (const QString &target : ourTargets()) {
        struct stat st;
        if (::stat(QFile::encodeName(target).constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)
            && folderIsThere(target))
            files.append(target);
    }
    return files;
}

namespace {

// The names of the files in `folder` that fontconfig's cached listing of it
// holds; std::nullopt when fontconfig holds no listing of the folder it
// would trust (it reads the folder itself then).
std::optional<QSet<QString>> cachedListing(const QString &folder)
{
    FcConfig *config = FcInitLoadConfig();
    if (!config)
        return std::nullopt;
    std::optional<QSet<QString>> names;
    const QByteArray encoded = QFile::encodeName(folder);
    // Only a listing still valid for the folder's modification time.
    if (FcCache *cache = FcDirCacheLoad(reinterpret_cast<const FcChar8 *>(encoded.constData()), config, nullptr)) {
        names.emplace();
        if (FcFontSet *fonts = FcCacheCopySet(cache)) {
            for (int i = 0; i < fonts->nfont; ++i) {
                FcChar8 *file = nullptr;
                if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
                    const QString path = QFile::decodeName(reinterpret_cast<const char *>(file));
                    names->insert(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
                }
            }
            FcFontSetDestroy(fonts);
        }
        FcDirCacheUnload(cache);
    }
    FcConfigDestroy(config);
    return names;
}

} // namespace

bool UserFontLinks::announceReturnedFiles()
{
    const QString links = folder();
    QSet<QString> present;
    for (const QString &target : linkedFiles()) {
        const QString link = linkPath(target);
        present.insert(link.mid(link.lastIndexOf(QLatin1Char('/')) + 1));
    }
    if (present.isEmpty())
        return false;
    const std::optional<QSet<QString>> listed = cachedListing(links);
    if (!listed || listed->contains(present))
        return false;
    return ::utimensat(AT_FDCWD, QFile::encodeName(links).constData(), nullptr, 0) == 0;
}
