// FontInfo: the rows of a face's About tab: its descriptive names (full name,
// version, designer, foundry, licence...) followed by the file's format and path.
//
// A plain value. read() opens the face's file itself (FaceLookup) and reads
// the names on the calling thread, any thread; it never waits for another.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

struct FontRecord;

struct FontInfo
{
    struct Entry
    {
        QString label;
        QString value;

        bool operator==(const Entry &) const = default;
    };

    // In display order; empty when the face cannot be opened.
    QList<Entry> entries;

    bool operator==(const FontInfo &) const = default;

    // Blocking.
    static FontInfo read(const FontRecord &record);
    // The same on the pool at user-initiated priority; `done` runs on the main
    // thread if `context` still exists then.
    static void read(const FontRecord &record, QObject *context, std::function<void(FontInfo)> done);
};
