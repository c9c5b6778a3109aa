#include "preferences/DataPorter.h"

#include "fontfiles/AppFiles.h"
#include "fontfiles/Script.h"
#include "library/FontSource.h"
#include "library/SidebarStore.h"
#include "library/SmartCollection.h"
#include "library/SourceStore.h"
#include "platform/JsonFile.h"
#include "platform/StoreProblems.h"
#include "platform/UniqueIds.h"
#include "platform/UserDefaults.h"
#include "platform/text/TextCut.h"
#include "preferences/DataPorterUi.h"
#include "preferences/UserPreset.h"
#include "styles/StyleClass.h"
#include "styles/UserSubstyleOverride.h"
#include "styles/UserSubstyleStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>

namespace {

const QString userPresetsKey = QStringLiteral("userPresets");
const QString customTextKey = QStringLiteral("previewCustomText");
const QString starredKey = QStringLiteral("starredFamilies");

// Not-a-path folders named one by one in the import's report; the rest are counted.
constexpr int maxNamedSkippedFolders = 10;

// What a carried key must hold to be imported; anything else would replace
// the user's value with one that only reads as the default.
enum class KeyType { boolean, number, string, stringList, presets };

struct CarriedKey
{
    const char *name;
    KeyType type;
};

constexpr CarriedKey carriedKeys[] = {
    {"previewSample", KeyType::string},
    {"previewCustomText", KeyType::string},
    {"previewSize2", KeyType::number},
    {"previewAlignment", KeyType::string},
    {"demoLayout", KeyType::string},
    {"demoWraps", KeyType::boolean},
    {"gridDensity", KeyType::number},
    {"previewLetterSpacing", KeyType::number},
    {"previewLineHeight", KeyType::number},
    {"previewCase", KeyType::string},
    {"previewFeatures", KeyType::stringList},
    {"previewWeight", KeyType::number},
    {"userPresets", KeyType::presets},
    {"starredFamilies", KeyType::stringList},
    {"showsFilterBar", KeyType::boolean},
    {"showsStatusBar", KeyType::boolean},
    {"styleSource", KeyType::string},
    {"showsSystemFonts", KeyType::boolean},
    {"includesSystemFonts", KeyType::boolean},
    {"showsInstalled", KeyType::boolean},
    {"showsQuillbinLibrary", KeyType::boolean},
    {"showsStarred", KeyType::boolean},
    {"showsDuplicates", KeyType::boolean},
    {"syncsQuillbinLibrary", KeyType::boolean},
    {"resetsViewOnLaunch", KeyType::boolean},
    {"groupsStaticFormats", KeyType::boolean},
    {"hiddenScripts", KeyType::stringList},
    {"facetSort", KeyType::string},
    {"mergesSplitFamilies", KeyType::boolean},
    {"showsRelatedTags", KeyType::boolean},
    {"appAppearance", KeyType::string},
    {"librarySort", KeyType::string},
    {"panelExpandedSections", KeyType::stringList},
    {"filterInspectorTab", KeyType::string},
};

QString filePath(const QString &dataFolder, const QString &name)
{
    return QDir(dataFolder).filePath(name);
}

bool isStringArray(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return false;
    }
    return true;
}

bool hasType(const QJsonValue &value, KeyType type)
{
    switch (type) {
    case KeyType::boolean:
        // A number reads as a Boolean too, as the preference objects read it.
        return value.isBool() || value.isDouble();
    case KeyType::number:
        return value.isDouble();
    case KeyType::string:
        return value.isString();
    case KeyType::stringList:
        return isStringArray(value);
    case KeyType::presets:
        return value.isArray();
    }
    return false;
}

// --- The stores' files ------------------------------------------------------

std::optional<QByteArray> readBytes(const QString &path)
{
    JsonFile::BytesResult read = JsonFile::readBytes(path, JsonFile::stateFileLimit);
    if (!read.ok())
        return std::nullopt;
    return std::move(read.bytes);
}

