// The update feed: which versions exist, and where a person gets them.
//
// The feed is a small XML document, published together with a signature
// (see FeedSignature); it is read only after its signature checks out.
//
//   <?xml version="1.0" encoding="utf-8"?>
//   <feed>
//     <item>
//       <version>1.4.0</version>           digits and dots; compared as numbers
//       <displayVersion>1.4</displayVersion> shown to people (optional)
//       <channel>beta</channel>            optional; absent: the default channel
//       <page>https://example.org/get</page> the download page (https only)
//       <notes>Faster scans</notes>        one line shown with the offer (optional)
//     </item>
//   </feed>
//
// The feed is UTF-8 (whatever its XML declaration says). Elements other
// than these are skipped. The whole feed is refused when it is not UTF-8,
// has a DTD or an entity reference (an entity could stand for anything),
// is not well-formed, has another root or more than maxItems items. An item
// with a bad version or page is skipped alone. Texts are taken as plain
// text, their white space runs made one space, and cut to maxTextLength.
//
// Pure functions; any thread.
#pragma once

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <optional>

struct FeedItem
{
    QVersionNumber version;
    QString displayVersion; // never empty: the version when the feed has none
    QString channel;        // empty: the default channel
    QUrl page;
    QString notes;

    bool operator==(const FeedItem &other) const = default;
};

namespace UpdateFeed {

constexpr int maxItems = 500;
constexpr int maxTextLength = 64;

struct ParseResult
{
    bool ok = false;
    QList<FeedItem> items;
    QString error; // why the feed was refused; empty when ok
};

ParseResult parse(const QByteArray &xml);

// A version as the feed and the application write it: digits and dots only
// ("1.4.0"), else a null version.
QVersionNumber parseVersion(const QString &text);

// The newest item above `running` in the default channel or one of
// `allowedChannels`; nullopt when there is none.
std::optional<FeedItem> newest(const QList<FeedItem> &items, const QVersionNumber &running,
                               const QSet<QString> &allowedChannels);

} // namespace UpdateFeed

Q_DECLARE_METATYPE(FeedItem)
