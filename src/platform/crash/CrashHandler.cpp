#include "platform/crash/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

constexpr int handledSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int maxFrames = 64;
constexpr size_t altStackSize = 128 * 1024;
constexpr size_t maxHeader = 2048;

// Everything the handler reads is prepared here at install time.
int s_fd = -1;
char s_header[maxHeader];
size_t s_headerLength = 0;
struct sigaction s_oldActions[NSIG];
stack_t s_oldStack;
char *s_altStack = nullptr;
std::terminate_handler s_oldTerminate = nullptr;
bool s_installed = false;
volatile sig_atomic_t s_inHandler = 0;
volatile sig_atomic_t s_terminating = 0;
char s_copyBuffer[4096];

void writeAll(const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t written = write(s_fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        length -= size_t(written);
    }
}

void writeText(const char *text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    writeAll(text, length);
}

// Digits of `value` in `base` (10 or 16), without any library call.
void writeNumber(unsigned long value, unsigned base)
{
    char digits[24];
    size_t at = sizeof digits;
    do {
        digits[--at] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value > 0 && at > 0);
    writeAll(digits + at, sizeof digits - at);
}

void copyMaps()
{
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    size_t total = 0;
    while (total < size_t(CrashHandler::maxMapsBytes)) {
        const ssize_t got = read(maps, s_copyBuffer, sizeof s_copyBuffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        writeAll(s_copyBuffer, size_t(got));
        total += size_t(got);
    }
    close(maps);
}

void onSignal(int signal, siginfo_t *, void *)
{
    if (s_inHandler)
        _exit(128 + signal); // a fault while writing the report
    s_inHandler = 1;
    alarm(2);

    writeText(CrashHandler::magicLine);
    writeText("\n");
    writeAll(s_header, s_headerLength);
    writeText("signal ");
    writeNumber(unsigned(signal), 10);
    writeText("\n");
    if (s_terminating)
        writeText("reason terminate\n");
    void *frames[maxFrames];
    const int count = backtrace(frames, maxFrames);
    for (int i = 0; i < count; ++i) {
        writeText("frame 0x");
        writeNumber(reinterpret_cast<unsigned long>(frames[i]), 16);
        writeText("\n");
    }
    writeText("maps\n");
    copyMaps();

    // Hand the signal back to whoever had it (usually the default action),
    // so the process ends by it and the system records the crash.
    sigaction(signal, &s_oldActions[signal], nullptr);
    raise(signal);
}

void onTerminate()
{
    s_terminating = 1;
    // The old handler usually names the exception on standard error; both
    // end in abort(), which the SIGABRT handler reports.
    if (s_oldTerminate)
        s_oldTerminate();
    std::abort();
}

} // namespace

namespace CrashHandler {

bool install(int reportFd, const QByteArray &header)
{
    if (s_installed || reportFd < 0)
        return false;
    s_headerLength = std::min<size_t>(size_t(header.size()), maxHeader);
    std::memcpy(s_header, header.constData(), s_headerLength);
    s_fd = reportFd;

    // The first backtrace() loads the unwinder; never let that happen in
    // the handler.
    void *warmUp[2];
    backtrace(warmUp, 2);

    if (!s_altStack)
        s_altStack = static_cast<char *>(std::malloc(altStackSize));
    if (!s_altStack)
        return false;
    stack_t stack{};
    stack.ss_sp = s_altStack;
    stack.ss_size = altStackSize;
    if (sigaltstack(&stack, &s_oldStack) != 0)
        return false;

    struct sigaction action{};
    action.sa_sigaction = onSignal;
    // SA_NODEFER: a fault inside the handler re-enters it and ends in
    // _exit() rather than being held back.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : handledSignals)
        sigaction(signal, &action, &s_oldActions[signal]);
    s_oldTerminate = std::set_terminate(onTerminate);
    s_installed = true;
    return true;
}

void uninstall()
{
    if (!s_installed)
        return;
    for (int signal : handledSignals)
        sigaction(signal, &s_oldActions[signal], nullptr);
    std::set_terminate(s_oldTerminate);
    sigaltstack(&s_oldStack, nullptr);
    s_fd = -1;
    s_installed = false;
}

bool isInstalled()
{
    return s_installed;
}

} // namespace CrashHandler