// Writes one of the stores' files as the stores do (compact, atomic). A file
// there that does not decode in full is set aside first, so nothing of the
// user's is overwritten unseen. Returns why it failed, or an empty string.
QString writeDataFile(const QString &dataFolder, const QString &name, const QJsonDocument &document,
                      const std::function<bool(const QByteArray &)> &decodesInFull)
{
    return JsonFile::writeKeepingDamaged(filePath(dataFolder, name), document.toJson(QJsonDocument::Compact),
                                         JsonFile::stateFileLimit, decodesInFull);
}

bool sourcesDecodeInFull(const QByteArray &bytes)
{
    return SourceStore::decode(bytes).inFull();
}

bool collectionsDecodeInFull(const QByteArray &bytes)
{
    return SidebarStore::decodeCollections(bytes).inFull();
}

bool languagesDecodeInFull(const QByteArray &bytes)
{
    return SidebarStore::decodeLanguages(bytes).inFull();
}

// The folder list for the export: the readable entries of "sources.json";
// when that holds none at all, a list still kept under the older key,
// moved into "sources.json" first, as the library does at start.
QStringList exportedFolders(UserDefaults &defaults, const QString &dataFolder)
{
    QList<FontSource> sources;
    const auto bytes = readBytes(filePath(dataFolder, SourceStore::fileName));
    const SourceStore::Decoded stored = bytes ? SourceStore::decode(*bytes) : SourceStore::Decoded();
    if (stored.complete || !stored.sources.isEmpty()) {
        sources = stored.sources;
    } else if (const auto data = defaults.dataValue(SourceStore::defaultsKey)) {
        const SourceStore::Decoded older = SourceStore::decode(*data);
        // Only a list that moves completely leaves the key behind.
        if (older.complete && !older.sources.isEmpty()) {
            sources = older.sources;
            if (writeDataFile(dataFolder, SourceStore::fileName, QJsonDocument::fromJson(*data), sourcesDecodeInFull)
                    .isEmpty())
                defaults.remove(SourceStore::defaultsKey);
        }
    }
    QStringList paths;
    for (const FontSource &source : sources)
        paths.append(source.url);
    return paths;
}

QJsonArray exportedCollections(const QString &dataFolder)
{
    QJsonArray array;
    if (const auto bytes = readBytes(filePath(dataFolder, SidebarStore::collectionsFile))) {
        for (const SmartCollection &collection : SidebarStore::decodeCollections(*bytes).items)
            array.append(collection.toJson());
    }
    return array;
}

QJsonArray exportedLanguages(const QString &dataFolder)
{
    QJsonArray array;
    if (const auto bytes = readBytes(filePath(dataFolder, SidebarStore::languagesFile))) {
        for (const Script &script : SidebarStore::decodeLanguages(*bytes).items)
            array.append(script.rawValue());
    }
    return array;
}

// --- Substyle corrections ---------------------------------------------------

// A correction as "user-substyles.json" stores it, or none when it does not
// decode or forces a style class that does not exist.
std::optional<UserSubstyleOverride> correction(const QJsonValue &value)
{
    const auto decoded = UserSubstyleOverride::fromJson(value);
    if (!decoded || (!decoded->style.isEmpty() && !StyleClass::fromRawValue(decoded->style)))
        return std::nullopt;
    return decoded;
}

// Entry by entry; empty corrections are left out, as the store does.
QJsonObject normalizedCorrections(const QJsonValue &value, QStringList *skippedNames = nullptr)
{
    QJsonObject out;
    const QJsonObject all = value.toObject();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (const auto decoded = correction(it.value())) {
            if (!decoded->isEmpty())
                out.insert(it.key(), decoded->toJson());
        } else if (skippedNames) {
            skippedNames->append(it.key());
        }
    }
    return out;
}

bool correctionsDecodeInFull(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return false;
    QStringList bad;
    normalizedCorrections(document.object(), &bad);
    return bad.isEmpty();
}

