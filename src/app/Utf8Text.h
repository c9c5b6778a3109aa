// Strict UTF-8 for the texts the application ships (release notes, licence
// texts): bytes that are not valid UTF-8 give nothing rather than a text
// with replacement characters, which QString::fromUtf8 would make without a
// word. Pure functions: any thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Utf8Text {

// Nothing when `bytes` hold an invalid or cut-off sequence. A leading
// byte-order mark is dropped.
std::optional<QString> decode(const QByteArray &bytes);
// The file at `path` (a resource path works too); nothing when it is
// missing, unreadable or not UTF-8.
std::optional<QString> readFile(const QString &path);

} // namespace Utf8Text
