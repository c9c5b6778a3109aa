// PreparedAnswers: what the library's queries ask of every family of a new
// build (its facts, its substyle tags, the class the user forced on it),
// worked out in the build's background task. The main thread files them in
// its caches before it refreshes the counts, facets and visible list, which
// then only look them up: at tens of thousands of faces, working them out
// there held the main thread for far longer than a frame.
//
// A plain value; made on any thread, filed on the main thread.
#pragma once

#include "fontfiles/FontFamily.h"
#include "library/FamilyBuilder.h"
#include "library/FamilyFacts.h"
#include "styles/StyleClass.h"
#include "styles/SubstyleAnswers.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct PreparedAnswers
{
    struct Family
    {
        // Holds the family's faces, which the caches file the answers under.
        FontFamily family;
        FamilyFacts facts;
        QSet<QString> tags;
        // Outer: whether it was asked (only when the user forced any class).
        std::optional<std::optional<StyleClass>> style;
    };
    // Each distinct family of the build once: the pooled list's and every
    // location's (a location's family is often the pooled one itself).
    QList<Family> families;

    static PreparedAnswers of(const FamilyBuilder::Output &output, const SubstyleAnswers &answers);
};
