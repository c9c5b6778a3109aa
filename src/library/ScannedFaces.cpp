#include "library/ScannedFaces.h"

#include "platform/FreedMemory.h"

#include <QHash>
#include <QThread>

#include <algorithm>
#include <numeric>
#include <system_error>
#include <thread>

namespace {

// The faces are grouped by family over a thread for each this many.
constexpr size_t s_facesPerShard = 4096;

bool isHidden(const FontRecord &record)
{
    return record.familyName.startsWith(QLatin1Char('.')) || record.postScriptName.startsWith(QLatin1Char('.'));
}

void keepNewest(FamilyBuilder::DateMap &dates, const QString &key, const QDateTime &date)
{
    auto kept = dates.find(key);
    if (kept == dates.end())
        dates.insert(key, date);
    else if (date > *kept)
        *kept = date;
}

} // namespace

std::any ScannedFaces::prepareBatch(const QList<ScanSession::File> &files)
{
    return groupBatch(files);
}

ScannedFaces::BatchGroups ScannedFaces::groupBatch(const QList<ScanSession::File> &files)
{
    BatchGroups batch;
    QHash<QString, size_t> groupOfKey;
    const QDateTime distantPast = FontFamily::distantPast();
    // The faces of a family mostly come one after the other and share the
    // text of their family name: those need neither a key made nor a look-up.
    const QChar *lastName = nullptr;
    qsizetype lastNameSize = -1;
    bool lastVariable = false;
    size_t last = 0;
    for (qsizetype f = 0; f < files.size(); ++f) {
        const ScanSession::File &file = files.at(f);
        const QDateTime date = std::max(file.modified, distantPast);
        for (qsizetype r = 0; r < file.records.size(); ++r) {
            const FontRecord &record = file.records.at(r);
            if (isHidden(record))
                continue;
            const bool variable = !record.axes.isEmpty();
            if (record.familyName.constData() != lastName || record.familyName.size() != lastNameSize
                || variable != lastVariable || batch.groups.empty()) {
                QString key = FontRecord::familyKey(record.familyName, variable);
                auto found = groupOfKey.constFind(key);
                if (found == groupOfKey.cend()) {
                    last = batch.groups.size();
                    groupOfKey.insert(key, last);
                    const size_t hash = qHash(key);
                    batch.groups.push_back({std::move(key), hash, date, {}});
                } else {
                    last = *found;
                }
                lastName = record.familyName.constData();
                lastNameSize = record.familyName.size();
                lastVariable = variable;
            }
            BatchGroups::Group &group = batch.groups[last];
            group.places.push_back({quint32(f), quint32(r)});
            if (date > group.newest)
                group.newest = date;
        }
    }
    return batch;
}

void ScannedFaces::add(int root, ScanSession::Event &&batch)
{
    if (BatchGroups *groups = std::any_cast<BatchGroups>(&batch.prepared))
        m_groups.push_back(std::move(*groups));
    else
        m_groups.push_back(groupBatch(batch.files));
    m_files.push_back(std::move(batch.files));
    m_starts.emplace_back(root, batch.first);
}

size_t ScannedFaces::placeCount() const
{
    size_t places = 0;
    for (const BatchGroups &batch : m_groups)
        for (const BatchGroups::Group &group : batch.groups)
            places += group.places.size();
    return places;
}

bool ScannedFaces::groupsOnOneThread() const
{
    return placeCount() < s_facesPerShard;
}

void ScannedFaces::putInReadingOrder()
{
    // Readers finish their chunks in an order of their own, different at
    // every scan; a family's faces that tie in the face order (a font found
    // in several folders) must not change places, nor its representative
    // face, from one start to the next.
    std::vector<size_t> order(m_groups.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return m_starts[a] < m_starts[b]; });
    ScannedFaces sorted;
    sorted.m_files.reserve(order.size());
    sorted.m_groups.reserve(order.size());
    sorted.m_starts.reserve(order.size());
    for (const size_t i : order) {
        sorted.m_files.push_back(std::move(m_files[i]));
        sorted.m_groups.push_back(std::move(m_groups[i]));
        sorted.m_starts.push_back(m_starts[i]);
    }
    *this = std::move(sorted);
}

ScannedFaces::Grouped ScannedFaces::groupShard(size_t shard, size_t shards) const
{
    // In the order of the batches, then sorted stably, as a scan that
    // grouped face by face would have them.
    QHash<QString, std::vector<const FontRecord *>> families;
    Grouped grouped;
    size_t count = 0;
    for (size_t b = 0; b < m_groups.size(); ++b) {
        const QList<ScanSession::File> &files = m_files[b];
        for (const BatchGroups::Group &group : m_groups[b].groups) {
            if (group.hash % shards != shard)
                continue;
            std::vector<const FontRecord *> &faces = families[group.key];
            faces.reserve(faces.size() + group.places.size());
            for (const BatchGroups::Place &place : group.places)
                faces.push_back(&files.at(place.file).records.at(place.record));
            count += group.places.size();
            keepNewest(grouped.dates, group.key, group.newest);
        }
    }
    // The lists below are all this thread builds, and the library keeps them.
    constexpr size_t listOverhead = 64;
    FreedMemory::prepareHeap(count * sizeof(FontRecord) + size_t(families.size()) * listOverhead);
    grouped.faces.reserve(families.size());
    for (auto it = families.begin(); it != families.end(); ++it) {
        std::vector<const FontRecord *> &places = it.value();
        std::stable_sort(places.begin(), places.end(), [](const FontRecord *a, const FontRecord *b) {
            return FamilyBuilder::faceLessThan(*a, *b);
        });
        QList<FontRecord> faces;
        faces.reserve(qsizetype(places.size()));
        for (const FontRecord *face : places)
            faces.append(*face);
        grouped.faces.insert(it.key(), std::move(faces));
    }
    return grouped;
}

ScannedFaces::Grouped ScannedFaces::group()
{
    putInReadingOrder();
    const size_t shards = std::clamp<size_t>(placeCount() / s_facesPerShard, 1,
                                             size_t(std::max(1, QThread::idealThreadCount())));
    if (shards == 1)
        return groupShard(0, 1);

    std::vector<Grouped> results(shards);
    std::vector<std::thread> threads;
    size_t started = 1;
    for (; started < shards; ++started) {
        try {
            threads.emplace_back([this, &results, started, shards] {
                results[started] = groupShard(started, shards);
            });
        } catch (const std::system_error &) {
            break; // the rest is grouped here
        }
    }
    results[0] = groupShard(0, shards);
    for (size_t shard = started; shard < shards; ++shard)
        results[shard] = groupShard(shard, shards);
    for (std::thread &thread : threads)
        thread.join();

    Grouped grouped;
    qsizetype families = 0;
    for (const Grouped &result : results)
        families += result.faces.size();
    grouped.faces.reserve(families);
    grouped.dates.reserve(families);
    for (Grouped &result : results) {
        for (auto it = result.faces.begin(); it != result.faces.end(); ++it)
            grouped.faces.insert(it.key(), std::move(it.value()));
        for (auto it = result.dates.cbegin(); it != result.dates.cend(); ++it)
            grouped.dates.insert(it.key(), it.value());
    }
    return grouped;
}
