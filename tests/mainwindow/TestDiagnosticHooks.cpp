// The two scripted checks: the window shot (what it prints, the file it
// writes without following a planted link) and the scope check over a
// library of made-up faces, with every wait and the ending injected.
#include "mainwindow/DiagnosticHooks.h"

#include "MainWindowFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>


namespace {

// Records what the injected actions saw: each printed line, each requested wait in milliseconds,
// and whether the ending ran. The lambdas hold it by reference, so it must outlive the hooks that
// use them.
struct Run
{
    QStringList lines;
    QList<int> waits;
    bool finished = false;
};

// The fake wait stores the delay and defers the continuation, so no test really sleeps. The
// capture lambda copies the optional and hands back the same value on every call. The shot path is
// passed straight through as the file to write.
DiagnosticHooks::Actions fakeActions(Run &run, std::optional<WindowCapture::Capture> capture, const QString &shotPath)
{
    DiagnosticHooks::Actions actions;
    actions.wait = [&run](int ms, std::function<void()> then) {
        run.waits.append(ms);
        // The continuation runs on a later event-loop pass, not inside start(), which is why the
        // tests spin the loop with QTRY macros until finish is seen.
        QTimer::singleShot(0, std::move(then));
    };
    actions.print = [&run](const QString &line) { run.lines.append(line); };
    actions.capture = [capture] { return capture; };
    actions.finish = [&run] { run.finished = true; };
    actions.shotPath = shotPath;
    return actions;
}

// Builds a solid image whose pixel size and device pixel ratio are chosen by the test. With
// 2561x1601 at ratio 2.0 the device-independent size is 1280.5x800.5, which the printed line
// truncates to 1280x800.
WindowCapture::Capture captureOf(QSize pixels, double ratio, std::optional<QString> url)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkCyan);
    image.setDevicePixelRatio(ratio);
    return {url, image};
}

} // namespace

class TestDiagnosticHooks : public QObject
{
    Q_OBJECT

private slots:
    void descriptions_data()
    {
        QTest::addColumn<QString>("described");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no script") << DiagnosticHooks::describe(std::optional<Script>()) << "nil";
        QTest::newRow("script") << DiagnosticHooks::describe(std::optional<Script>(Script::cjk)) << "Optional(Fontlark.Script.cjk)";
        QTest::newRow("style case name") << DiagnosticHooks::describe(std::optional<StyleClass>(StyleClass::semiSerif))
                                         << "Optional(Fontlark.StyleClass.semiSerif)";
        QTest::newRow("licence case name") << DiagnosticHooks::describe(std::optional<License>(License::openFontLicense))
                                           << "Optional(Fontlark.License.openFontLicense)";
        QTest::newRow("no text") << DiagnosticHooks::describe(std::optional<QString>()) << "nil";
        QTest::newRow("quotes") << DiagnosticHooks::describe(std::optional<QString>("a\"b'c\\d"))
                                << "Optional(\"a\\\"b\\'c\\\\d\")";
        // The NUL is appended as a QChar because a NUL inside a C string literal would end the
        // text there.
        QTest::newRow("controls") << DiagnosticHooks::describe(std::optional<QString>(QString("1\n2\r3\t4") + QChar(0) + "5"))
                                  << "Optional(\"1\\n2\\r3\\t4\\05\")";
        QTest::newRow("other controls") << DiagnosticHooks::literal(QString("\x1b[1m") + QChar(0x7f) + QChar(0x01))
                                        << "\"\\u{1B}[1m\\u{7F}\\u{1}\"";
        QTest::newRow("not ASCII") << DiagnosticHooks::literal(QStringLiteral("Ünïcode ✓")) << "\"Ünïcode ✓\"";
    }

    // The values were already computed in the data function, so this only compares the two columns
    // row by row.
    void descriptions()
    {
        QFETCH(QString, described);
        QFETCH(QString, expected);
        QCOMPARE(described, expected);
    }

    // A symlink planted at the shot path points at a file with other content. The asserts require
    // that the link itself is replaced by a regular file holding the new bytes, while the link's
    // target keeps "keep me".
    void shotReplacesAPlantedLink()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("victim.txt");
        QFile victim(target);
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("keep me");
        victim.close();
        const QString shot = dir.filePath("fl-shot-test.png");
        QVERIFY(QFile::link(target, shot));

