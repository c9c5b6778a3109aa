#include "fontfiles/FontCacheCodec.h"

#include "fontfiles/FontFamily.h"
#include "fontfiles/SharedStrings.h"
#include "platform/FreedMemory.h"

#include <QThread>

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace FontCacheCodec {

namespace {

namespace dom = simdjson::dom;

// The reference date of the file format, 2001-01-01 00:00:00 UTC, after the Unix epoch.
constexpr qint64 referenceMSecs = 978307200000LL;
// FontFamily::distantPast() (1 January of year 1) as the file stores it,
// counted in the Julian calendar as the format's original writer did.
constexpr double distantPastSeconds = -63114076800.0;
// Beyond this the number is not a file date (and would overflow milliseconds).
constexpr double largestSeconds = 1e12;

double encodeDate(const QDateTime &date)
{
    if (!date.isValid() || date == FontFamily::distantPast())
        return distantPastSeconds;
    return double(date.toMSecsSinceEpoch() - referenceMSecs) / 1000.0;
}

std::optional<QDateTime> decodeDate(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > largestSeconds)
        return std::nullopt;
    if (seconds == distantPastSeconds)
        return FontFamily::distantPast();
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0) + referenceMSecs, Qt::UTC);
}

// ---- Writing

// Writes into a buffer it sizes itself: appending to a QByteArray one
// character at a time cost more than everything else the encoder does.
// Given somewhere to put them, it hands its bytes on whenever the buffer is
// full and starts it again: the memory a process touches first costs more
// than writing into it, so one small buffer written again and again is the
// fastest way to a file.
class Writer
{
public:
    explicit Writer(qsizetype expected) { grow(expected); }
    Writer(qsizetype capacity, const Put &put) : m_put(&put) { grow(capacity); }

    // Hands what is in the buffer on; false once anything could not be.
    bool flush()
    {
        if (m_put && !m_failed && m_pos > m_out.data())
            m_failed = !(*m_put)(QByteArrayView(m_out.data(), m_pos - m_out.data()));
        if (m_put)
            m_pos = m_out.data();
        return !m_failed;
    }
    bool failed() const { return m_failed; }

    QByteArray take()
    {
        m_out.resize(m_pos - m_out.data());
        return std::move(m_out);
    }

    void raw(std::string_view text)
    {
        room(qsizetype(text.size()));
        std::memcpy(m_pos, text.data(), text.size());
        m_pos += text.size();
    }
    void raw(char c)
    {
        room(1);
        *m_pos++ = c;
    }

    // `"key":`
    void key(std::string_view name)
    {
        room(qsizetype(name.size()) + 3);
        *m_pos++ = '"';
        std::memcpy(m_pos, name.data(), name.size());
        m_pos += name.size();
        *m_pos++ = '"';
        *m_pos++ = ':';
    }

    void boolean(bool value) { raw(value ? std::string_view("true") : std::string_view("false")); }

    void integer(qint64 value)
    {
        room(24);
        m_pos = std::to_chars(m_pos, m_pos + 24, value).ptr;
    }

    // The shortest text that reads back as the same double; a number that
    // is not finite has no JSON form and is written as null (as QJsonDocument does).
    void number(double value)
    {
        if (!std::isfinite(value)) {
            raw("null");
            return;
        }
        room(32);
        m_pos = std::to_chars(m_pos, m_pos + 32, value).ptr;
    }

    // Already UTF-8 and free of anything JSON escapes (file URLs, the
    // stored texts of licences, scripts and style classes).
    void plainString(QByteArrayView text)
    {
        room(text.size() + 2);
        *m_pos++ = '"';
        std::memcpy(m_pos, text.data(), size_t(text.size()));
        m_pos += text.size();
        *m_pos++ = '"';
    }

