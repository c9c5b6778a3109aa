// The licences sheet: the open-source software this build links or draws
// on, each with a line on what it does and its licence texts (selectable, so
// they can be copied), then a note on the licences of the fonts. Opened on
// request from the About page (LicencesFlow). Main thread only.
#pragma once

#include "app/SheetFrame.h"

#include <QList>
#include <QStringList>

class LicencesSheet : public SheetFrame
{
    Q_OBJECT

public:
    struct Entry
    {
        // Also the entry's identity in the list.
        QString name;
        // One sentence: what it does here, who makes it, its licence.
        QString line;
        // The licence texts shown, in order: names of resources under
        // ":/licences/" without their ".txt".
        QStringList files;
    };

    explicit LicencesSheet(QWidget *parent = nullptr);

    static const QList<Entry> &entries();
    // The text of resource `file`, read afresh each time (the texts are
    // small); missingText() when it is absent or not UTF-8.
    static QString text(const QString &file);
    // The same for any path.
    static QString textAt(const QString &path);
    static QString missingText();
};
