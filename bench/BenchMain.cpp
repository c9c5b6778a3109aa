/*
 * Runs the benchmark named by the first command-line argument. Each command registers itself under
 * a name through a Registration object, which stores its help text and callable in a map built on
 * first use. main runs headless unless a platform is already set. It prints usage from the map
 * when the name is missing or unknown; otherwise it hands the remaining arguments to the command
 * and returns that command's exit code. The helpers time work, time how long until a widget
 * repaints, read numeric options and /proc fields, and point the XDG folders of this process or of
 * a child at private folders.
 */
#include "Bench.h"

#include "fontfiles/AppFiles.h"
#include "platform/FreedMemory.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <map>
#include <string>

namespace {

struct Entry {
    std::string help;
    Bench::Command command;
};

// The map is a function-local static, so Registration objects constructed during static
// initialisation in any file find it built, whatever order those files initialise in.
std::map<std::string, Entry> &registry()
{
    static std::map<std::string, Entry> commands;
    return commands;
}

// Notes when a widget inside `root` is about to paint.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *root) : m_root(root) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A paint of the root itself or of any descendant counts, and other windows are ignored.
        // Returning false lets every event go on to its target.
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && (watched == m_root || m_root->isAncestorOf(static_cast<QWidget *>(watched))))
            painted = true;
        return false;
    }

private:
    QWidget *m_root;
};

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

double msToPaint(QWidget *root, const std::function<void()> &act)
{
    // Events already queued are handled before the watch is installed, so an earlier paint is not
    // taken for the one the act causes.
    QCoreApplication::processEvents();
    PaintWatch watch(root);
    QElapsedTimer timer;
    timer.start();
    act();
    // The window paints everything dirty in one pass: the pass that began
    // with the first paint has ended when processEvents() returns.
    while (!watch.painted && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // If nothing paints within 5 s, the figure returned is just over 5000 ms rather than an error.
    return timer.nsecsElapsed() / 1e6;
}

int optionValue(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    // With args {"--runs", "3"}, the name "--runs" gives 3. The fallback is returned when the name
    // is absent or is the last argument, or when its value is not a number or is zero or negative.
    if (at < 0 || at + 1 >= args.size())
        return fallback;
    bool ok = false;
    const int value = args.at(at + 1).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

qint64 procField(const char *file, const QByteArray &field)
{
    QFile f(QStringLiteral("/proc/self/") + QLatin1String(file));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

void useOwnFolders(const QTemporaryDir &dir)
{
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, dir.filePath(QString::fromLatin1(name)).toLocal8Bit());
    AppFiles::resetForTesting();
    UserDefaults::installStandard(UserDefaults::inMemory());
}

QProcessEnvironment childEnvironment(const QString &base, bool fresh)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QStringList names = {QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_CONFIG_HOME"),
                               QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("XDG_RUNTIME_DIR"),
                               QStringLiteral("HOME")};
    for (const QString &name : names) {
        // HOME maps to base/home, and each other variable to a folder named after it, such as
        // base/XDG_CACHE_HOME.
        const QString path = base + QLatin1Char('/') + (name == QLatin1String("HOME") ? QStringLiteral("home") : name);
        // With fresh set, whatever an earlier run left is removed, so the child starts from empty
        // folders.
        if (fresh)
            QDir(path).removeRecursively();
        QDir().mkpath(path);
        // Access is owner-only, which the XDG base directory rules require of XDG_RUNTIME_DIR.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(name, path);
    }
    // A platform the caller already chose is kept.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

} // namespace Bench

int main(int argc, char **argv)
{
    // The library's memory is measured as the application's process holds it.
    FreedMemory::limitArenas();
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
        // With no command the list is printed and 0 returned; an unknown command returns 2.
        return args.isEmpty() ? 0 : 2;
    }
    const std::string name = args.takeFirst().toStdString();
    // takeFirst drops the command name, so the command receives only its own arguments.
    return registry()[name].command(args);
}