    // A JSON string of the text, as UTF-8: quotes, backslashes and control
    // characters escaped; a lone surrogate becomes U+FFFD, as QString::toUtf8() has it.
    void string(QStringView text)
    {
        static constexpr char hex[] = "0123456789abcdef";
        // At most six bytes per UTF-16 unit (\u00XX), and the quotes.
        room(text.size() * 6 + 2);
        char *out = m_pos;
        *out++ = '"';
        const char16_t *p = text.utf16();
        const char16_t *const end = p + text.size();
        while (p < end) {
            const char16_t c = *p++;
            if (c < 0x80) {
                if (c >= 0x20 && c != '"' && c != '\\') {
                    *out++ = char(c);
                    continue;
                }
                *out++ = '\\';
                switch (c) {
                case '"': *out++ = '"'; break;
                case '\\': *out++ = '\\'; break;
                case '\b': *out++ = 'b'; break;
                case '\f': *out++ = 'f'; break;
                case '\n': *out++ = 'n'; break;
                case '\r': *out++ = 'r'; break;
                case '\t': *out++ = 't'; break;
                default:
                    *out++ = 'u';
                    *out++ = '0';
                    *out++ = '0';
                    *out++ = hex[c >> 4];
                    *out++ = hex[c & 0xF];
                }
                continue;
            }
            char32_t code = c;
            if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p))
                code = QChar::surrogateToUcs4(c, *p++);
            else if (QChar::isSurrogate(c))
                code = 0xFFFD;
            if (code < 0x800) {
                *out++ = char(0xC0 | (code >> 6));
            } else if (code < 0x10000) {
                *out++ = char(0xE0 | (code >> 12));
                *out++ = char(0x80 | ((code >> 6) & 0x3F));
            } else {
                *out++ = char(0xF0 | (code >> 18));
                *out++ = char(0x80 | ((code >> 12) & 0x3F));
                *out++ = char(0x80 | ((code >> 6) & 0x3F));
            }
            *out++ = char(0x80 | (code & 0x3F));
        }
        *out++ = '"';
        m_pos = out;
    }

private:
    // Makes room for `bytes` more.
    void room(qsizetype bytes)
    {
        if (m_end - m_pos >= bytes)
            return;
        if (m_put) {
            flush();
            if (m_end - m_pos >= bytes)
                return;
        }
        grow(std::max<qsizetype>(bytes, (m_end - m_out.data()) / 2 + 4096));
    }

    void grow(qsizetype more)
    {
        const qsizetype used = m_pos ? m_pos - m_out.data() : 0;
        m_out.resize(m_out.size() + more);
        m_pos = m_out.data() + used;
        m_end = m_out.data() + m_out.size();
    }

    QByteArray m_out;
    char *m_pos = nullptr;
    char *m_end = nullptr;
    const Put *m_put = nullptr;
    bool m_failed = false;
};

// The stored texts of the few enumerations, as UTF-8, by value; scripts in
// their order, so the written lists come out sorted.
template <typename T>
std::vector<std::pair<QByteArray, T>> storedTexts()
{
    std::vector<std::pair<QByteArray, T>> texts;
    for (const T &value : T::allCases())
        texts.emplace_back(value.rawValue().toUtf8(), value);
    return texts;
}

const std::vector<std::pair<QByteArray, License>> &licenseTexts()
{
    static const auto texts = storedTexts<License>();
    return texts;
}

const std::vector<std::pair<QByteArray, StyleClass>> &styleTexts()
{
    static const auto texts = storedTexts<StyleClass>();
    return texts;
}

const std::vector<std::pair<QByteArray, Script>> &scriptTexts()
{
    static const auto texts = storedTexts<Script>();
    return texts;
}

template <typename T>
QByteArrayView textOf(const std::vector<std::pair<QByteArray, T>> &texts, const T &value)
{
    for (const auto &[text, candidate] : texts)
        if (candidate == value)
            return text;
    return {};
}

