/*
 * Runs the two scripted checks that start() chooses between, and every path ends by calling
 * Actions::finish. The shot captures the window after a delay, encodes it as PNG, writes it with
 * writeReplacing and prints one result line. The scope check polls the library through settle()
 * until it is idle and shows families, or until its rounds run out. selectAndReport() then sets
 * the sidebar selection, waits again and prints counts and filters. All delays go through
 * Actions::wait, so a test can drive time itself.
 */
#include "mainwindow/DiagnosticHooks.h"

#include "library/Library.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The settle limit is 120 rounds of 2000 ms, so the report goes ahead after at most 240 s even if
// the library never becomes idle.
constexpr int ShotDelayMs = 5000;
constexpr int SettleRounds = 120;
constexpr int SettleRoundMs = 2000;
constexpr int ReportDelayMs = 3000;

// Wraps an already formatted value, so "x" becomes Optional(x).
QString optional(const QString &debugForm)
{
    return QStringLiteral("Optional(") + debugForm + QLatin1Char(')');
}

} // namespace

DiagnosticHooks::Environment DiagnosticHooks::Environment::fromProcess()
{
    Environment environment;
    // Checks whether the variable is set rather than non-empty, so FL_SHOT_TEST="" still gives an
    // engaged optional and triggers the shot.
    if (qEnvironmentVariableIsSet("FL_SHOT_TEST"))
        environment.shotTest = qEnvironmentVariable("FL_SHOT_TEST");
    if (qEnvironmentVariableIsSet("FL_SCOPE_TEST"))
        environment.scopeTest = qEnvironmentVariable("FL_SCOPE_TEST");
    return environment;
}

DiagnosticHooks::Actions DiagnosticHooks::Actions::standard(QObject *context)
{
    Actions actions;
    // Because the timer is tied to context, the callback is dropped if context is destroyed before
    // the delay ends.
    actions.wait = [context](int ms, std::function<void()> then) { QTimer::singleShot(ms, context, std::move(then)); };
    actions.print = [](const QString &line) {
        // The line is sent as UTF-8 bytes through stdio's buffer, which finish flushes before
        // exiting.
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    };
    actions.capture = [] { return WindowCapture::captureAppWindow(); };
    actions.finish = [] {
        std::fflush(stdout);
        // _exit skips atexit handlers and stdio's own flush, so any line not flushed just before
        // it would be lost.
        _exit(0);
    };
    return actions;
}

DiagnosticHooks::DiagnosticHooks(Library &library, Environment environment, Actions actions, QObject *parent)
    : QObject(parent), m_library(library), m_environment(std::move(environment)), m_actions(std::move(actions))
{
}

void DiagnosticHooks::start()
{
    // The shot takes precedence, and scopeTest is not looked at when both variables are set.
    if (m_environment.shotTest)
        m_actions.wait(ShotDelayMs, [this] { shoot(); });
    else if (m_environment.scopeTest)
        settle(0);
}

// ---- The shot

std::optional<QString> DiagnosticHooks::writeReplacing(const QByteArray &data, const QString &path)
{
    // The temporary name is a hidden sibling, for example /tmp/fl-shot-test.png gives
    // /tmp/.fl-shot-test.png.XXXXXX, and mkstemp fills in the six X characters in place. Keeping
    // it in the same folder keeps the rename on one filesystem.
    const QFileInfo target(path);
    QByteArray name = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName())
        + QByteArrayLiteral(".XXXXXX");
    // mkstemp makes the file exclusively: nothing planted under the name is opened.
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // The errno argument is read before close and unlink run, so the message reports the original
    // failure rather than anything the cleanup changed.
    const auto fail = [&name, fd](int error) {
        ::close(fd);
        ::unlink(name.constData());
        return QString::fromLocal8Bit(std::strerror(error));
    };
    qsizetype written = 0;
    // write may accept fewer bytes than asked, so the loop advances by n each time, and an
    // interrupted call is retried rather than failing.
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        written += n;
    }
    // mkstemp creates the file as 0600; this widens it to 0644 so other users can read the shot.
    if (::fchmod(fd, 0644) != 0)
        return fail(errno);
    // close can report a write error that was deferred, so errno is saved before unlink can
    // overwrite it.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(name.constData());
        return QString::fromLocal8Bit(std::strerror(error));
    }
    // rename() replaces a link at the path, never the file it points to; in
    // a sticky folder it refuses to replace another user's file.
    if (::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(name.constData());
        return QString::fromLocal8Bit(std::strerror(error));
    }
    return std::nullopt;
}

