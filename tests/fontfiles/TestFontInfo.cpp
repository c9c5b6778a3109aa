// The About rows of a face: twelve names in order, blank ones left out,
// present ones untrimmed, then format and path; nothing at all for a face
// that cannot be opened; names read off the main thread.
#include "fontfiles/FontInfo.h"

#include "TestSupport.h"
#include "fontfiles/FontRecord.h"
#include "platform/Tasks.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

// Collects the row labels in their order, so one comparison checks which rows exist and where they
// stand; a label that appears twice would be listed twice.
QStringList labels(const FontInfo &info)
{
    QStringList result;
    for (const FontInfo::Entry &e : info.entries)
        result << e.label;
    return result;
}

QString value(const FontInfo &info, const QString &label)
{
    for (const FontInfo::Entry &e : info.entries)
        if (e.label == label)
            return e.value;
    return QStringLiteral("<none>");
}

} // namespace

class TestFontInfo : public QObject
{
    Q_OBJECT

private slots:
    // The fixture carries all twelve names, so all fourteen labels appear: the twelve names in a
    // fixed order, then Format and File as the last two.
    void everyNameInOrder()
    {
        const QString path = TestSupport::fixture("Sans-Regular-OFL.ttf");
        const FontInfo info = FontInfo::read(TestSupport::faceRecord(path));
        QCOMPARE(labels(info), (QStringList {"Full name", "PostScript name", "Version", "Designer", "Foundry",
                                             "Designer URL", "Foundry URL", "Copyright", "Trademark", "License",
                                             "License URL", "Description", "Format", "File"}));
        QCOMPARE(value(info, "Full name"), QStringLiteral("Fixture Sans Regular"));
        QCOMPARE(value(info, "PostScript name"), QStringLiteral("FixtureSans-Regular"));
        // Shown as stored.
        QCOMPARE(value(info, "Designer"), QStringLiteral("  Ada Lindqvist \n"));
        // Trailing blank lines in the description are kept, as the designer's spaces and newline
        // are.
        QVERIFY(value(info, "Description").endsWith(QStringLiteral("\n\n")));
        QCOMPARE(value(info, "Format"), QStringLiteral("TTF"));
        // The File row repeats the path exactly as it was handed to the record.
        QCOMPARE(value(info, "File"), path);
    }

    // Each row lists the expected rows as label=value in order, leaving out File, which rows()
    // appends because its value depends on where the fixture lies.
    void rows_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("face");
        QTest::addColumn<QStringList>("expected"); // label=value

