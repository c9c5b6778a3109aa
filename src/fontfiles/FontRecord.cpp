/*
 * Implements the parts of FontRecord that do not read font files: face ids, family keys, the move
 * of trailing style words from the family name into the style name, the metadata cache's JSON
 * form, and file URLs. fileUrl() writes the percent-encoded URL byte by byte for plain absolute
 * paths and hands every other path to QUrl. isFileUrlOf() checks a stored URL against a path
 * without building one in the common case. fromJson() decodes the URL back with pathOfFileUrl(),
 * and isRepresentablePath() checks that a path survives that round trip.
 */
#include "fontfiles/FontRecord.h"

#include "fontfiles/FamilyNameSplitting.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonValue>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace {

// Path characters a file URL carries as they are; every other byte of the
// UTF-8 path but a few (left to QUrl, which knows their rules) is written as
// %XX. Building the URL by hand matters where thousands are written at once
// (the metadata cache): QUrl costs microseconds per path.
bool isPlainUrlByte(uchar c)
{
    // Letters, digits and the listed punctuation are copied into the URL unchanged.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || std::strchr("-._~/!$&'()*+,;=:@", c) != nullptr;
}

// Bytes that take %XX in any file URL: space and everything beyond ASCII.
bool isEscapedUrlByte(uchar c)
{
    // Every byte of a multi-byte UTF-8 sequence is at least 0x80, so each one gets its own %XX:
    // "é" (C3 A9) becomes "%C3%A9".
    return c == ' ' || c >= 0x80;
}

QString fileUrlString(const QString &path)
{
    // fromLatin1 loses nothing here, because a fully encoded URL holds only ASCII.
    return QString::fromLatin1(FontRecord::fileUrl(path));
}

// The path of a percent-encoded file URL; empty when the text is not one.
QString pathOfFileUrl(const QString &text)
{
    // In StrictMode, text with malformed or forbidden characters becomes an invalid URL instead of
    // being repaired, so it yields an empty path.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return {};
    return url.toLocalFile();
}

// White space at both ends, but not line ends.
QString trimmedOfSpaces(const QString &text)
{
    // Tab and Unicode space separators such as U+00A0 count as space, while line feeds and other
    // control characters do not, so they stay.
    auto isSpace = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpace(text.at(start)))
        ++start;
    while (end > start && isSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QString FontRecord::makeId(const QString &path, const QString &postScriptName)
{
    // "/f/a.ttc" with "Sans-Bold" gives "/f/a.ttc#Sans-Bold", so faces of one collection file get
    // distinct ids.
    return path + QLatin1Char('#') + postScriptName;
}

QByteArray FontRecord::fileUrl(const QString &path)
{
    const QByteArray bytes = path.toUtf8();
    // Relative paths and "//host/..." (a network path to QUrl) take QUrl's way.
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")))
        return QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded);
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray url;
    url.reserve(7 + bytes.size() + 16);
    url += "file://";
    for (const char byte : bytes) {
        const uchar c = uchar(byte);
        if (isPlainUrlByte(c)) {
            url += byte;
        } else if (isEscapedUrlByte(c)) {
            url += '%';
            // The high nibble comes first, then the low one, in uppercase hex, which is how QUrl
            // writes it.
            url += hex[c >> 4];
            url += hex[c & 0xF];
        } else {
            // Any other ASCII byte, such as '%', '#' or '?', sends the whole path to QUrl, so its
            // rules decide, and the partly built URL is dropped.
            return QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded);
        }
    }
    return url;
}

bool FontRecord::isFileUrlOf(QByteArrayView url, const QString &path)
{
    static constexpr QByteArrayView scheme("file://");
    // A relative or "//" path, or a URL without the scheme, is compared with the URL built in
    // full.
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")) || !url.startsWith(scheme))
        return url == QByteArrayView(fileUrl(path));
    static constexpr char hex[] = "0123456789ABCDEF";
    qsizetype at = scheme.size();
    // This walks UTF-16 units, so any unit of 0x80 or above, surrogates included, takes the full
    // comparison below, because its UTF-8 bytes decide.
    for (const QChar ch : path) {
        const char16_t c = ch.unicode();
        // Beyond ASCII the bytes are UTF-8's, and the few left to QUrl are its to write.
        if (c >= 0x80 || (!isPlainUrlByte(uchar(c)) && !isEscapedUrlByte(uchar(c))))
            return url == QByteArrayView(fileUrl(path));
        if (isPlainUrlByte(uchar(c))) {
            if (at >= url.size() || url.at(at) != char(c))
                return false;
            ++at;
        } else {
            // A space must appear as exactly "%20", and the hex is uppercase as fileUrl() writes
            // it, so a lowercase escape does not match.
            if (at + 3 > url.size() || url.at(at) != '%' || url.at(at + 1) != hex[c >> 4] || url.at(at + 2) != hex[c & 0xF])
                return false;
            at += 3;
        }
    }
    return at == url.size();
}

