#include "app/BuildSettings.h"

#include "BuildSettingsValues.h"

namespace BuildSettings {

QUrl updateFeedUrl()
{
    return QUrl(QStringLiteral(FONTLARK_SETTING_UPDATE_FEED_URL));
}

QByteArray updatePublicKey()
{
    return QByteArray::fromBase64(QByteArrayLiteral(FONTLARK_SETTING_UPDATE_PUBLIC_KEY));
}

QUrl crashEndpoint()
{
    return QUrl(QStringLiteral(FONTLARK_SETTING_CRASH_ENDPOINT));
}

QUrl feedbackEndpoint()
{
    const QString origin = QStringLiteral(FONTLARK_SETTING_FEEDBACK_ORIGIN);
    return origin.isEmpty() ? QUrl() : QUrl(origin + QStringLiteral("/api/feedback"));
}

QString feedbackMailbox()
{
    return QStringLiteral(FONTLARK_SETTING_FEEDBACK_MAILBOX);
}

QString build()
{
    const QString value = QStringLiteral(FONTLARK_SETTING_BUILD);
    return value.isEmpty() ? QStringLiteral("?") : value;
}

} // namespace BuildSettings
