#include "platform/DesktopColorScheme.h"

#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QStandardPaths>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString PortalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString AppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString ColorSchemeKey = QStringLiteral("color-scheme");

bool desktopIs(const char *name)
{
    const QByteArray desktops = qgetenv("XDG_CURRENT_DESKTOP");
    for (const QByteArray &d : desktops.split(':')) {
        if (d.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The portal's Read wraps the value in one more variant than ReadOne does.
QVariant unwrap(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopColorScheme &DesktopColorScheme::instance()
{
    static DesktopColorScheme *scheme = new DesktopColorScheme;
    return *scheme;
}

DesktopColorScheme::DesktopColorScheme()
{
    std::optional<bool> dark = askPortal();
    if (!dark && desktopIs("KDE")) {
        dark = readKde();
        watchKde();
    }
    if (!dark && desktopIs("GNOME"))
        dark = readGnome();
    m_dark = dark.value_or(false);
}

void DesktopColorScheme::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    emit darkChanged(dark);
}

std::optional<bool> DesktopColorScheme::darkFromPortal(const QVariant &value)
{
    const QVariant v = unwrap(value);
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    if (!v.isValid() || !ok)
        return std::nullopt;
    // 0 is "no preference", which desktops show as light.
    return scheme == 1;
}

std::optional<bool> DesktopColorScheme::darkFromGnome(const QByteArray &gsettingsOutput)
{
    const QByteArray value = gsettingsOutput.trimmed();
    if (value == "'prefer-dark'")
        return true;
    if (value == "'default'" || value == "'prefer-light'")
        return false;
    return std::nullopt;
}

std::optional<bool> DesktopColorScheme::darkFromKdeGlobals(const QByteArray &contents)
{
    QByteArray group;
    std::optional<bool> byName;
    for (const QByteArray &raw : contents.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (group == "Colors:Window" && key == "BackgroundNormal") {
            const QList<QByteArray> parts = value.split(',');
            if (parts.size() >= 3) {
                bool okR = false, okG = false, okB = false;
                const QColor c(parts[0].trimmed().toInt(&okR), parts[1].trimmed().toInt(&okG),
                               parts[2].trimmed().toInt(&okB));
                if (okR && okG && okB && c.isValid())
                    return c.lightness() < 128;
            }
        } else if (group == "General" && key == "ColorScheme" && !value.isEmpty()) {
            byName = value.toLower().contains("dark");
        }
    }
    return byName;
}

std::optional<bool> DesktopColorScheme::askPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath, PortalInterface,
                                                       QStringLiteral("Read"));
    call << AppearanceGroup << ColorSchemeKey;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 250);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const std::optional<bool> dark = darkFromPortal(reply.arguments().first());
    if (dark) {
        bus.connect(PortalService, PortalPath, PortalInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    }
    return dark;
}

void DesktopColorScheme::onPortalSettingChanged(const QString &group, const QString &key,
                                                const QDBusVariant &value)
{
    if (group != AppearanceGroup || key != ColorSchemeKey)
        return;
    if (const std::optional<bool> dark = darkFromPortal(value.variant()))
        setDark(*dark);
}

std::optional<bool> DesktopColorScheme::readKde()
{
    m_kdeGlobals = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kdeglobals"));
    QFile file(m_kdeGlobals);
    if (m_kdeGlobals.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return darkFromKdeGlobals(file.read(1 << 20));
}

void DesktopColorScheme::watchKde()
{
    if (m_kdeGlobals.isEmpty())
        return;
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(m_kdeGlobals);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] {
        // KDE replaces the file rather than writing it: watch the new one.
        if (!m_watcher->files().contains(m_kdeGlobals) && QFile::exists(m_kdeGlobals))
            m_watcher->addPath(m_kdeGlobals);
        if (const std::optional<bool> dark = readKde())
            setDark(*dark);
    });
}

std::optional<bool> DesktopColorScheme::readGnome()
{
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), ColorSchemeKey});
    if (!process.waitForFinished(1000)) {
        process.kill();
        process.waitForFinished(500);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return darkFromGnome(process.readAllStandardOutput());
}