QJsonObject exportedCorrections(const QString &dataFolder)
{
    QJsonObject out;
    const UserSubstyleStore::LoadResult stored = UserSubstyleStore::load(dataFolder);
    for (auto it = stored.overrides.begin(); it != stored.overrides.end(); ++it)
        out.insert(it.key(), it.value().toJson());
    return out;
}

using ElementDecoder = std::function<std::optional<QJsonValue>(const QJsonValue &)>;

// "1 language", "3 languages", "2 entries"; the count in the user's locale.
QString countOf(int count, const char *noun)
{
    QString text = QString::fromLatin1(noun);
    if (count != 1) {
        if (text.endsWith(QLatin1Char('y')))
            text = text.chopped(1) + QStringLiteral("ies");
        else
            text += QLatin1Char('s');
    }
    return QStringLiteral("%L1 %2").arg(count).arg(text);
}

QString quoted(const QString &text)
{
    return QStringLiteral("\u201C%1\u201D").arg(text);
}

// A name for the report: quoted, and shortened when long, so the report of
// a name left out for its length is not as long as the name.
QString quotedShort(const QString &text)
{
    constexpr qsizetype shown = 40;
    return quoted(text.size() > shown ? TextCut::left(text, shown) + QStringLiteral("\u2026") : text);
}

// "3 text preset names cut to 1,000 characters".
QString cutToLength(int count, const char *noun, qsizetype length)
{
    return countOf(count, noun) + QStringLiteral(" cut to %L1 characters").arg(length);
}

QString beyondTheFirst(int count, const char *noun, int cap)
{
    return countOf(count, noun) + QStringLiteral(" beyond the first %L1").arg(cap);
}

// Shortens `text` to `length` and counts it in `count` when it was longer.
QString capped(const QString &text, qsizetype length, int &count)
{
    if (text.size() <= length)
        return text;
    ++count;
    return TextCut::left(text, length);
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// At most maxImportedCorrections families, each name and tag within
// maxImportedNameLength (longer ones name no family or tag and go), at most
// maxImportedListLength tags added and as many removed; what goes is listed in `cut`.
QJsonObject cappedCorrections(const QJsonObject &corrections, QStringList &cut)
{
    QJsonObject out;
    int longNames = 0;
    int beyondCap = 0;
    int longTags = 0;
    int tagsBeyondCap = 0;
    for (auto it = corrections.begin(); it != corrections.end(); ++it) {
        if (it.key().size() > DataPorter::maxImportedNameLength) {
            ++longNames;
            continue;
        }
        if (out.size() >= DataPorter::maxImportedCorrections) {
            ++beyondCap;
            continue;
        }
        QJsonObject entry = it.value().toObject();
        for (const QString &list : {QStringLiteral("added"), QStringLiteral("removed")}) {
            QJsonArray tags;
            for (const QJsonValue &tag : entry.value(list).toArray()) {
                if (tag.toString().size() > DataPorter::maxImportedNameLength)
                    ++longTags;
                else if (tags.size() >= DataPorter::maxImportedListLength)
                    ++tagsBeyondCap;
                else
                    tags.append(tag);
            }
            entry.insert(list, tags);
        }
        out.insert(it.key(), entry);
    }
    if (longNames > 0)
        cut.append(QStringLiteral("substyle corrections of %1 with names longer than %L2 characters")
                       .arg(countOf(longNames, "family"))
                       .arg(DataPorter::maxImportedNameLength));
    if (beyondCap > 0)
        cut.append(QStringLiteral("substyle corrections of %1").arg(beyondTheFirst(beyondCap, "family", DataPorter::maxImportedCorrections)));
    if (longTags > 0)
        cut.append(countOf(longTags, "substyle tag") + QStringLiteral(" longer than %L1 characters").arg(DataPorter::maxImportedNameLength));
    if (tagsBeyondCap > 0)
        cut.append(countOf(tagsBeyondCap, "substyle tag")
                   + QStringLiteral(" beyond the first %L1 of a family").arg(DataPorter::maxImportedListLength));
    return out;
}

} // namespace

