/* A stand-in for a slow or hung network share, preloaded (LD_PRELOAD) into a
 * test's or benchmark's child process: every open of FL_SLOW_OPEN_UNDER or of
 * anything below it waits FL_SLOW_OPEN_MS milliseconds, and then, while the
 * file FL_SLOW_OPEN_HOLD exists, until it is removed (the share hangs until
 * the test releases it). FL_SLOW_OPEN_WHAT=files holds up only opens of
 * files: the share's folders list at once and its font files hang.
 * FL_SLOW_OPEN_LOG names a file that gets the path of every open held up.
 * opendir() counts as an open of a folder (glibc opens inside it without
 * calling open()). Only absolute paths are compared. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

static void holdUp(const char *path, int flags)
{
    const char *under = getenv("FL_SLOW_OPEN_UNDER");
    if (!under || !*under || !path || path[0] != '/')
        return;
    const size_t length = strlen(under);
    if (strncmp(path, under, length) != 0 || (path[length] != '\0' && path[length] != '/'))
        return;
    const char *what = getenv("FL_SLOW_OPEN_WHAT");
    if (what && strcmp(what, "files") == 0 && (flags & O_DIRECTORY))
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
    while (hold && *hold && access(hold, F_OK) == 0)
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
        holdUp(path, flags);                                                                             \
        return ((OpenFunction)dlsym(RTLD_NEXT, #name))(path, flags, mode);                               \
    }
#define HELD_OPENAT(name)                                                                                \
    int name(int folder, const char *path, int flags, ...)                                               \
    {                                                                                                    \
        va_list args;                                                                                    \
        va_start(args, flags);                                                                           \
        const mode_t mode = modeOf(flags, args);                                                         \
        va_end(args);                                                                                    \
        holdUp(path, flags);                                                                             \
        return ((OpenAtFunction)dlsym(RTLD_NEXT, #name))(folder, path, flags, mode);                     \
    }

HELD_OPEN(open)
HELD_OPEN(open64)
HELD_OPENAT(openat)
HELD_OPENAT(openat64)

/* What fortified builds call in place of open(). */
int __open_2(const char *path, int flags)
{
    holdUp(path, flags);
    return ((int (*)(const char *, int))dlsym(RTLD_NEXT, "__open_2"))(path, flags);
}

int __open64_2(const char *path, int flags)
{
    holdUp(path, flags);
    return ((int (*)(const char *, int))dlsym(RTLD_NEXT, "__open64_2"))(path, flags);
}

DIR *opendir(const char *path)
{
    holdUp(path, O_DIRECTORY);
    return ((DIR * (*)(const char *)) dlsym(RTLD_NEXT, "opendir"))(path);
}
