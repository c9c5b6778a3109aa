// AlertBox: the words and the OK button of an alert, the same everywhere.
// The title is the window's title and, in the headline's type, the alert's
// first line; the message stands beneath it. Both are plain text, so paths,
// file and family names never read as markup.
//
// Stateless; main thread.
#pragma once

#include <QString>

class QMessageBox;
class QPushButton;

namespace AlertBox {

void setText(QMessageBox *box, const QString &title, const QString &message);
// An OK button that Return and Escape both press.
QPushButton *addOk(QMessageBox *box);

} // namespace AlertBox
