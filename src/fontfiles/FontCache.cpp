#include "fontfiles/FontCache.h"

#include "fontfiles/AppFiles.h"
#include "fontfiles/FontFamily.h"
#include "platform/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

// Encoding builds the top-level object by hand: QJsonObject keeps its keys
// sorted and inserts into the middle, which makes building an object of
// thousands of members quadratic. Each entry is small and encoded by
// QJsonDocument.

namespace {

// The reference date of the file format, 2001-01-01 00:00:00 UTC, after the Unix epoch.
constexpr qint64 referenceMSecs = 978307200000LL;
// FontFamily::distantPast() (1 January of year 1) as the file stores it,
// counted in the Julian calendar as the format's original writer did.
constexpr double distantPastSeconds = -63114076800.0;
// Beyond this the number is not a file date (and would overflow milliseconds).
constexpr double largestSeconds = 1e12;

void writeLine(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

bool tracing()
{
    return qEnvironmentVariableIsSet("FL_SCAN_LOG");
}

double encodeDate(const QDateTime &date)
{
    if (!date.isValid() || date == FontFamily::distantPast())
        return distantPastSeconds;
    return double(date.toMSecsSinceEpoch() - referenceMSecs) / 1000.0;
}

std::optional<QDateTime> decodeDate(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double seconds = value.toDouble();
    if (!std::isfinite(seconds) || std::fabs(seconds) > largestSeconds)
        return std::nullopt;
    if (seconds == distantPastSeconds)
        return FontFamily::distantPast();
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0) + referenceMSecs, Qt::UTC);
}

std::optional<CachedFile> decodeEntry(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QDateTime> modified = decodeDate(object.value(QLatin1String("modified")));
    const QJsonValue size = object.value(QLatin1String("size"));
    const QJsonValue records = object.value(QLatin1String("records"));
    if (!modified || !size.isDouble() || !records.isArray())
        return std::nullopt;
    constexpr qint64 notWhole = std::numeric_limits<qint64>::min();
    const qint64 bytes = size.toInteger(notWhole);
    if (bytes == notWhole)
        return std::nullopt;

    CachedFile entry{*modified, bytes, {}};
    const QJsonArray recordArray = records.toArray();
    entry.records.reserve(recordArray.size());
    for (const QJsonValue &recordValue : recordArray) {
        std::optional<FontRecord> record = FontRecord::fromJson(recordValue);
        if (!record)
            return std::nullopt;
        entry.records.append(std::move(*record));
    }
    return entry;
}

// Removes a file, link or folder; failures are ignored.
void removeItem(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode))
        QDir(path).removeRecursively();
    else
        ::unlink(native.constData());
}

} // namespace

FontCache &FontCache::shared()
{
    static FontCache cache(AppFiles::directory());
    return cache;
}

FontCache::FontCache(const QString &directory, std::chrono::milliseconds writeDelay)
    : m_directory(directory), m_writer(writeDelay, [this] { write(); })
{
}

FontCache::~FontCache()
{
    // Nothing is written at the end (see the header).
    m_writer.discard();
}

QString FontCache::fileName()
{
    return QStringLiteral("font-metadata-v17.json");
}

QString FontCache::filePath() const
{
    return m_directory + QLatin1Char('/') + fileName();
}

QHash<QString, CachedFile> FontCache::snapshot()
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    return *m_entries;
}

void FontCache::commit(const QHash<QString, CachedFile> &scanned, const QStringList &roots, bool complete)
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    QHash<QString, CachedFile> &entries = *m_entries;

    if (complete && !roots.isEmpty()) {
        QStringList prefixes;
        for (const QString &root : roots) {
            const QString path = QDir::cleanPath(root);
            prefixes.append(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'));
        }
        for (auto it = entries.begin(); it != entries.end();) {
            const QString &key = it.key();
            const bool below = std::any_of(prefixes.cbegin(), prefixes.cend(),
                                           [&](const QString &prefix) { return key.startsWith(prefix); });
            it = below ? entries.erase(it) : std::next(it);
        }
    }
    for (auto it = scanned.cbegin(); it != scanned.cend(); ++it)
        entries.insert(it.key(), it.value());

    if (tracing())
        writeLine("CACHE commit +" + QByteArray::number(scanned.size()) + " complete="
                  + (complete ? "true" : "false") + " total=" + QByteArray::number(entries.size()) + '\n');
    // A later commit moves the write on, so a burst of commits gives one write.
    m_writer.schedule();
}

