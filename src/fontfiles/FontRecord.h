// FontRecord: one face of one font file, as read from the file (or from the
// metadata cache, whose record format is toJson()). A plain value: records
// are never changed after reading, copies are independent, and any thread
// may hold and pass them.
#pragma once

#include "fontfiles/License.h"
#include "fontfiles/Script.h"
#include "fontfiles/VariationAxis.h"
#include "styles/StyleClass.h"

#include <QByteArray>
#include <QFuture>
#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

class Font;
class QJsonValue;

struct FontRecord
{
    // The file's path, "#", and the PostScript name (makeId()); unique per
    // face, also for the faces of one collection file.
    QString id;
    // The absolute path of the font file the face was read from.
    QString url;
    // The family name the file gives; the PostScript name when it gives none.
    QString familyName;
    // The style name the file gives; "Regular" when it gives none.
    QString styleName;
    // Never empty: faces without one are not read.
    QString postScriptName;
    // In the order the text engine reports them; empty for a static face.
    QList<VariationAxis> axes;
    // The writing systems whose probe characters the face covers.
    QSet<Script> scripts;
    // Normalised weight trait: 0 regular, negative lighter, positive heavier (-1...1).
    double weight = 0;
    // Normalised width trait: 0 normal (also when unknown), negative narrower.
    double width = 0;
    // Italic or oblique.
    bool isItalic = false;
    // Monospaced, as measured.
    bool isFixedPitch = false;
    // From the name table, trimmed; empty when none.
    QString designer;
    License license;
    // Style class from the font's own data.
    StyleClass styleFromFile;
    // Style class from measured glyph outlines.
    StyleClass styleSmart;

    // Every field takes part, so two records with one id can differ.
    bool operator==(const FontRecord &) const = default;

    static QString makeId(const QString &path, const QString &postScriptName);

    // The family key groups faces into families: the family name, U+0001,
    // then "v" when the face has axes, else "s". It is also the family's id.
    QString familyKey() const;
    static QString familyKey(const QString &familyName, bool isVariable);
    static constexpr QChar familyKeySeparator = QChar(0x0001);
    struct FamilyKeyParts
    {
        QString familyName;
        // "v" or "s"; empty when the key has no separator.
        QString kind;
    };
    // Splits a key at its first U+0001.
    static FamilyKeyParts splitFamilyKey(const QString &key);

    // This record with trailing style words moved from the family name into
    // the style name ("Veltrum Bold" + "Italic" -> "Veltrum" + "Bold
    // Italic"); itself when the family name has none. Keeps id and url.
    FontRecord mergedIntoBaseFamily() const;

    // ---- Reading font files (FontRecordReading.cpp) ----------------------
    // One record per usable face of the file, in the order of its faces and
    // named instances; empty when the file yields none (not a font, damaged,
    // gone, or a path that is not valid UTF-8). Never reports an error. Keeps
    // no state: any thread, many files at once.
    static QList<FontRecord> read(const QString &path);
    // The weight a style name implies (first matching word: "extrabold"
    // before "bold", "ultralight" before "light"); 0 when none matches.
    static double weightFromName(const QString &styleName);
    // The style name contains "italic" or "oblique", in any case.
    static bool nameSaysItalic(const QString &styleName);
    // The advances of "i", "m", "W" and "." all lie within 0.1 point of the
    // advance of "i" (at the font's size), which must be positive.
    static bool measuredFixedPitch(const Font &font);
    // The value when it is present and finite.
    static std::optional<double> finite(const std::optional<double> &value);
    // For each axis (VariationAxis::identifier) the distinct values the
    // file's named instances give it, ascending. Runs on the pool at
    // user-initiated priority; empty for a static or unreadable file.
    static QFuture<QMap<quint32, QList<double>>> namedInstanceStops(const QString &path);

    // The "url" of the record form: the file URL of an absolute path,
    // percent-encoded as QUrl encodes it (FullyEncoded).
    static QByteArray fileUrl(const QString &path);
    // Whether `url` is fileUrl(path); makes nothing for a plain absolute
    // ASCII path, as the metadata cache holds tens of thousands of them.
    static bool isFileUrlOf(QByteArrayView url, const QString &path);
    // The path of such a URL; empty when the text is not a file URL.
    static QString pathOfFileUrl(const QString &url);

    // The record form of the metadata cache. "url" is a percent-encoded file URL.
    QJsonObject toJson() const;
    // std::nullopt when a key is missing, a value has the wrong form, a
    // licence, script or style text is not a known one, or an axis is unreadable.
    static std::optional<FontRecord> fromJson(const QJsonValue &value);

    // Whether a file name from the file system (its raw bytes) survives the
    // trip through QString, the record's id and its JSON url. Names that are
    // not valid UTF-8 do not: reading skips such files.
    static bool isRepresentablePath(const QByteArray &nativePath);
    // The same for a path Qt has already decoded (QDir, QDirIterator): where
    // the bytes were not UTF-8 it holds U+FFFD, and nothing exists under it.
    // Looks at the disk only for paths holding U+FFFD.
    static bool isRepresentablePath(const QString &path);
};

size_t qHash(const FontRecord &record, size_t seed = 0) noexcept;
