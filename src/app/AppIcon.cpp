#include "app/AppIcon.h"

#include "app/BundledResources.h"

namespace AppIcon {

QIcon icon()
{
    BundledResources::ensureRegistered();
    return QIcon(QStringLiteral(":/icons/fontlark.svg"));
}

} // namespace AppIcon
