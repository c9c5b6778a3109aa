#include "library/SourceStore.h"

#include "library/StoreFiles.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>

namespace SourceStore {

Decoded decode(const QByteArray &json)
{
    StoreFiles::Decoded<FontSource> decoded = StoreFiles::decodeArray<FontSource>(json, FontSource::fromJson);
    return Decoded{std::move(decoded.items), decoded.complete};
}

QList<FontSource> load()
{
    const StoreFiles::Found found = StoreFiles::readAtStart(fileName);
    const Decoded decoded = found.bytes ? decode(*found.bytes) : Decoded();
    if (decoded.complete)
        return decoded.sources;
    // A file with some readable folders is the user's list: written back at
    // once, which sets the damaged file aside. Only a file with nothing
    // usable in it sends us to the older storage.
    if (!decoded.sources.isEmpty()) {
        save(decoded.sources);
        return decoded.sources;
    }
    if (found.present)
        StoreFiles::setAsideUnreadable(fileName, found);
    return migrateFromDefaults();
}

bool save(const QList<FontSource> &sources)
{
    QJsonArray array;
    for (const FontSource &source : sources)
        array.append(source.toJson());
    const QString error = StoreFiles::write(fileName, array, [](const QByteArray &old) { return decode(old).complete; });
    if (!error.isEmpty())
        StoreFiles::printLine(QStringLiteral("Could not save the folder list: ") + error);
    return error.isEmpty();
}

QList<FontSource> migrateFromDefaults()
{
    UserDefaults &defaults = UserDefaults::standard();
    const std::optional<QByteArray> data = defaults.dataValue(defaultsKey);
    if (!data)
        return {};
    const Decoded decoded = decode(*data);
    if (!decoded.complete || decoded.sources.isEmpty())
        return decoded.complete ? decoded.sources : QList<FontSource>();
    // The key is the only copy until the file holds the list: it stays
    // when the file cannot be written, and is moved again at the next start.
    if (save(decoded.sources))
        defaults.remove(defaultsKey);
    return decoded.sources;
}

} // namespace SourceStore
