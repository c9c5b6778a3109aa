#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int s_signals[] = {SIGTERM, SIGINT, SIGHUP};

int s_pipe[2] = {-1, -1};
// Set on the main thread when a signal's byte was read.
bool s_quitRequested = false;

void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request; nothing more to say.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

bool TerminationSignals::install()
{
    if (s_pipe[0] >= 0)
        return true;
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto *notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (::read(s_pipe[0], bytes, sizeof bytes) > 0) {
        }
        s_quitRequested = true;
        // exit() rather than quit(): it also ends an event loop of start-up's
        // own (a dialog before the main loop), which exec() below follows up.
        QCoreApplication::exit(0);
    });

    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: a second signal is not asked twice. SA_RESTART: system
    // calls under way elsewhere carry on.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    bool ok = true;
    for (int signal : s_signals)
        ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
    return ok;
}

int TerminationSignals::exec()
{
    if (s_quitRequested)
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    return QCoreApplication::exec();
}
