// The settings a build is made with (CMake cache strings FONTLARK_*): where
// the network services go, and the build number. Every address is empty by
// default, and an empty one switches its service off, so a build made without
// them sends nothing. CMake accepts only https addresses, and a feed only
// together with its key. Pure values; any thread.
#pragma once

#include "platform/update/Updater.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace BuildSettings {

// The signed update feed; empty: this build does not check for updates.
QUrl updateFeedUrl();
// The raw 32-byte Ed25519 key the feed is signed with; empty without a feed.
QByteArray updatePublicKey();
// Where crash reports and launch records go; empty: reporting is off.
QUrl crashEndpoint();
// The feedback endpoint ("/api/feedback" on the feedback origin); empty
// without an origin.
QUrl feedbackEndpoint();
// The mailbox the mail fallback writes to; may be empty.
QString feedbackMailbox();
// The build number, "?" when the build has none.
QString build();

// The updater of this build: its feed and key, against the running version
// (the application's version, else this source's).
Updater::Config updaterConfig();

} // namespace BuildSettings
