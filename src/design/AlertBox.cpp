#include "design/AlertBox.h"

#include "design/TextStyles.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace AlertBox {

void setText(QMessageBox *box, const QString &title, const QString &message)
{
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(message);
    // setTextFormat() reaches only the title's label: the message's label
    // is set too. A message box shows title and message in one plain font.
    box->setTextFormat(Qt::PlainText);
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    if (auto *headline = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        headline->setFont(DS::Text::headline());
}

QPushButton *addOk(QMessageBox *box)
{
    QPushButton *ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    return ok;
}

} // namespace AlertBox
