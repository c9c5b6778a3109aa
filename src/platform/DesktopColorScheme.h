// DesktopColorScheme: whether the desktop prefers dark or light, for the
// "system" appearance, and its changes while the application runs.
//
// Where the answer comes from, the first that answers:
//   - the settings portal (org.freedesktop.portal.Settings, namespace
//     "org.freedesktop.appearance", key "color-scheme": 1 dark, 0 or 2
//     light), asked once on first use (waiting at most 250 ms) and followed
//     through its SettingChanged signal;
//   - on a KDE desktop, kdeglobals' window background colour (its colour
//     scheme's name when the colour is missing), followed when the file
//     changes;
//   - on a GNOME desktop, `gsettings get org.gnome.desktop.interface
//     color-scheme`, read once;
//   - else light.
//
// One instance per process (instance()), made on first use; main thread only.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

class QDBusVariant;
class QFileSystemWatcher;

class DesktopColorScheme : public QObject
{
    Q_OBJECT

public:
    static DesktopColorScheme &instance();

    bool isDark() const { return m_dark; }
    // What the watchers call on a change; tests call it to stand in for the
    // desktop. Notifies only on a real change.
    void setDark(bool dark);

    // The readings of each source; nullopt when the source gives no answer.
    static std::optional<bool> darkFromPortal(const QVariant &value);
    static std::optional<bool> darkFromGnome(const QByteArray &gsettingsOutput);
    static std::optional<bool> darkFromKdeGlobals(const QByteArray &contents);

signals:
    void darkChanged(bool dark);

private slots:
    void onPortalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    DesktopColorScheme();
    std::optional<bool> askPortal();
    std::optional<bool> readKde();
    void watchKde();
    static std::optional<bool> readGnome();

    bool m_dark = false;
    QString m_kdeGlobals;                  // empty unless the KDE file is the source
    QFileSystemWatcher *m_watcher = nullptr;
};
