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
    auto first = [this](auto &&qualifies) -> const FontRecord * {
        const auto it = std::find_if(faces.cbegin(), faces.cend(), qualifies);
        return it == faces.cend() ? nullptr : &*it;
    };
    if (const FontRecord *face = first([](const FontRecord &f) {
            return f.styleName.compare(QLatin1String("Regular"), Qt::CaseInsensitive) == 0;
        }))
        return face;
    if (const FontRecord *face = first([](const FontRecord &f) { return !f.isItalic && std::abs(f.weight) < 0.05; }))
        return face;
    if (const FontRecord *face = first([](const FontRecord &f) { return !f.isItalic; }))
        return face;
    return faces.isEmpty() ? nullptr : &faces.first();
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
