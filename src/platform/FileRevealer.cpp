#include "platform/FileRevealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <functional>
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

void FileRevealer::openFolders(const QStringList &folders, int limit)
{
    for (const QString &folder : folders.mid(0, limit))
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void FileRevealer::showFolders(const QStringList &paths)
{
    openFolders(paths);
}

void DesktopFileRevealer::openParentFolders(const QStringList &paths)
{
    openFolders(parentFolders(paths));
}

namespace {

// Calls `method` of the desktop's file manager with the paths' URIs, or
// `fallback` without a bus or when the call fails.
void askFileManager(const QString &method, const QStringList &paths, const std::function<void()> &fallback)
{
    if (paths.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fallback();
        return;
    }
    QStringList uris;
    for (const QString &path : paths)
        uris.append(QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    call << uris << QString();
    // The watcher deletes itself; a file manager that never answers costs a
    // D-Bus timeout in the background, never a wait here.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, fallback] {
        if (watcher->isError())
            fallback();
        watcher->deleteLater();
    });
}

} // namespace

void DesktopFileRevealer::reveal(const QStringList &paths)
{
    askFileManager(QStringLiteral("ShowItems"), paths, [paths] { openParentFolders(paths); });
}

void DesktopFileRevealer::showFolders(const QStringList &paths)
{
    askFileManager(QStringLiteral("ShowFolders"), paths, [paths] { openFolders(paths); });
}
