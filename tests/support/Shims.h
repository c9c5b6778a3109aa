// The environment of a child process that runs under one of the tests'
// LD_PRELOAD shims (tests/support/shims), whose library path each target is
// given at build time.
#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace Shims {

// Preloads `library` into the children started with `environment`.
void preload(QProcessEnvironment &environment, const QString &library);

// Preloads the slow-open shim `library`, which holds every call below
// `under` while the file `hold` exists, of the kind `what` names ("files",
// "everything"; empty: opens), and writes each path it held to `log`.
void holdBelow(QProcessEnvironment &environment, const QString &library, const QString &under,
               const QString &hold, const QString &log, const QString &what = QString());

// Makes the folder "Share" under `root` a share to the children started
// with `environment` (the slow-open shim `library` says it is NFS) whose
// opens hang while the file named by `holdFile()` exists, and returns it.
QString shareUnder(QProcessEnvironment &environment, const QString &library, const QString &root);
// What holds that share: the file whose existence makes its opens hang.
QString holdFile(const QString &root);

// Runs the test function `function` of this test binary in a child process
// with `environment`, and `output` gets what it printed; true when it passed.
// A child still running after three minutes is killed; `cleanUp` runs
// either way once it has ended or been killed (let a held share go).
bool runTestFunction(const QProcessEnvironment &environment, const QString &function, QString *output,
                     const std::function<void()> &cleanUp = {});

} // namespace Shims
