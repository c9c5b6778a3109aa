// PlainText: text read from font files (names, descriptions) made safe for
// the places it is shown: one-line labels and the texts of buttons and
// menu items, where "&" marks a mnemonic. Pure functions.
#pragma once

#include <QString>

namespace PlainText {

// Every line or paragraph break becomes one space.
QString oneLine(const QString &text);
// `text` for a button or an action: one line, each "&" doubled.
QString actionText(const QString &text);

} // namespace PlainText
