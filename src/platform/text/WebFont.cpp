// WOFF is decoded here (its tables are stored or zlib-compressed one by one);
// WOFF2 by Debian's libwoff2 (brotli plus the glyf/loca/hmtx transforms),
// which decodes a third faster than FreeType's own copy of the same code.
//
// Both decoders check the file's structure as the formats demand (tables in
// tag order, no gaps or overlaps, lengths that add up), so a file FreeType
// would refuse is refused here too. libwoff2 allocates its decompressed
// stream from the sizes the table directory claims, so those sizes are
// checked against our cap before it runs.
#include "platform/text/WebFont.h"

#include <woff2/decode.h>
#include <woff2/output.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace WebFont {

namespace {

constexpr quint32 tag(char a, char b, char c, char d)
{
    return quint32(uchar(a)) << 24 | quint32(uchar(b)) << 16 | quint32(uchar(c)) << 8 | quint32(uchar(d));
}

// Big-endian reads within a view; a read past the end fails the reader.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes, qsizetype offset = 0)
        : m_bytes(bytes)
        , m_offset(offset)
        , m_ok(offset >= 0 && offset <= bytes.size())
    {
    }

    bool ok() const { return m_ok; }
    qsizetype offset() const { return m_offset; }

    quint32 u32() { return quint32(take(4)); }
    quint16 u16() { return quint16(take(2)); }
    quint8 u8() { return quint8(take(1)); }

