#include "app/BuildSettings.h"

#include "BuildSettingsValues.h"

#include <QCoreApplication>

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

Updater::Config updaterConfig()
{
    Updater::Config config;
    config.feedUrl = updateFeedUrl();
    config.publicKey = updatePublicKey();
    const QString version = QCoreApplication::applicationVersion();
    config.runningVersion = UpdateFeed::parseVersion(version.isEmpty() ? QStringLiteral(FONTLARK_VERSION) : version);
    return config;
}

} // namespace BuildSettings
