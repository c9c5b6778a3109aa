/*
 * Opens a Qt folder dialog that does not block, is window-modal, and lets its list and tree views
 * select several folders at once. The chosen folders, or an empty list, go to a callback.
 */
#include "mainwindow/FolderPicker.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>

namespace FolderPicker {

QFileDialog *open(QWidget *window, const std::function<void(const QStringList &)> &chosen)
{
    auto *dialog = new QFileDialog(window, QStringLiteral("Add Folder"), QDir::homePath());
    dialog->setObjectName(QStringLiteral("folderPicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own widgets are needed here, because the selection-mode change below finds the dialog's
    // views by object name, and a native dialog has no such child views.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
    dialog->setWindowModality(Qt::WindowModal);
    // Qt's dialog picks one folder; its views can select several, and it
    // then returns them all.
    for (QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>(QStringLiteral("listView")))
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>(QStringLiteral("treeView")))
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // finished fires whether the dialog is accepted or rejected, so `chosen` is called once per
    // dialog, with an empty list when the user cancels.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen](int result) {
        chosen(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    dialog->open();
    return dialog;
}

} // namespace FolderPicker
