#include "platform/FileRevealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <vector>

namespace {

struct SharedRevealer
{
    std::unique_ptr<FileRevealer> current = std::make_unique<DesktopFileRevealer>();
    // Replaced revealers, kept so that references taken earlier stay valid.
    std::vector<std::unique_ptr<FileRevealer>> retired;
};

SharedRevealer &sharedRevealer()
{
    static SharedRevealer revealer;
    return revealer;
}

} // namespace

FileRevealer &FileRevealer::shared()
{
    return *sharedRevealer().current;
}

void FileRevealer::installShared(std::unique_ptr<FileRevealer> revealer)
{
    if (!revealer)
        return;
    SharedRevealer &shared = sharedRevealer();
    shared.retired.push_back(std::move(shared.current));
    shared.current = std::move(revealer);
}

QStringList FileRevealer::parentFolders(const QStringList &paths, int limit)
{
    QStringList folders;
    QSet<QString> seen;
    for (const QString &path : paths) {
        if (folders.size() >= limit)
            break;
        const QString parent = QFileInfo(path).absolutePath();
        if (!seen.contains(parent)) {
            seen.insert(parent);
            folders.append(parent);
        }
    }
    return folders;
}

void DesktopFileRevealer::openParentFolders(const QStringList &paths)
{
    for (const QString &folder : parentFolders(paths))
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void DesktopFileRevealer::reveal(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openParentFolders(paths);
        return;
    }
    QStringList uris;
    for (const QString &path : paths)
        uris.append(QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // The watcher deletes itself; a file manager that never answers costs a
    // D-Bus timeout in the background, never a wait here.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, paths] {
        if (watcher->isError())
            openParentFolders(paths);
        watcher->deleteLater();
    });
}