namespace DataPorter {

const QStringList &exportedKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const CarriedKey &key : carriedKeys)
            list.append(QString::fromLatin1(key.name));
        return list;
    }();
    return keys;
}

QString defaultFileName()
{
    return QStringLiteral("Fontlark Settings.json");
}

QString pendingImportFileName()
{
    return QStringLiteral("pending-import.json");
}

QJsonObject exportDocument(UserDefaults &defaults, const QString &dataFolder)
{
    QJsonObject stored;
    for (const QString &key : exportedKeys()) {
        if (key == userPresetsKey) {
            // Kept as data in the store; travels as the array itself.
            if (const auto data = defaults.dataValue(key)) {
                QJsonParseError error;
                const QJsonDocument presets = QJsonDocument::fromJson(*data, &error);
                if (error.error == QJsonParseError::NoError && presets.isArray())
                    stored.insert(key, presets.array());
                continue;
            }
        }
        const QJsonValue value = defaults.value(key);
        if (!value.isUndefined() && UserDefaults::canHold(value))
            stored.insert(key, value);
    }

    QJsonObject root;
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("defaults"), stored);

    QJsonArray sources;
    for (const QString &path : exportedFolders(defaults, dataFolder))
        sources.append(path);
    root.insert(QStringLiteral("sources"), sources);
    root.insert(QStringLiteral("collections"), exportedCollections(dataFolder));
    root.insert(QStringLiteral("languages"), exportedLanguages(dataFolder));
    root.insert(QStringLiteral("userSubstyles"), exportedCorrections(dataFolder));
    return root;
}

