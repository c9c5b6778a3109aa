#include "ColourGlyphs.h"

#include "platform/text/Font.h"
#include "platform/text/FontLoader.h"
#include "platform/text/FontTag.h"

#include <QMutexLocker>

#include <algorithm>
#include <deque>

namespace {

quint16 u16(const QByteArray &data, qint64 at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    return quint16((p[0] << 8) | p[1]);
}

quint32 u32(const QByteArray &data, qint64 at)
{
    if (at < 0 || at + 4 > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

qint16 s16(const QByteArray &data, qint64 at)
{
    return qint16(u16(data, at));
}

} // namespace

namespace {

// The readers of the faces read last, newest first.
struct Recent
{
    QMutex mutex;
    std::deque<std::pair<QString, std::shared_ptr<const ColourGlyphs>>> readers;

    static Recent &instance()
    {
        // Never destroyed: the loader may tell it of a file as the process ends.
        static Recent *recent = [] {
            auto *made = new Recent;
            FontLoader::instance().addForgetListener([made](const QString &path) { made->forgetFile(path); });
            return made;
        }();
        return *recent;
    }

    // The readers of the faces of an older version of the file go with it.
    void forgetFile(const QString &path)
    {
        std::deque<std::pair<QString, std::shared_ptr<const ColourGlyphs>>> dropped; // let go once the lock is
        QMutexLocker lock(&mutex);
        for (auto it = readers.begin(); it != readers.end();) {
            if (Font::pathOfKey(it->first) == path) {
                dropped.push_back(std::move(*it));
                it = readers.erase(it);
            } else {
                ++it;
            }
        }
        lock.unlock();
    }
};

} // namespace

std::shared_ptr<const ColourGlyphs> ColourGlyphs::of(const Font &font)
{
    Recent &recent = Recent::instance();
    const QString key = font.faceKey();
    {
        QMutexLocker lock(&recent.mutex);
        for (const auto &[k, reader] : recent.readers)
            if (k == key)
                return reader;
    }
    std::shared_ptr<const ColourGlyphs> reader;
    const quint32 colr = FontTag::make('C', 'O', 'L', 'R');
    const quint32 sbix = FontTag::make('s', 'b', 'i', 'x');
    const quint32 cblc = FontTag::make('C', 'B', 'L', 'C');
    if (font.hasTable(colr) || font.hasTable(sbix) || font.hasTable(cblc)) {
        auto read = std::make_shared<const ColourGlyphs>(font.table(colr), font.table(FontTag::make('C', 'P', 'A', 'L')),
                                                         font.table(sbix), font.glyphCount(), font.table(cblc),
                                                         font.table(FontTag::make('C', 'B', 'D', 'T')));
        if (!read->isEmpty())
            reader = read;
    }
    // Tables read from a file lost meanwhile may have come short.
    if (font.hasLostItsFile())
        return reader;
    std::shared_ptr<const ColourGlyphs> dropped; // let go once the lock is
    QMutexLocker lock(&recent.mutex);
    recent.readers.emplace_front(key, reader);
    if (recent.readers.size() > 16) {
        dropped = std::move(recent.readers.back().second);
        recent.readers.pop_back();
    }
    lock.unlock();
    return reader;
}

ColourGlyphs::ColourGlyphs(const QByteArray &colr, const QByteArray &cpal, const QByteArray &sbix, int glyphCount,
                           const QByteArray &cblc, const QByteArray &cbdt)
{
    if (colr.size() >= 14) {
        m_colr = colr;
        m_baseCount = u16(colr, 2);
        m_baseOffset = u32(colr, 4);
        m_layerOffset = u32(colr, 8);
        m_layerCount = u16(colr, 12);
        if (qint64(m_baseOffset) + qint64(m_baseCount) * 6 > colr.size()
            || qint64(m_layerOffset) + qint64(m_layerCount) * 4 > colr.size())
            m_baseCount = m_layerCount = 0;
    }
    if (cpal.size() >= 12) {
        const int entries = u16(cpal, 2);
        const int palettes = u16(cpal, 4);
        const int records = u16(cpal, 6);
        const quint32 recordsOffset = u32(cpal, 8);
        const int first = palettes > 0 ? u16(cpal, 12) : 0;
        for (int i = 0; i < entries && palettes > 0; ++i) {
            const int record = first + i;
            const qint64 at = qint64(recordsOffset) + qint64(record) * 4;
            if (record >= records || at + 4 > cpal.size())
                break;
            const auto *p = reinterpret_cast<const uchar *>(cpal.constData() + at);
            m_palette.append(QColor(p[2], p[1], p[0], p[3])); // BGRA
        }
    }
    if (sbix.size() >= 8 && glyphCount > 0) {
        m_sbix = sbix;
        m_glyphCount = glyphCount;
        const quint32 strikes = std::min<quint32>(u32(sbix, 4), quint32(sbix.size() / 4));
        for (quint32 i = 0; i < strikes; ++i) {
            const quint32 offset = u32(sbix, 8 + qint64(i) * 4);
            if (qint64(offset) + 4 + (qint64(glyphCount) + 1) * 4 > sbix.size())
                continue;
            const int ppem = u16(sbix, offset);
            if (ppem > 0)
                m_strikes.append(Strike{ppem, offset});
        }
        std::sort(m_strikes.begin(), m_strikes.end(), [](const Strike &a, const Strike &b) { return a.ppem < b.ppem; });
    }
    if (cblc.size() >= 8 && cbdt.size() >= 4) {
        m_cblc = cblc;
        m_cbdt = cbdt;
        const quint32 sizes = std::min<quint32>(u32(cblc, 4), quint32(cblc.size() / 48));
        for (quint32 i = 0; i < sizes; ++i) {
            const quint32 record = 8 + i * 48;
            if (qint64(record) + 48 > cblc.size())
                break;
            const int ppem = quint8(cblc.at(record + 45));
            const int bitDepth = quint8(cblc.at(record + 46));
            if (ppem > 0 && bitDepth == 32)
                m_bitmapStrikes.append(BitmapStrike{ppem, record});
        }
        std::sort(m_bitmapStrikes.begin(), m_bitmapStrikes.end(),
                  [](const BitmapStrike &a, const BitmapStrike &b) { return a.ppem < b.ppem; });
    }
}

QList<ColourGlyphs::Layer> ColourGlyphs::layers(quint32 glyph) const
{
    QList<Layer> result;
    // Base glyph records are sorted by glyph id.
    int lo = 0, hi = m_baseCount - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const qint64 at = qint64(m_baseOffset) + qint64(mid) * 6;
        const quint16 id = u16(m_colr, at);
        if (id < glyph) {
            lo = mid + 1;
        } else if (id > glyph) {
            hi = mid - 1;
        } else {
            const int firstLayer = u16(m_colr, at + 2);
            const int count = u16(m_colr, at + 4);
            for (int i = firstLayer; i < firstLayer + count && i < m_layerCount; ++i) {
                const qint64 layer = qint64(m_layerOffset) + qint64(i) * 4;
                const quint16 palette = u16(m_colr, layer + 2);
                result.append(Layer{u16(m_colr, layer),
                                    palette == 0xFFFF ? QColor() : m_palette.value(palette, QColor(Qt::black))});
            }
            break;
        }
    }
    return result;
}

namespace {

template<typename Strikes>
int strikeFor(const Strikes &strikes, qreal size)
{
    for (int i = 0; i < strikes.size(); ++i)
        if (strikes[i].ppem >= size)
            return i;
    return int(strikes.size()) - 1;
}

QImage decodeImage(const QByteArray &data, qint64 at, qint64 length)
{
    if (at < 0 || length <= 0 || at + length > data.size())
        return {};
    QImage image = QImage::fromData(QByteArrayView(data).sliced(at, length));
    if (image.isNull() || image.width() > 4096 || image.height() > 4096)
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

ColourGlyphs::Bitmap ColourGlyphs::bitmap(quint32 glyph, qreal size) const
{
    if (!(size > 0))
        return {};
    const bool sbix = !m_strikes.isEmpty();
    if (!sbix && m_bitmapStrikes.isEmpty())
        return {};
    const int strike = sbix ? strikeFor(m_strikes, size) : strikeFor(m_bitmapStrikes, size);
    const quint64 key = (quint64(sbix) << 63) | (quint64(strike) << 32) | glyph;
    Bitmap bitmap;
    bool known = false;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_bitmaps.constFind(key);
        if (it != m_bitmaps.constEnd()) {
            bitmap = it.value();
            known = true;
        }
    }
    if (!known) {
        bitmap = sbix ? decodeSbix(strike, glyph) : decodeCbdt(strike, glyph);
        QMutexLocker lock(&m_mutex);
        if (m_bitmaps.size() > 512)
            m_bitmaps.clear();
        m_bitmaps.insert(key, bitmap); // misses too: a damaged glyph is not decoded again
    }
    if (bitmap.image.isNull())
        return {};
    const qreal factor = size / (sbix ? m_strikes[strike].ppem : m_bitmapStrikes[strike].ppem);
    bitmap.rect = QRectF(bitmap.rect.topLeft() * factor, bitmap.rect.size() * factor);
    return bitmap;
}

ColourGlyphs::Bitmap ColourGlyphs::decodeSbix(int strike, quint32 glyph) const
{
    if (glyph >= quint32(m_glyphCount))
        return {};
    const quint32 base = m_strikes[strike].offset;
    quint32 id = glyph;
    for (int hops = 0; hops < 2; ++hops) { // 'dupe' points at another glyph, once
        const quint32 start = u32(m_sbix, base + 4 + qint64(id) * 4);
        const quint32 end = u32(m_sbix, base + 4 + qint64(id + 1) * 4);
        if (end <= start + 8 || qint64(base) + end > m_sbix.size())
            return {};
        const qint64 at = qint64(base) + start;
        const quint32 type = u32(m_sbix, at + 4);
        if (type == FontTag::make('d', 'u', 'p', 'e')) {
            id = u16(m_sbix, at + 8);
            if (id >= quint32(m_glyphCount))
                return {};
            continue;
        }
        if (type == FontTag::make('m', 'a', 's', 'k'))
            return {};
        Bitmap bitmap;
        bitmap.image = decodeImage(m_sbix, at + 8, qint64(end) - start - 8);
        if (bitmap.image.isNull())
            return {};
        // Placed in strike pixels: the lower left corner at the origin offset.
        bitmap.rect = QRectF(s16(m_sbix, at), -s16(m_sbix, at + 2) - bitmap.image.height(), bitmap.image.width(),
                             bitmap.image.height());
        return bitmap;
    }
    return {};
}

ColourGlyphs::Bitmap ColourGlyphs::decodeCbdt(int strike, quint32 glyph) const
{
    const quint32 record = m_bitmapStrikes[strike].record;
    const quint32 array = u32(m_cblc, record);
    const quint32 subtables = std::min<quint32>(u32(m_cblc, record + 8), 65536);
    for (quint32 j = 0; j < subtables; ++j) {
        const qint64 entry = qint64(array) + qint64(j) * 8;
        if (entry + 8 > m_cblc.size())
            return {};
        const quint32 first = u16(m_cblc, entry);
        const quint32 last = u16(m_cblc, entry + 2);
        if (glyph < first || glyph > last)
            continue;
        const qint64 sub = qint64(array) + u32(m_cblc, entry + 4);
        const int indexFormat = u16(m_cblc, sub);
        const int imageFormat = u16(m_cblc, sub + 2);
        const qint64 imageData = u32(m_cblc, sub + 4);
        const quint32 k = glyph - first;
        qint64 at = -1, length = 0;
        qint64 metrics = -1; // big metrics in CBLC (index formats 2 and 5)
        switch (indexFormat) {
        case 1:
        case 3: {
            const bool wide = indexFormat == 1;
            const qint64 o0 = wide ? u32(m_cblc, sub + 8 + qint64(k) * 4) : u16(m_cblc, sub + 8 + qint64(k) * 2);
            const qint64 o1 = wide ? u32(m_cblc, sub + 8 + qint64(k + 1) * 4) : u16(m_cblc, sub + 8 + qint64(k + 1) * 2);
            at = imageData + o0;
            length = o1 - o0;
            break;
        }
        case 2:
            length = u32(m_cblc, sub + 8);
            metrics = sub + 12;
            at = imageData + qint64(k) * length;
            break;
        case 4: {
            const quint32 count = std::min<quint32>(u32(m_cblc, sub + 8), 65536);
            for (quint32 i = 0; i < count; ++i) {
                const qint64 pair = sub + 12 + qint64(i) * 4;
                if (pair + 8 > m_cblc.size())
                    break;
                if (u16(m_cblc, pair) == glyph) {
                    at = imageData + u16(m_cblc, pair + 2);
                    length = qint64(u16(m_cblc, pair + 6)) - u16(m_cblc, pair + 2);
                    break;
                }
            }
            break;
        }
        case 5: {
            length = u32(m_cblc, sub + 8);
            metrics = sub + 12;
            const quint32 count = std::min<quint32>(u32(m_cblc, sub + 20), 65536);
            for (quint32 i = 0; i < count; ++i) {
                if (sub + 24 + qint64(i) * 2 + 2 > m_cblc.size())
                    break;
                if (u16(m_cblc, sub + 24 + qint64(i) * 2) == glyph) {
                    at = imageData + qint64(i) * length;
                    break;
                }
            }
            break;
        }
        default:
            return {};
        }
        if (at < 0 || length <= 0 || at + length > m_cbdt.size())
            return {};
        // Image formats: 17 small metrics, 18 big metrics, 19 metrics from the index; then length and PNG.
        int width = 0, height = 0, bearingX = 0, bearingY = 0;
        auto readBig = [&](const QByteArray &data, qint64 p) {
            height = quint8(data.at(p));
            width = quint8(data.at(p + 1));
            bearingX = qint8(data.at(p + 2));
            bearingY = qint8(data.at(p + 3));
        };
        qint64 png = at;
        if (imageFormat == 17 && length > 9) {
            readBig(m_cbdt, at); // small metrics start the same way
            png = at + 5;
        } else if (imageFormat == 18 && length > 12) {
            readBig(m_cbdt, at);
            png = at + 8;
        } else if (imageFormat == 19 && metrics >= 0 && metrics + 8 <= m_cblc.size() && length > 4) {
            readBig(m_cblc, metrics);
        } else {
            return {};
        }
        const qint64 pngLength = u32(m_cbdt, png);
        if (pngLength <= 0 || png + 4 + pngLength > at + length)
            return {};
        Bitmap bitmap;
        bitmap.image = decodeImage(m_cbdt, png + 4, pngLength);
        if (bitmap.image.isNull())
            return {};
        if (width <= 0 || height <= 0) {
            width = bitmap.image.width();
            height = bitmap.image.height();
        }
        bitmap.rect = QRectF(bearingX, -bearingY, width, height);
        return bitmap;
    }
    return {};
}
