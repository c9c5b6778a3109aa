// SidebarRow: one line of the source sidebar as the list shows it: a group
// header, a location (All Fonts, a built-in location, Starred, Duplicates),
// an added folder, a subfolder or a smart collection. Everything the
// delegate paints and the view hit-tests is worked out when the rows are
// built, so painting reads only these strings and numbers.
// A plain value; any thread.
#pragma once

#include "library/SidebarSelection.h"

#include <QString>
#include <QUuid>

#include <optional>

struct SidebarRow
{
    enum class Kind { header, location, folder, subfolder, collection };
    // What sits at the row's end.
    enum class Trailing { none, count, spinner, warning };
    // The disclosure chevron of a header or a folder with subfolders.
    enum class Chevron { none, closed, open };

    Kind kind = Kind::location;
    // The row's identity from one build to the next (unique within a build).
    QString key;
    // What a click selects; none for headers.
    std::optional<SidebarSelection> tag;
    // The text shown, on one line (line breaks and other controls made spaces).
    QString label;
    QString symbol;
    // Plain text; empty for none. The label's, the warning's and the chevron's.
    QString tooltip;
    QString warningTooltip;
    QString chevronTooltip;
    Trailing trailing = Trailing::none;
    int count = 0;
    Chevron chevron = Chevron::none;
    // Subfolders: 1 below an added folder, one more per level. 0 otherwise.
    int depth = 0;
    // A missing folder: drawn at half opacity.
    bool dimmed = false;
    // The folder's path (added folders and subfolders): what the chevron
    // toggles and what the menus reveal. (A header's group is its label.)
    QString path;
    // The added folder's or the collection's id.
    QUuid id;

    bool selectable() const { return tag.has_value(); }
    bool operator==(const SidebarRow &) const = default;
};
