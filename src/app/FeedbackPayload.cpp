#include "app/FeedbackPayload.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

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

// Appends `text` with every "/" written "\/".
void appendEscaped(QByteArray &out, const QByteArray &text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size() + text.count('/'));
    char *to = out.data() + start;
    for (const char c : text) {
        if (c == '/')
            *to++ = '\\';
        *to++ = c;
    }
}

} // namespace

namespace FeedbackPayload {

// The document is the compact QJsonDocument of the payload with every "/"
// escaped. Megabytes of base64 would make QJsonDocument convert them to
// UTF-16 and back, so each image's data goes in as a placeholder (a random
// token: no typed text can hold it, and the images' key sorts before the
// typed texts anyway) and is spliced in afterwards. Base64 needs no JSON
// escaping, so the bytes are the same.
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
    const QByteArray token = QUuid::createUuid().toByteArray(QUuid::Id128);
    QJsonArray images;
    QList<QByteArray> data; // base64, in the order of `images`
    auto add = [&](const QString &name, const QByteArray &bytes) {
        data.append(bytes.toBase64());
        images.append(QJsonObject{{QStringLiteral("name"), name},
                                  {QStringLiteral("data"),
                                   QLatin1String(token + QByteArray::number(data.size() - 1))}});
        room -= data.last().size() + 22;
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
    const QByteArray skeleton = escapeSlashes(QJsonDocument(payload).toJson(QJsonDocument::Compact));

    qint64 size = skeleton.size();
    for (qsizetype i = 0; i < data.size(); ++i)
        size += data[i].size() + data[i].count('/') - token.size() - QByteArray::number(i).size();
    if (size > maxBytes) {
        result.status = Result::Status::TooLarge;
        return result;
    }
    result.document.reserve(size);
    qsizetype from = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QByteArray placeholder = '"' + token + QByteArray::number(i) + '"';
        const qsizetype at = skeleton.indexOf(placeholder, from);
        result.document.append(skeleton.constData() + from, at + 1 - from);
        appendEscaped(result.document, data[i]);
        from = at + placeholder.size() - 1;
    }
    result.document.append(skeleton.constData() + from, skeleton.size() - from);
    return result;
}

QByteArray escapeSlashes(const QByteArray &json)
{
    QByteArray escaped;
    appendEscaped(escaped, json);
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
