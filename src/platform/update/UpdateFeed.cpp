#include "platform/update/UpdateFeed.h"

#include "platform/text/TextCut.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {

// One line of plain text: white space runs become one space, and the line is
// cut to maxTextLength (only that much of a long text is looked at).
QString plainText(QStringView text)
{
    QString line;
    bool pendingSpace = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            pendingSpace = !line.isEmpty();
            continue;
        }
        if (pendingSpace)
            line += QLatin1Char(' ');
        pendingSpace = false;
        line += c;
        if (line.size() > UpdateFeed::maxTextLength)
            break;
    }
    if (line.size() <= UpdateFeed::maxTextLength)
        return line;
    return TextCut::left(line, UpdateFeed::maxTextLength - 1) + QChar(0x2026);
}

std::optional<FeedItem> makeItem(const QHash<QString, QString> &fields)
{
    FeedItem item;
    item.version = UpdateFeed::parseVersion(fields.value(QStringLiteral("version")).trimmed());
    item.page = QUrl(fields.value(QStringLiteral("page")).trimmed(), QUrl::StrictMode);
    if (item.version.isNull() || !item.page.isValid() || item.page.scheme() != QLatin1String("https")
        || item.page.host().isEmpty())
        return std::nullopt;
    item.displayVersion = plainText(fields.value(QStringLiteral("displayVersion")));
    if (item.displayVersion.isEmpty())
        item.displayVersion = plainText(item.version.toString());
    item.channel = fields.value(QStringLiteral("channel")).trimmed();
    item.notes = plainText(fields.value(QStringLiteral("notes")));
    return item;
}

UpdateFeed::ParseResult refused(const QString &why)
{
    UpdateFeed::ParseResult result;
    result.error = why;
    return result;
}

} // namespace

namespace UpdateFeed {

QVersionNumber parseVersion(const QString &text)
{
    static const QRegularExpression digitsAndDots(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,7}$"));
    if (!digitsAndDots.match(text).hasMatch())
        return {};
    return QVersionNumber::fromString(text);
}

ParseResult parse(const QByteArray &xml)
{
    static const QSet<QString> fieldNames = {QStringLiteral("version"), QStringLiteral("displayVersion"),
                                             QStringLiteral("channel"), QStringLiteral("page"),
                                             QStringLiteral("notes")};
    ParseResult result;
    // Decoded here in one go: QXmlStreamReader decodes bytes piecemeal and
    // takes several times as long. The feed is UTF-8 by definition.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(xml);
    if (decoder.hasError())
        return refused(QStringLiteral("the feed is not UTF-8"));
    QXmlStreamReader reader(text);
    int depth = 0;
    int itemCount = 0;
    bool inItem = false;
    QHash<QString, QString> fields;
    QString field; // the item field being read, at depth 3
    QString value;

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return refused(QStringLiteral("the feed has a DTD"));
        case QXmlStreamReader::EntityReference:
            return refused(QStringLiteral("the feed refers to an entity"));
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1 && reader.name() != QLatin1String("feed"))
                return refused(QStringLiteral("the feed's root is not <feed>"));
            if (depth == 2 && reader.name() == QLatin1String("item")) {
                if (++itemCount > maxItems)
                    return refused(QStringLiteral("the feed has too many items"));
                inItem = true;
                fields.clear();
            } else if (depth == 3 && inItem && fieldNames.contains(reader.name().toString())) {
                field = reader.name().toString();
                value.clear();
            }
            break;
        case QXmlStreamReader::Characters:
            if (depth == 3 && !field.isEmpty())
                value += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 3 && !field.isEmpty()) {
                fields.insert(field, value);
                field.clear();
            } else if (depth == 2 && inItem) {
                inItem = false;
                if (std::optional<FeedItem> item = makeItem(fields))
                    result.items.append(*item);
            }
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return refused(QStringLiteral("the feed is not well-formed XML: %1").arg(reader.errorString()));
    result.ok = true;
    return result;
}

std::optional<FeedItem> newest(const QList<FeedItem> &items, const QVersionNumber &running,
                               const QSet<QString> &allowedChannels)
{
    std::optional<FeedItem> best;
    for (const FeedItem &item : items) {
        if (item.version <= running)
            continue;
        if (!item.channel.isEmpty() && !allowedChannels.contains(item.channel))
            continue;
        if (!best || item.version > best->version)
            best = item;
    }
    return best;
}

} // namespace UpdateFeed
