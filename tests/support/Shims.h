// The environment of a child process that runs under one of the tests'
// LD_PRELOAD shims (tests/support/shims), whose library path each target is
// given at build time.
#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace Shims {

// Preloads `library` into the children started with `environment`.
void preload(QProcessEnvironment &environment, const QString &library);

// Preloads the slow-open shim `library`, which holds every call below
// `under` while the file `hold` exists, of the kind `what` names ("files",
// "everything"; empty: opens), and writes each path it held to `log`.
void holdBelow(QProcessEnvironment &environment, const QString &library, const QString &under,
               const QString &hold, const QString &log, const QString &what = QString());

} // namespace Shims
