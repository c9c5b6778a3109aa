/*
 * Reads bytes from a file or resource and decodes them as UTF-8. An open failure, a read failure
 * or any decoding error gives nullopt instead of a partial or repaired text.
 */
#include "app/Utf8Text.h"

#include "app/BundledResources.h"

#include <QFile>
#include <QStringDecoder>

namespace Utf8Text {

std::optional<QString> decode(const QByteArray &bytes)
{
    // Stateless: a sequence cut off at the end counts as an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> readFile(const QString &path)
{
    // Resource paths start with ':'; the bundled resources are registered before QFile looks for
    // one.
    if (path.startsWith(u':'))
        BundledResources::ensureRegistered();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // A read error after a successful open fails the whole read rather than decoding what arrived.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decode(bytes);
}

} // namespace Utf8Text
