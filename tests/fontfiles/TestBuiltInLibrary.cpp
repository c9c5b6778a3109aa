// The built-in font locations and whether they can be shown.
#include "fontfiles/BuiltInLibrary.h"

#include "platform/DataPaths.h"

#include <QDir>
#include <QTest>

class TestBuiltInLibrary : public QObject
{
    Q_OBJECT

private slots:
    void casesAndRoots()
    {
        QStringList names;
        for (BuiltInLibrary l : BuiltInLibrary::allCases()) {
            names.append(l.rawValue());
            QVERIFY(BuiltInLibrary::fromRawValue(l.id()) == l);
        }
        QCOMPARE(names, (QStringList{"system", "installed", "quillbin"}));
        QVERIFY(!BuiltInLibrary::fromRawValue("System").has_value());

        const QString home = QDir::homePath();
        QCOMPARE(BuiltInLibrary(BuiltInLibrary::system).roots(), QStringList{"/usr/share/fonts"});
        QCOMPARE(BuiltInLibrary(BuiltInLibrary::installed).roots(),
                 (QStringList{qEnvironmentVariable("XDG_DATA_HOME") + "/fonts", "/usr/local/share/fonts"}));
        // The collection is in the data folder, which follows XDG_DATA_HOME
        // (the test's is not under its home).
        QVERIFY(!DataPaths::isUnder(qEnvironmentVariable("XDG_DATA_HOME"), home));
        QCOMPARE(BuiltInLibrary(BuiltInLibrary::quillbin).roots(),
                 QStringList{qEnvironmentVariable("XDG_DATA_HOME") + "/Fontlark/collection"});
    }

    void existsOnDisk()
    {
        // The test's home is empty: no installed fonts, no collection.
        QVERIFY(!QDir(QDir::homePath() + "/.local/share/fonts").exists());
        QVERIFY(BuiltInLibrary(BuiltInLibrary::installed).existsOnDisk());
        QVERIFY(BuiltInLibrary(BuiltInLibrary::system).existsOnDisk());

        const BuiltInLibrary collection = BuiltInLibrary::quillbin;
        QVERIFY(!collection.existsOnDisk());
        QVERIFY(QDir().mkpath(collection.roots().first()));
        QVERIFY(collection.existsOnDisk());
        QVERIFY(QDir(collection.roots().first()).removeRecursively());
        QVERIFY(!collection.existsOnDisk());
    }
};

QTEST_GUILESS_MAIN(TestBuiltInLibrary)
#include "TestBuiltInLibrary.moc"
