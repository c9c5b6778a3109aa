#include "app/Utf8Text.h"

#include <QFile>
#include <QStringDecoder>

// The resources are compiled into the static library; naming their
// initialiser where they are read is what makes the linker keep them.
static void registerBundledResources()
{
    Q_INIT_RESOURCE(resources);
}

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
    if (path.startsWith(u':'))
        registerBundledResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decode(bytes);
}

} // namespace Utf8Text
