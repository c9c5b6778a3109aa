/*
 * Flattens text to one line and doubles ampersands so button and menu texts show them literally.
 */
#include "mainwindow/PlainText.h"

QString PlainText::oneLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line) {
        const char16_t u = c.unicode();
        // Each break character becomes one space, so CR LF gives two spaces and the length never
        // changes.
        if (u == u'\n' || u == u'\r' || u == u'\v' || u == u'\f' || u == 0x85 || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return line;
}

QString PlainText::actionText(const QString &text)
{
    return oneLine(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}
