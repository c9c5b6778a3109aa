#include "library/PreparedAnswers.h"

#include <QHash>

PreparedAnswers PreparedAnswers::of(const FamilyBuilder::Output &output, const SubstyleAnswers &answers)
{
    PreparedAnswers prepared;
    QSet<const FontRecord *> seen;
    auto add = [&](const QList<FontFamily> &families) {
        for (const FontFamily &family : families) {
            if (seen.contains(family.faces.constData()))
                continue;
            seen.insert(family.faces.constData());
            std::optional<std::optional<StyleClass>> style;
            if (answers.hasOverrides())
                style = answers.userStyleClass(family);
            prepared.families.append(Family{family, FamilyFacts::of(family), answers.tags(family), style});
        }
    };
    add(output.allFamilies);
    for (const QList<FontFamily> &families : output.familiesByScope)
        add(families);
    return prepared;
}
