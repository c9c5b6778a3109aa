// Revealing files: the folders the fallback opens, and the fallback itself
// when there is no session bus to ask a file manager on.
#include "platform/FileRevealer.h"

#include "TestSupport.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QTest>
#include <QUrl>

class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class TestFileRevealer : public QObject
{
    Q_OBJECT

private slots:
    void parentFolders_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("none") << QStringList{} << QStringList{};
        QTest::newRow("siblings once") << QStringList{"/a/x.ttf", "/a/y.ttf", "/b/z.ttf"} << QStringList{"/a", "/b"};
        QTest::newRow("a folder is shown in its parent") << QStringList{"/home/ann/Fonts"} << QStringList{"/home/ann"};
        QTest::newRow("at most five")
            << QStringList{"/1/f", "/2/f", "/3/f", "/4/f", "/5/f", "/6/f", "/7/f"} << QStringList{"/1", "/2", "/3", "/4", "/5"};
    }

    void parentFolders()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, folders);
        QCOMPARE(FileRevealer::parentFolders(paths), folders);
    }

    void withoutABusOpensTheFolders()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        FileRevealer::shared().reveal({QStringLiteral("/fonts/a b/One.ttf"), QStringLiteral("/fonts/a b/Two.ttf"),
                                       QStringLiteral("/other/Three.otf")});
        QTRY_COMPARE_WITH_TIMEOUT(catcher.opened,
                                  (QList<QUrl>{QUrl::fromLocalFile("/fonts/a b"), QUrl::fromLocalFile("/other")}),
                                  TestSupport::waitMs);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    // A folder's contents: the folder itself is opened, not its parent.
    void showFoldersWithoutABusOpensThem()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        FileRevealer::shared().showFolders({QStringLiteral("/fonts/a b"), QStringLiteral("/other")});
        QTRY_COMPARE_WITH_TIMEOUT(catcher.opened,
                                  (QList<QUrl>{QUrl::fromLocalFile("/fonts/a b"), QUrl::fromLocalFile("/other")}),
                                  TestSupport::waitMs);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void sharedCanBeReplaced()
    {
        struct Fake : FileRevealer
        {
            QStringList *seen;
            explicit Fake(QStringList *s) : seen(s) {}
            void reveal(const QStringList &paths) override { *seen += paths; }
        };
        QStringList seen;
        FileRevealer &before = FileRevealer::shared();
        FileRevealer::installShared(std::make_unique<Fake>(&seen));
        FileRevealer::shared().reveal({QStringLiteral("/x")});
        QCOMPARE(seen, QStringList{"/x"});
        QVERIFY(&before != &FileRevealer::shared());
    }
};

int main(int argc, char **argv)
{
    // No session bus: the revealer falls back at once.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QGuiApplication app(argc, argv);
    TestFileRevealer test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestFileRevealer.moc"
