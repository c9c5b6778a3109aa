#include "library/SidebarStore.h"

#include "library/StoreFiles.h"
#include "platform/UniqueIds.h"

#include <QJsonArray>

namespace {

void writeArray(const QString &fileName, const QJsonArray &array, const std::function<bool(const QByteArray &)> &decodesInFull)
{
    const QString error = StoreFiles::write(fileName, array, decodesInFull);
    if (!error.isEmpty())
        StoreFiles::printLine(QStringLiteral("Could not save ") + fileName + QStringLiteral(": ") + error);
}

// The readable elements of the file. One that does not decode in full is
// set aside at once: by writing back what could be read, or, when nothing
// could, by a rename.
template <typename T>
QList<T> readAtStart(const QString &fileName, StoreFiles::Decoded<T> (*decode)(const QByteArray &))
{
    const StoreFiles::Found found = StoreFiles::readAtStart(fileName);
    StoreFiles::Decoded<T> decoded = found.bytes ? decode(*found.bytes) : StoreFiles::Decoded<T>();
    if (found.present && !decoded.inFull()) {
        if (decoded.items.isEmpty())
            StoreFiles::setAsideUnreadable(fileName, found);
        else
            SidebarStore::write(decoded.items, fileName);
    }
    return decoded.items;
}

} // namespace

namespace SidebarStore {

Decoded<SmartCollection> decodeCollections(const QByteArray &json)
{
    Decoded<SmartCollection> decoded = StoreFiles::decodeArray<SmartCollection>(json, [](const QJsonValue &v) {
        return SmartCollection::fromJson(v);
    });
    UniqueIds ids;
    for (SmartCollection &collection : decoded.items) {
        decoded.mended += ids.renewRepeat(collection.id);
        decoded.mended += collection.giveRulesIdsOfTheirOwn();
        decoded.mended += collection.cutTexts();
    }
    return decoded;
}

Decoded<Script> decodeLanguages(const QByteArray &json)
{
    return StoreFiles::decodeArray<Script>(json, [](const QJsonValue &v) -> std::optional<Script> {
        return v.isString() ? Script::fromRawValue(v.toString()) : std::nullopt;
    });
}

QList<SmartCollection> readCollections(const QString &fileName)
{
    return readAtStart<SmartCollection>(fileName, decodeCollections);
}

QList<Script> readLanguages(const QString &fileName)
{
    return readAtStart<Script>(fileName, decodeLanguages);
}

void write(const QList<SmartCollection> &collections, const QString &fileName)
{
    QJsonArray array;
    for (const SmartCollection &collection : collections)
        array.append(collection.toJson());
    writeArray(fileName, array, [](const QByteArray &old) { return decodeCollections(old).inFull(); });
}

void write(const QList<Script> &languages, const QString &fileName)
{
    QJsonArray array;
    for (Script script : languages)
        array.append(script.rawValue());
    writeArray(fileName, array, [](const QByteArray &old) { return decodeLanguages(old).inFull(); });
}

} // namespace SidebarStore
