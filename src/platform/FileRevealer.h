// FileRevealer: shows files and folders in the desktop's file manager, each
// selected in the folder that holds it.
//
// The desktop revealer asks the file manager over D-Bus
// (org.freedesktop.FileManager1.ShowItems with the items' file URIs) and
// never waits for the answer. Without a session bus, or when the call fails
// (no file manager answers that interface), it opens the distinct folders
// that hold the items instead, at most five, with QDesktopServices.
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

    static FileRevealer &shared();
    // Replaces the shared revealer (tests install a fake). The replaced one
    // lives on until the process ends, so a reference taken earlier stays valid.
    static void installShared(std::unique_ptr<FileRevealer> revealer);

    // The folders the fallback opens for `paths`: each item's parent, once,
    // in the order of the items, no more than `limit`.
    static QStringList parentFolders(const QStringList &paths, int limit = 5);
};

class DesktopFileRevealer : public FileRevealer
{
public:
    void reveal(const QStringList &paths) override;

    // Opens parentFolders(paths) in the file manager.
    static void openParentFolders(const QStringList &paths);
};
