#include "platform/text/FontRegistry.h"

#include "platform/text/FontFile.h"

#include <QFile>
#include <QMutexLocker>

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace {

// fontconfig is initialised once; our few queries (each answer is kept for
// the process) go one at a time.
QMutex s_fontconfigMutex;

bool fontconfigReady()
{
    static const bool ready = FcInit();
    return ready;
}

} // namespace

FontRegistry &FontRegistry::instance()
{
    static FontRegistry *registry = new FontRegistry;
    return *registry;
}

bool FontRegistry::registerFile(const QString &path)
{
    std::promise<bool> promise;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_files.constFind(path);
        if (it != m_files.constEnd()) {
            // Offered once, whatever the outcome; a registration still under
            // way on another thread is waited for.
            const std::shared_future<bool> outcome = *it;
            lock.unlock();
            return outcome.get();
        }
        m_files.insert(path, promise.get_future().share());
    }

    // Read here, where the file is opened without blocking and checked to be
    // a regular file; the faces live in our registry only. Qt's font database
    // and fontconfig's set of application fonts are not told: nothing draws
    // these families by name (specimens are drawn from the faces' own
    // outlines), and both open the file again by path, FreeType's own way,
    // under a lock of their own. Qt's is the one the main thread takes to
    // measure any text: a file swapped for a FIFO after our read (or on a
    // share that hangs) held it, and the window, for good.
    const FontFile file = FontFile::read(path);
    store(file);
    const bool ok = !file.descriptors().isEmpty();
    promise.set_value(ok);
    return ok;
}

void FontRegistry::add(const FontFile &file)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_files.contains(file.path()))
            return;
        std::promise<bool> outcome;
        outcome.set_value(!file.descriptors().isEmpty());
        m_files.insert(file.path(), outcome.get_future().share());
    }
    store(file);
}

void FontRegistry::store(const FontFile &file)
{
    QMutexLocker lock(&m_mutex);
    m_faces.insert(file.path(), file.descriptors());
    for (const FontDescriptor &d : file.descriptors()) {
        auto &paths = m_pathsByName[d.postScriptName];
        if (!paths.contains(file.path()))
            paths.append(file.path());
    }
}

bool FontRegistry::isRegistered(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    return m_files.contains(path);
}

std::optional<FontDescriptor> FontRegistry::find(const QString &path, const QString &postScriptName) const
{
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_faces.constFind(path);
        if (it != m_faces.constEnd()) {
            for (const FontDescriptor &d : *it)
                if (d.postScriptName == postScriptName)
                    return d;
            return std::nullopt;
        }
    }
    const FontFile file = FontFile::read(path);
    for (const FontDescriptor &d : file.descriptors())
        if (d.postScriptName == postScriptName)
            return d;
    return std::nullopt;
}

std::optional<FontDescriptor> FontRegistry::faceAt(const FontFile &file, const Place &place)
{
    // fontconfig's index: instance << 16 | face.
    const int faceIndex = place.fcIndex & 0xffff;
    const int instance = place.fcIndex >> 16;
    std::optional<FontDescriptor> byIndex;
    for (const FontDescriptor &d : file.descriptors()) {
        if (!place.postScriptName.isEmpty() && d.postScriptName == place.postScriptName)
            return d;
        if (place.fcIndex >= 0 && !byIndex && d.faceIndex == faceIndex
            && (d.namedInstance == instance || (instance == 0 && d.namedInstance <= 1)))
            byIndex = d;
    }
    return byIndex;
}

std::optional<FontDescriptor> FontRegistry::findByPostScriptName(const QString &postScriptName) const
{
    if (std::optional<FontDescriptor> registered = registeredFace(postScriptName))
        return registered;
    const std::optional<Place> place = placeOf(postScriptName);
    return place ? faceAt(FontFile::read(place->path), *place) : std::nullopt;
}

std::optional<FontDescriptor> FontRegistry::registeredFace(const QString &postScriptName) const
{
    QMutexLocker lock(&m_mutex);
    for (const QString &path : m_pathsByName.value(postScriptName))
        for (const FontDescriptor &d : m_faces.value(path))
            if (d.postScriptName == postScriptName)
                return d;
    return std::nullopt;
}

