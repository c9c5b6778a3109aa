#include "library/SourceStore.h"

#include "library/StoreFiles.h"
#include "platform/UniqueIds.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QSet>

namespace SourceStore {

namespace {

// Entries are told apart by their ids (a row, its counts, a removal): one
// that names an earlier entry's folder goes, as it is the same folder, and
// one of another folder under an earlier entry's id gets an id of its own.
// Returns how many entries were mended.
int mendRepeats(QList<FontSource> &sources)
{
    UniqueIds ids;
    QSet<QString> folders;
    QList<FontSource> kept;
    kept.reserve(sources.size());
    int repeats = 0;
    for (FontSource &source : sources) {
        if (folders.contains(source.url)) {
            ++repeats;
            continue;
        }
        repeats += ids.renewRepeat(source.id);
        folders.insert(source.url);
        kept.append(std::move(source));
    }
    sources = std::move(kept);
    return repeats;
}

} // namespace

Decoded decode(const QByteArray &json)
{
    StoreFiles::Decoded<FontSource> decoded = StoreFiles::decodeArray<FontSource>(json, FontSource::fromJson);
    const int mended = mendRepeats(decoded.items);
    return Decoded{std::move(decoded.items), decoded.complete, mended};
}

QList<FontSource> load()
{
    const StoreFiles::Found found = StoreFiles::readAtStart(fileName);
    const Decoded decoded = found.bytes ? decode(*found.bytes) : Decoded();
    if (decoded.inFull())
        return decoded.sources;
    // A file with some readable folders is the user's list: written back at
    // once (mended), which sets the damaged file aside. Only a file with
    // nothing usable in it sends us to the older storage.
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
    const QString error = StoreFiles::write(fileName, array, [](const QByteArray &old) { return decode(old).inFull(); });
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
