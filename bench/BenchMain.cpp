#include "Bench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QApplication>

#include <cstdio>
#include <map>
#include <string>

namespace {

struct Entry {
    std::string help;
    Bench::Command command;
};

std::map<std::string, Entry> &registry()
{
    static std::map<std::string, Entry> commands;
    return commands;
}

} // namespace

namespace Bench {

Registration::Registration(const char *name, const char *help, Command command)
{
    registry()[name] = Entry{help, std::move(command)};
}

double timeMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

int optionValue(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size())
        return fallback;
    bool ok = false;
    const int value = args.at(at + 1).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace Bench

int main(int argc, char **argv)
{
    // Figures need no screen: run headless unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets too: some figures time a control's repaint.
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || !registry().count(args.first().toStdString())) {
        std::fprintf(stderr, "usage: bench <command> [args...]\n\ncommands:\n");
        for (const auto &[name, entry] : registry())
            std::fprintf(stderr, "  %-22s %s\n", name.c_str(), entry.help.c_str());
        return args.isEmpty() ? 0 : 2;
    }
    const std::string name = args.takeFirst().toStdString();
    return registry()[name].command(args);
}
