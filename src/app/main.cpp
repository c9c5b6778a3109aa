#include "design/TextStyles.h"
#include "preferences/DataPorter.h"

#include <QApplication>
#include <QMainWindow>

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

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Fontlark"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
