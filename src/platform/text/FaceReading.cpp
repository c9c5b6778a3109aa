// Name, trait and design-space reading shared by FontFile (descriptors) and
// Font (names on demand). Names are decoded from FreeType's raw name records
// so Mac Roman names keep their accents.
#include "platform/text/FaceReading.h"

#include "platform/text/FontTag.h"
#include "platform/text/FtFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_IDS_H
#include <hb-ot.h>
#include <hb.h>

#include <array>
#include <cmath>

namespace {

constexpr std::array<char16_t, 128> s_macRomanHigh {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

QString decodeUtf16BE(const FT_Byte *data, FT_UInt length)
{
    QString text;
    text.reserve(int(length / 2));
    for (FT_UInt i = 0; i + 1 < length; i += 2)
        text.append(QChar(char16_t((data[i] << 8) | data[i + 1])));
    return text;
}

// Lower rank = preferred; -1 = not usable.
int nameRank(const FT_SfntName &n)
{
    if (n.platform_id == TT_PLATFORM_MICROSOFT
        && (n.encoding_id == TT_MS_ID_UNICODE_CS || n.encoding_id == TT_MS_ID_UCS_4 || n.encoding_id == TT_MS_ID_SYMBOL_CS)) {
        if (n.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES)
            return 0;
        if ((n.language_id & 0x3ff) == 0x09) // any English
            return 1;
        return 2;
    }
    if (n.platform_id == TT_PLATFORM_APPLE_UNICODE)
        return 3;
    if (n.platform_id == TT_PLATFORM_MACINTOSH && n.encoding_id == TT_MAC_ID_ROMAN && n.language_id == TT_MAC_LANGID_ENGLISH)
        return 4;
    return -1;
}

QString alphanumeric(const QString &text)
{
    QString kept;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            kept.append(c);
    }
    return kept;
}

} // namespace

QString FaceReading::decodeMacRoman(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        text.append(QChar(b < 0x80 ? char16_t(b) : s_macRomanHigh[b - 0x80]));
    }
    return text;
}

QString FaceReading::name(FtFace &ftFace, int nameId)
{
    FT_Face face = ftFace.face();
    if (!face || nameId < 0 || !FT_IS_SFNT(face))
        return {};
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    int bestRank = -1;
    FT_SfntName best {};
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName entry {};
        if (FT_Get_Sfnt_Name(face, i, &entry) != 0 || entry.name_id != FT_UShort(nameId))
            continue;
        const int rank = nameRank(entry);
        if (rank < 0 || (bestRank >= 0 && rank >= bestRank))
            continue;
        bestRank = rank;
        best = entry;
        if (rank == 0)
            break;
    }
    if (bestRank < 0 || !best.string)
        return {};
    if (best.platform_id == TT_PLATFORM_MACINTOSH)
        return decodeMacRoman(QByteArray(reinterpret_cast<const char *>(best.string), int(best.string_len)));
    return decodeUtf16BE(best.string, best.string_len);
}

QList<FontVariationAxis> FaceReading::axes(FtFace &face)
{
    QList<FontVariationAxis> result;
    hb_face_t *hb = face.hbFace();
    if (!hb || !hb_ot_var_has_data(hb))
        return result;
    unsigned count = hb_ot_var_get_axis_count(hb);
    if (count == 0 || count > 1024)
        return result;
    std::vector<hb_ot_var_axis_info_t> infos(count);
    hb_ot_var_get_axis_infos(hb, 0, &count, infos.data());
    result.reserve(int(count));
    for (unsigned i = 0; i < count; ++i) {
        FontVariationAxis axis;
        axis.tag = infos[i].tag;
        axis.minimum = infos[i].min_value;
        axis.defaultValue = infos[i].default_value;
        axis.maximum = infos[i].max_value;
        axis.hidden = infos[i].flags & HB_OT_VAR_AXIS_FLAG_HIDDEN;
        axis.name = name(face, int(infos[i].name_id));
        if (axis.name.trimmed().isEmpty())
            axis.name = QStringLiteral("Axis");
        result.append(axis);
    }
    return result;
}

