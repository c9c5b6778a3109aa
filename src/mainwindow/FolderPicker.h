// FolderPicker: the dialog in which the user chooses folders of fonts to add:
// Qt's own file dialog (the desktop's cannot choose several folders), folders
// only, several at once, window-modal over the main window. Main thread only.
#pragma once

#include <QStringList>

#include <functional>

class QFileDialog;
class QWidget;

namespace FolderPicker {

// Opens the dialog without waiting; `chosen` gets the chosen folders
// (absolute paths, in the dialog's order), or an empty list when the user
// cancels. Returns the dialog, which deletes itself when it closes.
QFileDialog *open(QWidget *window, const std::function<void(const QStringList &)> &chosen);

} // namespace FolderPicker
