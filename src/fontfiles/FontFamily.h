// FontFamily: the faces that share one family key (FontRecord::familyKey()),
// with the members the views derive from them. A plain value; any thread may
// hold and pass it.
#pragma once

#include "fontfiles/FontRecord.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>

struct FontFamily
{
    // The family key of its faces.
    QString id;
    // The familyName of its first face.
    QString name;
    // Never empty, no two with one id, in display order.
    QList<FontRecord> faces;
    // The newest modification time among the family's files; distantPast()
    // when none is known.
    QDateTime newestFileDate = distantPast();

    bool operator==(const FontFamily &) const = default;

    static QDateTime distantPast();

    // The face that stands for the family in cards, lists, counts and
    // measurements: the first face named "Regular" (in any case), else the
    // first upright face of weight within 0.05 of regular, else the first
    // upright face, else the first face; of the faces alike in all that the
    // face order compares (copies of one font), the one of the smallest id,
    // whatever order they came in. A default record when there are no faces.
    FontRecord representative() const;
    // The same face where it lies in `faces`, without a copy; null without faces.
    const FontRecord *representativeFace() const;
    // True when any face has an axis.
    bool isVariable() const;
    // The union of the faces' scripts.
    QSet<Script> scripts() const;
    // The first of the faces' licences in case order; unknown without faces.
    License license() const;
    // The representative's class from the given source.
    StyleClass styleClass(StyleSource source) const;
};

size_t qHash(const FontFamily &family, size_t seed = 0) noexcept;