QString FontRecord::pathOfFileUrl(const QString &url)
{
    return ::pathOfFileUrl(url);
}

QString FontRecord::familyKey() const
{
    return familyKey(familyName, !axes.isEmpty());
}

QString FontRecord::familyKey(const QString &familyName, bool isVariable)
{
    // A variable family "Inter" gives "Inter", U+0001, "v", so its static and variable faces form
    // two families.
    return familyName + familyKeySeparator + (isVariable ? QLatin1Char('v') : QLatin1Char('s'));
}

FontRecord::FamilyKeyParts FontRecord::splitFamilyKey(const QString &key)
{
    const qsizetype separator = key.indexOf(familyKeySeparator);
    // A key without the separator is taken as a bare family name with no kind.
    if (separator < 0)
        return {key, QString()};
    return {key.left(separator), key.mid(separator + 1)};
}

FontRecord FontRecord::mergedIntoBaseFamily() const
{
    FamilyNameSplitting::Split split = FamilyNameSplitting::splitStyleWords(familyName);
    // When no style words are split off, the record is returned unchanged.
    if (split.dropped.isEmpty())
        return *this;

    const QString style = trimmedOfSpaces(styleName);
    const bool repeatsDropped = std::any_of(split.dropped.cbegin(), split.dropped.cend(), [&](const QString &word) {
        return word.compare(style, Qt::CaseInsensitive) == 0;
    });
    // The record's own style is added after the dropped words unless it is empty, "Regular", or
    // already among them (ignoring case). Dropped ["Bold"] with "Italic" gives "Bold Italic", and
    // with "Regular" or "bold" gives just "Bold".
    if (!style.isEmpty() && style.compare(QLatin1String("regular"), Qt::CaseInsensitive) != 0 && !repeatsDropped)
        split.dropped.append(style);

    FontRecord merged = *this;
    merged.familyName = split.base;
    merged.styleName = split.dropped.join(QLatin1Char(' '));
    return merged;
}

QJsonObject FontRecord::toJson() const
{
    QJsonArray axisArray;
    for (const VariationAxis &axis : axes)
        axisArray.append(axis.toJson());

    // A QSet has no fixed order, so the scripts are sorted to make one set always serialise the
    // same way.
    QList<Script> sortedScripts(scripts.cbegin(), scripts.cend());
    std::sort(sortedScripts.begin(), sortedScripts.end());
    QJsonArray scriptArray;
    for (Script script : sortedScripts)
        scriptArray.append(script.rawValue());

    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("url"), fileUrlString(url)},
        {QStringLiteral("familyName"), familyName},
        {QStringLiteral("styleName"), styleName},
        {QStringLiteral("postScriptName"), postScriptName},
        {QStringLiteral("axes"), axisArray},
        {QStringLiteral("scripts"), scriptArray},
        {QStringLiteral("weight"), weight},
        {QStringLiteral("width"), width},
        {QStringLiteral("isItalic"), isItalic},
        {QStringLiteral("isFixedPitch"), isFixedPitch},
        {QStringLiteral("designer"), designer},
        {QStringLiteral("license"), license.rawValue()},
        {QStringLiteral("styleFromFile"), styleFromFile.rawValue()},
        {QStringLiteral("styleSmart"), styleSmart.rawValue()},
    };
}

