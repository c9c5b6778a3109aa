// Shared by the fuzz targets: the input goes into a file, since the readers
// under test open font files by path, and is read as a font file.
#pragma once

#include "platform/text/FontFile.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace FuzzInput {

// Writes the input to one file per fuzzing process, in a private folder, and
// returns its path; an empty string when it cannot be written, and for an
// input over 1 MB (no font reader needs more to show its faults).
inline QString write(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return {};
    static const QString path = [] {
        QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (dir.isEmpty())
            dir = QDir::tempPath();
        return dir + QStringLiteral("/fontlark-fuzz-%1.font").arg(::getpid());
    }();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

// The input read as a font file, its path (from write()) in `path`; a file
// with no faces when it cannot be written.
inline FontFile read(const uint8_t *data, size_t size, QString *path = nullptr)
{
    const QString written = write(data, size);
    if (path)
        *path = written;
    return FontFile::read(written);
}

} // namespace FuzzInput
