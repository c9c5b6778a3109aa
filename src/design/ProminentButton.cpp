#include "design/ProminentButton.h"

#include "design/Colors.h"

#include <QApplication>
#include <QPushButton>

namespace DS {

void makeProminent(QPushButton *button, bool prominent)
{
    if (!prominent) {
        button->setStyleSheet(QString());
        // Dropping a style sheet restores the palette the button had when the
        // sheet was set, which may be the other appearance's: inherit again.
        button->setPalette(QPalette());
        return;
    }
    const QWidget *parent = button->parentWidget();
    const QPalette palette = parent ? parent->palette() : QApplication::palette();
    const QColor fill = Colors::from(palette).accent;
    const QColor text = palette.color(QPalette::HighlightedText);
    // Only the enabled states have rules: a disabled button falls back to the style.
    button->setStyleSheet(
        QStringLiteral("QPushButton:enabled { background-color: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 4px; padding: 3px 14px; }"
                       "QPushButton:enabled:pressed { background-color: %3; }"
                       "QPushButton:enabled:focus { border: 2px solid %4; }")
            .arg(fill.name(), text.name(), fill.darker(118).name(), Colors::withOpacity(text, 0.7).name(QColor::HexArgb)));
}

} // namespace DS
