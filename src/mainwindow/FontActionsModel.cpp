#include "mainwindow/FontActionsModel.h"

#include "library/Library.h"
#include "platform/DataPaths.h"
#include "styles/SubstyleResolver.h"

#include <algorithm>

const QList<StyleClass> &FontActionsModel::offeredStyles()
{
    static const QList<StyleClass> styles{StyleClass::sans, StyleClass::serif,  StyleClass::slab, StyleClass::mono,
                                          StyleClass::script, StyleClass::display, StyleClass::icons};
    return styles;
}

QString FontActionsModel::systemNote()
{
    return QStringLiteral("The system keeps these; they cannot be switched off.");
}

QList<FontFamily> FontActionsModel::resolveTargets(const FontFamily &family, const QList<FontFamily> &families,
                                                   const QSet<QString> &selected)
{
    if (!selected.contains(family.id))
        return {family};
    QList<FontFamily> targets;
    for (const FontFamily &f : families) {
        if (selected.contains(f.id))
            targets.append(f);
    }
    return targets;
}

StyleClass FontActionsModel::effectiveStyle(const FontFamily &family, const Library &library)
{
    if (const auto user = library.substyleResolver()->userStyleClass(family))
        return *user;
    return family.styleClass(library.styleSource());
}

FontActionsModel FontActionsModel::make(const FontFamily &family, const QList<FontFamily> &families,
                                        const QSet<QString> &selected, const FontManager &manager,
                                        const Library &library)
{
    FontActionsModel model;
    model.targets = resolveTargets(family, families, selected);
    const QList<FontFamily> &targets = model.targets;

    QList<StyleClass> classes;
    classes.reserve(targets.size());
    for (const FontFamily &f : targets)
        classes.append(effectiveStyle(f, library));
    for (const StyleClass style : offeredStyles()) {
        const bool all = !classes.isEmpty() && std::all_of(classes.cbegin(), classes.cend(),
                                                           [style](StyleClass c) { return c == style; });
        model.styles.append({style, all});
    }

    QList<QSet<QString>> tags;
    tags.reserve(targets.size());
    const SubstyleResolver &resolver = *library.substyleResolver();
    for (const FontFamily &f : targets)
        tags.append(resolver.tags(f));
    for (const QString &tag : library.substyleVocabulary()) {
        const bool all = !tags.isEmpty() && std::all_of(tags.cbegin(), tags.cend(),
                                                        [&tag](const QSet<QString> &t) { return t.contains(tag); });
        model.substyles.append({tag, all});
    }

    bool allInstalled = !targets.isEmpty(), allSystem = !targets.isEmpty();
    for (const FontFamily &f : targets) {
        const FontManager::State state = manager.state(f);
        allInstalled &= state == FontManager::State::installed;
        allSystem &= state == FontManager::State::system;
        model.canActivate |= state == FontManager::State::inactive || state == FontManager::State::partial;
        model.canDeactivate |= state == FontManager::State::active || state == FontManager::State::partial;
    }
    if (allInstalled) {
        model.activation = Activation::disableInstalled;
        const QString userFolder = FontManager::userFontFolder();
        model.canDisable = std::any_of(targets.cbegin(), targets.cend(), [&userFolder](const FontFamily &f) {
            return std::any_of(f.faces.cbegin(), f.faces.cend(), [&userFolder](const FontRecord &face) {
                return DataPaths::isUnder(face.url, userFolder);
            });
        });
    } else if (allSystem) {
        model.activation = Activation::system;
    }
    if (allInstalled || allSystem)
        model.canActivate = model.canDeactivate = false;
    model.canRemove = !allSystem;
    return model;
}

QString FontActionsModel::names() const
{
    QStringList names;
    names.reserve(targets.size());
    for (const FontFamily &f : targets)
        names.append(f.name);
    return names.join(QLatin1Char('\n'));
}

void FontActionsModel::setStyle(std::optional<StyleClass> style, Library &library) const
{
    library.substyleResolver()->userSetStyle(style, targets);
    library.refreshFacets();
    library.refreshVisible();
}

void FontActionsModel::toggleSubstyle(const TagEntry &entry, Library &library) const
{
    SubstyleResolver &resolver = *library.substyleResolver();
    if (entry.checked) {
        resolver.userToggle(entry.tag, targets);
        return;
    }
    QList<FontFamily> lacking;
    for (const FontFamily &f : targets) {
        if (!resolver.tags(f).contains(entry.tag))
            lacking.append(f);
    }
    if (!lacking.isEmpty())
        resolver.userToggle(entry.tag, lacking);
}