std::optional<FontRegistry::Place> FontRegistry::placeOf(const QString &postScriptName) const
{
    if (postScriptName.isEmpty())
        return std::nullopt;
    if (const std::optional<FontDescriptor> registered = registeredFace(postScriptName))
        return Place{registered->path, -1, postScriptName};

    // Asking fontconfig for one name walks every installed face (up to a
    // millisecond under load), and a view of faces that cannot be opened
    // asks for each of them as it shows them: all names are read at once
    // instead (a few milliseconds, once). Like the system font below, the
    // list holds for the process; a file registered later is found above.
    std::call_once(m_fontconfigNamesRead, [this] { m_fontconfigNames = readFontconfigNames(); });
    const auto listed = m_fontconfigNames.constFind(postScriptName);
    if (listed == m_fontconfigNames.constEnd())
        return std::nullopt;
    // Told by its name alone: a file whose face of that name is gone (or
    // named otherwise by our reader) gives no stand-in.
    return Place{listed->first, -1, postScriptName};
}

FontRegistry::FontconfigNames FontRegistry::readFontconfigNames()
{
    FontconfigNames names;
    QMutexLocker fcLock(&s_fontconfigMutex);
    if (!fontconfigReady())
        return names;
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FILE, FC_INDEX, nullptr);
    FcFontSet *set = FcFontList(nullptr, pattern, objects);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
            continue;
        int index = 0;
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        const QString path = QFile::decodeName(reinterpret_cast<const char *>(file));
        FcChar8 *name = nullptr;
        for (int n = 0; FcPatternGetString(set->fonts[i], FC_POSTSCRIPT_NAME, n, &name) == FcResultMatch && name; ++n) {
            const QString key = QString::fromUtf8(reinterpret_cast<const char *>(name));
            // The first face in fontconfig's order answers, as a query for the name would.
            if (!names.contains(key))
                names.insert(key, {path, index});
        }
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return names;
}

std::optional<FontDescriptor> FontRegistry::systemFont() const
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_systemFont)
            return m_systemFont;
    }
    const std::optional<Place> place = systemFontPlace();
    if (!place)
        return std::nullopt;
    const std::optional<FontDescriptor> found = faceAt(FontFile::read(place->path), *place);
    QMutexLocker lock(&m_mutex);
    if (!m_systemFont)
        m_systemFont = found;
    return m_systemFont;
}

std::optional<FontRegistry::Place> FontRegistry::systemFontPlace() const
{
    // Asked once: the match walks every installed face and the answer is the
    // system's configuration, which the process does not change. Views
    // without a face of their own ask for it as they are made.
    {
        QMutexLocker lock(&m_mutex);
        if (m_systemPlace)
            return m_systemPlace;
    }
    std::optional<Place> found = matchSystemFont();
    QMutexLocker lock(&m_mutex);
    if (!m_systemPlace)
        m_systemPlace = found;
    return m_systemPlace;
}

std::optional<FontRegistry::Place> FontRegistry::matchSystemFont()
{
    QString path;
    int index = 0;
    QString postScriptName;
    {
        QMutexLocker fcLock(&s_fontconfigMutex);
        if (!fontconfigReady())
            return std::nullopt;
        FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("sans-serif"));
        if (!pattern)
            return std::nullopt;
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern *match = FcFontMatch(nullptr, pattern, &result);
        if (match) {
            FcChar8 *file = nullptr;
            FcChar8 *ps = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                path = QFile::decodeName(reinterpret_cast<const char *>(file));
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            if (FcPatternGetString(match, FC_POSTSCRIPT_NAME, 0, &ps) == FcResultMatch && ps)
                postScriptName = QString::fromUtf8(reinterpret_cast<const char *>(ps));
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    if (path.isEmpty())
        return std::nullopt;
    // By its name, else by its place in the file.
    return Place{path, index, postScriptName};
}
