#include "fontfiles/FontActivator.h"

#include "fontfiles/FontRecord.h"
#include "platform/Tasks.h"
#include "platform/text/FontFile.h"
#include "platform/text/FontLoader.h"
#include "platform/text/FontRegistry.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr double s_featureReadSize = 16;
// How long a request waits for its file's load: far longer than a local
// file takes (a millisecond or two) even on a busy machine, short enough to
// pass for a slow frame when the file does not answer.
constexpr std::chrono::milliseconds s_wait(250);
// The same while a load the window gave up on is still under way: files
// that do not answer mostly come in numbers (a share that hangs), and the
// window would otherwise stop for each card of them in turn.
constexpr std::chrono::milliseconds s_waitWhileOthersHang(5);
} // namespace

FontActivator::CacheKey FontActivator::anySize(CacheKey key)
{
    key.size = 0;
    return key;
}

size_t qHash(const FontActivator::CacheKey &key, size_t seed) noexcept
{
    return qHashSettings(key.variations, key.features, qHashMulti(seed, key.path, key.postScriptName, key.size));
}

FontActivator &FontActivator::shared()
{
    static FontActivator *instance = new FontActivator; // lives as long as the process
    return *instance;
}

FontActivator::FontActivator()
{
    FontLoader &loader = FontLoader::instance();
    loader.addChangeListener([](const QString &path) {
        Tasks::post(&FontActivator::shared(), [path] { FontActivator::shared().fileChanged(path); });
    });
    loader.addRoomListener([] {
        Tasks::post(&FontActivator::shared(), [] { FontActivator::shared().letCopiesGo(); });
    });
}

std::optional<Font> FontActivator::font(const FontRecord &record, double size, const VariationSettings &variations,
                                        const FeatureSettings &features)
{
    const CacheKey key {record.url, record.postScriptName, size, variations, features};
    const auto cached = m_cache.find(key);
    if (cached != m_cache.end()) {
        m_order.splice(m_order.end(), m_order, cached->position);
        return cached->font;
    }

    // Another size of the same face and settings: the face is shared.
    const auto opened = m_faces.constFind(anySize(key));
    const auto openedFile = m_files.constFind(record.url);
    if (opened != m_faces.cend() && openedFile != m_files.cend()) {
        const Font resized = opened->font.withSize(size);
        insert(key, resized, openedFile->file);
        return resized;
    }

    const std::shared_ptr<const FontFile> file = load(record.url);
    if (!file)
        return std::nullopt;
    activate(*file);
    if (!file->holdsItsFile())
        return std::nullopt; // nothing to draw from without opening the file again

    // By file and PostScript name together: duplicates in other folders
    // often share the PostScript name, and must not stand in for this file.
    const auto descriptor = std::find_if(file->descriptors().cbegin(), file->descriptors().cend(),
                                         [&record](const FontDescriptor &d) {
                                             return d.postScriptName == record.postScriptName;
                                         });
    if (descriptor == file->descriptors().cend())
        return std::nullopt;
    const Font plain = file->openFont(*descriptor, size);
    // Substitute test: a face that is not the one asked for (or none at all)
    // is never cached, so a later request tries again.
    if (!plain.isValid() || plain.postScriptName() != record.postScriptName)
        return std::nullopt;

    const Font result = apply(variations, features, plain);
    if (!result.isValid())
        return std::nullopt;
    insert(key, result, file);
    return result;
}

QList<FontFeature> FontActivator::features(const FontRecord &record)
{
    const std::optional<Font> f = font(record, s_featureReadSize);
    if (!f)
        return {};
    return FontFeature::read(*f);
}

std::optional<Font> FontActivator::standIn(const FontRegistry::Place &place, double size)
{
    const std::shared_ptr<const FontFile> file = load(place.path);
    if (!file || !file->holdsItsFile())
        return std::nullopt;
    const std::optional<FontDescriptor> descriptor = FontRegistry::faceAt(*file, place);
    if (!descriptor)
        return std::nullopt;
    const Font font = file->openFont(*descriptor, size);
    if (!font.isValid())
        return std::nullopt;
    return font;
}

std::shared_ptr<const FontFile> FontActivator::load(const QString &path)
{
    if (m_loading.contains(path))
        return nullptr;
    FontLoader &loader = FontLoader::instance();
    if (FontLoader::File file = loader.request(path))
        return file;
    if (FontLoader::File file = loader.await(path, m_loading.isEmpty() ? s_wait : s_waitWhileOthersHang))
        return file;
    // Told on the main thread, in a later turn of its loop, even when the
    // load ends at once now.
    m_loading.insert(path);
    loader.whenEnded(path, [path] {
        Tasks::post(&FontActivator::shared(), [path] {
            FontActivator &activator = FontActivator::shared();
            activator.m_loading.remove(path);
            emit activator.fileLoaded(path);
        });
    });
    return nullptr;
}

void FontActivator::activate(const FontFile &file)
{
    if (m_activated.contains(file.path()))
        return;
    m_activated.insert(file.path());
    // A file that cannot be registered is not reported or retried. The
    // registry takes the faces as they were read: nothing reads the file.
    FontRegistry::instance().add(file);
}

Font FontActivator::apply(const VariationSettings &variations, const FeatureSettings &features, const Font &font)
{
    if (variations.isEmpty() && features.isEmpty())
        return font;
    // The text engine applies feature settings in ascending type order and,
    // within a type, ascending selector order; a type without selectors adds
    // nothing but still makes a copy of its own. The copy reads the bytes
    // the font reads.
    return font.withSettings(variations, features);
}

void FontActivator::insert(const CacheKey &key, const Font &font, const std::shared_ptr<const FontFile> &file)
{
    m_order.push_back(key);
    m_cache.insert(key, Entry{font, std::prev(m_order.end()), file->path()});
    FaceUse &face = m_faces[anySize(key)];
    ++face.fonts;
    face.font = font; // the newest, which the cache keeps longest
    FileUse &use = m_files[file->path()];
    if (use.fonts++ == 0) {
        use.file = file;
        m_fileBytes += file->bytesHeld();
    }
    while (m_order.size() > size_t(CacheLimit) || (m_fileBytes > ByteBudget && m_order.size() > 1))
        dropOldest();
}

void FontActivator::dropOldest()
{
    drop(m_cache.find(m_order.front()));
}

void FontActivator::drop(QHash<CacheKey, Entry>::iterator entry)
{
    const auto use = m_files.find(entry->path);
    if (--use->fonts == 0) {
        m_fileBytes -= use->file->bytesHeld();
        m_files.erase(use);
    }
    const auto face = m_faces.find(anySize(entry.key()));
    if (--face->fonts == 0)
        m_faces.erase(face);
    m_order.erase(entry->position);
    m_cache.erase(entry);
}

void FontActivator::fileChanged(const QString &path)
{
    dropWhere([&path](const FileUse &use) { return use.file->path() == path; });
    emit fileLoaded(path);
}

void FontActivator::letCopiesGo()
{
    dropWhere([](const FileUse &use) { return use.file->bytesHeld() > 0; });
    emit roomWanted();
}

void FontActivator::dropWhere(const std::function<bool(const FileUse &)> &which)
{
    for (auto it = m_order.begin(); it != m_order.end();) {
        const auto entry = m_cache.find(*it++);
        if (which(m_files.value(entry->path)))
            drop(entry);
    }
}
