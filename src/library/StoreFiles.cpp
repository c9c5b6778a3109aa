#include "library/StoreFiles.h"

#include "fontfiles/AppFiles.h"
#include "platform/JsonFile.h"

#include <QJsonDocument>

#include <cstdio>

namespace StoreFiles {

QString pathOf(const QString &fileName)
{
    return AppFiles::directory() + QLatin1Char('/') + fileName;
}

std::optional<QByteArray> readBytes(const QString &fileName)
{
    JsonFile::BytesResult read = JsonFile::readBytes(pathOf(fileName), JsonFile::stateFileLimit);
    if (!read.ok())
        return std::nullopt;
    return std::move(read.bytes);
}

QString write(const QString &fileName, const QJsonArray &array, const std::function<bool(const QByteArray &)> &decodesInFull)
{
    return JsonFile::writeKeepingDamaged(pathOf(fileName), QJsonDocument(array).toJson(QJsonDocument::Compact),
                                         JsonFile::stateFileLimit, decodesInFull);
}

void printLine(const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace StoreFiles
