// FontActivator: the shared source of fonts for live drawing. Before a face
// is drawn its file is opened and its faces listed on a loader thread
// (FontLoader) and registered for this process (in our own registry; never
// for other programs), the face is looked up by its file and PostScript
// name together, and the requested variations and features are applied.
// Fonts read a local file in place, through the file the loader opened (a
// local disk answers at once), and a file on a share from its copy in
// memory, so nothing drawn on the main thread ever waits on a share: a file
// on a share that hangs can hold a loader thread, never the window.
//
// A request waits a moment for its file's load (a local file loads in a
// millisecond or two, so views get their font at once). A load not done by
// then makes the face pending: font() answers absent, isLoading() says why,
// and fileLoaded() tells the views when to ask again; until then the file
// is never waited for again. A file that could not be read is read again
// once it has changed (FontLoader), and a file a scan has read again since
// it was drawn, or that is no longer the file that was opened, is drawn
// anew: fileLoaded() tells the views of both.
//
// The 256 fonts most recently asked for stay cached, so redrawing never
// builds the same font twice; an older one is dropped from the cache but
// lives on in every copy a view still holds (a Font is a handle). Each size
// or slider step makes a font of its own (sharing the face of a size cached
// already, so a size drag opens and reads nothing), so a cache without a
// bound would grow to gigabytes under a size drag over many cards. Cached
// fonts do not keep their files open (the loader's files close what is not
// read for a moment). The fonts of one file share one copy of its bytes (a
// file on a share, a web font); the cache keeps such copies of at most
// ByteBudget bytes alive (the least recently used fonts go first, the
// newest stays), and lets them all go whenever the loader needs room for
// another share's file (roomWanted() asks the views not shown to do the same).
//
// Faces are told apart by file and PostScript name, never by their ids
// alone: an id joins the two with "#", which either may hold.
//
// One instance, shared(), created on first use and never destroyed.
// Main thread only: it has no lock. Background readers open files
// themselves (FaceLookup) and never touch it.
#pragma once

#include "fontfiles/FontFeature.h"
#include "platform/text/Font.h"
#include "platform/text/FontRegistry.h"
#include "platform/text/FontSettings.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <optional>

class FontFile;
struct FontRecord;

class FontActivator : public QObject
{
    Q_OBJECT

public:
    static FontActivator &shared();

    // The face at `size` points with the variations (axis tag -> value) and
    // feature settings (type -> selectors on) applied; nullopt when the face
    // cannot be opened, the file no longer holds its PostScript name, or its
    // file is still loading (isLoading()). The same request returns the same
    // font (copies share one opened face).
    std::optional<Font> font(const FontRecord &record, double size, const VariationSettings &variations = {},
                             const FeatureSettings &features = {});
    // The face's features, read from its font at 16 points with nothing
    // applied (the cache entry every such request shares); empty when the face
    // cannot be opened or is still loading.
    QList<FontFeature> features(const FontRecord &record);
    // The face at `place` (a stand-in found by name, the system font) at
    // `size`, its file read as a face's file is (the place names it without
    // reading it); not cached and not registered. Absent when it cannot be
    // opened or is still loading (isLoading() of the place's path).
    std::optional<Font> standIn(const FontRegistry::Place &place, double size);

    // Whether the file's load went on past the wait a request gives it and
    // has not ended: its faces are absent until fileLoaded() says so.
    bool isLoading(const QString &path) const { return m_loading.contains(path); }

    static constexpr int CacheLimit = 256;
    static constexpr qint64 ByteBudget = qint64(64) << 20;
    // How many fonts the cache holds now, and the bytes of their files
    // (tests, benchmarks).
    int cachedFontCount() const { return int(m_cache.size()); }
    qint64 cachedFileBytes() const { return m_fileBytes; }

    FontActivator(const FontActivator &) = delete;
    FontActivator &operator=(const FontActivator &) = delete;

signals:
    // A file whose load outlasted a request's wait has loaded (or failed),
    // or a file answered before has changed: ask for its faces again.
    void fileLoaded(const QString &path);
    // The loader waits for room among the copies of files on shares: views
    // not shown (cards set aside for reuse) let go of their fonts now.
    void roomWanted();

private:
    FontActivator();

    struct CacheKey
    {
        QString path;
        QString postScriptName;
        double size = 0;
        VariationSettings variations;
        FeatureSettings features;

        bool operator==(const CacheKey &) const = default;
    };
    friend size_t qHash(const CacheKey &key, size_t seed) noexcept;

    // The file once loaded, after a wait of a moment the first time it is
    // asked for; null while it is loading.
    std::shared_ptr<const FontFile> load(const QString &path);
    // Offers the file for this process once, whatever the outcome.
    void activate(const FontFile &file);
    // The font itself when nothing is to be applied, else a copy with the settings.
    static Font apply(const VariationSettings &variations, const FeatureSettings &features, const Font &font);
    void insert(const CacheKey &key, const Font &font, const std::shared_ptr<const FontFile> &file);
    void dropOldest();
    // Forgets the file's fonts and tells the views.
    void fileChanged(const QString &path);
    // Forgets every font of a file held as a copy.
    void letCopiesGo();

    // Every file already offered for registration.
    QSet<QString> m_activated;
    // Files whose load outlasted a request's wait and has not ended.
    QSet<QString> m_loading;
    struct Entry
    {
        Font font;
        std::list<CacheKey>::iterator position;
        QString path;
    };
    // The most recently used fonts; only faces that passed the substitute test.
    QHash<CacheKey, Entry> m_cache;
    std::list<CacheKey> m_order; // least recently used first
    // The faces opened for the cached fonts (by the key at size 0: a face
    // with its settings, at any size), one of their fonts, whose face another
    // size shares, and how many cached fonts each.
    struct FaceUse
    {
        Font font;
        int fonts = 0;
    };
    QHash<CacheKey, FaceUse> m_faces;
    static CacheKey anySize(CacheKey key);
    // The files the cached fonts were opened from, and how many of them each.
    struct FileUse
    {
        std::shared_ptr<const FontFile> file;
        int fonts = 0;
    };
    QHash<QString, FileUse> m_files;
    qint64 m_fileBytes = 0;
    void drop(QHash<CacheKey, Entry>::iterator entry);
    void dropWhere(const std::function<bool(const FileUse &)> &which);
};
