/*
 * Turns the signal handler's text report into a crash event and builds hang and session events,
 * all sharing the type, release, build and system fields that base() fills. reportHeader() writes
 * the identity lines the handler puts at the top of a report, and fromReport() reads them back
 * with the signal, frame addresses and the executable mappings after the maps line. Each frame
 * address becomes a module file name and an offset in it, so only a file name, not a full path,
 * goes into the event. isEvent() is the check CrashClient's collect() applies to JSON files
 * waiting on disk.
 */
#include "platform/crash/CrashEvents.h"

#include "platform/crash/CrashHandler.h"

#include <QJsonArray>
#include <QList>

#include <signal.h>

namespace {

// Bounds every identity value and module name, so a report cannot carry long text into an event.
constexpr int maxFieldLength = 200;

struct Mapping
{
    quint64 start = 0;
    quint64 end = 0;
    quint64 offset = 0;
    QByteArray module; // the file name alone
};

// Only the signals listed here make a report valid; any other number gives an empty name and
// fromReport() rejects the report.
QString signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return QStringLiteral("SIGSEGV");
    case SIGBUS: return QStringLiteral("SIGBUS");
    case SIGILL: return QStringLiteral("SIGILL");
    case SIGFPE: return QStringLiteral("SIGFPE");
    case SIGABRT: return QStringLiteral("SIGABRT");
    default: return {};
    }
}

// "start-end perms offset dev inode [path]": executable mappings only, so a
// frame is never named after a data file the process had mapped.
std::optional<Mapping> parseMapping(const QByteArray &line)
{
    QList<QByteArray> fields;
    qsizetype at = 0;
    // Takes the first five space-separated fields; what follows the inode is the path, which may
    // itself contain spaces.
    while (fields.size() < 5 && at < line.size()) {
        while (at < line.size() && line.at(at) == ' ')
            ++at;
        const qsizetype end = line.indexOf(' ', at);
        fields.append(line.mid(at, end < 0 ? -1 : end - at));
        at = end < 0 ? line.size() : end;
    }
    if (fields.size() < 5)
        return std::nullopt;
    const QList<QByteArray> range = fields[0].split('-');
    bool okStart = false, okEnd = false, okOffset = false;
    Mapping mapping;
    mapping.start = range.value(0).toULongLong(&okStart, 16);
    mapping.end = range.value(1).toULongLong(&okEnd, 16);
    mapping.offset = fields[2].toULongLong(&okOffset, 16);
    // The perms field must contain x, so an r-xp mapping passes and an r--p data mapping is
    // dropped.
    if (!okStart || !okEnd || !okOffset || !fields[1].contains('x'))
        return std::nullopt;
    const QByteArray path = line.mid(at).trimmed();
    // Keeps what follows the last slash, so a/b/libfoo.so becomes libfoo.so; an anonymous mapping
    // gives an empty name.
    mapping.module = path.mid(path.lastIndexOf('/') + 1).left(maxFieldLength);
    return mapping;
}

QJsonObject base(const QString &type, const CrashEvents::Identity &identity)
{
    return {{QStringLiteral("type"), type},
            {QStringLiteral("release"), identity.release},
            {QStringLiteral("build"), identity.build},
            {QStringLiteral("system"), identity.system}};
}

// A header value as the handler wrote it: one line, bounded.
QString headerValue(const QByteArray &line, const QByteArray &key)
{
    // Skips the key and its space: "build 42" gives "42".
    return QString::fromUtf8(line.mid(key.size() + 1)).left(maxFieldLength);
}

} // namespace

