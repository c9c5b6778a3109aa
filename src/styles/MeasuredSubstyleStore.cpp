#include "styles/MeasuredSubstyleStore.h"

#include "fontfiles/AppFiles.h"
#include "platform/JsonFile.h"
#include "platform/Tasks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSet>
#include <QWaitCondition>

// The background writer: at most one write job per file runs at a time. A
// snapshot handed in while a write runs waits in `pending`; the running job
// writes it next, so snapshots that were overtaken are never written and the
// file cannot end older than the newest snapshot.

namespace {

struct WriterState
{
    QMutex mutex;
    QWaitCondition idle;
    QHash<QString, MeasuredSubstyleStore::Entries> pending; // file -> newest snapshot
    QSet<QString> running;                                  // files with a job
};

WriterState &writer()
{
    static WriterState s_writer;
    return s_writer;
}

QString folderOrDefault(const QString &folder)
{
    return folder.isEmpty() ? AppFiles::directory() : folder;
}

QByteArray encode(const MeasuredSubstyleStore::Entries &entries)
{
    QJsonObject root;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        root.insert(it.key(), it.value().toJson());
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

void writeQueued(const QString &path)
{
    WriterState &w = writer();
    for (;;) {
        MeasuredSubstyleStore::Entries snapshot;
        {
            QMutexLocker lock(&w.mutex);
            auto it = w.pending.find(path);
            if (it == w.pending.end()) {
                w.running.remove(path);
                w.idle.wakeAll();
                return;
            }
            snapshot = std::move(it.value());
            w.pending.erase(it);
        }
        JsonFile::writeBytes(path, encode(snapshot));
    }
}

} // namespace

namespace MeasuredSubstyleStore {

QJsonObject Entry::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("representativeID"), representativeID);
    object.insert(QStringLiteral("familyName"), familyName);
    object.insert(QStringLiteral("tags"), QJsonArray::fromStringList(tags));
    return object;
}

std::optional<Entry> Entry::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("representativeID"));
    const QJsonValue name = object.value(QStringLiteral("familyName"));
    const QJsonValue tags = object.value(QStringLiteral("tags"));
    if (!id.isString() || !name.isString() || !tags.isArray())
        return std::nullopt;
    Entry entry;
    entry.representativeID = id.toString();
    entry.familyName = name.toString();
    const QJsonArray array = tags.toArray();
    entry.tags.reserve(array.size());
    for (const QJsonValue &tag : array) {
        if (!tag.isString())
            return std::nullopt;
        entry.tags.append(tag.toString());
    }
    return entry;
}

QString file(const QString &folder)
{
    return folderOrDefault(folder) + QStringLiteral("/measured-substyles-v22.json");
}

Entries load(const QString &folder)
{
    // A verdict is about 150 bytes: room for a million families.
    constexpr qint64 limit = qint64(256) << 20;
    const QString path = file(folder);
    JsonFile::removeLeftovers(path);
    const JsonFile::BytesResult read = JsonFile::readBytes(path, limit);
    // What cannot be read at all (a folder, a device, a file over the limit)
    // goes out of the way without a word, so that the next save can write a
    // file there: the verdicts are measured again. A file that does not
    // decode is simply replaced by that save.
    if (read.status == JsonFile::ReadStatus::Corrupt || read.status == JsonFile::ReadStatus::TooLarge)
        JsonFile::setAside(path);
    const QJsonDocument document = read.ok() ? QJsonDocument::fromJson(read.bytes) : QJsonDocument();
    if (!document.isObject())
        return {};
    Entries entries;
    const QJsonObject root = document.object();
    entries.reserve(root.size());
    for (auto it = root.begin(); it != root.end(); ++it) {
        std::optional<Entry> entry = Entry::fromJson(it.value());
        // One entry that does not decode loses the whole file: the verdicts
        // are only a cache of measurements and come back by measuring again.
        if (!entry)
            return {};
        entries.insert(it.key(), std::move(*entry));
    }
    return entries;
}

void save(const Entries &entries, const QString &folder)
{
    JsonFile::writeBytes(file(folder), encode(entries));
}

void saveLater(const Entries &entries, const QString &folder)
{
    const QString path = file(folder);
    WriterState &w = writer();
    QMutexLocker lock(&w.mutex);
    w.pending.insert(path, entries);
    if (w.running.contains(path))
        return;
    w.running.insert(path);
    Tasks::start(TaskPriority::Utility, [path] { writeQueued(path); });
}

void waitForPendingWrites()
{
    WriterState &w = writer();
    QMutexLocker lock(&w.mutex);
    while (!w.running.isEmpty())
        w.idle.wait(&w.mutex);
}

} // namespace MeasuredSubstyleStore
