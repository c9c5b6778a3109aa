#include "SpecimenRenderer.h"

#include "fontfiles/FontRecord.h"
#include "platform/text/Font.h"
#include "platform/text/FontLoader.h"
#include "specimen/SpecimenLayout.h"
#include "specimen/SpecimenPainter.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPainter>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <deque>
#include <mutex>

// A worker owns everything that touches FreeType: the files read, the
// descriptors found in them and the fonts opened at a size. It runs on one
// pool thread that never expires, so the per-thread FreeType state stays
// warm between requests. A few workers render side by side; a face always
// goes to the same one, so its fonts are reused and two requests for one key
// are still never rendered at once (the second finds the first's image).
// Workers never open a file or wait on one: a job is handed to its worker
// once the font loader has loaded the face's file (opened on a local disk,
// read whole from a share), and its fonts read what the loader read. A file
// on a share that hangs thus holds back no other face's images, and the
// renderer's end waits for none; its requests stay unanswered until the
// file answers. Whole copies of files on shares that a worker keeps for its
// open fonts are let go whenever the loader wants room for another. A
// caller that blocks on a future's result() may run the job itself (Qt steals
// queued runnables for waiting threads), so every job holds the worker's mutex:
// renders stay one at a time whichever thread runs them. The image cache is
// shared with callers under its own mutex, so a hit costs a lookup and no
// thread hop; a miss looks again under the worker's mutex, because an
// identical request may have been rendered while this one waited.

