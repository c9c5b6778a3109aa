// libFuzzer entry point for the colour-glyph readers: our own parsers of the
// COLR/CPAL layers and of the sbix and CBDT/CBLC bitmaps, fed with the tables
// of a font read from arbitrary bytes (seeded with the colour fixtures, so
// mutations land in those tables). Every glyph of the first faces is asked
// for its layers and its bitmap at small, exact and large sizes.
#include "FuzzInput.h"
#include "platform/text/Font.h"
#include "platform/text/FontTag.h"
#include "specimen/ColourGlyphs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FontFile file = FuzzInput::read(data, size);
    for (const FontDescriptor &descriptor : file.descriptors().mid(0, 2)) {
        const Font font = file.openFont(descriptor, 16);
        if (!font.isValid())
            continue;
        // Built from the tables directly: ColourGlyphs::of() keeps readers per
        // face, and every input here is the same file name.
        const ColourGlyphs reader(font.table(FontTag::make('C', 'O', 'L', 'R')),
                                  font.table(FontTag::make('C', 'P', 'A', 'L')),
                                  font.table(FontTag::make('s', 'b', 'i', 'x')), font.glyphCount(),
                                  font.table(FontTag::make('C', 'B', 'L', 'C')),
                                  font.table(FontTag::make('C', 'B', 'D', 'T')));
        if (reader.isEmpty())
            continue;
        // Past the last glyph too: a table may name glyphs the face lacks.
        const quint32 glyphs = quint32(std::min(font.glyphCount(), 64)) + 2;
        for (quint32 glyph = 0; glyph < glyphs; ++glyph) {
            (void)reader.layers(glyph);
            for (qreal points : {9.0, 64.0, 300.0})
                (void)reader.bitmap(glyph, points);
        }
        (void)reader.layers(0xFFFF);
        (void)reader.bitmap(0xFFFFFFFF, 16);
    }
    return 0;
}
