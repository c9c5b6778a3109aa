// The folders kept from a drop: local folders in drop order; files, other
// schemes and hosts, dangling links and names that are not UTF-8 left out.
#include "platform/DroppedFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestDroppedFolders : public QObject
{
    Q_OBJECT

private slots:
    void keepsLocalFoldersInOrder()
    {
        QTemporaryDir root;
        const auto path = [&root](const char *name) { return root.filePath(QString::fromUtf8(name)); };
        QVERIFY(QDir().mkpath(path("B Fonts")));
        QVERIFY(QDir().mkpath(path("A & <b>")));
        QFile file(path("One.ttf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::link(path("B Fonts"), path("link to B")));
        QVERIFY(QFile::link(path("gone"), path("dangling")));

        QUrl remote(QStringLiteral("file://otherhost") + path("B Fonts"));
        QUrl localhost(QStringLiteral("file://localhost") + path("A & <b>"));
        // A folder name in Latin-1: its bytes cannot be spelt back in UTF-8.
        QUrl latin1 = QUrl::fromEncoded(QByteArray("file://") + QUrl::toPercentEncoding(root.path(), "/")
                                        + QByteArray("/caf%E9"));
        const QList<QUrl> urls{QUrl::fromLocalFile(path("B Fonts")),
                               QUrl::fromLocalFile(path("One.ttf")),
                               QUrl(QStringLiteral("sftp://host/home/u/Fonts")),
                               QUrl(QStringLiteral("https://example.org/fonts/")),
                               remote,
                               QUrl::fromLocalFile(path("dangling")),
                               QUrl::fromLocalFile(path("missing")),
                               latin1,
                               localhost,
                               QUrl::fromLocalFile(path("link to B")),
                               QUrl::fromLocalFile(QStringLiteral("/"))};
        QCOMPARE(DroppedFolders::from(urls),
                 (QStringList{path("B Fonts"), path("A & <b>"), path("link to B"), QStringLiteral("/")}));
    }
};

QTEST_GUILESS_MAIN(TestDroppedFolders)
#include "TestDroppedFolders.moc"