    // WOFF2's UIntBase128: at most five bytes, no leading zero byte, no overflow.
    quint32 base128()
    {
        quint32 value = 0;
        for (int i = 0; i < 5; ++i) {
            const quint8 byte = u8();
            if (!m_ok || (i == 0 && byte == 0x80) || (value & 0xFE000000u)) {
                m_ok = false;
                return 0;
            }
            value = (value << 7) | (byte & 0x7F);
            if (!(byte & 0x80))
                return value;
        }
        m_ok = false;
        return 0;
    }

private:
    quint64 take(int count)
    {
        if (!m_ok || m_bytes.size() - m_offset < count) {
            m_ok = false;
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | uchar(m_bytes[m_offset + i]);
        m_offset += count;
        return value;
    }

    QByteArrayView m_bytes;
    qsizetype m_offset = 0;
    bool m_ok = true;
};

quint64 padded(quint64 length)
{
    return (length + 3) & ~quint64(3);
}

void put16(char *at, quint16 value)
{
    at[0] = char(value >> 8);
    at[1] = char(value);
}

void put32(char *at, quint32 value)
{
    put16(at, quint16(value >> 16));
    put16(at + 2, quint16(value));
}

QByteArray fail(QString *error, const char *why)
{
    if (error)
        *error = QString::fromLatin1(why);
    return {};
}

struct WoffTable
{
    quint32 tag = 0;
    quint32 offset = 0;
    quint32 compressedLength = 0;
    quint32 length = 0;
    quint32 checksum = 0;
};

QByteArray decodeWoff(QByteArrayView file, QString *error)
{
    Reader header(file);
    const quint32 signature = header.u32();
    const quint32 flavor = header.u32();
    const quint32 length = header.u32();
    const quint16 tableCount = header.u16();
    header.u16(); // reserved
    const quint32 sfntSize = header.u32();
    header.u32(); // version
    const quint32 metaOffset = header.u32();
    const quint32 metaLength = header.u32();
    const quint32 metaOriginalLength = header.u32();
    const quint32 privateOffset = header.u32();
    const quint32 privateLength = header.u32();
    if (!header.ok() || signature != tag('w', 'O', 'F', 'F'))
        return fail(error, "not a WOFF file");
    if (flavor == tag('w', 'O', 'F', 'F') || flavor == tag('w', 'O', 'F', '2') || flavor == tag('t', 't', 'c', 'f'))
        return fail(error, "invalid WOFF flavor");
    if (length != quint64(file.size()) || tableCount == 0 || tableCount > 0xFFF
        || 44 + quint64(tableCount) * 20 >= length || (metaOffset == 0 && (metaLength || metaOriginalLength))
        || (metaLength && !metaOriginalLength) || (privateOffset == 0 && privateLength))
        return fail(error, "invalid WOFF header");
    // As for WOFF2: zlib packs a table of zeros a thousand times, so a
    // folder of small files claiming the cap would each take it at once.
    if (sfntSize > quint64(maxDecodedBytes) || sfntSize > maxInflation * quint64(file.size()))
        return fail(error, "WOFF font too large once decoded");

    std::vector<WoffTable> tables(tableCount);
    for (WoffTable &table : tables) {
        table.tag = header.u32();
        table.offset = header.u32();
        table.compressedLength = header.u32();
        table.length = header.u32();
        table.checksum = header.u32();
        if (&table != &tables.front() && table.tag <= (&table - 1)->tag)
            return fail(error, "WOFF tables not in tag order");
    }
    if (!header.ok())
        return fail(error, "invalid WOFF table directory");

    // The tables' data must follow the directory without gaps or overlaps,
    // each padded to four bytes, and unpack to exactly the SFNT size given.
    std::vector<const WoffTable *> byOffset;
    for (const WoffTable &table : tables)
        byOffset.push_back(&table);
    std::sort(byOffset.begin(), byOffset.end(), [](auto *a, auto *b) { return a->offset < b->offset; });
    quint64 next = 44 + quint64(tableCount) * 20;
    quint64 unpacked = 12 + quint64(tableCount) * 16;
    for (const WoffTable *table : byOffset) {
        if (table->offset != next || quint64(table->offset) + table->compressedLength > length
            || table->compressedLength > table->length)
            return fail(error, "invalid WOFF table offsets");
        next += padded(table->compressedLength);
        unpacked += padded(table->length);
    }
    if (metaOffset) {
        if (metaOffset != next || quint64(metaOffset) + metaLength > length)
            return fail(error, "invalid WOFF metadata block");
        next += metaLength;
    }
    if (privateOffset) {
        next = padded(next);
        if (privateOffset != next || quint64(privateOffset) + privateLength > length)
            return fail(error, "invalid WOFF private block");
        next += privateLength;
    }
    if (unpacked != sfntSize || next != length)
        return fail(error, "invalid WOFF table structure");

    QByteArray sfnt(qsizetype(sfntSize), '\0');
    char *out = sfnt.data();
    put32(out, flavor);
    put16(out + 4, tableCount);
    int selector = 0;
    while ((2 << selector) <= tableCount)
        ++selector;
    put16(out + 6, quint16((1 << selector) * 16));
    put16(out + 8, quint16(selector));
    put16(out + 10, quint16(tableCount * 16 - (1 << selector) * 16));
    quint64 at = 12 + quint64(tableCount) * 16;
    for (qsizetype i = 0; i < qsizetype(tables.size()); ++i) {
        const WoffTable &table = tables[size_t(i)];
        char *entry = out + 12 + i * 16;
        put32(entry, table.tag);
        put32(entry + 4, table.checksum);
        put32(entry + 8, quint32(at));
        put32(entry + 12, table.length);
        const char *packed = file.data() + table.offset;
        if (table.compressedLength == table.length) {
            std::memcpy(out + at, packed, table.length);
        } else {
            uLongf unpackedLength = table.length;
            if (uncompress(reinterpret_cast<Bytef *>(out + at), &unpackedLength,
                           reinterpret_cast<const Bytef *>(packed), table.compressedLength)
                    != Z_OK
                || unpackedLength != table.length)
                return fail(error, "damaged WOFF table data");
        }
        at += padded(table.length);
    }
    return sfnt;
}

// libwoff2's output into a QByteArray that grows up to our cap.
class CappedOutput : public woff2::WOFF2Out
{
public:
    explicit CappedOutput(qsizetype expected) { m_bytes.reserve(std::clamp<qsizetype>(expected, 0, maxDecodedBytes)); }

    bool Write(const void *buffer, size_t count) override { return Write(buffer, Size(), count); }

