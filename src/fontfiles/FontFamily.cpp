#include "fontfiles/FontFamily.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

QDateTime FontFamily::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

FontRecord FontFamily::representative() const
{
    const FontRecord *face = representativeFace();
    return face ? *face : FontRecord();
}

const FontRecord *FontFamily::representativeFace() const
{
    // Faces that tie in the face order (mostly copies of one font in several
    // folders) come in whatever order the scan and the pooling of locations
    // delivered them, which changes from one start to the next; measured
    // substyles are filed under the representative's id, so a representative
    // that followed that order was measured again at every other start. The
    // criteria look only at fields the face order compares, so the faces
    // alike with the first that qualifies follow it and qualify too.
    auto alike = [](const FontRecord &a, const FontRecord &b) {
        return a.width == b.width && a.weight == b.weight && a.isItalic == b.isItalic && a.styleName == b.styleName;
    };
    auto first = [&](auto &&qualifies) -> const FontRecord * {
        auto it = std::find_if(faces.cbegin(), faces.cend(), qualifies);
        if (it == faces.cend())
            return nullptr;
        const FontRecord &found = *it;
        const FontRecord *chosen = &found;
        for (++it; it != faces.cend() && alike(*it, found); ++it) {
            if (it->id < chosen->id)
                chosen = &*it;
        }
        return chosen;
    };
    if (const FontRecord *face = first([](const FontRecord &f) {
            return f.styleName.compare(QLatin1String("Regular"), Qt::CaseInsensitive) == 0;
        }))
        return face;
    if (const FontRecord *face = first([](const FontRecord &f) { return !f.isItalic && std::abs(f.weight) < 0.05; }))
        return face;
    if (const FontRecord *face = first([](const FontRecord &f) { return !f.isItalic; }))
        return face;
    return first([](const FontRecord &) { return true; });
}

bool FontFamily::isVariable() const
{
    return std::any_of(faces.cbegin(), faces.cend(), [](const FontRecord &f) { return !f.axes.isEmpty(); });
}

QSet<Script> FontFamily::scripts() const
{
    QSet<Script> result;
    for (const FontRecord &face : faces)
        result.unite(face.scripts);
    return result;
}

License FontFamily::license() const
{
    if (faces.isEmpty())
        return License::unknown;
    License best = faces.first().license;
    for (const FontRecord &face : faces)
        best = std::min(best, face.license);
    return best;
}

StyleClass FontFamily::styleClass(StyleSource source) const
{
    const FontRecord face = representative();
    return source == StyleSource::smart ? face.styleSmart : face.styleFromFile;
}

size_t qHash(const FontFamily &family, size_t seed) noexcept
{
    return qHashMulti(seed, family.id, family.name, family.faces, family.newestFileDate);
}
