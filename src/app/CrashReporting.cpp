/*
 * Keeps one crash client for the process in a guarded pointer. start() configures the client and
 * starts it under the application, deletes it if starting fails, and stops it at aboutToQuit. It
 * also installs an application-wide filter that, at the first exposed window, removes itself and,
 * on a later loop turn, asks the client to send what is pending.
 */
#include "app/CrashReporting.h"

#include "app/BuildSettings.h"
#include "fontfiles/AppFiles.h"
#include "platform/UserDefaults.h"
#include "platform/crash/CrashClient.h"
#include "preferences/ViewOptions.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>
#include <QWindow>

namespace {

// Turns null when the client is destroyed, so client() and the send callback never reach a deleted
// one.
QPointer<CrashClient> s_client;

// Waits for the first window on screen, then lets the client send, so
// start-up does not share its time with the upload.
class FirstWindowWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // isExposed() tells a window coming on screen apart from the Expose event sent when it is
        // hidden.
        if (event->type() == QEvent::Expose && qobject_cast<QWindow *>(watched)
            && static_cast<QWindow *>(watched)->isExposed()) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Runs after the current event is handled; the watch is its context, and as a child of
            // the client it is deleted with it.
            QTimer::singleShot(0, this, [this] {
                if (s_client)
                    s_client->sendPending();
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

namespace CrashReporting {

bool isEnabled()
{
    return UserDefaults::standard().exactBoolValue(ViewOptions::sendsCrashReportsKey).value_or(true);
}

void start()
{
    start(BuildSettings::crashEndpoint());
}

void start(const QUrl &endpoint)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Also makes any second call a no-op while a client is alive.
    if (endpoint.isEmpty() || s_client || !app)
        return;
    auto *client = new CrashClient(app);
    const bool started = client->start([&](CrashClient::Options &options) {
        options.endpoint = endpoint;
        options.debug = false;
        options.sendsPersonalData = false;
        options.tracesSampleRate = 0.0;
        options.autoSessionTracking = true;
        options.hangThreshold = std::chrono::milliseconds(4000);
        options.beforeSend = beforeSend;
        options.directory = AppFiles::directory() + QStringLiteral("/crashes");
        // Falls back to the compile-time version when the application has none set.
        options.identity = {QCoreApplication::applicationVersion().isEmpty()
                                ? QStringLiteral(FONTLARK_VERSION)
                                : QCoreApplication::applicationVersion(),
                            BuildSettings::build(), QSysInfo::prettyProductName()};
    });
    // s_client stays null on failure, so a later start() may try again.
    if (!started) {
        delete client;
        return;
    }
    s_client = client;
    QObject::connect(app, &QCoreApplication::aboutToQuit, client, &CrashClient::stop);
    app->installEventFilter(new FirstWindowWatch(client));
}

CrashClient *client()
{
    return s_client;
}

std::optional<QJsonObject> beforeSend(QJsonObject event)
{
    // Always returns the event, so no event is ever dropped here.
    event.remove(QStringLiteral("breadcrumbs"));
    return event;
}

} // namespace CrashReporting
