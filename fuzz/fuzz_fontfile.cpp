// libFuzzer entry point: reads a font from arbitrary bytes and exercises every
// reading path of the text engine (descriptors, names, traits, character set,
// glyph boxes and drawing, axes, the feature table and shaping), and reads
// the file into face records. Faces are opened the way reading opens them:
// from the bytes the file was read (or a web font decoded) into once.
#include "FuzzInput.h"
#include "fontfiles/FontRecord.h"
#include "platform/text/Font.h"
#include "platform/text/FontTag.h"

#include <QByteArray>
#include <QImage>
#include <QTransform>

#include <cstddef>
#include <cstdint>

namespace {

void exercise(const Font &font)
{
    if (!font.isValid())
        return;
    for (int id : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 25})
        (void)font.name(FontNameId(id));
    (void)font.traits();
    (void)font.tableTags();
    (void)font.table(FontTag::make('O', 'S', '/', '2'));
    const CharacterSet charset = font.characterSet();
    (void)charset.count();
    const QList<quint32> glyphs = font.glyphsForCharacters(u"anoecsbHNW.im\U0001F600");
    (void)font.advances(glyphs);
    QImage canvas(40, 48, QImage::Format_Grayscale8);
    canvas.fill(0);
    for (quint32 glyph : glyphs) {
        const GlyphBounds box = font.bounds(glyph);
        (void)font.glyphPath(glyph);
        if (box.isEmpty())
            continue;
        const double scale = 0.8 * std::min(48 / box.height(), 40 / box.width());
        QTransform t;
        t.translate(20, 24);
        t.scale(scale, -scale);
        t.translate(-box.midX(), -box.midY());
        font.drawGlyph(glyph, t, canvas);
    }
    (void)font.variationAxes();
    (void)font.metrics();
    const QList<FeatureType> table = font.featureTable();
    (void)font.shapeGlyphIds(QStringLiteral("office fi 1/2 Th \u0627\u0644\u0639"));
    int budget = 8;
    for (const FeatureType &type : table) {
        for (const FeatureSelector &selector : type.selectors) {
            if (budget-- <= 0)
                return;
            const Font featured = font.withSettings({}, {{type.identifier, {selector.identifier}}});
            (void)featured.shapeGlyphIds(QStringLiteral("abcfi"));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString path;
    const FontFile file = FuzzInput::read(data, size, &path);
    for (const FontDescriptor &descriptor : file.descriptors().mid(0, 4))
        exercise(file.openFont(descriptor, 16).withSettings({{FontTag::make('w', 'g', 'h', 't'), 650}}, {}));
    // Reading records measures every face: pitch, scripts and both style classes.
    if (!path.isEmpty())
        (void)FontRecord::read(path);
    return 0;
}
