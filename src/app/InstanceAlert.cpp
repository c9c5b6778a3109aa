#include "app/InstanceAlert.h"

#include "app/AppIcon.h"
#include "design/AppStyle.h"
#include "design/TextStyles.h"
#include "platform/DesktopColorScheme.h"
#include "preferences/ViewOptions.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace InstanceAlert {

std::unique_ptr<QMessageBox> make(const QString &heldAt)
{
    auto box = std::make_unique<QMessageBox>();
    box->setObjectName(QStringLiteral("instanceAlert"));
    box->setIcon(QMessageBox::Warning);
    const QString title = QStringLiteral("Fontlark Is Already Open");
    box->setWindowTitle(title);
    box->setText(title);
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
    box->setInformativeText(message);
    // Paths are shown as they are, never as markup. setTextFormat() reaches
    // only the title's label, so the message's label is set too.
    box->setTextFormat(Qt::PlainText);
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    if (auto *headline = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        headline->setFont(DS::Text::headline());
    QPushButton *ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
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