QByteArray serialize(const QJsonObject &document)
{
    // QJsonObject keeps its keys sorted, so the indented form is sorted at
    // every level.
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

QString writeExport(const QString &path, UserDefaults &defaults, const QString &dataFolder)
{
    // Unlike our own files, a link the user chose as the destination is
    // written through: the file it leads to is what they meant to replace.
    const QFileInfo chosen(path);
    QString target = path;
    if (chosen.isSymLink()) {
        const QString resolved = chosen.canonicalFilePath();
        target = resolved.isEmpty() ? chosen.symLinkTarget() : resolved;
    }
    return JsonFile::writeBytes(target, serialize(exportDocument(defaults, dataFolder)));
}

ImportResult importBytes(const QByteArray &bytes, UserDefaults &defaults, const QString &dataFolder)
{
    ImportResult result;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // This Qt reads only arrays and objects at the root: a lone string or
        // number is JSON all the same, just not a settings object.
        // Wrapped, it must come out as exactly one value: "1, 2" is no JSON.
        QJsonParseError wrappedError;
        const QJsonDocument wrapped = QJsonDocument::fromJson("[" + bytes + "]", &wrappedError);
        if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1) {
            result.status = ImportResult::Status::notObject;
            return result;
        }
        result.status = ImportResult::Status::notJson;
        result.error = QStringLiteral("%1 at byte %2").arg(parseError.errorString()).arg(parseError.offset);
        return result;
    }
    if (!document.isObject()) {
        result.status = ImportResult::Status::notObject;
        return result;
    }
    const QJsonObject root = document.object();

    const auto skip = [&](const QString &what) { result.skipped.append(what); };
    const auto write = [&](const QString &name, const QJsonDocument &doc,
                           const std::function<bool(const QByteArray &)> &decodesInFull) {
        const QString error = writeDataFile(dataFolder, name, doc, decodesInFull);
        if (!error.isEmpty()) {
            result.failedWrites.append(QStringLiteral("%1: %2").arg(name, error));
            return;
        }
        // A save that the file's store still owes from before the import is
        // not made again over it.
        StoreProblems::instance().saveEnded(filePath(dataFolder, name), QString());
    };

    if (root.contains(QStringLiteral("defaults"))) {
        const QJsonValue storedValue = root.value(QStringLiteral("defaults"));
        if (!storedValue.isObject())
            skip(QStringLiteral("defaults"));
        const QJsonObject stored = storedValue.toObject();
        for (const CarriedKey &carried : carriedKeys) {
            const QString key = QString::fromLatin1(carried.name);
            if (!stored.contains(key))
                continue;
            const QJsonValue value = stored.value(key);
            if (!hasType(value, carried.type) || !UserDefaults::canHold(value)) {
                skip(key);
                continue;
            }
            if (key == customTextKey) {
                if (value.toString().size() > maxImportedTextLength) {
                    defaults.setValue(key, TextCut::left(value.toString(), maxImportedTextLength));
                    result.cut.append(QStringLiteral("the custom text beyond its first %L1 characters")
                                          .arg(maxImportedTextLength));
                    continue;
                }
            } else if (carried.type == KeyType::string && value.toString().size() > maxImportedNameLength) {
                // No value of these settings comes near the limit.
                result.cut.append(QStringLiteral("%1, longer than %L2 characters").arg(quoted(key)).arg(maxImportedNameLength));
                continue;
            }
            if (carried.type == KeyType::stringList) {
                const int cap = key == starredKey ? maxImportedStars : maxImportedListLength;
                QJsonArray kept;
                int tooLong = 0;
                int beyondCap = 0;
                for (const QJsonValue &element : value.toArray()) {
                    if (element.toString().size() > maxImportedNameLength)
                        ++tooLong;
                    else if (kept.size() >= cap)
                        ++beyondCap;
                    else
                        kept.append(element);
                }
                if (tooLong > 0)
                    result.cut.append(countOf(tooLong, "entry") + QStringLiteral(" of %1 longer than %L2 characters")
                                          .arg(quoted(key)).arg(maxImportedNameLength));
                if (beyondCap > 0)
                    result.cut.append(beyondTheFirst(beyondCap, "entry", cap) + QStringLiteral(" of ") + quoted(key));
                defaults.setValue(key, kept);
                continue;
            }
            if (carried.type == KeyType::presets) {
                int bad = 0;
                int repeated = 0;
                QList<UserPreset> presets = UserPreset::fromJsonArray(value, &bad, &repeated);
                if (bad > 0)
                    skip(countOf(bad, "text preset"));
                if (repeated > 0)
                    result.repeatedIds.append(countOf(repeated, "text preset"));
                // A list of which nothing decoded keeps the presets there are.
                if (presets.isEmpty() && bad > 0)
                    continue;
                if (presets.size() > maxImportedListLength) {
                    result.cut.append(beyondTheFirst(int(presets.size()) - maxImportedListLength, "text preset",
                                                     maxImportedListLength));
                    presets.resize(maxImportedListLength);
                }
                int longNames = 0;
                int longTexts = 0;
                for (UserPreset &preset : presets) {
                    preset.name = capped(preset.name, maxImportedNameLength, longNames);
                    preset.text = capped(preset.text, maxImportedTextLength, longTexts);
                }
                if (longNames > 0)
                    result.cut.append(cutToLength(longNames, "text preset name", maxImportedNameLength));
                if (longTexts > 0)
                    result.cut.append(cutToLength(longTexts, "text preset text", maxImportedTextLength));
                defaults.setData(key, QJsonDocument(UserPreset::toJsonArray(presets)).toJson(QJsonDocument::Compact));
                continue;
            }
            defaults.setValue(key, value);
        }
    }

    if (root.contains(QStringLiteral("sources"))) {
        const QJsonValue value = root.value(QStringLiteral("sources"));
        if (!value.isArray()) {
            skip(QStringLiteral("sources"));
        } else {
            // Cleaned and told apart as the library's own list is, so a
            // repeated folder becomes one entry; the list is capped, and the
            // folders beyond the cap are counted, not read.
            QJsonArray entries;
            FolderSet folders;
            int notPaths = 0;
            int beyondCap = 0;
            int tooLong = 0;
            for (const QJsonValue &element : value.toArray()) {
                const QString path = element.toString();
                // A relative path would be taken relative to wherever the app
                // happens to run.
                if (!element.isString() || !path.startsWith(QLatin1Char('/'))) {
                    if (++notPaths <= maxNamedSkippedFolders)
                        skip(element.isString() ? QStringLiteral("folder %1").arg(quotedShort(path))
                                                : QStringLiteral("a folder that is not a path"));
                    continue;
                }
                if (path.size() > maxImportedPathLength) {
                    ++tooLong;
                    continue;
                }
                if (folders.size() >= maxImportedFolders) {
                    ++beyondCap;
                    continue;
                }
                const QString clean = folders.insert(path);
                if (!clean.isEmpty())
                    entries.append(FontSource::make(clean).toJson());
            }
            if (notPaths > maxNamedSkippedFolders)
                skip(countOf(notPaths - maxNamedSkippedFolders, "more folder") + QStringLiteral(" that are not paths"));
            if (tooLong > 0)
                result.cut.append(countOf(tooLong, "folder")
                                  + QStringLiteral(" with paths longer than %L1 characters").arg(maxImportedPathLength));
            if (beyondCap > 0)
                result.cut.append(beyondTheFirst(beyondCap, "folder", maxImportedFolders));
            if (entries.isEmpty() && !value.toArray().isEmpty())
                skip(QStringLiteral("sources"));
            else
                write(SourceStore::fileName, QJsonDocument(entries), sourcesDecodeInFull);
        }
    }

    // A list member: stored with the elements that decode, unless it is no
    // list or none of its elements decodes. Elements beyond `cap` are not
    // read; with `mergeRepeats` an element equal to an earlier one goes.
    const auto importList = [&](const QString &member, const QString &fileName, const ElementDecoder &decode,
                                const char *noun, int cap, bool mergeRepeats,
                                const std::function<bool(const QByteArray &)> &decodesInFull) {
        if (!root.contains(member))
            return;
        const QJsonValue value = root.value(member);
        QJsonArray items;
        QSet<QJsonValue> seen;
        int bad = 0;
        int beyondCap = 0;
        for (const QJsonValue &element : value.toArray()) {
            if (items.size() >= cap) {
                ++beyondCap;
                continue;
            }
            const auto item = decode(element);
            if (!item)
                ++bad;
            else if (!mergeRepeats || !seen.contains(*item)) {
                seen.insert(*item);
                items.append(*item);
            }
        }
        if (!value.isArray() || (items.isEmpty() && bad > 0)) {
            skip(member);
            return;
        }
        if (bad > 0)
            skip(countOf(bad, noun));
        if (beyondCap > 0)
            result.cut.append(beyondTheFirst(beyondCap, noun, cap));
        write(fileName, QJsonDocument(items), decodesInFull);
    };
    int longCollectionNames = 0;
    int longRuleTexts = 0;
    int rulesBeyondCap = 0;
    // A collection is deleted by its id, and a rule removed by its id: one
    // with an earlier one's id gets an id of its own, so that neither takes
    // the other with it.
    UniqueIds collectionIds;
    int repeatedCollections = 0;
    int repeatedRules = 0;
    importList(QStringLiteral("collections"), SidebarStore::collectionsFile,
               [&](const QJsonValue &element) -> std::optional<QJsonValue> {
                   std::optional<SmartCollection> collection = SmartCollection::fromJson(element);
                   if (!collection)
                       return std::nullopt;
                   repeatedCollections += collectionIds.renewRepeat(collection->id);
                   collection->name = capped(collection->name, maxImportedNameLength, longCollectionNames);
                   if (collection->rules.size() > maxImportedRules) {
                       rulesBeyondCap += int(collection->rules.size()) - maxImportedRules;
                       collection->rules.resize(maxImportedRules);
                   }
                   for (SmartCollection::Rule &rule : collection->rules)
                       rule.text = capped(rule.text, maxImportedNameLength, longRuleTexts);
                   repeatedRules += collection->giveRulesIdsOfTheirOwn();
                   return collection->toJson();
               },
               "smart collection", maxImportedListLength, false, collectionsDecodeInFull);
    if (longCollectionNames > 0)
        result.cut.append(cutToLength(longCollectionNames, "smart collection name", maxImportedNameLength));
    if (rulesBeyondCap > 0)
        result.cut.append(countOf(rulesBeyondCap, "smart collection rule")
                          + QStringLiteral(" beyond the first %L1 of a collection").arg(maxImportedRules));
    if (longRuleTexts > 0)
        result.cut.append(cutToLength(longRuleTexts, "smart collection rule text", maxImportedNameLength));
    if (repeatedCollections > 0)
        result.repeatedIds.append(countOf(repeatedCollections, "smart collection"));
    if (repeatedRules > 0)
        result.repeatedIds.append(countOf(repeatedRules, "smart collection rule"));
    // A script listed twice is one language: repeats go before the cap counts.
    importList(QStringLiteral("languages"), SidebarStore::languagesFile,
               [](const QJsonValue &element) -> std::optional<QJsonValue> {
                   if (const auto script = Script::fromRawValue(element.toString()); script && element.isString())
                       return script->rawValue();
                   return std::nullopt;
               },
               "language", maxImportedListLength, true, languagesDecodeInFull);

    if (root.contains(QStringLiteral("userSubstyles"))) {
        const QJsonValue value = root.value(QStringLiteral("userSubstyles"));
        QStringList badNames;
        const QJsonObject corrections = normalizedCorrections(value, &badNames);
        if (!value.isObject() || (corrections.isEmpty() && !badNames.isEmpty())) {
            skip(QStringLiteral("userSubstyles"));
        } else {
            for (const QString &name : std::as_const(badNames).first(std::min<qsizetype>(badNames.size(), maxNamedSkippedFolders)))
                skip(QStringLiteral("substyle corrections of %1").arg(quotedShort(name)));
            if (badNames.size() > maxNamedSkippedFolders)
                skip(QStringLiteral("substyle corrections of %1").arg(countOf(int(badNames.size()) - maxNamedSkippedFolders, "more family")));
            write(QFileInfo(UserSubstyleStore::file(dataFolder)).fileName(),
                  QJsonDocument(cappedCorrections(corrections, result.cut)), correctionsDecodeInFull);
        }
    }
    return result;
}

