#include "app/FeedbackPayload.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

qint64 base64Length(qint64 bytes)
{
    return (bytes + 2) / 3 * 4;
}

// The whole file, if it is a regular file that still fits in `room` bytes of
// base64 and does not grow while it is read.
std::optional<QByteArray> readAttachment(const QString &path, qint64 room, bool &tooLarge)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; fstat then
    // refuses it like any other file that is not regular.
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> result;
    struct stat status{};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        if (base64Length(status.st_size) > room) {
            tooLarge = true;
        } else {
            QByteArray data(qsizetype(status.st_size) + 1, Qt::Uninitialized);
            qsizetype got = 0;
            while (got < data.size()) {
                const ssize_t n = read(fd, data.data() + got, size_t(data.size() - got));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                got += n;
            }
            if (got <= status.st_size) {
                data.truncate(got);
                result = std::move(data);
            }
        }
    }
    close(fd);
    return result;
}

QJsonObject image(const QString &name, const QByteArray &bytes)
{
    // Base64 is ASCII: a Latin-1 view spares a UTF-8 decoding of megabytes.
    const QByteArray base64 = bytes.toBase64();
    return {{QStringLiteral("name"), name}, {QStringLiteral("data"), QLatin1String(base64)}};
}

} // namespace

namespace FeedbackPayload {

Result build(const FeedbackContent &content)
{
    Result result;
    QJsonObject payload{{QStringLiteral("message"), content.message},
                        {QStringLiteral("name"), content.name},
                        {QStringLiteral("email"), content.email},
                        {QStringLiteral("appVersion"), content.appVersion},
                        {QStringLiteral("build"), content.build},
                        {QStringLiteral("os"), content.os},
                        {QStringLiteral("images"), QJsonArray()}};
    // What the images may still take: the document without them is known,
    // and each adds at least its base64 and {"data":"","name":""} to it. So
    // a file refused here could never have fitted.
    qint64 room = maxBytes - QJsonDocument(payload).toJson(QJsonDocument::Compact).size();
    QJsonArray images;
    auto add = [&](const QString &name, const QByteArray &bytes) {
        images.append(image(name, bytes));
        room -= base64Length(bytes.size()) + 22;
    };
    if (!content.screenshot.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // An image that cannot be made a PNG is left out without a word.
        if (content.screenshot.save(&buffer, "PNG"))
            add(QStringLiteral("window.png"), png);
    }
    for (const QString &path : content.attachments) {
        bool tooLarge = false;
        const std::optional<QByteArray> bytes = readAttachment(path, room - 22, tooLarge);
        if (tooLarge || !bytes) {
            result.status = tooLarge ? Result::Status::TooLarge : Result::Status::Unreadable;
            return result;
        }
        add(QFileInfo(path).fileName(), *bytes);
    }
    payload.insert(QStringLiteral("images"), images);
    result.document = escapeSlashes(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    if (result.document.size() > maxBytes) {
        result.status = Result::Status::TooLarge;
        result.document.clear();
    }
    return result;
}

QByteArray escapeSlashes(const QByteArray &json)
{
    const qsizetype slashes = json.count('/');
    if (slashes == 0)
        return json;
    QByteArray escaped(json.size() + slashes, Qt::Uninitialized);
    char *out = escaped.data();
    for (const char c : json) {
        if (c == '/')
            *out++ = '\\';
        *out++ = c;
    }
    return escaped;
}

QString mailBody(const FeedbackContent &content)
{
    QStringList lines{content.message, QString(), QStringLiteral("\u2014")};
    QStringList from;
    for (const QString &field : {content.name, content.email}) {
        if (!field.isEmpty())
            from.append(field);
    }
    if (!from.isEmpty())
        lines.append(QStringLiteral("From: ") + from.join(QStringLiteral(" \u00b7 ")));
    lines.append(QStringLiteral("Fontlark %1 (%2)").arg(content.appVersion, content.build));
    lines.append(content.os);
    return lines.join(QLatin1Char('\n'));
}

} // namespace FeedbackPayload
