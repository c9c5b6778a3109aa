// ScannedFaces: the faces one scan has read, batch by batch as the scanner
// hands them over, grouped by family once the scan has read them all.
//
// The grouping is shared out: the scanner's readers group each batch by
// family key as they read it (prepareBatch(), run through
// ScanSession::prepareBatches()), as places in the batch's files; the
// records themselves are copied once, at the end, straight into their
// families' sorted lists. Copied batch by batch, then merged and sorted, each
// record moved four times, and the task thread that merged fell far behind
// the readers at a start over tens of thousands of files.
//
// A plain value of the scan's task: one thread at a time; prepareBatch() on
// any thread.
#pragma once

#include "library/FamilyBuilder.h"
#include "library/ScanBackend.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <any>
#include <cstddef>
#include <utility>
#include <vector>

class ScannedFaces
{
public:
    // A scan's faces by family key, and each key's newest file date.
    struct Grouped
    {
        FamilyBuilder::FaceMap faces;
        FamilyBuilder::DateMap dates;
    };

    // The batch's faces grouped by family key, for add().
    static std::any prepareBatch(const QList<ScanSession::File> &files);

    // Takes a batch's files, with what prepareBatch() made of them when the
    // session ran it (else groups them here). `root`: the place of the
    // batch's root among the scan's roots.
    void add(int root, ScanSession::Event &&batch);

    // Grouping the faces read so far is a moment's work, done on one thread.
    bool groupsOnOneThread() const;

    // Every face by family key, each family's faces in face order (as a scan
    // that grouped face by face, in the order the scan took its files up,
    // would have them). At tens of thousands of faces the families are
    // shared out by key among threads. The batches stay, in that order.
    Grouped group();

private:
    // One batch's faces by family key, as places in the batch's files.
    struct BatchGroups
    {
        struct Place
        {
            quint32 file;
            quint32 record;
        };
        struct Group
        {
            QString key;
            size_t hash = 0;
            QDateTime newest;
            std::vector<Place> places;
        };
        // In the order each key first came.
        std::vector<Group> groups;
    };

    static BatchGroups groupBatch(const QList<ScanSession::File> &files);
    // The faces of every batch.
    size_t placeCount() const;
    void putInReadingOrder();
    // The faces of the families whose key hashes to `shard`.
    Grouped groupShard(size_t shard, size_t shards) const;

    // The batches, with the files their places point into, and where each
    // starts in the order the scan took its files up: its root's place
    // among the scan's roots, then its first file's place in the root.
    std::vector<QList<ScanSession::File>> m_files;
    std::vector<BatchGroups> m_groups;
    std::vector<std::pair<int, qsizetype>> m_starts;
};