void DiagnosticHooks::shoot()
{
    // Without a capture no file is written, and the check ends after one line.
    const std::optional<WindowCapture::Capture> capture = m_actions.capture();
    if (!capture) {
        m_actions.print(QStringLiteral("SHOT-TEST capture returned nil"));
        m_actions.finish();
        return;
    }
    // The size is printed in device-independent pixels, so a 2400x1600 image at pixel ratio 2
    // prints 1200x800.
    const QSizeF size = capture->image.deviceIndependentSize();
    m_actions.print(QStringLiteral("SHOT-TEST image=%1x%2 url=%3")
                        .arg(qint64(size.width()))
                        .arg(qint64(size.height()))
                        .arg(capture->url.value_or(QStringLiteral("nil"))));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // If PNG encoding fails, the check ends without printing a save line.
    if (!capture->image.save(&buffer, "PNG") || png.isEmpty()) {
        m_actions.finish();
        return;
    }
    if (const std::optional<QString> error = writeReplacing(png, m_actions.shotPath))
        m_actions.print(QStringLiteral("SHOT-TEST save failed %1: %2").arg(m_actions.shotPath, *error));
    else
        m_actions.print(QStringLiteral("SHOT-TEST saved %1 bytes=%2").arg(m_actions.shotPath).arg(png.size()));
    m_actions.finish();
}

// ---- The scope check

void DiagnosticHooks::settle(int round)
{
    // The library counts as busy while any scan is running or no family is visible. Once round
    // reaches 120, the report goes ahead either way.
    const bool busy = !m_library.scanning().isEmpty() || m_library.visibleFamilies().isEmpty();
    if (busy && round < SettleRounds) {
        m_actions.wait(SettleRoundMs, [this, round] { settle(round + 1); });
        return;
    }
    selectAndReport();
}

void DiagnosticHooks::selectAndReport()
{
    // An unset or empty value matches no source, so the installed fonts are selected.
    const QString wanted = m_environment.scopeTest.value_or(QString());
    std::optional<int> match;
    const QList<FontSource> &sources = m_library.sources();
    if (!wanted.isEmpty())
        for (int i = 0; i < sources.size(); ++i)
            if (QFileInfo(sources.at(i).url).fileName().contains(wanted, Qt::CaseInsensitive)) {
                match = i;
                break;
            }
    if (match)
        m_library.setSelection(SidebarSelection::source(sources.at(*match).id));
    else
        m_library.setSelection(SidebarSelection::builtIn(BuiltInLibrary::installed));
    // The chosen source is copied into the callback, so the report names the same source even if
    // the list changes during the wait.
    std::optional<FontSource> source;
    if (match)
        source = sources.at(*match);
    // The delay lets the library apply the new selection before its counts are read.
    m_actions.wait(ReportDelayMs, [this, source] {
        const int visible = int(m_library.visibleFamilies().size());
        if (source) {
            const QString name = QFileInfo(source->url).fileName();
            // A source missing from familyCounts reports 0.
            const int badge = m_library.familyCounts().value(SidebarSelection::source(source->id), 0);
            m_actions.print(QStringLiteral("SCOPE-TEST source=%1 badge=%2 visible=%3").arg(name).arg(badge).arg(visible));
            m_actions.print(QStringLiteral("SCOPE-TEST filters script=") + describe(m_library.filterScript())
                            + QStringLiteral(" style=") + describe(m_library.filterStyle())
                            + QStringLiteral(" designer=") + describe(m_library.filterDesigner())
                            + QStringLiteral(" license=") + describe(m_library.filterLicense())
                            + QStringLiteral(" substyle=") + describe(m_library.filterSubstyle())
                            + QStringLiteral(" search=") + m_library.searchText());
        } else {
            const int installed =
                m_library.familyCounts().value(SidebarSelection::builtIn(BuiltInLibrary::installed), 0);
            m_actions.print(QStringLiteral("SCOPE-TEST installedFamilies=%1").arg(installed));
            m_actions.print(QStringLiteral("SCOPE-TEST visible=%1").arg(visible));
            QString styles = QStringLiteral("SCOPE-TEST styles: ");
            for (const Library::StyleCount &entry : m_library.styles())
                styles += entry.style.label() + QLatin1Char(':') + QString::number(entry.families) + QLatin1Char(' ');
            m_actions.print(styles);
            QString substyles = QStringLiteral("SCOPE-TEST substyles: ");
            // Only the first ten substyles are listed; mid returns fewer if the list is shorter.
            for (const Library::SubstyleCount &entry : m_library.substyles().mid(0, 10))
                substyles += entry.tag + QLatin1Char(':') + QString::number(entry.families) + QLatin1Char(' ');
            m_actions.print(substyles);
        }
        m_actions.finish();
    });
}

