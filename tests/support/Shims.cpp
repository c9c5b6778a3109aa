#include "Shims.h"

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

} // namespace Shims
