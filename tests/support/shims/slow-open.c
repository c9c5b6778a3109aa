/* A stand-in for a slow or hung network share, preloaded (LD_PRELOAD) into a
 * test's or benchmark's child process: every open of FL_SLOW_OPEN_UNDER or of
 * anything below it waits FL_SLOW_OPEN_MS milliseconds, and then, while the
 * file FL_SLOW_OPEN_HOLD exists, until it is removed (the share hangs until
 * the test releases it). FL_SLOW_OPEN_WHAT=files holds up only opens of
 * files: the share's folders list at once and its font files hang.
 * FL_SLOW_OPEN_WHAT=everything holds up every call that looks a path up as
 * well, as an NFS mount whose server is gone does: stat, lstat, fstatat,
 * statx, access, faccessat, realpath and inotify_add_watch.
 * FL_SLOW_OPEN_LOG names a file that gets the path of every call held up.
 * opendir() counts as an open of a folder (glibc opens inside it without
 * calling open()). Only absolute paths are compared. Asked the type of its
 * file system (statfs, fstatfs), the share says NFS, as a real one would. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

typedef int (*OpenFunction)(const char *, int, ...);
typedef int (*OpenAtFunction)(int, const char *, int, ...);

static void note(const char *path)
{
    const char *log = getenv("FL_SLOW_OPEN_LOG");
    if (!log || !*log)
        return;
    const int fd = ((OpenFunction)dlsym(RTLD_NEXT, "open"))(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    /* One write of one line: the lines of several threads do not mix. */
    char line[4096];
    const int length = snprintf(line, sizeof line, "%s\n", path);
    if (length > 0 && length < (int)sizeof line && write(fd, line, (size_t)length) < 0) {
    }
    close(fd);
}

/* What a call does with its path. */
enum Call { OPENS, LOOKS_UP };

/* Whether `path` is FL_SLOW_OPEN_UNDER or lies below it. */
static int onTheShare(const char *path)
{
    const char *under = getenv("FL_SLOW_OPEN_UNDER");
    if (!under || !*under || !path || path[0] != '/')
        return 0;
    const size_t length = strlen(under);
    return strncmp(path, under, length) == 0 && (path[length] == '\0' || path[length] == '/');
}

static void holdUp(const char *path, int flags, enum Call call)
{
    if (!onTheShare(path))
        return;
    const char *what = getenv("FL_SLOW_OPEN_WHAT");
    if (what && strcmp(what, "files") == 0 && (flags & O_DIRECTORY))
        return;
    if (call == LOOKS_UP && !(what && strcmp(what, "everything") == 0))
        return;
    note(path);
    const char *ms = getenv("FL_SLOW_OPEN_MS");
    const long delay = ms ? atol(ms) : 0;
    if (delay > 0) {
        struct timespec pause = {delay / 1000, (delay % 1000) * 1000000L};
        while (nanosleep(&pause, &pause) != 0) {
        }
    }
    const char *hold = getenv("FL_SLOW_OPEN_HOLD");
    /* Not through access() below: the hold file is never under the share. */
    struct stat held;
    while (hold && *hold && ((int (*)(const char *, struct stat *))dlsym(RTLD_NEXT, "stat"))(hold, &held) == 0)
        usleep(10000);
}

static mode_t modeOf(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
}

