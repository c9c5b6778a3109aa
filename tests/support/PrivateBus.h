// A session bus of the test's own: a dbus-daemon started for the test and
// ended with it, so tests that own names on a bus never meet another test's
// (or the developer's) instance. Where dbus-daemon is not installed, the bus
// is not running and address() is empty: tests skip.
#pragma once

#include <QProcess>
#include <QString>

class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // The address to put in DBUS_SESSION_BUS_ADDRESS; empty when no bus runs.
    QString address() const { return m_address; }
    // Why no bus runs.
    QString error() const { return m_error; }

private:
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};
