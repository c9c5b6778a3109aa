// AlternatesProbe: the characters of a face that have alternate forms, each
// with the feature setting that produces it, found by probing every selector
// of every feature (FeatureImpact) and cached per face, for the file the face
// was read from as it was then.
//
// One instance, shared(), created on first use. Its cache sits behind a
// mutex, so any thread may call it; the mutex is not held while probing, so
// two requests for one face may both compute it (the later stores an equal list).
#pragma once

#include "fontfiles/AlternatePair.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>

struct FontRecord;

class AlternatesProbe
{
public:
    static AlternatesProbe &shared();

    // The face's pairs, at most 64: the first selector to change a text wins
    // it. Blocking on a cache miss (one feature read and up to one probe per
    // selector), so call it off the main thread. Empty (and cached) when the
    // file no longer holds the face. `faceKey` is the face as the caller
    // draws it (Font::faceKey()): a list found for another reading of the
    // file (saved over since) is not its answer, and the new list takes its
    // place; without one, any list found for the record is.
    QList<AlternatePair> pairs(const FontRecord &record, const QString &faceKey = QString());
    // The same on the pool at user-initiated priority; `done` runs on the main
    // thread if `context` still exists then.
    void pairs(const FontRecord &record, const QString &faceKey, QObject *context,
               std::function<void(QList<AlternatePair>)> done);

    AlternatesProbe(const AlternatesProbe &) = delete;
    AlternatesProbe &operator=(const AlternatesProbe &) = delete;

private:
    AlternatesProbe() = default;

    QMutex m_mutex;
    struct Found
    {
        QString faceKey; // as the caller that asked for it drew the face
        QList<AlternatePair> pairs;
    };
    // Finished lists by FontRecord::id.
    QHash<QString, Found> m_pairCache;
};