template <typename T>
std::optional<T> valueOf(const std::vector<std::pair<QByteArray, T>> &texts, std::string_view text)
{
    for (const auto &[candidate, value] : texts)
        if (QByteArrayView(candidate) == QByteArrayView(text.data(), qsizetype(text.size())))
            return value;
    return std::nullopt;
}

void writeRecord(Writer &w, const FontRecord &record, const QByteArray &url)
{
    w.raw('{');
    w.key("id");
    w.string(record.id);
    w.raw(',');
    w.key("url");
    w.plainString(url);
    w.raw(',');
    w.key("familyName");
    w.string(record.familyName);
    w.raw(',');
    w.key("styleName");
    w.string(record.styleName);
    w.raw(',');
    w.key("postScriptName");
    w.string(record.postScriptName);
    w.raw(',');
    w.key("axes");
    w.raw('[');
    for (qsizetype i = 0; i < record.axes.size(); ++i) {
        const VariationAxis &axis = record.axes.at(i);
        if (i > 0)
            w.raw(',');
        w.raw('{');
        w.key("identifier");
        w.integer(axis.identifier);
        w.raw(',');
        w.key("name");
        w.string(axis.name);
        w.raw(',');
        w.key("minimum");
        w.number(axis.minimum);
        w.raw(',');
        w.key("maximum");
        w.number(axis.maximum);
        w.raw(',');
        w.key("defaultValue");
        w.number(axis.defaultValue);
        w.raw('}');
    }
    w.raw("],");
    w.key("scripts");
    w.raw('[');
    bool firstScript = true;
    for (const auto &[text, script] : scriptTexts()) {
        if (!record.scripts.contains(script))
            continue;
        if (!firstScript)
            w.raw(',');
        firstScript = false;
        w.plainString(text);
    }
    w.raw("],");
    w.key("weight");
    w.number(record.weight);
    w.raw(',');
    w.key("width");
    w.number(record.width);
    w.raw(',');
    w.key("isItalic");
    w.boolean(record.isItalic);
    w.raw(',');
    w.key("isFixedPitch");
    w.boolean(record.isFixedPitch);
    w.raw(',');
    w.key("designer");
    w.string(record.designer);
    w.raw(',');
    w.key("license");
    w.plainString(textOf(licenseTexts(), record.license));
    w.raw(',');
    w.key("styleFromFile");
    w.plainString(textOf(styleTexts(), record.styleFromFile));
    w.raw(',');
    w.key("styleSmart");
    w.plainString(textOf(styleTexts(), record.styleSmart));
    w.raw('}');
}

// ---- Reading

// One decoding run: the texts met so far. Reads simdjson's document tree,
// whose parse picks the processor's fastest instructions at run time.
class Reader
{
public:
    using Member = std::pair<std::string_view, dom::element>;
    using Decoded = std::vector<std::pair<QString, CachedFile>>;

    // The entries of members [begin, end); false when any cannot be read.
    bool decode(const std::vector<Member> &members, size_t begin, size_t end, Decoded &out)
    {
        out.reserve(end - begin);
        for (size_t i = begin; i < end; ++i) {
            QString path = plain(members[i].first);
            std::optional<CachedFile> entry = decodeEntry(members[i].second, path);
            if (!entry)
                return false;
            out.emplace_back(std::move(path), std::move(*entry));
        }
        return true;
    }

private:
    // An integer, also written with an exponent or a zero fraction; not a
    // number with a fraction, text or anything else.
    static std::optional<qint64> integer(dom::element value)
    {
        switch (value.type()) {
        case dom::element_type::INT64:
            return value.get_int64().value_unsafe();
        case dom::element_type::DOUBLE: {
            const double d = value.get_double().value_unsafe();
            // 2^63 itself does not fit.
            if (!(std::trunc(d) == d && std::fabs(d) < 9223372036854775808.0))
                return std::nullopt;
            return qint64(d);
        }
        default:
            return std::nullopt;
        }
    }

