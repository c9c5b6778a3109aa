/*
 * Turns updater notices into changes to UpdateStatus, each run through a queued call. The channel
 * answer is read fresh from user defaults on every call.
 */
#include "app/UpdaterDelegate.h"

#include "app/UpdateStatus.h"
#include "platform/UserDefaults.h"
#include "preferences/ViewOptions.h"

UpdaterDelegate::UpdaterDelegate(UpdateStatus &status, QObject *parent) : QObject(parent), m_status(&status)
{
}

QSet<QString> UpdaterDelegate::allowedChannels()
{
    // An unset key counts as off and gives the empty set.
    if (UserDefaults::standard().boolValue(ViewOptions::betaUpdatesKey).value_or(false))
        return {QStringLiteral("beta")};
    return {};
}

void UpdaterDelegate::updateFound(const FeedItem &item)
{
    // Captures only the display version, by value, so the queued change does not depend on the
    // item after this call returns.
    later([version = item.displayVersion](UpdateStatus &status) { status.setAvailableVersion(version); });
}

void UpdaterDelegate::noUpdateFound()
{
    later([](UpdateStatus &status) { status.setAvailableVersion(std::nullopt); });
}

void UpdaterDelegate::updateWillInstall(const FeedItem &)
{
    later([](UpdateStatus &status) { status.setAvailableVersion(std::nullopt); });
}

void UpdaterDelegate::versionHistoryRequested()
{
    later([](UpdateStatus &status) { status.requestVersionHistory(); });
}

void UpdaterDelegate::later(std::function<void(UpdateStatus &)> change)
{
    // Checked when the queued call runs: if the status has been destroyed by then, the change is
    // dropped.
    QPointer<UpdateStatus> status = m_status;
    // The delegate is the call's context, so the queued change is also dropped if the delegate
    // goes first.
    QMetaObject::invokeMethod(
        this,
        [status, change = std::move(change)] {
            if (status)
                change(*status);
        },
        Qt::QueuedConnection);
}