namespace CrashEvents {

QByteArray reportHeader(const Identity &identity)
{
    auto line = [](const char *key, const QString &value) {
        // simplified() folds newlines and runs of spaces into single spaces, so each value stays
        // on one line that fromReport() can read back.
        return QByteArray(key) + ' ' + value.simplified().left(maxFieldLength).toUtf8() + '\n';
    };
    return line("release", identity.release) + line("build", identity.build) + line("system", identity.system);
}

std::optional<QJsonObject> fromReport(const QByteArray &report)
{
    const QList<QByteArray> lines = report.split('\n');
    // The handler's magic line must open the report; anything else is not treated as a report.
    if (lines.value(0) != CrashHandler::magicLine)
        return std::nullopt;
    Identity identity;
    int signal = 0;
    bool terminate = false;
    QList<quint64> frames;
    QList<Mapping> mappings;
    bool inMaps = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (inMaps) {
            if (std::optional<Mapping> mapping = parseMapping(line))
                mappings.append(*mapping);
        } else if (line.startsWith("release ")) {
            identity.release = headerValue(line, "release");
        } else if (line.startsWith("build ")) {
            identity.build = headerValue(line, "build");
        } else if (line.startsWith("system ")) {
            identity.system = headerValue(line, "system");
        } else if (line.startsWith("signal ")) {
            // Seven is the length of "signal "; a non-number gives 0, which signalName() below
            // rejects.
            signal = line.mid(7).toInt();
        } else if (line == "reason terminate") {
            terminate = true;
        } else if (line.startsWith("frame 0x")) {
            bool ok = false;
            frames.append(line.mid(8).toULongLong(&ok, 16));
            // One unreadable frame address rejects the whole report.
            if (!ok)
                return std::nullopt;
        } else if (line == "maps") {
            // Every line after maps is read only as a mapping; lines that do not parse there are
            // skipped rather than rejecting the report.
            inMaps = true;
        } else if (!line.isEmpty()) {
            // An unknown line before maps rejects the report, so stray text never reaches an
            // event.
            return std::nullopt;
        }
    }
    const QString name = signalName(signal);
    if (name.isEmpty())
        return std::nullopt;

    QJsonArray frameList;
    for (quint64 address : frames) {
        QJsonObject frame{{QStringLiteral("module"), QStringLiteral("?")},
                          {QStringLiteral("offset"), QStringLiteral("0x%1").arg(address, 0, 16)}};
        for (const Mapping &mapping : mappings) {
            // The first mapping holding the address wins: 0x7f10 in a mapping from 0x7f00 at file
            // offset 0x1000 gives offset 0x1010; with no match the raw address stays under module
            // "?".
            if (address >= mapping.start && address < mapping.end) {
                // An anonymous mapping keeps module "?" but still gets the offset within its file.
                if (!mapping.module.isEmpty())
                    frame.insert(QStringLiteral("module"), QString::fromUtf8(mapping.module));
                frame.insert(QStringLiteral("offset"),
                             QStringLiteral("0x%1").arg(address - mapping.start + mapping.offset, 0, 16));
                break;
            }
        }
        frameList.append(frame);
    }
    QJsonObject event = base(QStringLiteral("crash"), identity);
    event.insert(QStringLiteral("signal"), name);
    if (terminate)
        event.insert(QStringLiteral("reason"), QStringLiteral("terminate"));
    event.insert(QStringLiteral("frames"), frameList);
    return event;
}

QJsonObject hang(const Identity &identity, double seconds)
{
    QJsonObject event = base(QStringLiteral("hang"), identity);
    event.insert(QStringLiteral("seconds"), seconds);
    return event;
}

QJsonObject session(const Identity &identity, const QString &lastOutcome)
{
    QJsonObject event = base(QStringLiteral("session"), identity);
    event.insert(QStringLiteral("lastOutcome"), lastOutcome);
    return event;
}

bool isEvent(const QJsonObject &event)
{
    static const QStringList types = {QStringLiteral("crash"), QStringLiteral("hang"), QStringLiteral("session")};
    // All three identity fields must be strings and the type one of the three known kinds;
    // otherwise collect() deletes the file unsent.
    for (const char *key : {"release", "build", "system"}) {
        if (!event.value(QLatin1String(key)).isString())
            return false;
    }
    return types.contains(event.value(QStringLiteral("type")).toString());
}

} // namespace CrashEvents
