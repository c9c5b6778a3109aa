// Glyph outlines as QPainterPaths, cached per font (face, size, variations)
// and glyph, shared by every thread that lays out specimen text: the renderer's
// worker, the wrapped-text metrics and the live views. One shared instance;
// thread-safe (one mutex; outlines are loaded outside it).
//
// Fonts are named by keys that begin with their Font::faceKey(), so a file
// read anew unchanged finds the outlines of the same file read before: an
// outline loaded from a file lost meanwhile (it may have been read short) is
// therefore never kept. The outlines of a file go when the font loader
// learns that it is to be read anew: a file saved over and over, each
// version with a key of its own, leaves nothing of the older ones behind.
// A view that draws once more with the font it holds before it hears of
// the change puts that version's outlines back; they go with the file's
// next change, or when the cache starts afresh.
#pragma once

#include <QHash>
#include <QMutex>
#include <QPainterPath>
#include <QString>
#include <QStringList>

class Font;

class GlyphPathCache
{
public:
    static GlyphPathCache &shared();

    // The cached outline of `glyph` in `font`, whose outlines `fontKey`
    // names (a key led by its faceKey()), else the font's own, which is
    // then kept unless the font has lost its file.
    QPainterPath path(const Font &font, const QString &fontKey, quint32 glyph);
    // Drops the outlines of the fonts of the file at `path`.
    void forgetFile(const QString &path);

    quint64 hits() const;
    quint64 misses() const;
    // The outlines kept now.
    int size() const;
    void resetStatistics();
    void clear();

    // Past this many outlines the cache starts afresh: simpler than an LRU
    // list and cheap, as outlines reload in microseconds.
    static constexpr int Limit = 50000;

private:
    GlyphPathCache() = default;

    // A font's outlines.
    using Outlines = QHash<quint32, QPainterPath>;

    mutable QMutex m_mutex;
    QHash<QString, Outlines> m_fonts;     // by font key
    QHash<QString, QStringList> m_byFile; // the font keys of each file
    int m_count = 0;
    quint64 m_hits = 0;
    quint64 m_misses = 0;
};
