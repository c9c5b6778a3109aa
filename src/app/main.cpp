#include "app/UpdateStatus.h"
#include "design/TextStyles.h"
#include "fontfiles/FontManager.h"
#include "library/FontSelection.h"
#include "library/Library.h"
#include "mainwindow/ContentView.h"
#include "preferences/DataPorter.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fontlark"));
    QApplication::setOrganizationName(QStringLiteral("Fontlark"));
    // Our light and dark palettes are drawn for Fusion; ViewOptions swaps them.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setFont(DS::Text::body());
    // An import answered with "Later" is applied again before any state
    // object can write its old values over it.
    DataPorter::applyPendingImport();

    // The shared state, in the order each one expects the others: the update
    // status first (FL_FAKE_UPDATE), the view options apply the stored
    // appearance, the library starts its scans.
    UpdateStatus updateStatus;
    ViewOptions options;
    Library library;
    PreviewSettings preview;
    FontSelection selection;
    FontManager manager;

    ContentView window({options, library, preview, selection, manager, &updateStatus});
    window.show();
    return app.exec();
}
