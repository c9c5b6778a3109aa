// DiagnosticHooks: two environment variables that turn the running
// application into a scripted check, which prints a few lines to standard
// output and ends the process with status 0:
//
//   FL_SHOT_TEST  (set, even empty): after 5 s captures the main window and
//                 writes it to "/tmp/fl-shot-test.png";
//   FL_SCOPE_TEST (read only without FL_SHOT_TEST): waits while the library
//                 scans or shows nothing (rounds of 2 s, at most 120),
//                 selects the first folder whose name contains the value
//                 (case-insensitive; an empty value matches none), else the
//                 installed fonts, and after 3 s prints what the library shows.
//
// The shot never writes through a link planted at its fixed path: it writes
// a file of its own made in the same folder and renames it over the path,
// which replaces a link instead of following it.
//
// Made by the main window when it first appears; waits run on the main
// thread's event loop, so the library goes on scanning meanwhile. The waits,
// the output, the capture and the end are injectable for tests.
#pragma once

#include "fontfiles/License.h"
#include "fontfiles/Script.h"
#include "mainwindow/WindowCapture.h"
#include "styles/StyleClass.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Library;

class DiagnosticHooks : public QObject
{
    Q_OBJECT

public:
    struct Environment
    {
        std::optional<QString> shotTest;
        std::optional<QString> scopeTest;
        static Environment fromProcess();
    };

    struct Actions
    {
        // Runs `then` after `ms` milliseconds.
        std::function<void(int ms, std::function<void()> then)> wait;
        // Writes one line (without its newline) to standard output.
        std::function<void(const QString &line)> print;
        std::function<std::optional<WindowCapture::Capture>()> capture;
        // Ends the process: flushes standard output, then _exit(0), so no
        // static destructor runs under a scan still going.
        std::function<void()> finish;
        QString shotPath = QStringLiteral("/tmp/fl-shot-test.png");
        // The real ones.
        static Actions standard(QObject *context);
    };

    DiagnosticHooks(Library &library, Environment environment, Actions actions, QObject *parent = nullptr);

    // Does nothing without either variable.
    void start();

    // How a filter value prints: "nil", or "Optional(" + its debug form + ")".
    static QString describe(const std::optional<Script> &script);
    static QString describe(const std::optional<StyleClass> &style);
    static QString describe(const std::optional<License> &license);
    static QString describe(const std::optional<QString> &text);
    // A text as a string literal: in double quotes, with \\ \' \" \0 \n \r
    // \t escaped and other ASCII control characters as \u{1B}.
    static QString literal(const QString &text);
    static QString caseName(StyleClass style);
    static QString caseName(License license);

    // Writes `data` to `path` through a new file beside it renamed over it;
    // the reason on failure, none on success.
    static std::optional<QString> writeReplacing(const QByteArray &data, const QString &path);

private:
    void shoot();
    void settle(int round);
    void selectAndReport();
    void report(const std::optional<int> &sourceIndex);

    Library &m_library;
    Environment m_environment;
    Actions m_actions;
};
