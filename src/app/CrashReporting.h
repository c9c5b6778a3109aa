// Whether this launch reports crashes, hangs and launches, and the client
// that does it. The choice is "Send crash reports and launch counts" in the
// preferences, read once at start-up: switching it later takes effect at the
// next launch. A build without a crash endpoint starts nothing at all.
//
// Main thread, during start-up (step 7, after every shared state object and
// before the updater) and at quit.
#pragma once

#include <QJsonObject>
#include <QUrl>

#include <optional>

class CrashClient;

namespace CrashReporting {

// The stored "sendsCrashReports": a Boolean gives its value; absent, or
// anything else stored there, means on.
bool isEnabled();

// Starts the client with the build's endpoint (see the overload).
void start();
// Starts the client once, sending to `endpoint`; nothing without one. The
// client sends what earlier launches left once the first window shows, and
// stops at quit.
void start(const QUrl &endpoint);

// The running client; null when none was started.
CrashClient *client();

// The filter every event passes before it goes: its trail of earlier
// actions ("breadcrumbs") is removed, and everything else is kept.
std::optional<QJsonObject> beforeSend(QJsonObject event);

} // namespace CrashReporting
