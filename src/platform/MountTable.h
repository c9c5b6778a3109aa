// MountTable: the mounts of this process's mount namespace, as the kernel
// lists them in /proc/self/mountinfo. Reading it touches no mounted file
// system, so it answers also while a share hangs.
//
// Stateless; every function may be called from any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace MountTable {

struct Mount
{
    // The kernel's id of the mount: a mount made again at the same place
    // has another one.
    QString id;
    QString point;
    // The device of the mounted file system as statx() gives it for the
    // files on it (major in the upper 32 bits, minor in the lower).
    quint64 device = 0;
    // The file system's type as the kernel names it ("ext4", "nfs4",
    // "fuse.sshfs").
    QString type;
};

// The table read from `fd` (an open /proc/self/mountinfo; it is read from
// its start), or opened here when `fd` is negative. Empty when it cannot be
// read. Reading a table to its end also clears the change it signalled.
QList<Mount> read(int fd = -1);

// The mount point of `path`: the longest of `points` at or above it, by
// whole components; "/" when none is.
QString pointOf(const QString &path, const QStringList &points);

} // namespace MountTable
