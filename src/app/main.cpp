#include "app/AppIcon.h"
#include "app/FontlarkApp.h"
#include "design/TextStyles.h"
#include "platform/TerminationSignals.h"
#include "preferences/DataPorter.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fontlark"));
    QApplication::setOrganizationName(QStringLiteral("Fontlark"));
    QApplication::setApplicationVersion(QStringLiteral(FONTLARK_VERSION));
    // First, so that a logout during start-up still quits through the event
    // loop and lands every write.
    TerminationSignals::install();

    QApplication::setWindowIcon(AppIcon::icon());
    // Our light and dark palettes are drawn for Fusion; ViewOptions swaps them.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setFont(DS::Text::body());
    // An import answered with "Later" is applied again before any state
    // object can write its old values over it.
    DataPorter::applyPendingImport();

    FontlarkApp fontlark;
    fontlark.showMainWindow();
    return TerminationSignals::exec();
}