        // Only the names the file actually holds become rows: four rows here, then File.
        QTest::newRow("blank designer and missing names give no rows")
            << "Info-blank-designer.ttf" << 0
            << QStringList {"Full name=Info Sparse Regular", "PostScript name=InfoSparse-Regular",
                            "Version=Version 1.000", "Format=TTF"};
        // Face index 2 selects a named instance of a variable font, and its full and PostScript
        // names are its own rather than those of the default instance.
        QTest::newRow("named instance answers for itself")
            << "Var-wght-wdth.ttf" << 2
            << QStringList {"Full name=Fixture Var Bold", "PostScript name=FixtureVar-Bold",
                            "Version=Version 1.000", "Format=TTF"};
        // Face index 1 is the second face of the collection; Format is TTC, not TTF.
        QTest::newRow("second face of a collection")
            << "Collection-3faces.ttc" << 1
            << QStringList {"Full name=Fixture Trio Bold", "PostScript name=FixtureTrio-Bold",
                            "Version=Version 1.000", "Format=TTC"};
        // All twelve names are read out of the compressed format, with the same untrimmed Designer
        // value as the TTF.
        QTest::newRow("WOFF2") << "Sans-Regular-OFL.woff2" << 0
                               << QStringList {"Full name=Fixture Sans Regular", "PostScript name=FixtureSans-Regular",
                                               "Version=Version 1.000", "Designer=  Ada Lindqvist \n",
                                               "Foundry=Fixture Foundry", "Designer URL=https://designer.example.org",
                                               "Foundry URL=https://foundry.example.org",
                                               "Copyright=Copyright 2020 The Fixture Project Authors",
                                               "Trademark=Fixture is a trademark of Nobody.",
                                               "License=" + QStringLiteral("This Font Software is licensed under the SIL "
                                                                           "Open Font License, Version 1.1. This license is "
                                                                           "available with a FAQ at: https://openfontlicense.org"),
                                               "License URL=https://openfontlicense.org",
                                               "Description=A plain face for reading tests.\n\n", "Format=WOFF2"};
    }

    // Joins each row into "label=value" so that one comparison checks labels, values and order
    // together. For example, the first row expects its four strings followed by "File=" plus the
    // fixture path.
    void rows()
    {
        QFETCH(QString, file);
        QFETCH(int, face);
        QFETCH(QStringList, expected);
        const QString path = TestSupport::fixture(file);
        QStringList actual;
        for (const FontInfo::Entry &e : FontInfo::read(TestSupport::faceRecord(path, face)).entries)
            actual << e.label + "=" + e.value;
        QCOMPARE(actual, expected + QStringList {"File=" + path});
    }

    void fileWithoutExtension()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("FixtureSans");
        QVERIFY(QFile::copy(TestSupport::fixture("Sans-Regular-OFL.ttf"), path));
        const FontInfo info = FontInfo::read(TestSupport::faceRecord(path));
        QCOMPARE(value(info, "Format"), QString());
        QCOMPARE(value(info, "File"), path);
    }

    // Two ways a face cannot be opened give no rows at all, not even Format or File. The first is
    // an existing file asked for a PostScript name that none of its faces has; the id is rebuilt
    // with makeId so the record stays consistent with its new name. The second is a path that does
    // not exist.
    void faceThatCannotBeOpenedHasNoRows()
    {
        FontRecord stranger = TestSupport::faceRecord(TestSupport::fixture("Sans-Italic-Ubuntu.otf"));
        stranger.postScriptName = QStringLiteral("FixtureSans-Black");
        stranger.id = FontRecord::makeId(stranger.url, stranger.postScriptName);
        QVERIFY(FontInfo::read(stranger).entries.isEmpty());
        QVERIFY(FontInfo::read(TestSupport::faceRecord("/nonexistent/Font.ttf")).entries.isEmpty());
    }

    void readOffTheMainThread()
    {
        // Many pool threads read the names of one face at once.
        const FontRecord record = TestSupport::faceRecord(TestSupport::fixture("Sans-Regular-OFL.ttf"));
        // The main-thread result is the reference that every concurrent read must equal.
        const FontInfo expected = FontInfo::read(record);
        // Only the count of sixteen matters; the element values are ignored by the lambda.
        QList<int> runs(16);
        QFuture<FontInfo> future = QtConcurrent::mapped(runs, [&](int) { return FontInfo::read(record); });
        // QTRY_VERIFY_WITH_TIMEOUT keeps processing events while it polls, for up to
        // TestSupport::waitMs.
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), TestSupport::waitMs);
        for (const FontInfo &info : future.results())
            QCOMPARE(info, expected);

        QObject context;
        FontInfo delivered;
        bool done = false;
        // The overload with a context object reads in the background and calls back on the
        // application's main thread, as the check inside the callback asserts.
        FontInfo::read(record, &context, [&](FontInfo info) {
            QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
            delivered = info;
            done = true;
        });
        // The callback is queued, so the event loop has to run before done can become true.
        QTRY_VERIFY_WITH_TIMEOUT(done, TestSupport::waitMs);
        QCOMPARE(delivered, expected);
    }

    // Eight reads are queued with the view as their context, and the view is deleted before any of
    // them can deliver.
    void readInFlightAtExit()
    {
        // The application waits for the pool as it quits, its event loop
        // stopped, perhaps after the view that asked is gone: the read ends
        // without the main thread, and nothing reaches the view.
        const FontRecord record = TestSupport::faceRecord(TestSupport::fixture("Sans-Regular-OFL.ttf"));
        auto *view = new QObject;
        bool delivered = false;
        for (int i = 0; i < 8; ++i)
            FontInfo::read(record, view, [&](FontInfo) { delivered = true; });
        delete view;
        // waitForDone returns false if the pool is still busy after 10000 ms; the result is
        // checked only after processEvents, so that anything queued during the wait has had its
        // chance to reach the view.
        const bool ended = Tasks::pool()->waitForDone(10000);
        QCoreApplication::processEvents();
        QVERIFY(ended);
        QVERIFY(!delivered);
    }

    // Uses a font installed on the system and is skipped when the file is absent. Only the start
    // of the version string is pinned, since the exact version depends on the installed package.
    void realFont()
    {
        const QString path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        if (!QFile::exists(path))
            QSKIP("font package not installed (scripts/setup.sh installs it)");
        const FontInfo info = FontInfo::read(TestSupport::faceRecord(path));
        QCOMPARE(value(info, "Full name"), QStringLiteral("DejaVu Sans"));
        QCOMPARE(value(info, "PostScript name"), QStringLiteral("DejaVuSans"));
        QVERIFY(value(info, "Version").startsWith(QStringLiteral("Version 2.")));
        // mid(size - 2) takes the last two labels, so Format and File must close the list whatever
        // names the real font holds.
        QCOMPARE(labels(info).mid(labels(info).size() - 2), (QStringList {"Format", "File"}));
    }
};

// A GUI application, as the program is: fontconfig's configuration then
// gets released at exit by Qt's font database, otherwise LeakSanitizer
// reports what fontconfig still holds.
QTEST_MAIN(TestFontInfo)
#include "TestFontInfo.moc"
