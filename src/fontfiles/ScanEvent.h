// ScanEvent: one event of a folder scan (FontScanner::scan): first exactly
// one Total, then one Batch per finished chunk of at most 64 files, in the
// order the chunks finish, which readers running side by side make
// different from one scan to the next. A plain value; any thread may hold
// and pass it.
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
    // Valid for Batch only: where the chunk starts in the order the scan
    // takes its files up (a chunk holds the next files of that order), so
    // that the batches can be put back in that order.
    qsizetype first = 0;

    static ScanEvent makeTotal(int count) { return {Kind::Total, count, {}, {}, 0}; }
    static ScanEvent makeBatch(QList<ScannedFile> batch, std::any prepared = {}, qsizetype first = 0)
    {
        return {Kind::Batch, 0, std::move(batch), std::move(prepared), first};
    }
    bool isTotal() const { return kind == Kind::Total; }
    bool isBatch() const { return kind == Kind::Batch; }

    // `prepared` is left out: it follows from `files`.
    bool operator==(const ScanEvent &other) const
    {
        return kind == other.kind && total == other.total && files == other.files;
    }
};