    static bool number(dom::element value, double &out) { return !value.get_double().get(out); }
    static bool text(dom::element value, std::string_view &out) { return !value.get_string().get(out); }
    static QString plain(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

    // The PostScript name as the end of the id that ends in "#" and the
    // name, as ids nearly always do: a copy of the name fewer per face.
    // Only ASCII names are compared as they are; any other is decoded.
    static QString endOfId(const QString &id, std::string_view name)
    {
        const qsizetype from = id.size() - qsizetype(name.size());
        const bool ascii = std::all_of(name.cbegin(), name.cend(), [](char c) { return uchar(c) < 0x80; });
        if (!name.empty() && from > 0 && ascii && id.at(from - 1) == QLatin1Char('#')
            && QStringView(id).sliced(from) == QLatin1String(name.data(), qsizetype(name.size())))
            return SharedStrings::tail(id, from);
        return plain(name);
    }

    // Texts that repeat from face to face come from the pool; this run's
    // own table spares the pool's lock and a conversion for each repeat.
    QString shared(std::string_view text)
    {
        if (text.empty())
            return QString();
        auto it = m_shared.find(text);
        if (it == m_shared.end())
            it = m_shared.emplace(std::string(text), SharedStrings::utf8(QByteArrayView(text.data(), qsizetype(text.size())))).first;
        return it->second;
    }

    std::optional<CachedFile> decodeEntry(dom::element value, const QString &path)
    {
        dom::object object;
        if (value.get_object().get(object))
            return std::nullopt;
        CachedFile entry;
        bool hasModified = false, hasSize = false, hasRecords = false;
        for (const dom::key_value_pair member : object) {
            const std::string_view key = member.key;
            if (key == "modified") {
                double seconds = 0;
                if (!number(member.value, seconds))
                    return std::nullopt;
                const std::optional<QDateTime> modified = decodeDate(seconds);
                if (!modified)
                    return std::nullopt;
                entry.modified = *modified;
                hasModified = true;
            } else if (key == "size") {
                const std::optional<qint64> size = integer(member.value);
                if (!size)
                    return std::nullopt;
                entry.size = *size;
                hasSize = true;
            } else if (key == "records") {
                dom::array array;
                if (member.value.get_array().get(array))
                    return std::nullopt;
                entry.records.clear();
                entry.records.reserve(qsizetype(array.size()));
                for (const dom::element element : array) {
                    std::optional<FontRecord> record = decodeRecord(element, path);
                    if (!record)
                        return std::nullopt;
                    entry.records.append(std::move(*record));
                }
                hasRecords = true;
            }
        }
        if (!hasModified || !hasSize || !hasRecords)
            return std::nullopt;
        return entry;
    }

    std::optional<VariationAxis> decodeAxis(dom::element value)
    {
        dom::object object;
        if (value.get_object().get(object))
            return std::nullopt;
        VariationAxis axis;
        unsigned seen = 0;
        for (const dom::key_value_pair member : object) {
            const std::string_view key = member.key;
            std::string_view s;
            if (key == "identifier") {
                // An integer that fits a tag: no fraction, no sign, 32 bits.
                const std::optional<qint64> tag = integer(member.value);
                if (!tag || *tag < 0 || *tag > qint64(0xFFFFFFFFu))
                    return std::nullopt;
                axis.identifier = quint32(*tag);
                seen |= 1;
            } else if (key == "name") {
                if (!text(member.value, s))
                    return std::nullopt;
                axis.name = shared(s);
                seen |= 2;
            } else if (key == "minimum") {
                if (!number(member.value, axis.minimum))
                    return std::nullopt;
                seen |= 4;
            } else if (key == "maximum") {
                if (!number(member.value, axis.maximum))
                    return std::nullopt;
                seen |= 8;
            } else if (key == "defaultValue") {
                if (!number(member.value, axis.defaultValue))
                    return std::nullopt;
                seen |= 16;
            }
        }
        if (seen != 31)
            return std::nullopt;
        return axis;
    }

    std::optional<FontRecord> decodeRecord(dom::element value, const QString &path)
    {
        dom::object object;
        if (value.get_object().get(object))
            return std::nullopt;
        enum : unsigned {
            Id = 1 << 0, Url = 1 << 1, Family = 1 << 2, Style = 1 << 3, PostScript = 1 << 4, Axes = 1 << 5,
            Scripts = 1 << 6, Weight = 1 << 7, Width = 1 << 8, Italic = 1 << 9, FixedPitch = 1 << 10,
            Designer = 1 << 11, Licence = 1 << 12, FromFile = 1 << 13, Smart = 1 << 14, All = (1 << 15) - 1
        };
        FontRecord record;
        unsigned seen = 0;
        for (const dom::key_value_pair member : object) {
            const std::string_view key = member.key;
            const dom::element v = member.value;
            std::string_view s;
            if (key == "id") {
                if (!text(v, s))
                    return std::nullopt;
                record.id = plain(s);
                seen |= Id;
            } else if (key == "url") {
                if (!text(v, s))
                    return std::nullopt;
                // Nearly always the entry's own file: then the record
                // shares the entry's path instead of decoding its own.
                if (FontRecord::isFileUrlOf(QByteArrayView(s.data(), qsizetype(s.size())), path))
                    record.url = path;
                else
                    record.url = FontRecord::pathOfFileUrl(plain(s));
                if (record.url.isEmpty())
                    return std::nullopt;
                seen |= Url;
            } else if (key == "familyName") {
                if (!text(v, s))
                    return std::nullopt;
                record.familyName = shared(s);
                seen |= Family;
            } else if (key == "styleName") {
                if (!text(v, s))
                    return std::nullopt;
                record.styleName = shared(s);
                seen |= Style;
            } else if (key == "postScriptName") {
                if (!text(v, s))
                    return std::nullopt;
                record.postScriptName = endOfId(record.id, s);
                seen |= PostScript;
            } else if (key == "axes") {
                dom::array array;
                if (v.get_array().get(array))
                    return std::nullopt;
                seen |= Axes;
                // Static faces, nearly all of them: nothing to share.
                if (array.size() == 0) {
                    record.axes.clear();
                    continue;
                }
                QList<VariationAxis> axes;
                axes.reserve(qsizetype(array.size()));
                for (const dom::element element : array) {
                    std::optional<VariationAxis> axis = decodeAxis(element);
                    if (!axis)
                        return std::nullopt;
                    axes.append(std::move(*axis));
                }
                record.axes = SharedStrings::axes(axes);
            } else if (key == "scripts") {
                dom::array array;
                if (v.get_array().get(array))
                    return std::nullopt;
                quint32 mask = 0;
                for (const dom::element element : array) {
                    std::string_view name;
                    if (!text(element, name))
                        return std::nullopt;
                    const std::optional<Script> script = valueOf(scriptTexts(), name);
                    if (!script)
                        return std::nullopt;
                    mask |= 1u << script->value();
                }
                record.scripts = scriptSet(mask);
                seen |= Scripts;
            } else if (key == "weight") {
                if (!number(v, record.weight))
                    return std::nullopt;
                seen |= Weight;
            } else if (key == "width") {
                if (!number(v, record.width))
                    return std::nullopt;
                seen |= Width;
            } else if (key == "isItalic") {
                if (v.get_bool().get(record.isItalic))
                    return std::nullopt;
                seen |= Italic;
            } else if (key == "isFixedPitch") {
                if (v.get_bool().get(record.isFixedPitch))
                    return std::nullopt;
                seen |= FixedPitch;
            } else if (key == "designer") {
                if (!text(v, s))
                    return std::nullopt;
                record.designer = shared(s);
                seen |= Designer;
            } else if (key == "license") {
                const std::optional<License> license = text(v, s) ? valueOf(licenseTexts(), s) : std::nullopt;
                if (!license)
                    return std::nullopt;
                record.license = *license;
                seen |= Licence;
            } else if (key == "styleFromFile" || key == "styleSmart") {
                const std::optional<StyleClass> style = text(v, s) ? valueOf(styleTexts(), s) : std::nullopt;
                if (!style)
                    return std::nullopt;
                (key == "styleSmart" ? record.styleSmart : record.styleFromFile) = *style;
                seen |= key == "styleSmart" ? Smart : FromFile;
            }
        }
        if (seen != All)
            return std::nullopt;
        return record;
    }

    // The pool's set for a mask of script values, looked up once per run.
    QSet<Script> scriptSet(quint32 mask)
    {
        auto it = m_scriptSets.find(mask);
        if (it == m_scriptSets.end()) {
            QSet<Script> scripts;
            for (const Script &script : Script::allCases())
                if (mask & (1u << script.value()))
                    scripts.insert(script);
            it = m_scriptSets.emplace(mask, SharedStrings::scripts(scripts)).first;
        }
        return it->second;
    }

    // Owns its keys: a reader outlives the parse of one piece.
    struct TextHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, QString, TextHash, std::equal_to<>> m_shared;
    std::unordered_map<quint32, QSet<Script>> m_scriptSets;
};

// Runs work(part, begin, end) over [0, count) split into parts of at least
// `perThread`, one thread each (the caller's among them), for work that is
// large enough to gain from it: a file of tens of thousands of entries is
// decoded and encoded at every start and after every change.
// `prepare(parts)` runs first, on the caller's thread.
template <typename Prepare, typename Work>
void forParts(size_t count, size_t perThread, Prepare prepare, Work work)
{
    const size_t parts = std::clamp<size_t>(count / perThread, 1, size_t(std::max(1, QThread::idealThreadCount())));
    prepare(parts);
    auto run = [&](size_t part) { work(part, count * part / parts, count * (part + 1) / parts); };
    std::vector<std::thread> helpers;
    size_t started = 1;
    for (; started < parts; ++started) {
        try {
            helpers.emplace_back(run, started);
        } catch (const std::system_error &) {
            break; // no more threads to be had: the rest on this one
        }
    }
    run(0);
    for (size_t part = started; part < parts; ++part)
        run(part);
    for (std::thread &helper : helpers)
        helper.join();
}

} // namespace

