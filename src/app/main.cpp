#include "app/AppIcon.h"
#include "app/FontlarkApp.h"
#include "app/InstanceAlert.h"
#include "design/AppStyle.h"
#include "design/TextStyles.h"
#include "mainwindow/DiagnosticHooks.h"
#include "platform/FreedMemory.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "preferences/DataPorter.h"

#include <QApplication>
#include <QDBusConnection>

#include <cstdio>

namespace {

// How long a relaunched instance waits for the one that started it to end.
constexpr int s_relaunchWaitMs = 30000;

} // namespace

int main(int argc, char **argv)
{
    FreedMemory::limitArenas();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fontlark"));
    QApplication::setOrganizationName(QStringLiteral("Fontlark"));
    QApplication::setApplicationVersion(QStringLiteral(FONTLARK_VERSION));
    // First, so that a logout during start-up still quits through the event
    // loop and lands every write.
    TerminationSignals::install();

    // A second launch hands over to the running instance before it reads or
    // writes anything. The scripted checks stay out: they must run, and
    // they end without writing.
    SingleInstance instance(QDBusConnection::sessionBus());
    const DiagnosticHooks::Environment diagnostics = DiagnosticHooks::Environment::fromProcess();
    if (!diagnostics.shotTest && !diagnostics.scopeTest) {
        const bool relaunched = QApplication::arguments().contains(SingleInstance::relaunchArgument());
        switch (instance.claim(relaunched ? s_relaunchWaitMs : 0)) {
        case SingleInstance::Claim::primary:
            break;
        case SingleInstance::Claim::handedOver:
            return 0;
        case SingleInstance::Claim::unanswered:
            std::fprintf(stderr, "Fontlark is already running but does not answer%s%s.\n",
                         instance.heldAt().isEmpty() ? "" : "; its lock is ", qPrintable(instance.heldAt()));
            // Started from a menu, nothing of the above is seen.
            InstanceAlert::show(instance.heldAt());
            return 1;
        }
    }

    QApplication::setWindowIcon(AppIcon::icon());
    // Our light and dark palettes are drawn for Fusion, which AppStyle
    // extends; ViewOptions swaps them.
    AppStyle::apply();
    QApplication::setFont(DS::Text::body());
    // An earlier version kept an import answered with "Later" to apply it
    // again here, over what was changed after it; such a copy goes unread.
    DataPorter::removeLeftoverPendingImport();

    FontlarkApp fontlark;
    QObject::connect(&instance, &SingleInstance::activationRequested, &fontlark, &FontlarkApp::showMainWindow);
    fontlark.showMainWindow();
    return TerminationSignals::exec();
}