// ---- Descriptions

QString DiagnosticHooks::caseName(StyleClass style)
{
    // The return after the switch covers a value outside the listed cases.
    switch (style.value()) {
    case StyleClass::sans: return QStringLiteral("sans");
    case StyleClass::serif: return QStringLiteral("serif");
    case StyleClass::semiSerif: return QStringLiteral("semiSerif");
    case StyleClass::slab: return QStringLiteral("slab");
    case StyleClass::mono: return QStringLiteral("mono");
    case StyleClass::display: return QStringLiteral("display");
    case StyleClass::script: return QStringLiteral("script");
    case StyleClass::icons: return QStringLiteral("icons");
    case StyleClass::uncategorized: return QStringLiteral("uncategorized");
    }
    return QStringLiteral("uncategorized");
}

QString DiagnosticHooks::caseName(License license)
{
    switch (license.value()) {
    case License::openFontLicense: return QStringLiteral("openFontLicense");
    case License::apache: return QStringLiteral("apache");
    case License::ubuntu: return QStringLiteral("ubuntu");
    case License::trial: return QStringLiteral("trial");
    case License::proprietary: return QStringLiteral("proprietary");
    case License::unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

QString DiagnosticHooks::describe(const std::optional<Script> &script)
{
    // For example, nullopt gives "nil", and a script gives Optional(Fontlark.Script.) followed by
    // its raw value.
    return script ? optional(QStringLiteral("Fontlark.Script.") + script->rawValue()) : QStringLiteral("nil");
}

QString DiagnosticHooks::describe(const std::optional<StyleClass> &style)
{
    return style ? optional(QStringLiteral("Fontlark.StyleClass.") + caseName(*style)) : QStringLiteral("nil");
}

QString DiagnosticHooks::describe(const std::optional<License> &license)
{
    return license ? optional(QStringLiteral("Fontlark.License.") + caseName(*license)) : QStringLiteral("nil");
}

QString DiagnosticHooks::describe(const std::optional<QString> &text)
{
    // For example, the text a b gives Optional("a b"), with the text quoted and escaped by
    // literal.
    return text ? optional(literal(*text)) : QStringLiteral("nil");
}

QString DiagnosticHooks::literal(const QString &text)
{
    QString out = QStringLiteral("\"");
    // The reserved size is only a lower bound, since each escape adds characters.
    out.reserve(text.size() + 2);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\'': out += QStringLiteral("\\'"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case 0: out += QStringLiteral("\\0"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\u{") + QString::number(c.unicode(), 16).toUpper() + QLatin1Char('}');
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}