namespace {

// The whole text, entry after entry in the hash's order; stops early once
// the writer has failed.
void writeEntries(Writer &w, const QHash<QString, CachedFile> &entries)
{
    w.raw('{');
    bool first = true;
    QString lastUrl;
    QByteArray lastUrlText;
    for (auto it = entries.cbegin(); it != entries.cend() && !w.failed(); ++it) {
        const CachedFile &entry = it.value();
        if (!first)
            w.raw(',');
        first = false;
        w.string(it.key());
        w.raw(":{");
        w.key("modified");
        w.number(encodeDate(entry.modified));
        w.raw(',');
        w.key("size");
        w.integer(entry.size);
        w.raw(',');
        w.key("records");
        w.raw('[');
        for (qsizetype i = 0; i < entry.records.size(); ++i) {
            const FontRecord &record = entry.records.at(i);
            if (i > 0)
                w.raw(',');
            // The faces of one file share its URL.
            if (record.url != lastUrl || lastUrlText.isEmpty()) {
                lastUrl = record.url;
                lastUrlText = FontRecord::fileUrl(record.url);
            }
            writeRecord(w, record, lastUrlText);
        }
        w.raw("]}");
    }
    w.raw('}');
}

} // namespace

void encode(const QHash<QString, CachedFile> &entries, const Put &put)
{
    Writer w(qsizetype(1) << 20, put);
    writeEntries(w, entries);
    w.flush();
}

