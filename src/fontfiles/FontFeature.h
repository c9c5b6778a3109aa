// FontFeature: one typographic feature a face offers (small capitals, figure
// styles, stylistic sets...) with the selectors the user can switch, read
// from the text engine's feature table. Only features that can be switched
// to something other than their default are listed.
//
// A plain value. read() is a pure function of the font, callable from any
// thread; readDetached() opens the face's file itself (nothing registered,
// nothing cached) and is meant for background work.
#pragma once

#include "platform/text/FeatureTable.h"

#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class Font;
struct FontRecord;

struct FontFeature
{
    struct Selector
    {
        int identifier = 0;
        QString name;
        // On when nothing is set.
        bool isDefault = false;
        // The OpenType tag behind the selector ("smcp"); absent for a selector
        // that only switches its type's tags off.
        std::optional<QString> otTag;

        bool operator==(const Selector &) const = default;
    };

    int typeIdentifier = 0;
    QString name;
    // Only one selector of the type can be on at a time.
    bool isExclusive = false;
    // In the font's order.
    QList<Selector> selectors;

    bool operator==(const FontFeature &) const = default;

    // The selectors to compare with the face without any feature setting to
    // learn what they change: every selector not marked default. A switch
    // lists only its "on" selector and figure styles (onum/lnum, tnum/pnum)
    // mark no default, so no listed selector could stand for the plain face.
    // The alternates probe and the detail page's Alternates tab both use it.
    QList<Selector> selectorsToCompare() const;

    // Tags whose non-default selectors are never offered: "kern", "dnom", "numr".
    static const QSet<QString> &hiddenTags();
    // Short chip labels by OpenType tag ("smcp" -> "Small Caps"); read() does not use them.
    static const QHash<QString, QString> &tagLabels();

    // The font's features, sorted by name (numbers by value; equal names keep
    // the table's order).
    static QList<FontFeature> read(const Font &font);
    // The same from a feature table. A type or selector without a name is
    // unreadable and left out.
    static QList<FontFeature> read(const QList<FeatureType> &table);

    // The face's features, read from its file at 16 points on the calling
    // thread (blocking). Empty when the file no longer holds the face's
    // PostScript name.
    static QList<FontFeature> readDetached(const FontRecord &record);
    // The same on the pool at user-initiated priority; `done` runs on the main
    // thread if `context` still exists then.
    static void readDetached(const FontRecord &record, QObject *context,
                             std::function<void(QList<FontFeature>)> done);
};

size_t qHash(const FontFeature::Selector &selector, size_t seed = 0) noexcept;
size_t qHash(const FontFeature &feature, size_t seed = 0) noexcept;
