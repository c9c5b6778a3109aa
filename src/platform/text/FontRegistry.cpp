#include "platform/text/FontRegistry.h"

#include "platform/Tasks.h"
#include "platform/text/FontFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMutexLocker>

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace {

// fontconfig is initialised once; its queries are serialised here because
// FcConfigAppFontAddFile changes the current configuration.
QMutex s_fontconfigMutex;

bool fontconfigReady()
{
    static const bool ready = FcInit();
    return ready;
}

// The face fontconfig names by file and index (index = instance << 16 | face).
std::optional<FontDescriptor> descriptorFor(const QString &path, int fcIndex, const QString &postScriptName)
{
    const FontFile file = FontFile::read(path);
    const int faceIndex = fcIndex & 0xffff;
    const int instance = fcIndex >> 16;
    std::optional<FontDescriptor> byIndex;
    for (const FontDescriptor &d : file.descriptors()) {
        if (!postScriptName.isEmpty() && d.postScriptName == postScriptName)
            return d;
        if (!byIndex && d.faceIndex == faceIndex && (d.namedInstance == instance || (instance == 0 && d.namedInstance <= 1)))
            byIndex = d;
    }
    return postScriptName.isEmpty() ? byIndex : std::nullopt;
}

} // namespace

FontRegistry &FontRegistry::instance()
{
    static FontRegistry registry;
    return registry;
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

    const FontFile file = FontFile::read(path);
    const bool ok = !file.descriptors().isEmpty();
    // Qt adds the faces of every file it is given to fontconfig's set of
    // application fonts itself: with Qt the file goes to fontconfig through
    // it alone (adding it here too listed every face twice, and read the
    // whole file twice, on the thread that registered it).
    const bool toQt = ok && qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (ok && !toQt) {
        QMutexLocker fcLock(&s_fontconfigMutex);
        if (fontconfigReady()) {
            const QByteArray encoded = QFile::encodeName(path);
            FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8 *>(encoded.constData()));
        }
    }
    bool firstPending = false;
    {
        QMutexLocker lock(&m_mutex);
        m_faces.insert(path, file.descriptors());
        for (const FontDescriptor &d : file.descriptors()) {
            auto &paths = m_pathsByName[d.postScriptName];
            if (!paths.contains(path))
                paths.append(path);
        }
        if (toQt) {
            firstPending = m_pendingQt.isEmpty();
            m_pendingQt.append(path);
        }
    }
    // Qt reads every file it is given whole and then drops the font engines
    // of the thread that gave it, which that thread's widgets rebuild at
    // their next text measurement: on the main thread a window of new cards
    // stopped for tens of milliseconds. Qt's font database is thread-safe
    // and its engine cache is per thread, so the files go to Qt from a
    // worker, in batches (the files registered meanwhile join the next one);
    // nothing on the main thread draws with these families by name, so
    // keeping its engines is safe.
    if (firstPending)
        Tasks::start(TaskPriority::Utility, [this] { addPendingToQt(); });
    promise.set_value(ok);
    return ok;
}

void FontRegistry::addPendingToQt()
{
    // One batch at a time: a reader of families waits for the batch that
    // holds its file.
    QMutexLocker batch(&m_qtMutex);
    QStringList paths;
    {
        QMutexLocker lock(&m_mutex);
        paths.swap(m_pendingQt);
    }
    for (const QString &path : std::as_const(paths)) {
        // Qt adds the faces to fontconfig's application set under its own
        // lock only: our fontconfig queries must not read that set meanwhile.
        QMutexLocker fcLock(&s_fontconfigMutex);
        const int id = QFontDatabase::addApplicationFont(path);
        fcLock.unlock();
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        QMutexLocker lock(&m_mutex);
        m_qtFamilies.insert(path, families);
    }
}

bool FontRegistry::isRegistered(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    return m_files.contains(path);
}

QStringList FontRegistry::qtFamilies(const QString &path)
{
    addPendingToQt();
    QMutexLocker lock(&m_mutex);
    return m_qtFamilies.value(path);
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

std::optional<FontDescriptor> FontRegistry::findByPostScriptName(const QString &postScriptName) const
{
    if (postScriptName.isEmpty())
        return std::nullopt;
    {
        QMutexLocker lock(&m_mutex);
        const auto paths = m_pathsByName.constFind(postScriptName);
        if (paths != m_pathsByName.constEnd()) {
            for (const QString &path : *paths)
                for (const FontDescriptor &d : m_faces.value(path))
                    if (d.postScriptName == postScriptName)
                        return d;
        }
    }

    // Asking fontconfig for one name walks every installed face (up to a
    // millisecond under load), and a view of faces that cannot be opened
    // asks for each of them as it shows them: all names are read at once
    // instead (a few milliseconds, once). Like the system font below, the
    // list holds for the process; a file registered later is found above.
    std::call_once(m_fontconfigNamesRead, [this] { m_fontconfigNames = readFontconfigNames(); });
    const auto place = m_fontconfigNames.constFind(postScriptName);
    if (place == m_fontconfigNames.constEnd())
        return std::nullopt;
    return descriptorFor(place->first, place->second, postScriptName);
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
    // Asked once: the match walks every installed face and the answer is the
    // system's configuration, which the process does not change. Views
    // without a face of their own ask for it as they are made.
    {
        QMutexLocker lock(&m_mutex);
        if (m_systemFont)
            return m_systemFont;
    }
    std::optional<FontDescriptor> found = matchSystemFont();
    QMutexLocker lock(&m_mutex);
    if (!m_systemFont)
        m_systemFont = found;
    return m_systemFont;
}

std::optional<FontDescriptor> FontRegistry::matchSystemFont()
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
    if (auto d = descriptorFor(path, index, postScriptName))
        return d;
    return descriptorFor(path, index, QString());
}
