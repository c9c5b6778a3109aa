// The application's icon, drawn from the SVG among the resources: the
// windows' icon and the About page's picture. Main thread only (QIcon).
#pragma once

#include <QIcon>

namespace AppIcon {

QIcon icon();

} // namespace AppIcon