QByteArray encode(const QHash<QString, CachedFile> &entries)
{
    Writer w(qsizetype(entries.size()) * 1300 + 2);
    writeEntries(w, entries);
    return w.take();
}

namespace {

// Room for a text of `size` bytes and the zeroed bytes the parser may read
// past its end; null when there is no memory for it.
std::unique_ptr<char[]> paddedBuffer(qint64 size)
{
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size_t(size) + simdjson::SIMDJSON_PADDING]);
    if (buffer)
        std::memset(buffer.get() + size, 0, simdjson::SIMDJSON_PADDING);
    return buffer;
}

// Parses a text (with the parser's padding after it) into the members of
// its top-level object; false when it is not JSON or not an object. The
// members point into the parser, which must outlive their use.
bool parse(dom::parser &parser, std::vector<Reader::Member> &members, const char *text, size_t size)
{
    dom::element root;
    dom::object top;
    if (parser.parse(text, size, false).get(root) || root.get_object().get(top))
        return false;
    members.reserve(top.size());
    for (const dom::key_value_pair member : top)
        members.emplace_back(member.key, member.value);
    return true;
}

QHash<QString, CachedFile> merged(std::vector<Reader::Decoded> &decoded)
{
    size_t count = 0;
    for (const Reader::Decoded &part : decoded)
        count += part.size();
    QHash<QString, CachedFile> entries;
    entries.reserve(qsizetype(count));
    // In text order, so that of two equal keys the later wins, as in one pass.
    for (Reader::Decoded &part : decoded) {
        for (auto &[path, entry] : part)
            entries.insert(std::move(path), std::move(entry));
        Reader::Decoded().swap(part);
    }
    return entries;
}

