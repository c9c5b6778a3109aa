// Turns one face of a font file and a text into an image: black ink on a
// transparent ground at the requested display scale, one line per line of the
// text, each line box ceil(1.2 x size) points high with the cap-height band
// centred in it, left-aligned, uncovered clusters dimmed to 30 %; colour
// glyphs (COLR, sbix, CBDT) keep their own colours.
//
// One shared renderer, SpecimenRenderer::shared(), renders on a few worker
// threads of its own (a face always on the same one, one request at a time
// there); requests come from any thread and are
// answered through QFutures (a caller that blocks on result() may run its
// render itself, still one at a time). A cache keyed by content keeps the 900 most
// recently used images, and no more than 256 MB of them (large sizes would
// otherwise take gigabytes), dropping the least recently used first; the
// images of a file the font loader reads anew (it changed) go at once, so
// nothing drawn from what it held before is shown again, and fileReadAnew()
// then tells the views that show images of it to ask again. Cache
// hits are answered at once on the caller's thread. Faces are found in their
// file by PostScript name; a face not found there gives no image (a null
// QImage), which is never cached.
#pragma once

#include "fontfiles/AlternatePair.h"
#include "platform/text/FontLoader.h"
#include "platform/text/FontSettings.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct FontRecord;

class SpecimenRenderer : public QObject
{
    Q_OBJECT

public:
    struct Key
    {
        QString path;   // the face's file and PostScript name (an id may not tell two faces apart)
        QString postScriptName;
        QString text;
        int size = 0;   // point size rounded, halves away from zero
        int scale = 0;  // display scale rounded the same way
        VariationSettings variations;
        FeatureSettings features;

        bool operator==(const Key &) const = default;
    };

    static constexpr int Limit = 900;
    static constexpr qint64 ByteBudget = qint64(256) << 20;

    // The one shared renderer, created on first use.
    static SpecimenRenderer &shared();

    // A renderer of its own (tests and benchmarks); the shared one uses the defaults.
    explicit SpecimenRenderer(int limit = Limit, qint64 byteBudget = ByteBudget);
    ~SpecimenRenderer();
    SpecimenRenderer(const SpecimenRenderer &) = delete;
    SpecimenRenderer &operator=(const SpecimenRenderer &) = delete;

    // The image of `text` in the record's face. A request whose rounded size
    // and scale match a cached image gets that image, drawn at the exact size
    // and scale of the request that first rendered it.
    QFuture<QImage> image(const FontRecord &record, const QString &text, double size, double scale,
                          const VariationSettings &variations = {}, const FeatureSettings &features = {});

    // Each pair's text plainly (dimmed), a narrow no-break space, the text with
    // the pair's selector (ink), an em space between pairs; wrapped at
    // `wrapWidth` points when it is narrower than the whole line. Never cached.
    QFuture<QImage> alternatesImage(const FontRecord &record, const QList<AlternatePair> &pairs, double size,
                                    double scale, std::optional<double> wrapWidth = std::nullopt);

    // Drops every cached image whose key size differs from `size` rounded,
    // also those of requests made before and still being rendered: their
    // callers get them, the cache does not keep them.
    void forgetSizes(double size);

    // Cache inspection: keys least recently used first, and their total bytes.
    QList<Key> cachedKeys() const;
    qint64 cachedBytes() const;

    // A size or scale as keys hold it: rounded, halves away from zero; 0 when
    // not finite.
    static int rounded(double value);

    static Key makeKey(const FontRecord &record, const QString &text, double size, double scale,
                       const VariationSettings &variations, const FeatureSettings &features);

signals:
    // The file at `path` was read anew and its images are gone: whatever
    // shows an image of it asks again, and gets one of the file as it is now.
    // Emitted on the main thread (the renderer's), in a turn of its loop after
    // the images were dropped, so a view is told only once a request can no
    // longer find them.
    void fileReadAnew(const QString &path);

private:
    struct Worker;
    struct Entry
    {
        QImage image;
        std::list<Key>::iterator position;
    };

    // Runs `job` on `worker` with the file at `path` once it has loaded.
    QFuture<QImage> schedule(Worker &worker, const QString &path,
                             std::function<QImage(const FontLoader::File &)> job);
    // Calls `then` with the file once it has loaded: at once when it has,
    // else on the loader's thread.
    static void whenLoaded(const QString &path, std::function<void(const FontLoader::File &)> then);

    // Both under m_mutex.
    bool lookup(const Key &key, QImage *image);
    void store(const Key &key, const QImage &image);

    const int m_limit;
    const qint64 m_byteBudget;
    mutable QMutex m_mutex;
    QHash<Key, Entry> m_cache;
    std::list<Key> m_order; // least recently used first
    qint64 m_bytes = 0;
    // forgetSizes() calls so far and the size the last one kept: a render
    // requested before a prune of another size is not stored.
    quint64 m_prunes = 0;
    int m_prunedTo = 0;
    // Files read anew so far: a render requested before is not stored.
    quint64 m_fileChanges = 0;
    // Under m_mutex: the images of `path` go, or those `which` picks.
    void forgetFileLocked(const QString &path);
    void dropWhereLocked(const std::function<bool(const Key &)> &which);
    Worker &workerFor(const FontRecord &record) const;
    static constexpr int MaxWorkers = 4;
    std::vector<std::unique_ptr<Worker>> m_workers;
    // Whether jobs may still start: loads may end after the renderer is gone.
    struct Life
    {
        std::mutex mutex;
        bool alive = true;
    };
    std::shared_ptr<Life> m_life = std::make_shared<Life>();
    // The loader's listeners: files read anew, and room wanted for copies.
    std::vector<int> m_listeners;
};

size_t qHash(const SpecimenRenderer::Key &key, size_t seed = 0);