namespace {

// Reads at most maxImportBytes of the file; fills `result` with the failure.
std::optional<QByteArray> readImportFile(const QString &path, ImportResult &result)
{
    JsonFile::BytesResult read = JsonFile::readBytes(path, maxImportBytes);
    switch (read.status) {
    case JsonFile::ReadStatus::Ok:
        return std::move(read.bytes);
    case JsonFile::ReadStatus::TooLarge:
        result.status = ImportResult::Status::tooLarge;
        result.error = megabytes(read.size);
        return std::nullopt;
    case JsonFile::ReadStatus::Missing:
        result.status = ImportResult::Status::unreadable;
        result.error = qt_error_string(ENOENT);
        return std::nullopt;
    case JsonFile::ReadStatus::Corrupt:
        result.status = ImportResult::Status::unreadable;
        result.error = read.error;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

ImportResult importFile(const QString &path, UserDefaults &defaults, const QString &dataFolder)
{
    ImportResult result;
    const auto bytes = readImportFile(path, result);
    if (!bytes)
        return result;
    return importBytes(*bytes, defaults, dataFolder);
}

QString failureTitle()
{
    return QStringLiteral("Could Not Import");
}

QString failureMessage(const QString &path, const ImportResult &result)
{
    const QString name = quoted(QFileInfo(path).fileName());
    QString why;
    switch (result.status) {
    case ImportResult::Status::imported:
        return {};
    case ImportResult::Status::unreadable:
        why = QStringLiteral("%1 could not be read: %2.").arg(name, result.error);
        break;
    case ImportResult::Status::tooLarge:
        why = QStringLiteral("%1 is too large to be a settings export (%2 MB; at most %3 MB).")
                  .arg(name, result.error, megabytes(maxImportBytes));
        break;
    case ImportResult::Status::notJson:
        why = QStringLiteral("%1 is not a settings export: it is not a JSON file (%2).").arg(name, result.error);
        break;
    case ImportResult::Status::notObject:
        why = QStringLiteral("%1 is not a settings export: it holds no settings object.").arg(name);
        break;
    }
    return why + QStringLiteral(" Nothing was changed.");
}

void exportToFile(DataPorterUi &ui)
{
    exportToFile(ui, UserDefaults::standard(), AppFiles::directory());
}

void importFromFile(DataPorterUi &ui)
{
    importFromFile(ui, UserDefaults::standard(), AppFiles::directory());
}

void exportToFile(DataPorterUi &ui, UserDefaults &defaults, const QString &dataFolder)
{
    const QString path = ui.chooseExportPath(defaultFileName());
    if (path.isEmpty())
        return;
    const QString error = writeExport(path, defaults, dataFolder);
    if (!error.isEmpty()) {
        ui.showAlert(QStringLiteral("Could Not Export"),
                     QStringLiteral("The settings could not be saved to %1: %2")
                         .arg(quoted(QFileInfo(path).fileName()), error));
    }
}

void importFromFile(DataPorterUi &ui, UserDefaults &defaults, const QString &dataFolder)
{
    const QString path = ui.chooseImportPath();
    if (path.isEmpty())
        return;
    ImportResult result;
    const auto bytes = readImportFile(path, result);
    if (bytes)
        result = importBytes(*bytes, defaults, dataFolder);
    if (!result.ok()) {
        ui.showAlert(failureTitle(), failureMessage(path, result));
        return;
    }

    // A file that could not be written is said plainly, not only in the
    // details of the relaunch question.
    if (!result.failedWrites.isEmpty()) {
        ui.showAlert(QStringLiteral("Some Settings Were Not Imported"),
                     QStringLiteral("These files could not be saved:\n") + result.failedWrites.join(u'\n'));
    }
    QStringList details;
    if (!result.skipped.isEmpty())
        details.append(QStringLiteral("Left out, as they could not be read:\n") + result.skipped.join(u'\n'));
    if (!result.cut.isEmpty())
        details.append(QStringLiteral("Left out, over the import's limits:\n") + result.cut.join(u'\n'));
    if (!result.repeatedIds.isEmpty())
        details.append(QStringLiteral("Given ids of their own, as they repeated an earlier entry's:\n")
                       + result.repeatedIds.join(u'\n'));
    // Settings are written behind the changes; a new instance reads the file.
    defaults.flush();
    offerRelaunch(ui, details.join(QStringLiteral("\n\n")));
}

void offerRelaunch(DataPorterUi &ui, const QString &details)
{
    const bool relaunch = ui.askRelaunch(QStringLiteral("Imported"),
                                         QStringLiteral("Fontlark relaunches to pick the imported state up."),
                                         details);
    if (!relaunch)
        return;
    if (!ui.startNewInstance()) {
        ui.showAlert(QStringLiteral("Could Not Relaunch"),
                     QStringLiteral("Fontlark could not start again by itself. The imported settings take "
                                    "effect the next time you open Fontlark."));
        return;
    }
    ui.quit();
}

bool removeLeftoverPendingImport()
{
    return removeLeftoverPendingImport(AppFiles::directory());
}

bool removeLeftoverPendingImport(const QString &dataFolder)
{
    const QString path = filePath(dataFolder, pendingImportFileName());
    JsonFile::removeLeftovers(path);
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return false;
    QFile::remove(path);
    return true;
}

} // namespace DataPorter
