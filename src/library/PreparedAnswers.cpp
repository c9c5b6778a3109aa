#include "library/PreparedAnswers.h"

#include "platform/Tasks.h"

#include <QHash>

PreparedAnswers PreparedAnswers::of(const FamilyBuilder::Output &output, const SubstyleAnswers &answers)
{
    PreparedAnswers prepared;
    QSet<const FontRecord *> seen;
    qsizetype faces = 0;
    auto add = [&](const QList<FontFamily> &families) {
        for (const FontFamily &family : families) {
            if (seen.contains(family.faces.constData()))
                continue;
            seen.insert(family.faces.constData());
            prepared.families.append(Family{family, {}, {}, {}});
            faces += family.faces.size();
        }
    };
    add(output.allFamilies);
    for (const QList<FontFamily> &families : output.familiesByScope)
        add(families);
    // Each family's answers walk all its faces, whose texts lie all over
    // memory after a scan: a few threads share the families.
    Family *const families = prepared.families.data();
    Tasks::share(prepared.families.size(), FamilyBuilder::helpersFor(faces), [families, &answers](qsizetype i) {
        Family &answer = families[i];
        if (answers.hasOverrides())
            answer.style = answers.userStyleClass(answer.family);
        answer.facts = FamilyFacts::of(answer.family);
        answer.tags = answers.tags(answer.family);
    });
    return prepared;
}
