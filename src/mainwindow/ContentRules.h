// ContentRules: the main window's decisions that need no widgets: the
// window's title and subtitle, which families the browser shows, the sidebar
// selection that a hidden row leaves stranded, the template of a new smart
// collection and the specimen size a pinch makes.
// Pure functions; any thread.
#pragma once

#include "fontfiles/FontFamily.h"
#include "library/FontSource.h"
#include "library/SidebarSelection.h"
#include "library/SmartCollection.h"
#include "preferences/ViewOptions.h"

#include <QList>
#include <QString>

#include <optional>

namespace ContentRules {

// The window title for the sidebar selection.
QString title(const SidebarSelection &selection, const QList<FontSource> &sources,
              const QList<SmartCollection> &collections);

// "1 family", else the count in the user's locale (grouped) and " families".
QString familyCount(qsizetype count);

// The library's visible families that pass the face-kind filter, in their order.
QList<FontFamily> familiesShown(const QList<FontFamily> &visible, const ViewOptions::Kind &kind);
bool passes(const FontFamily &family, const ViewOptions::Kind &kind);

// The selection to switch to when `selection` names a row the options now
// hide (All Fonts); none when it may stay.
std::optional<SidebarSelection> strandedSelection(const SidebarSelection &selection, const ViewOptions &options);

// What the sidebar's "new collection" starts from: "Untitled", matching all
// of one empty family-name rule.
SmartCollection newCollectionTemplate();

// The size a pinch of `factor` makes of the size at the pinch's start: a
// whole number (halves away from zero) within SpecimenSize's range.
double pinchedSpecimenSize(double baseSize, double factor);

} // namespace ContentRules
