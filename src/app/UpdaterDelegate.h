// The application's answers to the updater, and the way its news reaches
// UpdateStatus: the "beta" channel while "Beta updates" is on (read at every
// check); scheduled finds are shown by the sidebar's banner, not by the
// updater's prompt; a find sets the available version, no find or getting
// the update clears it, and a version-history request counts up. A failed
// check is not a notice, so what the status knew stays.
//
// Notices change UpdateStatus on the main thread's next turn (a queued call),
// never inside the updater's call; the answers are given at once.
//
// One instance, made at start-up after UpdateStatus and before the Updater,
// kept for the life of the process. Main thread.
#pragma once

#include "platform/update/UpdateDelegate.h"

#include <QObject>
#include <QPointer>

class UpdateStatus;

class UpdaterDelegate : public QObject, public UpdateDelegate
{
    Q_OBJECT

public:
    explicit UpdaterDelegate(UpdateStatus &status, QObject *parent = nullptr);

    UpdateStatus *status() const { return m_status; }

    QSet<QString> allowedChannels() override;
    bool supportsGentleReminders() override { return true; }
    bool updaterShowsScheduledUpdates() override { return false; }
    void updateFound(const FeedItem &item) override;
    void noUpdateFound() override;
    void updateWillInstall(const FeedItem &item) override;
    void versionHistoryRequested() override;

private:
    void later(std::function<void(UpdateStatus &)> change);

    QPointer<UpdateStatus> m_status;
};
