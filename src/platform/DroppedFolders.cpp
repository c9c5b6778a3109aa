#include "platform/DroppedFolders.h"

#include "platform/DataPaths.h"

#include <QStringDecoder>

namespace DroppedFolders {

QString localPath(const QUrl &url)
{
    if (!url.isValid() || !url.isLocalFile())
        return QString();
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return QString();
    // A name in another encoding reaches us as percent-encoded bytes that
    // are not UTF-8; decoding would put U+FFFD in their place and name
    // another file.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path = utf8.decode(bytes);
    if (utf8.hasError() || path.isEmpty() || !path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return QString();
    return path;
}

QStringList from(const QList<QUrl> &urls)
{
    QStringList folders;
    for (const QUrl &url : urls) {
        const QString path = localPath(url);
        if (!path.isEmpty() && DataPaths::isFolder(path))
            folders.append(path);
    }
    return folders;
}

} // namespace DroppedFolders