    bool Write(const void *buffer, size_t offset, size_t count) override
    {
        if (offset > size_t(maxDecodedBytes) || count > size_t(maxDecodedBytes) - offset)
            return false;
        const auto *bytes = static_cast<const char *>(buffer);
        const auto at = qsizetype(offset);
        // Most writes append; only a gap (never seen in practice) is zero-filled.
        if (at > m_bytes.size())
            m_bytes.resize(at, '\0');
        const qsizetype overlap = std::min(qsizetype(count), m_bytes.size() - at);
        std::memcpy(m_bytes.data() + at, bytes, size_t(overlap));
        m_bytes.append(bytes + overlap, qsizetype(count) - overlap);
        return true;
    }

    size_t Size() override { return size_t(m_bytes.size()); }
    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

// What a WOFF2 file's header and table directory claim, read before libwoff2
// runs: it allocates the decompressed stream from these sizes (up to 100
// times the file), and it reports the faults checked here on standard error.
struct Woff2Claims
{
    quint64 sfntSize = 0;   // the decoded font's size, a hint only
    quint64 streamSize = 0; // what the brotli stream unpacks to
    quint64 streamEnd = 0;  // where the stream ends, padded to four bytes
};

std::optional<Woff2Claims> readWoff2Claims(QByteArrayView file)
{
    Reader header(file, 12);
    const quint16 tableCount = header.u16();
    header.u16(); // reserved
    Woff2Claims claims;
    claims.sfntSize = header.u32();
    const quint32 compressedLength = header.u32();
    Reader directory(file, 48);
    for (int i = 0; i < tableCount && directory.ok(); ++i) {
        const quint8 flags = directory.u8();
        // Index 10 is glyf and 11 loca in the format's table of known tags.
        quint32 tableTag = flags & 0x3F;
        if (tableTag == 0x3F)
            tableTag = directory.u32();
        const bool glyfOrLoca = tableTag == 10 || tableTag == 11 || tableTag == tag('g', 'l', 'y', 'f')
                                || tableTag == tag('l', 'o', 'c', 'a');
        const int transform = flags >> 6;
        // glyf and loca are transformed unless their version is 3; others only when it is not 0.
        const bool transformed = glyfOrLoca ? transform != 3 : transform != 0;
        const quint32 length = directory.base128();
        claims.streamSize += transformed ? directory.base128() : length;
    }
    if (!header.ok() || !directory.ok() || tableCount == 0)
        return std::nullopt;
    // A collection's own directory comes before the stream too; libwoff2
    // checks the exact place, this only that the stream cannot fit.
    claims.streamEnd = padded(quint64(directory.offset()) + compressedLength);
    return claims;
}

QByteArray decodeWoff2(QByteArrayView file, QString *error)
{
    if (Reader(file).u32() != tag('w', 'O', 'F', '2'))
        return fail(error, "not a WOFF2 file");
    const std::optional<Woff2Claims> claims = readWoff2Claims(file);
    if (!claims)
        return fail(error, "invalid WOFF2 table directory");
    if (claims->streamEnd > quint64(file.size()))
        return fail(error, "WOFF2 data runs past the end of the file");
    if (claims->streamSize > quint64(maxDecodedBytes) || claims->streamSize > maxInflation * quint64(file.size()))
        return fail(error, "WOFF2 font too large once decoded");

    CappedOutput output(qsizetype(std::min<quint64>(claims->sfntSize, quint64(maxDecodedBytes))));
    try {
        if (!woff2::ConvertWOFF2ToTTF(reinterpret_cast<const uint8_t *>(file.data()), size_t(file.size()), &output))
            return fail(error, "damaged WOFF2 data");
    } catch (const std::bad_alloc &) {
        return fail(error, "out of memory decoding WOFF2");
    }
    return output.take();
}

} // namespace

bool isWebFont(QByteArrayView head)
{
    return head.size() >= 4 && (head.first(4) == "wOFF" || head.first(4) == "wOF2");
}

QByteArray decode(QByteArrayView file, QString *error)
{
    QByteArray sfnt;
    if (file.size() >= 4 && file.first(4) == "wOFF")
        sfnt = decodeWoff(file, error);
    else if (file.size() >= 4 && file.first(4) == "wOF2")
        sfnt = decodeWoff2(file, error);
    else
        return fail(error, "not a web font");
    // A web font wrapped in another would have FreeType decode it again, uncapped.
    if (isWebFont(sfnt))
        return fail(error, "web font inside a web font");
    return sfnt;
}

} // namespace WebFont
