#include "Shims.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>

namespace Shims {

void preload(QProcessEnvironment &environment, const QString &library)
{
    environment.insert(QStringLiteral("LD_PRELOAD"), library);
    // A sanitizer's runtime would rather be preloaded first.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), environment.value(QStringLiteral("ASAN_OPTIONS"))
                                                           + QStringLiteral(":verify_asan_link_order=0"));
}

void holdBelow(QProcessEnvironment &environment, const QString &library, const QString &under,
               const QString &hold, const QString &log, const QString &what)
{
    preload(environment, library);
    environment.insert(QStringLiteral("FL_SLOW_OPEN_UNDER"), under);
    environment.insert(QStringLiteral("FL_SLOW_OPEN_HOLD"), hold);
    environment.insert(QStringLiteral("FL_SLOW_OPEN_LOG"), log);
    if (!what.isEmpty())
        environment.insert(QStringLiteral("FL_SLOW_OPEN_WHAT"), what);
}

QString holdFile(const QString &root)
{
    return root + QStringLiteral("/share-hangs");
}

QString shareUnder(QProcessEnvironment &environment, const QString &library, const QString &root)
{
    const QString share = root + QStringLiteral("/Share");
    QDir().mkpath(share);
    const QString hold = holdFile(root);
    holdBelow(environment, library, share, hold, hold + QStringLiteral(".held"));
    return share;
}

bool runTestFunction(const QProcessEnvironment &environment, const QString &function, QString *output,
                     const std::function<void()> &cleanUp)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {function});
    const bool ended = child.waitForFinished(180000);
    if (cleanUp)
        cleanUp();
    if (!ended) {
        child.kill();
        child.waitForFinished(10000);
    }
    *output = QString::fromLocal8Bit(child.readAll());
    const QRegularExpression passed(QStringLiteral("^PASS   : \\w+::%1\\(\\)$").arg(QRegularExpression::escape(function)),
                                    QRegularExpression::MultilineOption);
    return ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
           && passed.match(*output).hasMatch();
}

} // namespace Shims
