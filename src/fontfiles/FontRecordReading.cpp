// Reading a font file into FontRecords: one text-engine font per face at 16
// points, and every measurement of that face made on it.
#include "fontfiles/FontRecord.h"

#include "fontfiles/SharedStrings.h"
#include "platform/Tasks.h"
#include "platform/text/Font.h"
#include "platform/text/FontFile.h"
#include "styles/StyleClassifier.h"

#include <QHash>
#include <QPromise>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

constexpr double s_readingSize = 16;

// The named instances of a face share its character map, so its scripts are
// worked out once per face index.
using ScriptsByFace = QHash<int, QSet<Script>>;

std::optional<FontRecord> readFace(const FontFile &file, const FontDescriptor &descriptor, ScriptsByFace &scripts)
{
    if (descriptor.postScriptName.isEmpty())
        return std::nullopt;
    const QString &path = file.path();
    const Font font = file.openFont(descriptor, s_readingSize);
    if (!font.isValid())
        return std::nullopt;

    FontRecord record;
    record.postScriptName = descriptor.postScriptName;
    record.familyName = descriptor.familyName.isEmpty() ? record.postScriptName : descriptor.familyName;
    record.styleName = descriptor.styleName.isEmpty() ? QStringLiteral("Regular") : descriptor.styleName;
    const FontTraits &traits = descriptor.traits;

    record.designer = font.name(FontNameId::Designer).trimmed();
    const QString licenseText = font.name(FontNameId::License);
    const QString copyright = font.name(FontNameId::Copyright);
    record.license = License::detect(licenseText, copyright, record.familyName, record.styleName);

    record.id = FontRecord::makeId(path, record.postScriptName);
    // The name is the end of the id: one copy of it per face, not two.
    record.postScriptName = SharedStrings::tail(record.id, path.size() + 1);
    record.url = path;
    record.axes = VariationAxis::read(font);
    const auto known = scripts.constFind(descriptor.faceIndex);
    record.scripts = known != scripts.constEnd() ? *known : Script::supported(font.characterSet());
    scripts.insert(descriptor.faceIndex, record.scripts);

    // A weight trait of exactly 0 says as little as none: the name decides.
    const std::optional<double> weight = FontRecord::finite(traits.weight);
    record.weight = weight && *weight != 0 ? *weight : FontRecord::weightFromName(record.styleName);
    record.width = FontRecord::finite(traits.width).value_or(0);
    record.isItalic = traits.isItalic() || FontRecord::nameSaysItalic(record.styleName);
    // Measured: the post table's fixed-pitch flag is often wrong.
    record.isFixedPitch = FontRecord::measuredFixedPitch(font);

    record.styleFromFile = StyleClassifier::fromFile(font);
    record.styleSmart = StyleClassifier::smart(font);
    SharedStrings::share(record);
    return record;
}

} // namespace

QList<FontRecord> FontRecord::read(const QString &path)
{
    QList<FontRecord> records;
    // A name that is not UTF-8 cannot survive the record's id and the cache.
    if (!isRepresentablePath(path))
        return records;
    const FontFile file = FontFile::read(path);
    ScriptsByFace scripts;
    for (const FontDescriptor &descriptor : file.descriptors()) {
        if (std::optional<FontRecord> record = readFace(file, descriptor, scripts))
            records.append(std::move(*record));
    }
    if (records.isEmpty() && !file.isOk() && qEnvironmentVariableIsSet("FL_SCAN_LOG")) {
        const QByteArray line = "SCAN unreadable " + path.toUtf8() + ": " + file.error().toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
    return records;
}

double FontRecord::weightFromName(const QString &styleName)
{
    // Order matters: longer words that contain shorter ones come first.
    static const std::array<std::pair<QLatin1String, double>, 19> s_words = {{
        {QLatin1String("hairline"), -0.8},
        {QLatin1String("thin"), -0.6},
        {QLatin1String("extralight"), -0.5},
        {QLatin1String("ultralight"), -0.5},
        {QLatin1String("light"), -0.4},
        {QLatin1String("book"), -0.1},
        {QLatin1String("regular"), 0},
        {QLatin1String("normal"), 0},
        {QLatin1String("text"), 0.05},
        {QLatin1String("medium"), 0.23},
        {QLatin1String("semibold"), 0.3},
        {QLatin1String("demibold"), 0.3},
        {QLatin1String("extrabold"), 0.5},
        {QLatin1String("ultrabold"), 0.5},
        {QLatin1String("bold"), 0.4},
        {QLatin1String("heavy"), 0.56},
        {QLatin1String("ultra"), 0.56},
        {QLatin1String("black"), 0.62},
        {QLatin1String("fat"), 0.7},
    }};
    const QString name = styleName.toLower();
    for (const auto &[word, weight] : s_words)
        if (name.contains(word))
            return weight;
    return 0;
}

bool FontRecord::nameSaysItalic(const QString &styleName)
{
    const QString name = styleName.toLower();
    return name.contains(QLatin1String("italic")) || name.contains(QLatin1String("oblique"));
}

bool FontRecord::measuredFixedPitch(const Font &font)
{
    // Advances are font units times size / units per em; an exact 0.1-point
    // difference must stay a difference despite that product's rounding.
    constexpr double tolerance = 0.1 - 1e-9;
    const QList<quint32> glyphs = font.glyphsForCharacters(u"imW.");
    if (glyphs.size() != 4 || glyphs.contains(0u))
        return false;
    const QList<double> advances = font.advances(glyphs);
    if (advances.size() != 4 || !(advances[0] > 0))
        return false;
    return std::all_of(advances.cbegin(), advances.cend(),
                       [&](double advance) { return std::abs(advance - advances[0]) < tolerance; });
}

std::optional<double> FontRecord::finite(const std::optional<double> &value)
{
    if (value && std::isfinite(*value))
        return value;
    return std::nullopt;
}

QFuture<QMap<quint32, QList<double>>> FontRecord::namedInstanceStops(const QString &path)
{
    using Stops = QMap<quint32, QList<double>>;
    auto promise = std::make_shared<QPromise<Stops>>();
    QFuture<Stops> future = promise->future();
    promise->start();
    Tasks::start(TaskPriority::UserInitiated, [promise, path] {
        QMap<quint32, QSet<double>> values;
        const FontFile file = FontFile::read(path);
        for (const FontDescriptor &descriptor : file.descriptors())
            for (auto it = descriptor.variations.cbegin(); it != descriptor.variations.cend(); ++it)
                if (std::isfinite(it.value()))
                    values[it.key()].insert(it.value());
        Stops stops;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            QList<double> sorted(it.value().cbegin(), it.value().cend());
            std::sort(sorted.begin(), sorted.end());
            stops.insert(it.key(), sorted);
        }
        promise->addResult(stops);
        promise->finish();
    });
    return future;
}
