#include "library/FontSource.h"

#include "platform/Bookmark.h"
#include "platform/DataPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonValue>
#include <QUrl>

FontSource FontSource::make(const QString &path)
{
    FontSource source;
    source.id = QUuid::createUuid();
    source.url = normalizedPath(path);
    source.bookmark = Bookmark::create(source.url);
    return source;
}

bool FontSource::chaseMove()
{
    if (!bookmark)
        return false;
    const std::optional<QString> resolved = Bookmark::resolve(*bookmark);
    if (!resolved)
        return false;
    const QString path = normalizedPath(*resolved);
    if (path == url)
        return false;
    // A folder in the Trash is one the user threw away, not one to follow.
    if (!DataPaths::isFolder(path) || Bookmark::isInTrash(path))
        return false;
    url = path;
    if (std::optional<QByteArray> fresh = Bookmark::create(path))
        bookmark = std::move(fresh);
    return true;
}

QString FontSource::normalizedPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

QString FontSource::uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject FontSource::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("url"), QUrl::fromLocalFile(url).toString(QUrl::FullyEncoded)},
    };
    if (bookmark)
        object.insert(QStringLiteral("bookmark"), QString::fromLatin1(bookmark->toBase64()));
    return object;
}

std::optional<FontSource> FontSource::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue idValue = object.value(QStringLiteral("id"));
    const QJsonValue urlValue = object.value(QStringLiteral("url"));
    if (!idValue.isString() || !urlValue.isString())
        return std::nullopt;
    const QUuid id = QUuid::fromString(idValue.toString());
    if (id.isNull() || idValue.toString().size() != 36)
        return std::nullopt;
    const QUrl url(urlValue.toString(), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || url.toLocalFile().isEmpty())
        return std::nullopt;

    FontSource source;
    source.id = id;
    source.url = normalizedPath(url.toLocalFile());
    const QJsonValue bookmarkValue = object.value(QStringLiteral("bookmark"));
    if (!bookmarkValue.isUndefined()) {
        if (!bookmarkValue.isString())
            return std::nullopt;
        auto decoded = QByteArray::fromBase64Encoding(bookmarkValue.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        source.bookmark = *decoded;
    }
    return source;
}

size_t qHash(const FontSource &source, size_t seed) noexcept
{
    return qHashMulti(seed, source.id, source.url, source.bookmark.value_or(QByteArray()), source.bookmark.has_value());
}

FolderSet::FolderSet(const QList<FontSource> &sources)
{
    for (const FontSource &source : sources)
        insert(source.url);
}

void FolderSet::hold(const QString &clean, const QString &canonical)
{
    m_paths.insert(clean);
    if (!canonical.isEmpty())
        m_canonical.insert(canonical);
}

QString FolderSet::insert(const QString &path, QString *canonicalPath)
{
    const QString clean = FontSource::normalizedPath(path);
    if (clean.isEmpty() || m_paths.contains(clean))
        return {};
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    if (canonicalPath)
        *canonicalPath = canonical;
    if (!canonical.isEmpty() && m_canonical.contains(canonical))
        return {};
    m_paths.insert(clean);
    if (!canonical.isEmpty())
        m_canonical.insert(canonical);
    return clean;
}
