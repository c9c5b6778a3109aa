#include "platform/text/FontFile.h"

#include "platform/text/FaceReading.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {
// A collection header may claim billions of faces; real ones hold a few hundred.
constexpr long s_maxFaces = 4096;
} // namespace

template <typename Open>
FontFile FontFile::describe(const QString &path, FontFormat format, std::unique_ptr<FtFace> first,
                            const QString &error, Open open)
{
    if (!first)
        return failed(path, error);
    FontFile file;
    file.m_path = path;
    file.m_format = format;
    const long faceCount = std::clamp<long>(first->face()->num_faces, 1, s_maxFaces);
    file.m_source = first->source();

    for (long index = 0; index < faceCount; ++index) {
        QString why;
        std::unique_ptr<FtFace> face = index == 0 ? std::move(first) : open(file.m_source, index, &why);
        if (!face) {
            if (file.m_error.isEmpty())
                file.m_error = QStringLiteral("face %1: %2").arg(index).arg(why);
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

FontFile FontFile::read(const QString &path, qint64 wholeUpTo)
{
    QString error;
    std::unique_ptr<FtFace> first = FtFace::open(path, 0, &error, wholeUpTo);
    const FontFormat format = first ? first->format() : FontFormat::Unknown;
    return describe(path, format, std::move(first), error, [&path](const FaceSource &source, long index, QString *why) {
        return FtFace::open(source, path, index, why);
    });
}

FontFile FontFile::readInPlace(const OpenFontFile::Ptr &opened)
{
    QString error;
    std::unique_ptr<FtFace> first = FtFace::open(opened, 0, &error);
    return describe(opened->path(), opened->format(), std::move(first), error, [&opened](const FaceSource &, long index, QString *why) {
        return FtFace::open(opened, index, why);
    });
}

FontFile FontFile::readBytes(const QString &path, FontFormat format, const std::shared_ptr<const QByteArray> &bytes,
                             const OpenFontFile::Version &version)
{
    QString error;
    const FaceSource source {bytes, nullptr, version, nullptr};
    std::unique_ptr<FtFace> first = FtFace::open(source, path, 0, &error);
    return describe(path, format, std::move(first), error, [&](const FaceSource &, long index, QString *why) {
        return FtFace::open(source, path, index, why);
    });
}

FontFile FontFile::failed(const QString &path, const QString &error, bool passing)
{
    FontFile file;
    file.m_path = path;
    file.m_error = error;
    file.m_passing = passing;
    return file;
}

Font FontFile::openFont(const FontDescriptor &descriptor, double size, const VariationSettings &variations,
                        const FeatureSettings &features) const
{
    FaceSource source = m_source;
    source.owner = weak_from_this().lock();
    return Font::openFrom(descriptor, source, size, variations, features);
}
