// Settings writes:
//   bench defaults [--sets N]   N sets in a burst (1000) on a file-backed
//                               store, as a size drag or typing makes them:
//                               the cost of each set on the calling thread
//                               (median, 99th percentile, slowest), then the
//                               flush, and whether the file then holds the
//                               last values. The goal: a median under 20 µs.
#include "Bench.h"
#include "BenchFonts.h"

#include "platform/JsonFile.h"
#include "platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int benchDefaults(const QStringList &arguments)
{
    QStringList args = arguments;
    const int sets = BenchFonts::takeOption(args, QStringLiteral("--sets"), 1000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Fontlark/defaults.json"));
    std::unique_ptr<UserDefaults> defaults = UserDefaults::openFile(path);
    // A store of a realistic size: a few dozen preferences already there.
    for (int i = 0; i < 40; ++i)
        defaults->setString(QStringLiteral("preference%1").arg(i), QStringLiteral("value %1").arg(i));
    defaults->flush();

    std::vector<double> micros;
    micros.reserve(size_t(sets));
    double lastSize = 0;
    QString lastText;
    QElapsedTimer timer;
    for (int i = 0; i < sets; ++i) {
        // A size drag and a specimen edit, interleaved; the values are made
        // outside the timed part.
        const double size = 12 + i * 0.25;
        const QString text = QStringLiteral("The quick brown fox %1").arg(i);
        timer.start();
        if (i % 2 == 0)
            defaults->setDouble(QStringLiteral("previewSize2"), size);
        else
            defaults->setString(QStringLiteral("customText"), text);
        micros.push_back(timer.nsecsElapsed() / 1000.0);
        if (i % 2 == 0)
            lastSize = size;
        else
            lastText = text;
    }
    const double flushMs = Bench::timeMs([&] { defaults->flush(); });

    std::vector<double> sorted = micros;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double share) { return sorted[std::min(sorted.size() - 1, size_t(share * sorted.size()))]; };
    std::printf("%d sets in a burst: median %.2f µs, 99th percentile %.2f µs, slowest %.1f µs (goal: median < 20 µs)\n",
                sets, at(0.5), at(0.99), sorted.back());
    std::printf("flush: %.1f ms\n", flushMs);

    const JsonFile::ReadResult read = JsonFile::read(path, JsonFile::stateFileLimit);
    const QJsonObject onDisk = read.document.object();
    const bool ok = read.ok() && onDisk.value(QStringLiteral("previewSize2")).toDouble() == lastSize
                    && onDisk.value(QStringLiteral("customText")).toString() == lastText;
    std::printf("the file after the flush holds the last values: %s\n", ok ? "yes" : "NO");
    return ok ? 0 : 1;
}

} // namespace

FL_BENCH("defaults", "[--sets N]: main-thread cost of a settings set in a burst, then the flushed file", benchDefaults);
