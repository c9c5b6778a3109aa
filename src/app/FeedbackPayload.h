// What the feedback sheet sends: its content, the JSON document posted to the
// feedback endpoint, and the mail the fallback prepares.
//
// The document, compact, every "/" written "\/" (the size limit counts those
// bytes):
//   {"message":…, "name":…, "email":…, "appVersion":…, "build":…, "os":…,
//    "images":[{"name":"window.png","data":"<base64>"}, {"name":<file name>,"data":…}, …]}
// It may be at most maxBytes long. Attached files are read only when they can
// fit: each must be a regular file (a FIFO, a device or a link to one is
// refused without reading), their sizes must leave room under the limit, and
// at most the stat'd size + 1 bytes are read (a file that grows meanwhile is
// refused). The limit is checked again on the final bytes.
//
// Pure functions; build() reads files and encodes megabytes, so run it off
// the main thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

struct FeedbackContent
{
    QString message;  // as typed, not trimmed
    QString name;
    QString email;
    QString appVersion; // "?" when unknown
    QString build;      // "?" when unknown
    QString os;         // QSysInfo::prettyProductName()
    QImage screenshot;  // null: no window screenshot goes along
    QStringList attachments; // absolute paths, in the order added
};

namespace FeedbackPayload {

constexpr qint64 maxBytes = 4'199'999;

struct Result
{
    enum class Status {
        Ok,
        Unreadable, // an attachment is missing, not a regular file, or changed
        TooLarge,   // the document would be longer than maxBytes
    };
    Status status = Status::Ok;
    QByteArray document; // when Ok
};

Result build(const FeedbackContent &content);

// "/" → "\/" throughout a compact JSON text: there a "/" can only stand
// inside a string, where both forms mean the same.
QByteArray escapeSlashes(const QByteArray &json);

// The mail fallback's body: the message, an empty line, "—", a "From: " line
// when a name or an address was given, "Fontlark <version> (<build>)" and the
// system's name; joined by line feeds.
QString mailBody(const FeedbackContent &content);

} // namespace FeedbackPayload
