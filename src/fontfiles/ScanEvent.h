// ScanEvent: one event of a folder scan (FontScanner::scan): first exactly
// one Total, then one Batch per finished chunk of at most 64 files, in the
// order the chunks finish. A plain value; any thread may hold and pass it.
#pragma once

#include "fontfiles/ScannedFile.h"

#include <QList>

#include <any>

struct ScanEvent
{
    enum class Kind {
        Total, // `total` holds the number of font files found under the root
        Batch, // `files` holds the files of one chunk, in the chunk's order
    };

    Kind kind = Kind::Total;
    // Valid for Total only.
    int total = 0;
    // Valid for Batch only.
    QList<ScannedFile> files;
    // What the scan's BatchWork made of `files`, if it was given one.
    std::any prepared;

    static ScanEvent makeTotal(int count) { return {Kind::Total, count, {}, {}}; }
    static ScanEvent makeBatch(QList<ScannedFile> batch, std::any prepared = {})
    {
        return {Kind::Batch, 0, std::move(batch), std::move(prepared)};
    }
    bool isTotal() const { return kind == Kind::Total; }
    bool isBatch() const { return kind == Kind::Batch; }

    // `prepared` is left out: it follows from `files`.
    bool operator==(const ScanEvent &other) const
    {
        return kind == other.kind && total == other.total && files == other.files;
    }
};