// The whole text in one buffer, parsed on this thread; the entries built on several.
std::optional<QHash<QString, CachedFile>> decodeWhole(qint64 size, const ReadAt &readAt)
{
    std::unique_ptr<char[]> text = paddedBuffer(size);
    if (!text || !readAt(0, text.get(), size))
        return std::nullopt;
    auto parser = std::make_unique<dom::parser>();
    std::vector<Reader::Member> members;
    if (!parse(*parser, members, text.get(), size_t(size)))
        return std::nullopt;
    // The tree holds its own copy of every string.
    text.reset();
    std::vector<Reader::Decoded> decoded;
    std::vector<char> ok;
    forParts(members.size(), 2048, [&](size_t parts) {
        decoded.resize(parts);
        ok.resize(parts, 0);
    }, [&](size_t part, size_t begin, size_t end) {
        Reader reader;
        ok[part] = reader.decode(members, begin, end, decoded[part]);
    });
    members.clear();
    parser.reset();
    if (std::find(ok.cbegin(), ok.cend(), 0) != ok.cend())
        return std::nullopt;
    return merged(decoded);
}

// Where the compact form puts one entry after another: the end of an
// entry's records and of the entry, the comma, the next path's quote. The
// same bytes can end a text inside a record (a name ending in "]},"); a
// piece cut there does not parse, and the whole text is read in one piece.
constexpr std::string_view entryBoundary = "]},\"";

// The offset of the comma of the first boundary at or after `from`; -1 when
// none is found within a few megabytes.
qint64 boundaryAfter(qint64 from, qint64 size, const ReadAt &readAt)
{
    // An entry takes under a kilobyte: the first window nearly always holds a boundary.
    constexpr qint64 window = qint64(1) << 12;
    constexpr qint64 searched = qint64(1) << 22;
    std::string buffer;
    for (qint64 at = from; at < size && at < from + searched; at += window - qint64(entryBoundary.size())) {
        const qint64 count = std::min(window, size - at);
        buffer.resize(size_t(count));
        if (!readAt(at, buffer.data(), count))
            return -1;
        const size_t found = std::string_view(buffer).find(entryBoundary);
        if (found != std::string_view::npos)
            return at + qint64(found) + 2;
        if (at + count >= size)
            break;
    }
    return -1;
}

} // namespace