void FontCache::loadLocked()
{
    if (m_entries)
        return;
    sweepStaleFiles(m_directory);
    // A face is under a kilobyte here: room for a million of them.
    constexpr qint64 limit = qint64(1) << 30;
    const JsonFile::BytesResult read = JsonFile::readBytes(filePath(), limit);
    if (!read.ok()) {
        m_entries.emplace();
        return;
    }
    std::optional<QHash<QString, CachedFile>> decoded = decode(read.bytes);
    m_entries = decoded ? std::move(*decoded) : QHash<QString, CachedFile>();
}

void FontCache::write()
{
    // Encoding and writing work on a copy, so snapshots and commits need not
    // wait for the disk.
    QHash<QString, CachedFile> entries;
    {
        std::lock_guard lock(m_mutex);
        entries = *m_entries;
    }
    if (tracing())
        writeLine("CACHE flush entries=" + QByteArray::number(entries.size()) + '\n');
    // Creates the folder first; the file is replaced in one step or not at
    // all, so a full disk or a killed process leaves the old file whole.
    const QString error = JsonFile::writeBytes(filePath(), encode(entries));
    if (!error.isEmpty())
        writeLine("Font cache could not be saved: " + error.toUtf8() + '\n');
}

void FontCache::sweepStaleFiles(const QString &directory)
{
    const QString folder = directory + QLatin1Char('/');
    removeItem(folder + QStringLiteral("font-metadata.json"));
    for (int version = 2; version <= 16; ++version)
        removeItem(folder + QStringLiteral("font-metadata-v%1.json").arg(version));
    removeItem(folder + QStringLiteral("measured-substyles.json"));
    for (int version = 2; version <= 21; ++version)
        removeItem(folder + QStringLiteral("measured-substyles-v%1.json").arg(version));

    // Leftovers of interrupted atomic writes: any name holding ".sb-", and
    // the temporary copy of this file (its name and six letters or digits)
    // that a process killed while writing it leaves behind.
    static const QRegularExpression ownLeftover(QLatin1Char('^') + QRegularExpression::escape(fileName())
                                                + QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QStringList names = QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                        | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        if (name.contains(QLatin1String(".sb-")) || ownLeftover.match(name).hasMatch())
            removeItem(folder + name);
}

QByteArray FontCache::encode(const QHash<QString, CachedFile> &entries)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(entries.size()) * 700 + 2);
    bytes += '{';
    bool first = true;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const CachedFile &entry = it.value();
        QJsonArray records;
        for (const FontRecord &record : entry.records)
            records.append(record.toJson());
        const QJsonObject object{
            {QStringLiteral("modified"), encodeDate(entry.modified)},
            {QStringLiteral("size"), entry.size},
            {QStringLiteral("records"), records},
        };
        // The key as a JSON string: a one-element array, without its brackets.
        const QByteArray key = QJsonDocument(QJsonArray{it.key()}).toJson(QJsonDocument::Compact);
        if (!first)
            bytes += ',';
        first = false;
        bytes += QByteArrayView(key).sliced(1, key.size() - 2);
        bytes += ':';
        bytes += QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    bytes += '}';
    return bytes;
}

std::optional<QHash<QString, CachedFile>> FontCache::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    QHash<QString, CachedFile> entries;
    entries.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        std::optional<CachedFile> entry = decodeEntry(it.value());
        if (!entry)
            return std::nullopt;
        entries.insert(it.key(), std::move(*entry));
    }
    return entries;
}
