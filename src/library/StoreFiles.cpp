#include "library/StoreFiles.h"

#include "fontfiles/AppFiles.h"
#include "platform/JsonFile.h"
#include "platform/StoreProblems.h"

#include <QJsonDocument>

#include <cstdio>

namespace StoreFiles {

QString pathOf(const QString &fileName)
{
    return AppFiles::directory() + QLatin1Char('/') + fileName;
}

Found readAtStart(const QString &fileName)
{
    const QString path = pathOf(fileName);
    JsonFile::removeLeftovers(path);
    JsonFile::BytesResult read = JsonFile::readBytes(path, JsonFile::stateFileLimit);
    Found found;
    found.present = read.status != JsonFile::ReadStatus::Missing;
    found.error = read.error;
    if (read.ok())
        found.bytes = std::move(read.bytes);
    return found;
}

namespace {

QString writeAt(const QString &path, const QByteArray &bytes,
                const std::function<bool(const QByteArray &)> &decodesInFull)
{
    const QString error = JsonFile::writeKeepingDamaged(path, bytes, JsonFile::stateFileLimit, decodesInFull);
    // Failed, the same list is saved again later: nothing newer can have
    // been made meanwhile, as every change of the list saves it anew.
    StoreProblems::instance().saveEnded(path, error, [path, bytes, decodesInFull] {
        writeAt(path, bytes, decodesInFull);
        return true;
    });
    return error;
}

} // namespace

QString write(const QString &fileName, const QJsonArray &array, const std::function<bool(const QByteArray &)> &decodesInFull)
{
    return writeAt(pathOf(fileName), QJsonDocument(array).toJson(QJsonDocument::Compact), decodesInFull);
}

void setAsideUnreadable(const QString &fileName, const Found &found)
{
    JsonFile::setAsideDamaged(pathOf(fileName), found.bytes ? QStringLiteral("it holds no readable list") : found.error);
}

void printLine(const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace StoreFiles
