#include "app/InstanceAlert.h"

#include "app/AppIcon.h"
#include "design/AlertBox.h"
#include "design/AppStyle.h"
#include "design/TextStyles.h"
#include "platform/DesktopColorScheme.h"
#include "preferences/ViewOptions.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace InstanceAlert {

std::unique_ptr<QMessageBox> make(const QString &heldAt)
{
    auto box = std::make_unique<QMessageBox>();
    box->setObjectName(QStringLiteral("instanceAlert"));
    box->setIcon(QMessageBox::Warning);
    QString message;
    if (heldAt.isEmpty()) {
        message = QStringLiteral("Another Fontlark is open but does not answer.\n\n"
                                 "Quit it, then open Fontlark again.");
    } else {
        message = QStringLiteral("Another Fontlark is open on this home folder but does not answer. "
                                 "It holds the lock\n%1\n\n"
                                 "Quit that Fontlark, on this computer or on another one that shares the home "
                                 "folder, then open Fontlark again.")
                      .arg(heldAt);
        // Only a file can hold a place that nothing holds any more (a
        // computer that shares the home went away, its record stayed).
        if (!QFileInfo(heldAt).isDir())
            message += QStringLiteral(" If it is open nowhere, delete that file first.");
    }
    AlertBox::setText(box.get(), QStringLiteral("Fontlark Is Already Open"), message);
    AlertBox::addOk(box.get());
    return box;
}

void show(const QString &heldAt)
{
    QApplication::setWindowIcon(AppIcon::icon());
    AppStyle::apply();
    QApplication::setFont(DS::Text::body());
    // The settings are not read: the other instance may be writing them.
    QApplication::setPalette(DesktopColorScheme::instance().isDark() ? ViewOptions::darkPalette()
                                                                     : ViewOptions::lightPalette());
    make(heldAt)->exec();
}

} // namespace InstanceAlert
