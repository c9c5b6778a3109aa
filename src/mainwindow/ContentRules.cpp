/*
 * Derives the main window's text and choices from library data without touching widgets. It covers
 * the title for a sidebar selection, the family count, the kind filter over the visible families,
 * the fallback for a selection whose row is hidden, a new collection's starting point, and the
 * size a pinch gives. Each function reads only its arguments, plus the locale for counts, so
 * callers may use them in any order.
 */
#include "mainwindow/ContentRules.h"

#include "preferences/SpecimenSize.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace ContentRules {

namespace {

QString lastComponent(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

QString title(const SidebarSelection &selection, const QList<FontSource> &sources,
              const QList<SmartCollection> &collections)
{
    using Kind = SidebarSelection::Kind;
    switch (selection.kind()) {
    case Kind::all: return QStringLiteral("All Fonts");
    case Kind::starred: return QStringLiteral("Starred");
    case Kind::duplicates: return QStringLiteral("Duplicates");
    case Kind::builtIn:
        // Each built-in location names itself. A value outside the three breaks out and ends on
        // All Fonts at the bottom.
        switch (selection.builtInLocation().value()) {
        case BuiltInLibrary::system: return QStringLiteral("System");
        case BuiltInLibrary::installed: return QStringLiteral("Installed");
        case BuiltInLibrary::quillbin: return QStringLiteral("Quillbin");
        }
        break;
    case Kind::source:
        // A source is named after the last component of its path. An id no longer among the
        // sources gets the generic Fonts.
        for (const FontSource &source : sources)
            if (source.id == selection.uuid())
                return lastComponent(source.url);
        return QStringLiteral("Fonts");
    case Kind::subfolder: return lastComponent(selection.text());
    case Kind::language: return selection.script().label();
    case Kind::designer: return selection.text();
    case Kind::license: return selection.licenseValue().label();
    case Kind::style: return selection.styleClass().label();
    case Kind::smart:
        // A smart collection is named by its id. One that has been deleted gets the generic Smart
        // Collection.
        for (const SmartCollection &collection : collections)
            if (collection.id == selection.uuid())
                return collection.name;
        return QStringLiteral("Smart Collection");
    }
    return QStringLiteral("All Fonts");
}

QString familyCount(qsizetype count)
{
    if (count == 1)
        return QStringLiteral("1 family");
    // Counts other than one are grouped in the user's locale, so 1200 reads "1,200 families" in
    // English and 0 reads "0 families".
    return QLocale().toString(qint64(count)) + QStringLiteral(" families");
}

bool passes(const FontFamily &family, const ViewOptions::Kind &kind)
{
    using Case = ViewOptions::Kind::Case;
    // A face is variable when it has axes. A mixed family passes variable but not static, and a
    // family with no faces passes static and fails variable.
    const auto hasAxes = [](const FontRecord &face) { return !face.axes.isEmpty(); };
    switch (kind.kase()) {
    case Case::all: return true;
    case Case::variable: return std::any_of(family.faces.begin(), family.faces.end(), hasAxes);
    case Case::staticFaces: return std::none_of(family.faces.begin(), family.faces.end(), hasAxes);
    case Case::format: {
        const QString name = kind.formatName();
        return std::any_of(family.faces.begin(), family.faces.end(), [&name](const FontRecord &face) {
            // The check compares the file's uppercased suffix with the format name, so a face at
            // a.otf matches a format name of OTF.
            return QFileInfo(face.url).suffix().toUpper() == name;
        });
    }
    }
    return true;
}

QList<FontFamily> familiesShown(const QList<FontFamily> &visible, const ViewOptions::Kind &kind)
{
    if (kind.kase() == ViewOptions::Kind::Case::all)
        return visible; // shared, not copied
    QList<FontFamily> shown;
    for (const FontFamily &family : visible)
        if (passes(family, kind))
            shown.append(family);
    return shown;
}

std::optional<SidebarSelection> strandedSelection(const SidebarSelection &selection, const ViewOptions &options)
{
    using Kind = SidebarSelection::Kind;
    bool hidden = false;
    // Only built-in, starred and duplicates rows can be hidden by the options. A source,
    // collection or facet selection always stays.
    switch (selection.kind()) {
    case Kind::builtIn: hidden = !options.shows(selection.builtInLocation()); break;
    case Kind::starred: hidden = !options.showsStarred(); break;
    case Kind::duplicates: hidden = !options.showsDuplicates(); break;
    default: break;
    }
    if (!hidden)
        return std::nullopt;
    // A hidden row sends the selection back to All Fonts.
    return SidebarSelection::all();
}

SmartCollection newCollectionTemplate()
{
    SmartCollection collection;
    collection.name = QStringLiteral("Untitled");
    collection.matchesAll = true;
    SmartCollection::Rule rule;
    rule.field = SmartCollection::Rule::Field::familyName;
    rule.comparison = SmartCollection::Rule::Comparison::contains;
    rule.script = Script::cyrillic;
    rule.flag = true;
    collection.rules = {rule};
    return collection;
}

double pinchedSpecimenSize(double baseSize, double factor)
{
    // Rounding comes before clamping, so base 24 with factor 1.5 gives 36. A NaN product gives the
    // minimum, and anything beyond the range ends on its nearer bound.
    const double size = std::round(baseSize * factor);
    if (std::isnan(size))
        return SpecimenSize::minimum;
    return std::clamp(size, SpecimenSize::minimum, SpecimenSize::maximum);
}

} // namespace ContentRules
