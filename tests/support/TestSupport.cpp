#include "TestSupport.h"

#include "fontfiles/AppFiles.h"
#include "fontfiles/FontRecord.h"
#include "styles/MeasuredSubstyleStore.h"
#include "platform/StoreProblems.h"
#include "platform/text/FontFile.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

void clearAppFiles()
{
    MeasuredSubstyleStore::waitForPendingWrites();
    // A save that failed in an earlier test is not made again into this one.
    StoreProblems::instance().resetForTesting();
    QDir(AppFiles::directory()).removeRecursively();
}

QString fixturesDir()
{
    return QStringLiteral(FL_FIXTURES_DIR);
}

QString fixture(const QString &name)
{
    return fixturesDir() + QLatin1Char('/') + name;
}

QString sourcePath(const QString &relative)
{
    return QStringLiteral(FL_SOURCE_DIR) + QLatin1Char('/') + relative;
}

QString outputDir(const QString &area)
{
    const QString dir = QStringLiteral(FL_FIXTURES_DIR "/../test-output/") + area;
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

QString picturePath(const QString &area, const QString &name)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QString scale = ratio > 1 ? u'@' + QString::number(ratio) + u'x' : QString();
    return outputDir(area) + u'/' + name + scale + QStringLiteral(".png");
}

FontRecord faceRecord(const QString &path, int face)
{
    FontRecord record;
    const FontFile file = FontFile::read(path);
    if (face >= 0 && face < file.descriptors().size())
        record.postScriptName = file.descriptors().at(face).postScriptName;
    record.url = path;
    record.id = FontRecord::makeId(path, record.postScriptName);
    return record;
}

QByteArray captureOutput(int fd, const std::function<void()> &work)
{
    std::fflush(nullptr);
    QTemporaryFile capture;
    if (!capture.open())
        return {};
    const int saved = ::dup(fd);
    ::dup2(capture.handle(), fd);
    work();
    std::fflush(nullptr);
    ::dup2(saved, fd);
    ::close(saved);
    capture.seek(0);
    return capture.readAll();
}

QByteArray captureStandardError(const std::function<void()> &work)
{
    return captureOutput(STDERR_FILENO, work);
}

bool placeOddItem(const QString &path, const QString &kind)
{
    const QByteArray native = QFile::encodeName(path);
    if (kind == QLatin1String("FIFO"))
        return ::mkfifo(native.constData(), 0600) == 0;
    if (kind == QLatin1String("link to /dev/zero"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path) && QFile(path + QStringLiteral("/inside")).open(QIODevice::WriteOnly);
    if (kind == QLatin1String("oversized")) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("[]") == 2 && file.resize(qint64(8) << 30);
    }
    return false;
}

bool saveOver(const QString &path, const QByteArray &bytes)
{
    QFile file(path + QStringLiteral(".new"));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()
           && ::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) == 0;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList openFiles()
{
    QStringList targets;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        targets.append(QFile::symLinkTarget(fds.filePath(fd)));
    return targets;
}

bool lowerFileLimit(unsigned long soft)
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    limit.rlim_cur = std::min<rlim_t>(soft, limit.rlim_max);
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

} // namespace TestSupport