std::optional<FontRecord> FontRecord::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    auto field = [&](const char *key) { return object.value(QLatin1String(key)); };

    const QJsonValue id = field("id");
    const QJsonValue url = field("url");
    const QJsonValue familyName = field("familyName");
    const QJsonValue styleName = field("styleName");
    const QJsonValue postScriptName = field("postScriptName");
    const QJsonValue axes = field("axes");
    const QJsonValue scripts = field("scripts");
    const QJsonValue weight = field("weight");
    const QJsonValue width = field("width");
    const QJsonValue isItalic = field("isItalic");
    const QJsonValue isFixedPitch = field("isFixedPitch");
    const QJsonValue designer = field("designer");
    const QJsonValue license = field("license");
    const QJsonValue styleFromFile = field("styleFromFile");
    const QJsonValue styleSmart = field("styleSmart");

    // A missing key reads as undefined and fails this test, as does null or a number.
    for (const QJsonValue &text : {id, url, familyName, styleName, postScriptName, designer, license,
                                   styleFromFile, styleSmart})
        if (!text.isString())
            return std::nullopt;
    if (!axes.isArray() || !scripts.isArray() || !weight.isDouble() || !width.isDouble() || !isItalic.isBool()
        || !isFixedPitch.isBool())
        return std::nullopt;

    FontRecord record;
    record.id = id.toString();
    // The URL must decode back to a path; a record whose URL does not decode is rejected, never
    // kept with an empty path.
    record.url = pathOfFileUrl(url.toString());
    if (record.url.isEmpty())
        return std::nullopt;
    record.familyName = familyName.toString();
    record.styleName = styleName.toString();
    record.postScriptName = postScriptName.toString();

    for (const QJsonValue &axisValue : axes.toArray()) {
        const std::optional<VariationAxis> axis = VariationAxis::fromJson(axisValue);
        // One unreadable axis rejects the whole record, not only that axis.
        if (!axis)
            return std::nullopt;
        record.axes.append(*axis);
    }
    for (const QJsonValue &scriptValue : scripts.toArray()) {
        // A script entry that is not a string, or not a known raw value, rejects the record.
        const std::optional<Script> script = scriptValue.isString() ? Script::fromRawValue(scriptValue.toString())
                                                                    : std::nullopt;
        if (!script)
            return std::nullopt;
        record.scripts.insert(*script);
    }

    record.weight = weight.toDouble();
    record.width = width.toDouble();
    record.isItalic = isItalic.toBool();
    record.isFixedPitch = isFixedPitch.toBool();
    record.designer = designer.toString();

    const std::optional<License> parsedLicense = License::fromRawValue(license.toString());
    const std::optional<StyleClass> parsedFromFile = StyleClass::fromRawValue(styleFromFile.toString());
    const std::optional<StyleClass> parsedSmart = StyleClass::fromRawValue(styleSmart.toString());
    if (!parsedLicense || !parsedFromFile || !parsedSmart)
        return std::nullopt;
    record.license = *parsedLicense;
    record.styleFromFile = *parsedFromFile;
    record.styleSmart = *parsedSmart;
    return record;
}

bool FontRecord::isRepresentablePath(const QByteArray &nativePath)
{
    if (nativePath.isEmpty() || nativePath.contains('\0'))
        return false;
    // Bytes that are not UTF-8 decode to U+FFFD and cannot be encoded back.
    const QString path = QFile::decodeName(nativePath);
    // Bytes that are not UTF-8 decode to U+FFFD, so encoding the path again gives different bytes
    // and the path is refused.
    if (QFile::encodeName(path) != nativePath)
        return false;
    // The path must also come back unchanged from its own file URL, which the record's "url" field
    // depends on.
    return pathOfFileUrl(fileUrlString(path)) == path;
}

bool FontRecord::isRepresentablePath(const QString &path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    // U+FFFD may be a real character in a name or a mark of bytes that were not UTF-8. Only a path
    // that exists on disk is accepted.
    if (path.contains(QChar::ReplacementCharacter)) {
        const QFileInfo info(path);
        // isSymLink() also accepts a dangling link, which exists() reports as missing.
        if (!info.exists() && !info.isSymLink())
            return false;
    }
    return pathOfFileUrl(fileUrlString(path)) == path;
}

size_t qHash(const FontRecord &record, size_t seed) noexcept
{
    // All fifteen fields that operator== compares are hashed, with the seed chained across both
    // calls, so equal records hash equally.
    seed = qHashMulti(seed, record.id, record.url, record.familyName, record.styleName, record.postScriptName,
                      record.axes, record.scripts, record.weight, record.width, record.isItalic);
    return qHashMulti(seed, record.isFixedPitch, record.designer, record.license, record.styleFromFile,
                      record.styleSmart);
}
