// Every file the application keeps in its data folder, found to be a
// symbolic link: the next write replaces the link with the file and never
// writes through it, whatever the link leads to.
#include "fontfiles/ActivationStore.h"
#include "fontfiles/AppFiles.h"
#include "fontfiles/FontCache.h"
#include "library/SidebarStore.h"
#include "library/SourceStore.h"
#include "platform/UserDefaults.h"
#include "preferences/DataPorter.h"
#include "styles/MeasuredSubstyleStore.h"
#include "styles/UserSubstyleStore.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

struct Store
{
    QString fileName;
    // What the store reads as a whole, undamaged file.
    QByteArray intact;
    std::function<void(const QString &dataFolder)> write;
};

QList<std::pair<QString, Store>> stores()
{
    return {
        {QStringLiteral("metadata cache"),
         {FontCache::fileName(), "{}",
          [](const QString &folder) {
              FontCache cache(folder, std::chrono::milliseconds(1));
              cache.commit({{QStringLiteral("/fonts/a.ttf"), CachedFile{}}}, {}, false);
              // The write is delayed; the test waits for it.
              QTRY_VERIFY(QFileInfo(folder + QLatin1Char('/') + FontCache::fileName()).isFile()
                          && !QFileInfo(folder + QLatin1Char('/') + FontCache::fileName()).isSymLink());
          }}},
        {QStringLiteral("folder list"),
         {SourceStore::fileName, "[]", [](const QString &) { SourceStore::save({FontSource::make(QStringLiteral("/tmp"))}); }}},
        {QStringLiteral("smart collections"),
         {SidebarStore::collectionsFile, "[]", [](const QString &) { SidebarStore::write(QList<SmartCollection>{}); }}},
        {QStringLiteral("languages"),
         {SidebarStore::languagesFile, "[]", [](const QString &) { SidebarStore::write(QList<Script>{Script::greek}); }}},
        {QStringLiteral("activation list"),
         {QStringLiteral("activated.json"), "[]",
          [](const QString &) { ActivationStore().change({}, {QStringLiteral("/fonts/a.ttf")}, {}); }}},
        {QStringLiteral("substyle corrections"),
         {QStringLiteral("user-substyles.json"), "{}", [](const QString &folder) { UserSubstyleStore::save({}, folder); }}},
        {QStringLiteral("measured substyles"),
         {QFileInfo(MeasuredSubstyleStore::file()).fileName(), "{}",
          [](const QString &folder) { MeasuredSubstyleStore::save({}, folder); }}},
        {QStringLiteral("imported folder list"),
         {SourceStore::fileName, "[]",
          [](const QString &folder) {
              const auto defaults = UserDefaults::inMemory();
              QVERIFY(DataPorter::importBytes(R"({"sources": ["/tmp"]})", *defaults, folder).ok());
          }}},
    };
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestStoreLinks : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        UserDefaults::installStandard(UserDefaults::inMemory());
        TestSupport::clearAppFiles();
        QVERIFY(QDir().mkpath(AppFiles::directory()));
    }

    void writeReplacesTheLink_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("link");
        for (const auto &[name, store] : stores()) {
            for (const char *link : {"file", "dangling", "folder"})
                QTest::addRow("%s, link to %s", qPrintable(name), link) << name << QString::fromLatin1(link);
        }
    }

    void writeReplacesTheLink()
    {
        QFETCH(QString, store);
        QFETCH(QString, link);
        Store chosen;
        for (const auto &[name, candidate] : stores())
            if (name == store)
                chosen = candidate;

        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("target"));
        if (link == QLatin1String("file")) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A file the store would read as its own, so nothing is set aside.
            file.write(chosen.intact);
        } else if (link == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(target));
        }
        const QString folder = AppFiles::directory();
        const QString path = folder + QLatin1Char('/') + chosen.fileName;
        QVERIFY(QFile::link(target, path));

        chosen.write(folder);
        if (QTest::currentTestFailed())
            return;

        QVERIFY2(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink(), "the link must give way to the file");
        const QStringList expected = link == QLatin1String("dangling") ? QStringList() : QStringList{"target"};
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), expected);
        if (link == QLatin1String("file"))
            QCOMPARE(fileBytes(target), chosen.intact);
        if (link == QLatin1String("folder"))
            QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
};

QTEST_GUILESS_MAIN(TestStoreLinks)
#include "TestStoreLinks.moc"
