// The events the crash client sends, as JSON objects: a crash (made from the
// signal handler's report), a hang, and the record of one launch. Each says
// which release and build on which system, and nothing about the person or
// the machine: no host or user name, no path (a code module is named by its
// file name alone), no environment, no font.
//
//   {"type":"crash","release":"0.1.0","build":"?","system":"Debian GNU/Linux 12 (bookworm)",
//    "signal":"SIGSEGV","reason":"terminate" (only after std::terminate),
//    "frames":[{"module":"libc.so.6","offset":"0x2a3f1"}, ...]}
//   {"type":"hang","release":..,"build":..,"system":..,"seconds":4}
//   {"type":"session","release":..,"build":..,"system":..,"lastOutcome":"exited"|"crashed"|"abnormal"}
//
// Pure functions; any thread.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace CrashEvents {

struct Identity
{
    QString release;
    QString build;
    QString system;
};

// The header lines the signal handler writes before the signal line.
QByteArray reportHeader(const Identity &identity);

// The crash event of a report the handler wrote, or nullopt when the text is
// not such a report (wrong first line, no or unknown signal, junk lines).
std::optional<QJsonObject> fromReport(const QByteArray &report);

QJsonObject hang(const Identity &identity, double seconds);
QJsonObject session(const Identity &identity, const QString &lastOutcome);

// Whether a pending event file holds an event we wrote: a JSON object of a
// known type with its identity fields as strings.
bool isEvent(const QJsonObject &event);

} // namespace CrashEvents