#define HELD_OPEN(name)                                                                                  \
    int name(const char *path, int flags, ...)                                                           \
    {                                                                                                    \
        va_list args;                                                                                    \
        va_start(args, flags);                                                                           \
        const mode_t mode = modeOf(flags, args);                                                         \
        va_end(args);                                                                                    \
        holdUp(path, flags, OPENS);                                                                      \
        return ((OpenFunction)dlsym(RTLD_NEXT, #name))(path, flags, mode);                               \
    }
#define HELD_OPENAT(name)                                                                                \
    int name(int folder, const char *path, int flags, ...)                                               \
    {                                                                                                    \
        va_list args;                                                                                    \
        va_start(args, flags);                                                                           \
        const mode_t mode = modeOf(flags, args);                                                         \
        va_end(args);                                                                                    \
        holdUp(path, flags, OPENS);                                                                      \
        return ((OpenAtFunction)dlsym(RTLD_NEXT, #name))(folder, path, flags, mode);                     \
    }

HELD_OPEN(open)
HELD_OPEN(open64)
HELD_OPENAT(openat)
HELD_OPENAT(openat64)

/* What fortified builds call in place of open(). */
int __open_2(const char *path, int flags)
{
    holdUp(path, flags, OPENS);
    return ((int (*)(const char *, int))dlsym(RTLD_NEXT, "__open_2"))(path, flags);
}

int __open64_2(const char *path, int flags)
{
    holdUp(path, flags, OPENS);
    return ((int (*)(const char *, int))dlsym(RTLD_NEXT, "__open64_2"))(path, flags);
}

DIR *opendir(const char *path)
{
    holdUp(path, O_DIRECTORY, OPENS);
    return ((DIR * (*)(const char *)) dlsym(RTLD_NEXT, "opendir"))(path);
}

/* Look-ups, held only with FL_SLOW_OPEN_WHAT=everything. */

#define HELD_STAT(name, type)                                                                            \
    int name(const char *path, type *info)                                                               \
    {                                                                                                    \
        holdUp(path, 0, LOOKS_UP);                                                                       \
        return ((int (*)(const char *, type *))dlsym(RTLD_NEXT, #name))(path, info);                     \
    }
#define HELD_STATAT(name, type)                                                                          \
    int name(int folder, const char *path, type *info, int flags)                                        \
    {                                                                                                    \
        holdUp(path, 0, LOOKS_UP);                                                                       \
        return ((int (*)(int, const char *, type *, int))dlsym(RTLD_NEXT, #name))(folder, path, info,    \
                                                                                   flags);               \
    }

HELD_STAT(stat, struct stat)
HELD_STAT(stat64, struct stat64)
HELD_STAT(lstat, struct stat)
HELD_STAT(lstat64, struct stat64)
HELD_STATAT(fstatat, struct stat)
HELD_STATAT(fstatat64, struct stat64)

int statx(int folder, const char *path, int flags, unsigned int mask, struct statx *info)
{
    holdUp(path, 0, LOOKS_UP);
    return ((int (*)(int, const char *, int, unsigned int, struct statx *))dlsym(RTLD_NEXT, "statx"))(
        folder, path, flags, mask, info);
}

int access(const char *path, int mode)
{
    holdUp(path, 0, LOOKS_UP);
    return ((int (*)(const char *, int))dlsym(RTLD_NEXT, "access"))(path, mode);
}

int faccessat(int folder, const char *path, int mode, int flags)
{
    holdUp(path, 0, LOOKS_UP);
    return ((int (*)(int, const char *, int, int))dlsym(RTLD_NEXT, "faccessat"))(folder, path, mode, flags);
}

char *realpath(const char *path, char *resolved)
{
    holdUp(path, 0, LOOKS_UP);
    return ((char *(*)(const char *, char *))dlsym(RTLD_NEXT, "realpath"))(path, resolved);
}

char *__realpath_chk(const char *path, char *resolved, size_t size)
{
    holdUp(path, 0, LOOKS_UP);
    return ((char *(*)(const char *, char *, size_t))dlsym(RTLD_NEXT, "__realpath_chk"))(path, resolved, size);
}

char *canonicalize_file_name(const char *path)
{
    holdUp(path, 0, LOOKS_UP);
    return ((char *(*)(const char *))dlsym(RTLD_NEXT, "canonicalize_file_name"))(path);
}

int inotify_add_watch(int fd, const char *path, uint32_t mask)
{
    holdUp(path, 0, LOOKS_UP);
    return ((int (*)(int, const char *, uint32_t))dlsym(RTLD_NEXT, "inotify_add_watch"))(fd, path, mask);
}

/* The share's file system type. */

#define NFS_SUPER_MAGIC 0x6969

int statfs(const char *path, struct statfs *info)
{
    holdUp(path, 0, LOOKS_UP);
    const int result = ((int (*)(const char *, struct statfs *))dlsym(RTLD_NEXT, "statfs"))(path, info);
    if (result == 0 && onTheShare(path))
        info->f_type = NFS_SUPER_MAGIC;
    return result;
}

int fstatfs(int fd, struct statfs *info)
{
    const int result = ((int (*)(int, struct statfs *))dlsym(RTLD_NEXT, "fstatfs"))(fd, info);
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = result == 0 ? readlink(link, target, sizeof target - 1) : -1;
    if (length > 0) {
        target[length] = '\0';
        if (onTheShare(target))
            info->f_type = NFS_SUPER_MAGIC;
    }
    return result;
}
