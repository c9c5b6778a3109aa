#include "platform/text/FontFile.h"

#include "platform/text/FaceReading.h"
#include "platform/text/FtFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {
// A collection header may claim billions of faces; real ones hold a few hundred.
constexpr long s_maxFaces = 4096;
} // namespace

FontFile FontFile::read(const QString &path, qint64 wholeUpTo)
{
    FontFile file;
    file.m_path = path;
    QString error;
    std::unique_ptr<FtFace> first = FtFace::open(path, 0, &error, wholeUpTo);
    if (!first) {
        file.m_error = error;
        return file;
    }
    file.m_format = first->format();
    const long faceCount = std::clamp<long>(first->face()->num_faces, 1, s_maxFaces);
    file.m_bytes = first->bytes();

    for (long index = 0; index < faceCount; ++index) {
        std::unique_ptr<FtFace> face = index == 0         ? std::move(first)
                                       : file.m_bytes ? FtFace::open(file.m_bytes, index, &error)
                                                      : FtFace::open(path, index, &error);
        if (!face) {
            if (file.m_error.isEmpty())
                file.m_error = QStringLiteral("face %1: %2").arg(index).arg(error);
            continue;
        }
        if (!FT_IS_SFNT(face->face())) {
            if (file.m_error.isEmpty())
                file.m_error = QStringLiteral("face %1 is not an SFNT face").arg(index);
            continue;
        }
        const QList<FaceReading::NamedInstance> instances = FaceReading::namedInstances(*face);
        if (instances.isEmpty()) {
            file.m_descriptors.append(FaceReading::describe(*face, path, int(index), file.m_format, nullptr, 0));
            continue;
        }
        for (qsizetype i = 0; i < instances.size(); ++i)
            file.m_descriptors.append(
                FaceReading::describe(*face, path, int(index), file.m_format, &instances[i], int(i + 1)));
    }
    return file;
}

Font FontFile::openFont(const FontDescriptor &descriptor, double size, const VariationSettings &variations,
                        const FeatureSettings &features) const
{
    return Font::openFrom(descriptor, m_bytes, size, variations, features);
}
