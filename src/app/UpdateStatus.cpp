#include "app/UpdateStatus.h"

// Holds the known update version and the count of version-history requests. Each setter emits its
// notify signal only when the value really changes.
UpdateStatus::UpdateStatus(QObject *parent) : QObject(parent)
{
    // A variable that is set but empty still counts as a known version.
    if (qEnvironmentVariableIsSet("FL_FAKE_UPDATE"))
        m_availableVersion = qEnvironmentVariable("FL_FAKE_UPDATE");
}

void UpdateStatus::setAvailableVersion(const std::optional<QString> &version)
{
    if (version == m_availableVersion)
        return;
    m_availableVersion = version;
    emit availableVersionChanged();
}

void UpdateStatus::setVersionHistoryRequests(int count)
{
    if (count == m_versionHistoryRequests)
        return;
    m_versionHistoryRequests = count;
    emit versionHistoryRequestsChanged();
}