        QVERIFY(!DiagnosticHooks::writeReplacing("PNGDATA", shot));
        QVERIFY(!QFileInfo(shot).isSymLink());
        QFile written(shot);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("PNGDATA"));
        QFile untouched(target);
        QVERIFY(untouched.open(QIODevice::ReadOnly));
        QCOMPARE(untouched.readAll(), QByteArray("keep me"));
        // Nothing of the temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
    }

    void shotLines_data()
    {
        // The rows cover no capture, a capture with and without a file URL, and a save that cannot
        // be written.
        QTest::addColumn<bool>("captured");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<bool>("writable");
        QTest::newRow("nothing to capture") << false << false << true;
        QTest::newRow("saved") << true << true << true;
        QTest::newRow("no feedback file") << true << false << true;
        QTest::newRow("write fails") << true << true << false;
    }

    void shotLines()
    {
        QFETCH(bool, captured);
        QFETCH(bool, withFile);
        QFETCH(bool, writable);
        MainWindowFixture f;
        f.start();
        QTemporaryDir dir;
        // The subdirectory is never created, so the unwritable case fails with the system's "No
        // such file or directory" message.
        const QString shot = writable ? dir.filePath("shot.png") : dir.filePath("missing/shot.png");
        std::optional<WindowCapture::Capture> capture;
        if (captured)
            capture = captureOf(QSize(2561, 1601), 2.0, withFile ? std::optional<QString>("/run/x/Quillbin-Feedback.png") : std::nullopt);
        Run run;
        // Both set: only the shot runs.
        DiagnosticHooks hooks(*f.library, {QString(), QStringLiteral("Fonts")}, fakeActions(run, capture, shot));
        hooks.start();
        QTRY_VERIFY(run.finished);
        // The shot runs after one 5000 ms wait and then ends, with no other wait on any path.
        QCOMPARE(run.waits, QList<int>{5000});
        if (!captured) {
            QCOMPARE(run.lines, QStringList{"SHOT-TEST capture returned nil"});
            return;
        }
        QCOMPARE(run.lines.size(), 2);
        // Device-independent pixels, truncated.
        QCOMPARE(run.lines[0], QStringLiteral("SHOT-TEST image=1280x800 url=%1")
                                   .arg(withFile ? "/run/x/Quillbin-Feedback.png" : "nil"));
        if (writable) {
            // The reported byte count must equal the size of the file on disk.
            QCOMPARE(run.lines[1], QStringLiteral("SHOT-TEST saved %1 bytes=%2").arg(shot).arg(QFileInfo(shot).size()));
            // The saved image keeps the full pixel size, not the device-independent one printed
            // above.
            QVERIFY(QImage(shot).size() == QSize(2561, 1601));
        } else {
            QCOMPARE(run.lines[1], QStringLiteral("SHOT-TEST save failed %1: No such file or directory").arg(shot));
        }
    }

    // "dISPLAY" has to match "Display Faces" regardless of case. "Other" is added first, so the
    // match is the second source, which shows the choice goes by name, not by position. The
    // designer holds a quote and a newline to exercise escaping in the filter line.
    void scopeSelectsAFolder()
    {
        MainWindowFixture f;
        const QString folder = f.folder("Display Faces");
        FontRecord alpha = MainWindowFixture::madeUpFace("Alpha", "Regular", folder + "/a.ttf");
        FontRecord beta = MainWindowFixture::madeUpFace("Beta", "Regular", folder + "/b.ttf");
        alpha.designer = beta.designer = QStringLiteral("A \"B\"\nC");
        f.serve(folder, {alpha, beta});
        f.start();
        f.library->addSource(f.folder("Other"));
        f.library->addSource(folder);
        // Scans must finish before the check starts, so the scope check has nothing to wait for.
        QVERIFY(f.settled());
        QTRY_COMPARE(f.library->allFamilies().size(), 2);
        f.library->setSelection(SidebarSelection::all());
        f.library->setFilterStyle(StyleClass::uncategorized);
        f.library->setFilterDesigner(QStringLiteral("A \"B\"\nC"));
        f.library->setSearchText(QStringLiteral("a"));
        Run run;
        DiagnosticHooks hooks(*f.library, {std::nullopt, QStringLiteral("dISPLAY")}, fakeActions(run, std::nullopt, {}));
        hooks.start();
        QTRY_VERIFY(run.finished);
        // Settled at once: only the 3 s before the report.
        QCOMPARE(run.waits, QList<int>{3000});
        QCOMPARE(f.library->selection(), SidebarSelection::source(f.library->sources().at(1).id));
        QCOMPARE(run.lines.size(), 2);
        // Only the prefix is checked here. The visible count follows it and is not pinned.
        QVERIFY2(run.lines[0].startsWith("SCOPE-TEST source=Display Faces badge=2 visible="), qPrintable(run.lines[0]));
        // Filters set before start() are still in place when the report is printed, so the report
        // shows them.
        QCOMPARE(run.lines[1], QStringLiteral("SCOPE-TEST filters script=nil style=Optional(Fontlark.StyleClass.uncategorized) "
                                              "designer=Optional(\"A \\\"B\\\"\\nC\") license=nil substyle=nil search=a"));
    }

    void scopeFallsBackToInstalled_data()
    {
        QTest::addColumn<QString>("value");
        // With no folder matching, the check selects the installed fonts instead.
        QTest::newRow("no folder matches") << "zzz";
        // An empty value is in every name, yet matches none.
        QTest::newRow("empty") << "";
    }

    void scopeFallsBackToInstalled()
    {
        QFETCH(QString, value);
        MainWindowFixture f;
        f.serve(f.installed, {MainWindowFixture::madeUpFace("Inst", "Regular", f.installed + "/i.ttf")});
        // The installed fonts' scan is held until the check has waited a few rounds.
        f.backend->gatedRoots.insert(f.installed);
        // With the gate closed the installed scan cannot finish, so the check keeps waiting and
        // cannot end early.
        f.backend->gateOpen = false;
        f.start();
        f.library->addSource(f.folder("Mine"));
        f.library->setSelection(SidebarSelection::all());
        Run run;
        DiagnosticHooks::Actions actions = fakeActions(run, std::nullopt, {});
        actions.wait = [&run](int ms, std::function<void()> then) {
            run.waits.append(ms);
            // Only 2000 ms waits get a real 20 ms delay. Every other wait continues on the next
            // pass.
            QTimer::singleShot(ms == 2000 ? 20 : 0, std::move(then));
        };
        DiagnosticHooks hooks(*f.library, {std::nullopt, value}, actions);
        hooks.start();
        // At least two waits must pass while the gate is closed, with no ending yet. After that
        // the gate is opened and the check may finish.
        QTRY_VERIFY(run.waits.size() >= 2);
        QVERIFY(!run.finished);
        f.backend->gateOpen = true;
        QTRY_VERIFY_WITH_TIMEOUT(run.finished, 15000);
        QCOMPARE(run.waits.last(), 3000);
        QCOMPARE(f.library->selection(), SidebarSelection::builtIn(BuiltInLibrary::installed));
        QCOMPARE(run.lines.size(), 4);
        QCOMPARE(run.lines[0], QStringLiteral("SCOPE-TEST installedFamilies=1"));
        QCOMPARE(run.lines[1], QStringLiteral("SCOPE-TEST visible=1"));
        // Each entry in the list is followed by a space, including the last one.
        QCOMPARE(run.lines[2], QStringLiteral("SCOPE-TEST styles: Uncategorized:1 "));
        // Families without tags count as "Uncategorized" in the library's list.
        QCOMPARE(run.lines[3], QStringLiteral("SCOPE-TEST substyles: Uncategorized:1 "));
    }

    // If neither value is present, start() does nothing. The 20 ms pause gives any deferred
    // continuation the chance to run, proving no wait, line or ending happened.
    void nothingWithoutVariables()
    {
        MainWindowFixture f;
        f.start();
        Run run;
        DiagnosticHooks hooks(*f.library, {}, fakeActions(run, std::nullopt, {}));
        hooks.start();
        QTest::qWait(20);
        QVERIFY(run.waits.isEmpty() && run.lines.isEmpty() && !run.finished);
    }
};

// The moc include is needed because a class marked Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestDiagnosticHooks)
#include "TestDiagnosticHooks.moc"
