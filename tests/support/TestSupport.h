// Helpers shared by the tests: where the generated fixture fonts are, and
// where a test may write. Every test binary runs under support/run-test.sh,
// which gives it fresh HOME and XDG folders.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

struct FontRecord;

namespace TestSupport {

// How long a test waits for work that takes moments on an idle machine: a
// busy machine, or a sanitizer build, may take many times as long, and only
// a failing test waits it out.
constexpr int waitMs = 30000;

// Empties the application's data folder once every write queued for it has
// landed: a write an earlier test queued (the measured substyle verdicts go
// to the pool) would otherwise bring its file back under the next test. The
// saves that failed are forgotten too, so none is made again later.
void clearAppFiles();

// Absolute path of a generated fixture font (tests/fixtures/make_fixtures.py).
QString fixture(const QString &name);

// The folder holding every generated fixture font.
QString fixturesDir();

// Absolute path of a file in the source tree, e.g. "resources/Substyles.json".
QString sourcePath(const QString &relative);

// A folder under the test's temporary root for files a person may look at
// after a run (rendered specimens); kept under build/test-output.
QString outputDir(const QString &area);

// Where to write the picture `name` (without ".png") of a view in `area`'s
// folder under outputDir(). A run at a device pixel ratio of 2 (under
// QT_SCALE_FACTOR=2) writes "<name>@2x.png" beside the others.
QString picturePath(const QString &area, const QString &name);

// The record of face `face` (in FontFile order) of a font file, with just
// what readers that take a record use: path, PostScript name and id. The
// PostScript name is empty when the file has no such face.
FontRecord faceRecord(const QString &path, int face = 0);

// Everything written to the file descriptor `fd` (standard output or
// standard error) while `work` runs.
QByteArray captureOutput(int fd, const std::function<void()> &work);
QByteArray captureStandardError(const std::function<void()> &work);

// Puts at `path` something a state file must never be taken for: "FIFO",
// "link to /dev/zero", "folder" (with a file inside) or "oversized" (a
// sparse regular file of 8 GB, which takes no room). False when it failed.
bool placeOddItem(const QString &path, const QString &kind);

// Replaces `path` by a file of `bytes`, written beside it and renamed over
// it, as a font editor saves. False when it failed.
bool saveOver(const QString &path, const QByteArray &bytes);
// The whole file at `path`; empty when it cannot be read.
QByteArray contents(const QString &path);
// What the process's descriptors lead to.
QStringList openFiles();
// The soft limit on open files lowered to `soft` (of a child: it stays so).
bool lowerFileLimit(unsigned long soft);

} // namespace TestSupport
