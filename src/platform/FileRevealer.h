// FileRevealer: shows files and folders in the desktop's file manager, each
// selected in the folder that holds it (reveal()), or folders opened on
// their own contents (showFolders()).
//
// The desktop revealer asks the file manager over D-Bus
// (org.freedesktop.FileManager1.ShowItems or ShowFolders with the file
// URIs) and never waits for the answer. Without a session bus, or when the
// call fails (no file manager answers that interface), it opens the folders
// itself with QDesktopServices: for reveal() the distinct folders that hold
// the items, at most five; for showFolders() the folders, at most five.
//
// shared() is one revealer for the process, the desktop's unless a test
// installed another with installShared(). Main thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class FileRevealer
{
public:
    virtual ~FileRevealer() = default;

    // Shows the items at the absolute `paths`. Returns at once; nothing is
    // reported, a failure included.
    virtual void reveal(const QStringList &paths) = 0;
    // Opens the folders at the absolute `paths` on their contents. Returns at
    // once. The default opens them with QDesktopServices.
    virtual void showFolders(const QStringList &paths);

    static FileRevealer &shared();
    // Replaces the shared revealer (tests install a fake). The replaced one
    // lives on until the process ends, so a reference taken earlier stays valid.
    static void installShared(std::unique_ptr<FileRevealer> revealer);

    // The folders the fallback opens for `paths`: each item's parent, once,
    // in the order of the items, no more than `limit`.
    static QStringList parentFolders(const QStringList &paths, int limit = 5);
    // Opens the first `limit` of `folders` with QDesktopServices.
    static void openFolders(const QStringList &folders, int limit = 5);
};

class DesktopFileRevealer : public FileRevealer
{
public:
    void reveal(const QStringList &paths) override;
    void showFolders(const QStringList &paths) override;

    // Opens parentFolders(paths) in the file manager.
    static void openParentFolders(const QStringList &paths);
};
