// What the updater asks of the application and tells it. The application's
// answers live in one class (UpdaterDelegate in src/app); the updater calls
// every member on the main thread, and the notices may not block.
#pragma once

#include "platform/update/UpdateFeed.h"

#include <QSet>
#include <QString>

class UpdateDelegate
{
public:
    virtual ~UpdateDelegate() = default;

    // Channels besides the default one that this check may offer; asked
    // afresh at every check.
    virtual QSet<QString> allowedChannels() = 0;
    // Whether the application reminds the person itself of an update that a
    // scheduled check found.
    virtual bool supportsGentleReminders() = 0;
    // Whether the updater's own prompt should show an update that a
    // scheduled check found.
    virtual bool updaterShowsScheduledUpdates() = 0;

    virtual void updateFound(const FeedItem &item) = 0;
    virtual void noUpdateFound() = 0;
    // The person chose to get `item`; its download page opens next.
    virtual void updateWillInstall(const FeedItem &item) = 0;
    virtual void versionHistoryRequested() = 0;
};