QList<FaceReading::NamedInstance> FaceReading::namedInstances(FtFace &face)
{
    QList<NamedInstance> result;
    hb_face_t *hb = face.hbFace();
    if (!hb || !hb_ot_var_has_data(hb))
        return result;
    const unsigned axisCount = hb_ot_var_get_axis_count(hb);
    const unsigned count = hb_ot_var_get_named_instance_count(hb);
    if (axisCount == 0 || axisCount > 1024)
        return result;
    std::vector<hb_ot_var_axis_info_t> infos(axisCount);
    unsigned n = axisCount;
    hb_ot_var_get_axis_infos(hb, 0, &n, infos.data());
    std::vector<float> coords(axisCount);
    result.reserve(int(std::min(count, 4096u)));
    for (unsigned i = 0; i < count && i < 65536; ++i) {
        NamedInstance instance;
        const hb_ot_name_id_t sub = hb_ot_var_named_instance_get_subfamily_name_id(hb, i);
        const hb_ot_name_id_t ps = hb_ot_var_named_instance_get_postscript_name_id(hb, i);
        instance.subfamilyNameId = sub == HB_OT_NAME_ID_INVALID ? -1 : int(sub);
        instance.postScriptNameId = ps == HB_OT_NAME_ID_INVALID ? -1 : int(ps);
        unsigned coordCount = axisCount;
        std::fill(coords.begin(), coords.end(), 0.f);
        hb_ot_var_named_instance_get_design_coords(hb, i, &coordCount, coords.data());
        for (unsigned a = 0; a < n && a < coordCount; ++a) {
            if (std::isfinite(coords[a]))
                instance.coordinates.insert(infos[a].tag, double(coords[a]));
        }
        result.append(instance);
    }
    return result;
}

QString FaceReading::instancePostScriptName(FtFace &face, const QString &subfamily)
{
    QString prefix = name(face, int(FontNameId::VariationsPostScriptPrefix));
    if (prefix.isEmpty())
        prefix = name(face, int(FontNameId::TypographicFamily));
    if (prefix.isEmpty())
        prefix = name(face, int(FontNameId::Family));
    prefix = alphanumeric(prefix);
    const QString style = alphanumeric(subfamily);
    if (prefix.isEmpty())
        return {};
    return style.isEmpty() ? prefix : prefix + QLatin1Char('-') + style;
}

FontTraits FaceReading::traits(FtFace &ftFace, const NamedInstance *instance)
{
    FontTraits traits;
    FT_Face face = ftFace.face();
    if (!face)
        return traits;
    const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto *head = static_cast<const TT_Header *>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    const auto *post = static_cast<const TT_Postscript *>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));

    bool italic = false;
    bool bold = false;
    if (os2) {
        traits.weight = FontTraits::weightOfClass(os2->usWeightClass);
        traits.width = FontTraits::normalisedWidth(FontTraits::widthClassPercent(os2->usWidthClass));
        italic = os2->fsSelection & ((1u << 0) | (1u << 9)); // ITALIC or OBLIQUE
        bold = os2->fsSelection & (1u << 5);
    }
    if (head) {
        italic = italic || (head->Mac_Style & 0x2);
        bold = bold || (head->Mac_Style & 0x1);
    }
    if (instance) {
        const auto &c = instance->coordinates;
        const quint32 wght = FontTag::make('w', 'g', 'h', 't');
        const quint32 wdth = FontTag::make('w', 'd', 't', 'h');
        const quint32 ital = FontTag::make('i', 't', 'a', 'l');
        const quint32 slnt = FontTag::make('s', 'l', 'n', 't');
        if (c.contains(wght)) {
            traits.weight = FontTraits::normalisedWeight(c.value(wght));
            bold = c.value(wght) >= 700;
        }
        if (c.contains(wdth))
            traits.width = FontTraits::normalisedWidth(c.value(wdth));
        if (c.value(ital, 0) == 1 || c.value(slnt, 0) != 0)
            italic = true;
    }
    if (italic)
        traits.symbolic |= FontTraits::Italic;
    if (bold)
        traits.symbolic |= FontTraits::Bold;
    if (post && post->isFixedPitch)
        traits.symbolic |= FontTraits::Monospace;
    return traits;
}

FontDescriptor FaceReading::describe(FtFace &face, const QString &path, int faceIndex, FontFormat format,
                                     const NamedInstance *instance, int instanceIndex)
{
    FontDescriptor d;
    d.path = path;
    d.faceIndex = faceIndex;
    d.format = format;
    hb_face_t *hb = face.hbFace();
    d.isVariable = hb && hb_ot_var_has_data(hb) && hb_ot_var_get_axis_count(hb) > 0;

    d.familyName = name(face, int(FontNameId::TypographicFamily));
    if (d.familyName.isEmpty())
        d.familyName = name(face, int(FontNameId::Family));

    if (instance) {
        d.namedInstance = instanceIndex;
        d.variations = instance->coordinates;
        if (instance->subfamilyNameId >= 0)
            d.styleName = name(face, instance->subfamilyNameId);
        if (instance->postScriptNameId >= 0)
            d.postScriptName = name(face, instance->postScriptNameId);
        if (d.postScriptName.isEmpty())
            d.postScriptName = instancePostScriptName(face, d.styleName);
    } else {
        d.styleName = name(face, int(FontNameId::TypographicSubfamily));
        if (d.styleName.isEmpty())
            d.styleName = name(face, int(FontNameId::Subfamily));
        d.postScriptName = name(face, int(FontNameId::PostScript));
        if (d.postScriptName.isEmpty() && face.face()) {
            if (const char *ps = FT_Get_Postscript_Name(face.face()))
                d.postScriptName = QString::fromLatin1(ps);
        }
    }
    d.traits = traits(face, instance);
    return d;
}
