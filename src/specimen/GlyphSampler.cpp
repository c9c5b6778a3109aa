#include "GlyphSampler.h"

#include "fontfiles/FontRecord.h"
#include "platform/text/Font.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace {

// Where icon faces put their glyphs first, ordinary Latin last.
constexpr std::pair<char32_t, char32_t> SampleRanges[] = {
    {0xE000, 0xF8FF},   // Private Use Area
    {0xF0000, 0xF05FF}, // the start of Supplementary Private Use Area-A
    {0x2190, 0x2BFF},   // Arrows ... Miscellaneous Symbols and Arrows
    {0x1F300, 0x1FAFF}, // Miscellaneous Symbols and Pictographs ... Symbols and Pictographs Extended-A
    {0x0021, 0x007E},   // printable ASCII without the space
    {0x00A1, 0x024F},   // Latin-1 Supplement from U+00A1 ... Latin Extended-B
};

// A record's sample and the face as read that it was taken from: a file
// saved over under the same names may cover other characters.
struct Sample
{
    QString faceKey;
    QString characters;
};

QMutex s_mutex;
QHash<QString, Sample> s_samples; // by record id

} // namespace

namespace GlyphSampler {

QString sample(const FontRecord &record, const Font &font, int limit)
{
    const QString faceKey = font.faceKey();
    {
        QMutexLocker lock(&s_mutex);
        const auto it = s_samples.constFind(record.id);
        if (it != s_samples.constEnd() && it->faceKey == faceKey)
            return it->characters;
    }
    const CharacterSet coverage = font.characterSet();
    QStringList characters;
    for (const auto &[first, last] : SampleRanges) {
        for (char32_t c = first; c <= last && characters.size() < limit; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            if (coverage.contains(c))
                characters.append(QString::fromUcs4(&c, 1));
        }
    }
    const QString joined = characters.join(QLatin1Char(' '));
    QMutexLocker lock(&s_mutex);
    const auto it = s_samples.constFind(record.id);
    if (it != s_samples.constEnd() && it->faceKey == faceKey)
        return it->characters; // another thread answered first
    s_samples.insert(record.id, Sample{faceKey, joined});
    return joined;
}

} // namespace GlyphSampler
