// FontActionsModel: what a family card's context menu offers, worked out
// afresh from the current state each time the menu opens: the families it
// acts on, the check marks of "Set Style" and "Add Substyle", which
// activation items show and which items are enabled. It also carries out the
// items that change more than one object (the style and substyle overrides
// with their library refresh). FontActionsMenu turns it into a QMenu.
//
// Targets: the card's own family alone, unless that card is selected; then
// every selected family of the browser's list, in the list's order (selected
// ids the browser does not show are left out).
//
// Main thread only.
#pragma once

#include "fontfiles/FontFamily.h"
#include "fontfiles/FontManager.h"
#include "styles/StyleClass.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class Library;

struct FontActionsModel
{
    // The activation items the targets' standing allows.
    enum class Activation {
        disableInstalled,   // every target installed: "Disable (Move Aside)"
        system,             // every target a system font: a disabled "Activate" and a note
        activateDeactivate, // otherwise: "Activate" and "Deactivate"
    };

    struct StyleEntry
    {
        StyleClass style;
        bool checked = false;
        bool operator==(const StyleEntry &) const = default;
    };
    struct TagEntry
    {
        QString tag;
        bool checked = false;
        bool operator==(const TagEntry &) const = default;
    };

    QList<FontFamily> targets;
    QList<StyleEntry> styles;
    QList<TagEntry> substyles;
    Activation activation = Activation::activateDeactivate;
    bool canDisable = false;
    bool canActivate = false;
    bool canDeactivate = false;
    bool canRemove = true;

    // The classes "Set Style" offers, in menu order (not the declaration order:
    // Script comes before Display, and Semi-serif and Uncategorized are left out).
    static const QList<StyleClass> &offeredStyles();
    // The note under the disabled "Activate" of system fonts.
    static QString systemNote();

    static QList<FontFamily> resolveTargets(const FontFamily &family, const QList<FontFamily> &families,
                                            const QSet<QString> &selected);
    static FontActionsModel make(const FontFamily &family, const QList<FontFamily> &families,
                                 const QSet<QString> &selected, const FontManager &manager, const Library &library);
    // The class a target counts with: the user's override, else its own class
    // from the library's style source.
    static StyleClass effectiveStyle(const FontFamily &family, const Library &library);

    // The targets' names, one a line, without a line break after the last.
    QString names() const;
    // The distinct font files of the targets, in first-seen order.
    QStringList files() const { return FontManager::uniqueURLs(targets); }

    // Stores `style` (none: "Automatic") as every target's override, then
    // refreshes the library once.
    void setStyle(std::optional<StyleClass> style, Library &library) const;
    // A checked tag is taken from every target; an unchecked one is given to
    // the targets that lack it. The resolver reports its own change.
    void toggleSubstyle(const TagEntry &entry, Library &library) const;
};
