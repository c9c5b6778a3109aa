/*
 * Works out the context menu's state from the clicked family, the browser's list and the
 * selection. resolveTargets picks the families. make() then finds the style every target shares,
 * the tags every target has, and, from FontManager states, which activation items show and which
 * are enabled. setStyle and toggleSubstyle later act on the stored targets through the library's
 * SubstyleResolver.
 */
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
    // An unselected card acts on itself alone even while others are selected: with {a, b}
    // selected, a click on c gives [c].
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

    // A check mark needs every target to agree: stop at the first that does not.
    std::optional<StyleClass> common;
    for (const FontFamily &f : targets) {
        const StyleClass style = effectiveStyle(f, library);
        // A target whose class the menu leaves out clears every check mark, and so does any
        // disagreement between targets.
        if (!offeredStyles().contains(style) || (common && *common != style)) {
            common.reset();
            break;
        }
        common = style;
    }
    // When the targets are empty the loop above never runs, `common` stays unset, and nothing is
    // checked.
    for (const StyleClass style : offeredStyles())
        model.styles.append({style, common == style});

    const SubstyleResolver &resolver = *library.substyleResolver();
    QSet<QString> shared;
    // Intersects every target's tags: {bold, rounded} and {rounded} leave {rounded}. The loop
    // stops once the set is empty, because further intersections cannot add tags back.
    for (int i = 0; i < targets.size(); ++i) {
        if (i == 0)
            shared = resolver.tags(targets.at(i));
        else
            shared.intersect(resolver.tags(targets.at(i)));
        if (shared.isEmpty())
            break;
    }
    // Entries follow the library's vocabulary order, and shared tags outside the vocabulary get no
    // entry.
    for (const QString &tag : library.substyleVocabulary())
        model.substyles.append({tag, shared.contains(tag)});

    // Both flags start true only for a non-empty list, so empty targets fall back to the
    // Activate/Deactivate layout.
    bool allInstalled = !targets.isEmpty(), allSystem = !targets.isEmpty();
    for (const FontFamily &f : targets) {
        const FontManager::State state = manager.state(f);
        allInstalled &= state == FontManager::State::installed;
        allSystem &= state == FontManager::State::system;
        model.canActivate |= state == FontManager::State::inactive || state == FontManager::State::partial;
        model.canDeactivate |= state == FontManager::State::active || state == FontManager::State::partial;
        // Nothing later can change the items.
        if (!allInstalled && !allSystem && model.canActivate && model.canDeactivate)
            break;
    }
    // With two installed targets, one of them with a face under the user font folder, Disable
    // shows and is enabled. If neither has such a face, it shows greyed out.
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
    // The two special layouts have no Activate or Deactivate items, so those flags are cleared.
    if (allInstalled || allSystem)
        model.canActivate = model.canDeactivate = false;
    // Remove is disabled only when every target is a system font; empty targets leave it enabled.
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
    // A checked entry means every target has the tag, so the toggle goes to all of them. An
    // unchecked entry goes only to the targets lacking the tag, so those that already have it keep
    // it.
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