namespace {

constexpr qreal MaxWidth = 4000;
constexpr qreal MaxHeight = 2000;
constexpr int OpenFontLimit = 64;
// The bytes of the files whose fonts a worker keeps open (the newest font
// stays even when its file alone is larger).
constexpr qint64 OpenFileBytes = qint64(32) << 20;

// The line box rule of images: ceil(1.2 x size), the cap band centred in it.
SpecimenLayoutOptions imageOptions(const Font &font)
{
    SpecimenLayoutOptions options;
    options.lineBox = std::ceil(1.2 * font.size());
    return options;
}

QImage drawLines(const SpecimenLayout &layout, double scale)
{
    const QList<SpecimenLine> &lines = layout.lines();
    if (lines.isEmpty())
        return {};
    const qreal lineHeight = layout.lineBox();
    const qreal width = std::clamp<qreal>(std::ceil(layout.naturalWidth()), 1, MaxWidth);
    const qreal height = std::min<qreal>(lineHeight * lines.size(), MaxHeight);
    const double pixelWidth = std::ceil(width * scale);
    const double pixelHeight = std::ceil(height * scale);
    if (!(pixelWidth >= 1) || !(pixelHeight >= 1) || pixelWidth > 1e5 || pixelHeight > 1e5)
        return {};
    QImage image(int(pixelWidth), int(pixelHeight), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(QTransform::fromScale(scale, scale));
    for (int i = 0; i < lines.size(); ++i) {
        const qreal baseline = i * lineHeight + (lineHeight + layout.capHeight()) / 2;
        if (baseline - lineHeight > height)
            break; // below the cut: not visible
        SpecimenPainter::paintLine(painter, lines[i], 0, baseline, Qt::black, SpecimenPainter::Masks::none);
    }
    painter.end();
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace

struct SpecimenRenderer::Worker
{
    Worker() { pool.setMaxThreadCount(1); pool.setExpiryTimeout(-1); }

    // The record's face of `file` (read by the loader) at `size` with the
    // settings, or an invalid Font when the file has no face of that
    // PostScript name or nothing to draw from.
    Font resolve(const FontRecord &record, const FontLoader::File &file, double size,
                 const VariationSettings &variations = {}, const FeatureSettings &features = {});
    void dropOldestFont();

    // Lets go the fonts of files held as copies in memory (under `mutex`).
    void dropCopies();
    void dropFontsOf(const QString &path);

    QThreadPool pool;
    QMutex mutex; // held by every job, for all of its turn
    using Face = std::pair<QString, QString>; // path, PostScript name
    QHash<Face, FontDescriptor> descriptors; // a face -> where it is in its file
    struct OpenFont
    {
        Face face;
        QString settings; // size, variations and features
        Font font;
    };
    std::deque<OpenFont> fonts; // most recently used first
    // The files of the open fonts, each with the number of them, so that a
    // face's next font reads the bytes its others read.
    QHash<QString, std::pair<FontLoader::File, int>> files;
    qint64 fileBytes = 0;
};

Font SpecimenRenderer::Worker::resolve(const FontRecord &record, const FontLoader::File &loaded, double size,
                                       const VariationSettings &variations, const FeatureSettings &features)
{
    const auto held = files.constFind(record.url);
    if (held != files.constEnd() && loaded && held->first != loaded) {
        // Read again since (it changed): the fonts of what was read before go.
        dropFontsOf(record.url);
    }
    const auto kept = files.constFind(record.url);
    const FontLoader::File file = kept != files.constEnd() ? kept->first : loaded;
    if (!file || !file->holdsItsFile())
        return {};
    const Face face {record.url, record.postScriptName};
    auto found = descriptors.constFind(face);
    if (found == descriptors.constEnd()) {
        const auto descriptor = std::find_if(file->descriptors().cbegin(), file->descriptors().cend(),
                                             [&record](const FontDescriptor &d) {
                                                 return d.postScriptName == record.postScriptName;
                                             });
        if (descriptor == file->descriptors().cend())
            return {}; // not remembered: the file may turn up later
        found = descriptors.insert(face, *descriptor);
    }
    QString key = QString::number(size, 'g', 17);
    for (auto it = variations.cbegin(); it != variations.cend(); ++it)
        key += QLatin1String(" v") + QString::number(it.key()) + QLatin1Char('=') + QString::number(it.value(), 'g', 17);
    for (auto it = features.cbegin(); it != features.cend(); ++it) {
        QList<int> selectors = it.value().values();
        std::sort(selectors.begin(), selectors.end());
        key += QLatin1String(" f") + QString::number(it.key());
        for (int s : selectors)
            key += QLatin1Char(',') + QString::number(s);
    }
    for (auto it = fonts.begin(); it != fonts.end(); ++it) {
        if (it->face == face && it->settings == key) {
            OpenFont hit = std::move(*it);
            fonts.erase(it);
            fonts.push_front(std::move(hit));
            return fonts.front().font;
        }
    }
    Font font = file->openFont(*found, size, variations, features);
    if (!font.isValid()) {
        descriptors.remove(face);
        return {};
    }
    fonts.push_front(OpenFont{face, key, font});
    auto &use = files[record.url];
    if (use.second++ == 0) {
        use.first = file;
        fileBytes += file->bytesHeld();
    }
    while (fonts.size() > OpenFontLimit || (fileBytes > OpenFileBytes && fonts.size() > 1))
        dropOldestFont();
    return font;
}

void SpecimenRenderer::Worker::dropOldestFont()
{
    const auto use = files.find(fonts.back().face.first);
    if (--use->second == 0) {
        fileBytes -= use->first->bytesHeld();
        files.erase(use);
    }
    fonts.pop_back();
}

void SpecimenRenderer::Worker::dropFontsOf(const QString &path)
{
    std::erase_if(fonts, [&path](const OpenFont &open) { return open.face.first == path; });
    if (const auto use = files.find(path); use != files.end()) {
        fileBytes -= use->first->bytesHeld();
        files.erase(use);
    }
    for (auto it = descriptors.begin(); it != descriptors.end();)
        it = it.key().first == path ? descriptors.erase(it) : std::next(it);
}

void SpecimenRenderer::Worker::dropCopies()
{
    QStringList copies;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        if (it->first->bytesHeld() > 0)
            copies.append(it.key());
    for (const QString &path : std::as_const(copies))
        dropFontsOf(path);
}

SpecimenRenderer &SpecimenRenderer::shared()
{
    static SpecimenRenderer renderer;
    return renderer;
}

SpecimenRenderer::SpecimenRenderer(int limit, qint64 byteBudget)
    : m_limit(limit), m_byteBudget(byteBudget)
{
    // Its views live on the main thread, whichever thread asked first.
    if (QCoreApplication *app = QCoreApplication::instance())
        moveToThread(app->thread());
    const int workers = std::clamp(QThread::idealThreadCount() / 2, 1, MaxWorkers);
    for (int i = 0; i < workers; ++i)
        m_workers.push_back(std::make_unique<Worker>());
    // The listeners are called on the loader's threads, and may be called
    // just as the renderer goes: each looks whether it is still alive.
    FontLoader &loader = FontLoader::instance();
    m_listeners.push_back(loader.addChangeListener([this, life = m_life](const QString &path) {
        const std::lock_guard lock(life->mutex);
        if (!life->alive)
            return;
        {
            QMutexLocker cache(&m_mutex);
            forgetFileLocked(path);
        }
        // Told in a later turn of the main thread's loop: whoever asks again
        // then must not do so inside the loader's call, whatever thread made it.
        QMetaObject::invokeMethod(this, [this, path] { emit fileReadAnew(path); }, Qt::QueuedConnection);
    }));
    m_listeners.push_back(loader.addRoomListener([this, life = m_life] {
        const std::lock_guard lock(life->mutex);
        if (!life->alive)
            return;
        for (const auto &worker : m_workers) {
            worker->pool.start([worker = worker.get()] {
                QMutexLocker turn(&worker->mutex);
                worker->dropCopies();
            });
        }
    }));
}

SpecimenRenderer::Worker &SpecimenRenderer::workerFor(const FontRecord &record) const
{
    return *m_workers[qHashMulti(0, record.url, record.postScriptName) % m_workers.size()];
}

SpecimenRenderer::~SpecimenRenderer()
{
    for (const int listener : m_listeners)
        FontLoader::instance().removeListener(listener);
    {
        // Loads that end from now on start no job here.
        const std::lock_guard lock(m_life->mutex);
        m_life->alive = false;
    }
    for (const auto &worker : m_workers)
        worker->pool.waitForDone();
}

QFuture<QImage> SpecimenRenderer::schedule(Worker &worker, const QString &path,
                                           std::function<QImage(const FontLoader::File &)> job)
{
    if (FontLoader::File file = FontLoader::instance().request(path))
        return QtConcurrent::run(&worker.pool, [job = std::move(job), file] { return job(file); });
    // Answered once the file has loaded. A request whose file never answers
    // stays unanswered, and takes nothing but its own memory meanwhile.
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    promise->start();
    whenLoaded(path, [life = m_life, &worker, promise, job = std::move(job)](const FontLoader::File &file) {
        const std::lock_guard lock(life->mutex);
        if (!life->alive)
            return; // the promise goes, and cancels its future
        worker.pool.start([promise, job, file] {
            promise->addResult(job(file));
            promise->finish();
        });
    });
    return future;
}

void SpecimenRenderer::whenLoaded(const QString &path, std::function<void(const FontLoader::File &)> then)
{
    FontLoader &loader = FontLoader::instance();
    if (FontLoader::File file = loader.request(path)) {
        then(file);
        return;
    }
    // A file read and then let go before this could take it is read again.
    loader.whenEnded(path, [path, then = std::move(then)] { whenLoaded(path, then); });
}

SpecimenRenderer::Key SpecimenRenderer::makeKey(const FontRecord &record, const QString &text, double size,
                                                double scale, const VariationSettings &variations,
                                                const FeatureSettings &features)
{
    return Key{record.url, record.postScriptName, text, SpecimenRenderer::rounded(size),
               SpecimenRenderer::rounded(scale), variations, features};
}

bool SpecimenRenderer::lookup(const Key &key, QImage *image)
{
    const auto it = m_cache.find(key);
    if (it == m_cache.end())
        return false;
    m_order.splice(m_order.end(), m_order, it->position);
    *image = it->image;
    return true;
}

void SpecimenRenderer::store(const Key &key, const QImage &image)
{
    if (m_cache.contains(key))
        return; // jobs are serialised and look first; this only guards the order list
    m_order.push_back(key);
    m_cache.insert(key, Entry{image, std::prev(m_order.end())});
    m_bytes += image.sizeInBytes();
    // The newest image stays even when it alone is over the budget.
    while (m_order.size() > 1 && (int(m_order.size()) > m_limit || m_bytes > m_byteBudget)) {
        const auto it = m_cache.find(m_order.front());
        m_bytes -= it->image.sizeInBytes();
        m_cache.erase(it);
        m_order.pop_front();
    }
}

QFuture<QImage> SpecimenRenderer::image(const FontRecord &record, const QString &text, double size, double scale,
                                        const VariationSettings &variations, const FeatureSettings &features)
{
    Key key = makeKey(record, text, size, scale, variations, features);
    quint64 prunes = 0;
    quint64 fileChanges = 0;
    {
        QMutexLocker lock(&m_mutex);
        QImage cached;
        if (lookup(key, &cached))
            return QtFuture::makeReadyFuture(cached);
        prunes = m_prunes;
        fileChanges = m_fileChanges;
    }
    Worker &worker = workerFor(record);
    return schedule(worker, record.url, [this, &worker, record, text, size, scale, variations, features, prunes,
                                         fileChanges, key = std::move(key)](const FontLoader::File &file) -> QImage {
        QMutexLocker turn(&worker.mutex);
        {
            QMutexLocker lock(&m_mutex);
            QImage cached;
            if (lookup(key, &cached))
                return cached;
        }
        if (!(size > 0) || !(scale > 0) || !std::isfinite(size) || !std::isfinite(scale))
            return {};
        const Font font = worker.resolve(record, file, size, variations, features);
        if (!font.isValid())
            return {};
        const QImage image = drawLines(SpecimenLayout::layout(text, font, imageOptions(font)), scale);
        // Drawn from a file lost meanwhile, it may lack letters: its file is
        // read anew, and drawn again from that.
        if (!image.isNull() && !font.hasLostItsFile()) {
            QMutexLocker lock(&m_mutex);
            if ((m_prunes == prunes || key.size == m_prunedTo) && m_fileChanges == fileChanges)
                store(key, image);
        }
        return image;
    });
}

QFuture<QImage> SpecimenRenderer::alternatesImage(const FontRecord &record, const QList<AlternatePair> &pairs,
                                                  double size, double scale, std::optional<double> wrapWidth)
{
    Worker &worker = workerFor(record);
    return schedule(worker, record.url, [&worker, record, pairs, size, scale, wrapWidth](const FontLoader::File &file) -> QImage {
        QMutexLocker turn(&worker.mutex);
        if (pairs.isEmpty() || !(size > 0) || !(scale > 0) || !std::isfinite(size) || !std::isfinite(scale))
            return {};
        const Font base = worker.resolve(record, file, size);
        if (!base.isValid())
            return {};
        // The separators are spacing only: a face without them gets the next
        // best space rather than a .notdef box between the pairs.
        const CharacterSet coverage = base.characterSet();
        auto firstCovered = [&](std::initializer_list<char16_t> candidates) {
            for (char16_t c : candidates)
                if (coverage.contains(c))
                    return QString(QChar(c));
            return QString(QChar(*candidates.begin()));
        };
        const QString narrowSpace = firstCovered({0x202F, 0x00A0, 0x0020});
        const QString emSpace = firstCovered({0x2003, 0x2001, 0x0020});
        QString text;
        QList<SpecimenStyleRun> styles;
        std::deque<Font> alternates; // stable addresses for the style runs
        auto append = [&](const QString &piece, const Font *font, SpecimenInk ink) {
            styles.append(SpecimenStyleRun{int(text.size()), int(piece.size()), font, ink});
            text += piece;
        };
        for (int i = 0; i < pairs.size(); ++i) {
            const AlternatePair &pair = pairs[i];
            alternates.push_back(worker.resolve(record, file, size, {}, FeatureSettings{{pair.type, {pair.selector}}}));
            const Font *alternate = alternates.back().isValid() ? &alternates.back() : &base;
            append(pair.text, &base, SpecimenInk::Dimmed);
            append(narrowSpace, &base, SpecimenInk::Ink);
            append(pair.text, alternate, SpecimenInk::Ink);
            if (i + 1 < pairs.size())
                append(emSpace, &base, SpecimenInk::Ink);
        }
        SpecimenLayoutOptions options = imageOptions(base);
        SpecimenLayout layout = SpecimenLayout::layout(text, base, options, styles);
        if (wrapWidth && *wrapWidth < layout.naturalWidth()) {
            options.wraps = true;
            options.width = std::max(*wrapWidth, 1e-3);
            layout = SpecimenLayout::layout(text, base, options, styles);
        }
        return drawLines(layout, scale);
    });
}

void SpecimenRenderer::forgetSizes(double size)
{
    const int keep = SpecimenRenderer::rounded(size);
    QMutexLocker lock(&m_mutex);
    ++m_prunes;
    m_prunedTo = keep;
    dropWhereLocked([keep](const Key &key) { return key.size != keep; });
}

void SpecimenRenderer::forgetFileLocked(const QString &path)
{
    ++m_fileChanges;
    dropWhereLocked([&path](const Key &key) { return key.path == path; });
}

void SpecimenRenderer::dropWhereLocked(const std::function<bool(const Key &)> &which)
{
    for (auto it = m_order.begin(); it != m_order.end();) {
        if (!which(*it)) {
            ++it;
            continue;
        }
        const auto entry = m_cache.find(*it);
        m_bytes -= entry->image.sizeInBytes();
        m_cache.erase(entry);
        it = m_order.erase(it);
    }
}

QList<SpecimenRenderer::Key> SpecimenRenderer::cachedKeys() const
{
    QMutexLocker lock(&m_mutex);
    return QList<Key>(m_order.begin(), m_order.end());
}

qint64 SpecimenRenderer::cachedBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_bytes;
}

int SpecimenRenderer::rounded(double value)
{
    if (!std::isfinite(value))
        return 0;
    return int(std::lround(std::clamp(value, -1e9, 1e9)));
}

size_t qHash(const SpecimenRenderer::Key &key, size_t seed)
{
    return qHashSettings(key.variations, key.features,
                         qHashMulti(seed, key.path, key.postScriptName, key.text, key.size, key.scale));
}
