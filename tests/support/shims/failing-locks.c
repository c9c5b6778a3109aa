// LD_PRELOAD shim: a file system without locks (an NFS home whose lock
// service does not answer). flock() and the fcntl() locks on anything under
// $FL_NO_LOCKS_UNDER fail with ENOLCK; everything else goes through.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int under_folder(int fd)
{
    static char folder[PATH_MAX];
    static int known;
    if (!known) {
        const char *given = getenv("FL_NO_LOCKS_UNDER");
        if (!given || !realpath(given, folder))
            folder[0] = 0;
        known = 1;
    }
    if (!folder[0])
        return 0;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 0)
        return 0;
    path[n] = 0;
    const size_t length = strlen(folder);
    return strncmp(path, folder, length) == 0 && (path[length] == '/' || path[length] == 0);
}

static int is_lock(int cmd)
{
    return cmd == F_SETLK || cmd == F_SETLKW || cmd == F_GETLK || cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW
        || cmd == F_OFD_GETLK;
}

int flock(int fd, int operation)
{
    static int (*real)(int, int);
    if (under_folder(fd)) {
        errno = ENOLCK;
        return -1;
    }
    if (!real)
        *(void **)&real = dlsym(RTLD_NEXT, "flock");
    return real(fd, operation);
}

static int forward(const char *name, int fd, int cmd, void *arg)
{
    if (is_lock(cmd) && under_folder(fd)) {
        errno = ENOLCK;
        return -1;
    }
    int (*real)(int, int, ...);
    *(void **)&real = dlsym(RTLD_NEXT, name);
    return real(fd, cmd, arg);
}

int fcntl(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    void *arg = va_arg(args, void *);
    va_end(args);
    return forward("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    void *arg = va_arg(args, void *);
    va_end(args);
    return forward("fcntl64", fd, cmd, arg);
}