std::optional<QHash<QString, CachedFile>> decode(qint64 size, const ReadAt &readAt)
{
    if (size <= 0)
        return std::nullopt;
    // The parse runs on one thread, and at tens of megabytes it took longer
    // than building the entries; and a parse of the whole text fills a tree
    // several times its size, all of it memory the process touches for the
    // first time, which costs more than the parse itself. So a large text is
    // cut between entries into pieces of a hundred-odd kilobytes, and a few
    // threads each read, parse and decode one piece after another, reusing
    // one buffer and one parser. The pieces are small because each thread's
    // buffer and tree grow to its largest piece: at half a megabyte they were
    // a tenth of the memory a start touches before its first families. Each
    // piece is made an object of its own (a brace before and after); one
    // that does not parse sends the whole text down the one-piece path,
    // which decides.
    constexpr qint64 bytesPerPiece = qint64(1) << 17;
    std::vector<qint64> commas;
    for (qint64 from = bytesPerPiece; from < size;) {
        const qint64 comma = boundaryAfter(from, size, readAt);
        if (comma < 0)
            break;
        commas.push_back(comma);
        from = comma + bytesPerPiece;
    }
    if (commas.empty())
        return decodeWhole(size, readAt);

    struct Piece
    {
        qint64 begin;
        qint64 end;
        bool opens;
        bool closes;
        qint64 length() const { return end - begin + (opens ? 1 : 0) + (closes ? 1 : 0); }
    };
    std::vector<Piece> pieces;
    qint64 longest = 0;
    for (size_t i = 0; i <= commas.size(); ++i) {
        // The first piece keeps the text's own opening brace, the last its closing one.
        const Piece piece{i == 0 ? 0 : commas[i - 1] + 1, i == commas.size() ? size : commas[i], i > 0,
                          i < commas.size()};
        longest = std::max(longest, piece.length());
        pieces.push_back(piece);
    }

    std::vector<Reader::Decoded> decoded(pieces.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        std::unique_ptr<char[]> text = paddedBuffer(longest);
        dom::parser parser;
        if (!text || parser.allocate(size_t(longest))) {
            failed = true;
            return;
        }
        // Each thread builds megabytes of entries that the cache keeps.
        FreedMemory::prepareHeap(std::size_t(4) << 20);
        // One reader for every piece of this thread: its table of texts met lasts.
        Reader reader;
        std::vector<Reader::Member> members;
        for (size_t index = next++; index < pieces.size() && !failed; index = next++) {
            const Piece &piece = pieces[index];
            if (piece.opens)
                text[0] = '{';
            if (!readAt(piece.begin, text.get() + (piece.opens ? 1 : 0), piece.end - piece.begin)) {
                failed = true;
                return;
            }
            if (piece.closes)
                text[size_t(piece.length() - 1)] = '}';
            members.clear();
            if (!parse(parser, members, text.get(), size_t(piece.length()))
                || !reader.decode(members, 0, members.size(), decoded[index])) {
                failed = true;
                return;
            }
        }
    };
    const size_t threads = std::min<size_t>(pieces.size(), size_t(std::clamp(QThread::idealThreadCount(), 1, 4)));
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error &) {
            break; // no more threads to be had: read with fewer
        }
    }
    work();
    for (std::thread &helper : helpers)
        helper.join();
    if (failed) {
        decoded.clear();
        return decodeWhole(size, readAt);
    }
    return merged(decoded);
}

std::optional<QHash<QString, CachedFile>> decode(const QByteArray &bytes)
{
    return decode(bytes.size(), [&bytes](qint64 offset, char *into, qint64 count) {
        std::memcpy(into, bytes.constData() + offset, size_t(count));
        return true;
    });
}

} // namespace FontCacheCodec
