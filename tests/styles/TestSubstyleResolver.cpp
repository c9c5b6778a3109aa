// The substyle resolver and its two stores: what tags() shows, how the
// user's corrections combine with catalogue and measurement, background
// batches (scheduling, merging late, pruning) and what survives a restart.
// Measuring is replaced by a function of the test, so the batches are fast
// and can be held back.
#include "styles/SubstyleResolver.h"

#include "TestSupport.h"
#include "fontfiles/AppFiles.h"
#include "platform/StoreProblems.h"
#include "styles/MeasuredSubstyleStore.h"
#include "styles/UserSubstyleStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using Tags = QSet<QString>;

namespace {

constexpr quint32 kWdth = (quint32('w') << 24) | (quint32('d') << 16) | (quint32('t') << 8) | quint32('h');

FontRecord face(const QString &family, const QString &style, const QString &file = {})
{
    FontRecord record;
    record.familyName = family;
    record.styleName = style;
    record.postScriptName = QString(family + QLatin1Char('-') + style).remove(QLatin1Char(' '));
    record.url = file.isEmpty() ? QStringLiteral("/fonts/%1.ttf").arg(record.postScriptName) : file;
    record.id = FontRecord::makeId(record.url, record.postScriptName);
    return record;
}

FontFamily family(const QList<FontRecord> &faces)
{
    FontFamily f;
    f.faces = faces;
    f.name = faces.first().familyName;
    f.id = faces.first().familyKey();
    return f;
}

FontFamily family(const QString &name, const QStringList &styles = {QStringLiteral("Regular")})
{
    QList<FontRecord> faces;
    for (const QString &style : styles)
        faces.append(face(name, style));
    return family(faces);
}

VariationAxis widthAxis(double minimum, double maximum)
{
    VariationAxis axis;
    axis.identifier = kWdth;
    axis.name = QStringLiteral("Width");
    axis.minimum = minimum;
    axis.maximum = maximum;
    axis.defaultValue = 100;
    return axis;
}

MeasuredSubstyleStore::Entry verdict(const FontFamily &f, const QStringList &tags)
{
    return {f.representative().id, f.name, tags};
}

// A measuring function that answers from a table (by family name) and can
// be held back until the test lets it go on.
struct FakeMeasure
{
    std::shared_ptr<QHash<QString, Tags>> answers = std::make_shared<QHash<QString, Tags>>();
    std::shared_ptr<std::atomic<int>> entered = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<QSemaphore> gate; // when set, each call takes one permit first
    std::shared_ptr<QMutex> mutex = std::make_shared<QMutex>();
    std::shared_ptr<QList<QString>> heaviest = std::make_shared<QList<QString>>();

    SubstyleResolver::MeasureFunction function() const
    {
        return [*this](const FontRecord &representative, const FontRecord &heavy) {
            ++*entered;
            if (gate)
                gate->acquire();
            ++*calls;
            QMutexLocker lock(mutex.get());
            heaviest->append(heavy.id);
            return answers->value(representative.familyName);
        };
    }
};

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class TestSubstyleResolver : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder;

    // Runs the given families through a batch and waits for its merge.
    static void measureNow(SubstyleResolver &resolver, const QList<FontFamily> &families)
    {
        QSignalSpy merged(&resolver, &SubstyleResolver::tagsChanged);
        resolver.schedule(families);
        QVERIFY(resolver.inFlightCount() > 0);
        QVERIFY(merged.wait(TestSupport::waitMs));
        QCOMPARE(resolver.inFlightCount(), 0);
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.path() + QStringLiteral("/data-") + QString::fromLatin1(QTest::currentTestFunction())
                   + QString::fromLatin1(QTest::currentDataTag());
        QDir(m_folder).removeRecursively();
    }

    void cleanup() { MeasuredSubstyleStore::waitForPendingWrites(); }

    void tagsCombineCatalogueMeasurementWidthAndPitch_data()
    {
        QTest::addColumn<FontFamily>("fam");
        QTest::addColumn<QStringList>("measured"); // stored verdict for the current representative
        QTest::addColumn<Tags>("expected");

        QTest::newRow("measured only") << family(u"Quillmark Sans"_qs) << QStringList{u"Geometric"_qs}
                                       << Tags{u"Geometric"_qs};
        // "Alegreya" is catalogued: an old verdict is never shown for it.
        QTest::newRow("catalogue beats verdict") << family(u"Alegreya"_qs) << QStringList{u"Geometric"_qs}
                                                 << Tags{u"Old Style"_qs};
        QTest::newRow("nothing known") << family(u"Quillmark Plain"_qs) << QStringList() << Tags();

        FontFamily variable = family(u"Quillmark Var"_qs);
        variable.faces[0].axes = {widthAxis(75, 125)};
        QTest::newRow("wdth 75-125") << variable << QStringList() << Tags{u"Condensed"_qs, u"Extended"_qs};
        variable.faces[0].axes = {widthAxis(100, 125)};
        QTest::newRow("wdth from exactly 100") << variable << QStringList() << Tags{u"Extended"_qs};
        variable.faces[0].axes = {widthAxis(100, 100.5)};
        variable.faces[0].axes.prepend(VariationAxis{});
        QTest::newRow("first wdth axis counts") << variable << QStringList() << Tags{u"Extended"_qs};

        QTest::newRow("style names")
            << family(u"Quillmark Text"_qs, {u"Regular"_qs, u"SemiCondensed Bold"_qs, u"Ultra-Expanded"_qs})
            << QStringList() << Tags{u"Condensed"_qs, u"Extended"_qs};
        QTest::newRow("narrow, compressed, compact, wide")
            << family(u"Quillmark Mix"_qs, {u"Narrow"_qs, u"Compact"_qs, u"Wide"_qs}) << QStringList{u"Sans"_qs}
            << Tags{u"Sans"_qs, u"Condensed"_qs, u"Extended"_qs};

        FontFamily mixed = family(u"Quillmark Code"_qs, {u"Regular"_qs, u"Bold"_qs});
        mixed.faces[1].isFixedPitch = true;
        QTest::newRow("one fixed-pitch face") << mixed << QStringList{u"Neo-Grotesque"_qs}
                                              << Tags{u"Neo-Grotesque"_qs, u"Mono"_qs};
    }

    void tagsCombineCatalogueMeasurementWidthAndPitch()
    {
        QFETCH(FontFamily, fam);
        QFETCH(QStringList, measured);
        QFETCH(Tags, expected);
        if (!measured.isEmpty())
            MeasuredSubstyleStore::save({{fam.id, verdict(fam, measured)}}, m_folder);
        SubstyleResolver resolver(m_folder);
        QCOMPARE(resolver.tags(fam), expected);
    }

    // A verdict measured for another representative (the family changed
    // since) is kept but not shown, and the family is measured again.
    void staleVerdictIsIgnoredAndMeasuredAgain()
    {
        const FontFamily fam = family(u"Quillmark Sans"_qs);
        MeasuredSubstyleStore::save({{fam.id, {u"/old/file.ttf#Old"_qs, fam.name, {u"Humanist"_qs}}}}, m_folder);
        SubstyleResolver resolver(m_folder);
        FakeMeasure fake;
        fake.answers->insert(fam.name, {u"Geometric"_qs});
        resolver.setMeasureFunction(fake.function());
        QCOMPARE(resolver.tags(fam), Tags());
        measureNow(resolver, {fam});
        QCOMPARE(resolver.tags(fam), Tags{u"Geometric"_qs});
        resolver.schedule({fam});
        QCOMPARE(resolver.inFlightCount(), 0);
    }

    void scheduleSkipsCataloguedInFlightAndMeasured()
    {
        SubstyleResolver resolver(m_folder);
        FakeMeasure fake;
        fake.gate = std::make_shared<QSemaphore>(0);
        resolver.setMeasureFunction(fake.function());
        const FontFamily a = family(u"Quillmark A"_qs);
        const FontFamily b = family(u"Quillmark B"_qs);
        const FontFamily catalogued = family(u"Alegreya"_qs);

        QSignalSpy merged(&resolver, &SubstyleResolver::tagsChanged);
        int verdicts = 0;
        resolver.setOnVerdicts([&verdicts](SubstyleResolver::Change) { ++verdicts; });
        resolver.schedule({a, catalogued, a});
        QCOMPARE(resolver.inFlightCount(), 1);
        // Asked again while the first batch runs: only the new family goes.
        resolver.schedule({a, b});
        QCOMPARE(resolver.inFlightCount(), 2);
        fake.gate->release(2);
        QTRY_COMPARE(resolver.inFlightCount(), 0);
        QCOMPARE(fake.calls->load(), 2);
        QCOMPARE(merged.size(), 2); // one merge per batch
        QCOMPARE(verdicts, 2);      // and the library hears of each

        resolver.schedule({a, b, catalogued});
        QCOMPARE(resolver.inFlightCount(), 0);
    }

    void heaviestFaceIsTheFirstOfTheLargestWeight()
    {
        SubstyleResolver resolver(m_folder);
        FakeMeasure fake;
        resolver.setMeasureFunction(fake.function());
        FontFamily fam = family(u"Quillmark Weights"_qs, {u"Regular"_qs, u"Bold"_qs, u"Heavy"_qs, u"Light"_qs});
        fam.faces[1].weight = 0.4;
        fam.faces[2].weight = 0.4;
        fam.faces[3].weight = -0.4;
        measureNow(resolver, {fam});
        QCOMPARE(*fake.heaviest, QList<QString>{fam.faces[1].id});
    }

    // The user's corrections are applied last and win over everything.
    void togglesCorrectWhatIsShown()
    {
        const FontFamily catalogued = family(u"Alegreya"_qs);
        FontFamily fixed = family(u"Quillmark Mono"_qs);
        fixed.faces[0].isFixedPitch = true;
        SubstyleResolver resolver(m_folder);
        QSignalSpy overridesChanged(&resolver, &SubstyleResolver::overridesChanged);
        int verdicts = 0;
        resolver.setOnVerdicts([&verdicts](SubstyleResolver::Change) { ++verdicts; });

        resolver.userToggle(u"Old Style"_qs, catalogued);
        QCOMPARE(resolver.tags(catalogued), Tags());
        QCOMPARE(resolver.overrides().value(u"alegreya"_qs).removed, Tags{u"Old Style"_qs});
        resolver.userToggle(u"Old Style"_qs, catalogued);
        QCOMPARE(resolver.tags(catalogued), Tags{u"Old Style"_qs});
        QVERIFY(!resolver.overrides().contains(u"alegreya"_qs)); // empty again: deleted

        resolver.userToggle(u"Rounded"_qs, catalogued);
        QCOMPARE(resolver.tags(catalogued), (Tags{u"Old Style"_qs, u"Rounded"_qs}));
        QCOMPARE(resolver.overrides().value(u"alegreya"_qs).added, Tags{u"Rounded"_qs});

        resolver.userToggle(u"Mono"_qs, fixed);
        QCOMPARE(resolver.tags(fixed), Tags());

        QCOMPARE(overridesChanged.size(), 4);
        QCOMPARE(verdicts, 4);
        // Two families of one name (static and variable) share the correction.
        FontFamily variable = catalogued;
        variable.id = FontRecord::familyKey(variable.name, true);
        QCOMPARE(resolver.tags(variable), (Tags{u"Old Style"_qs, u"Rounded"_qs}));
    }

    // A tag the user added that measurement later found as well must go
    // when switched off; a tag the user removed that measurement no longer
    // finds must come back when switched on.
    void toggleAlwaysFlipsWhatIsShown()
    {
        const FontFamily fam = family(u"Quillmark Sans"_qs);
        MeasuredSubstyleStore::save({{fam.id, verdict(fam, {u"Geometric"_qs})}}, m_folder);
        UserSubstyleOverride correction;
        correction.added = {u"Geometric"_qs};
        correction.removed = {u"Humanist"_qs};
        UserSubstyleStore::save({{u"quillmarksans"_qs, correction}}, m_folder);

        SubstyleResolver resolver(m_folder);
        QCOMPARE(resolver.tags(fam), Tags{u"Geometric"_qs});
        resolver.userToggle(u"Geometric"_qs, fam);
        QCOMPARE(resolver.tags(fam), Tags());
        QCOMPARE(resolver.overrides().value(u"quillmarksans"_qs).removed, (Tags{u"Geometric"_qs, u"Humanist"_qs}));
        QCOMPARE(resolver.overrides().value(u"quillmarksans"_qs).added, Tags());

        resolver.userToggle(u"Humanist"_qs, fam);
        QCOMPARE(resolver.tags(fam), Tags{u"Humanist"_qs});
        QCOMPARE(resolver.overrides().value(u"quillmarksans"_qs).added, Tags{u"Humanist"_qs});
        QCOMPARE(resolver.overrides().value(u"quillmarksans"_qs).removed, Tags{u"Geometric"_qs});
    }

    void forcedStyleClass()
    {
        const FontFamily fam = family(u"Quillmark Serif"_qs);
        SubstyleResolver resolver(m_folder);
        QCOMPARE(resolver.userStyleClass(fam), std::nullopt);
        resolver.userSetStyle(StyleClass::slab, fam);
        QCOMPARE(resolver.userStyleClass(fam), std::optional<StyleClass>(StyleClass::slab));
        const UserSubstyleOverride stored = resolver.overrides().value(u"quillmarkserif"_qs);
        QCOMPARE(stored.style, u"Slab"_qs);
        QVERIFY(stored.added.isEmpty() && stored.removed.isEmpty());
        const QJsonObject file = QJsonDocument::fromJson(fileBytes(UserSubstyleStore::file(m_folder))).object();
        QCOMPARE(file.value(u"quillmarkserif"_qs).toObject().value(u"style"_qs).toString(), u"Slab"_qs);

        resolver.userSetStyle(std::nullopt, fam);
        QCOMPARE(resolver.userStyleClass(fam), std::nullopt);
        QVERIFY(resolver.overrides().isEmpty());

        // A text that is no class label forces nothing.
        UserSubstyleOverride odd;
        odd.style = u"serif"_qs;
        UserSubstyleStore::save({{u"quillmarkserif"_qs, odd}}, m_folder);
        QCOMPARE(SubstyleResolver(m_folder).userStyleClass(fam), std::nullopt);
    }

    void namesWithoutLatinLettersKeepTheirOwnCorrections_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("key");
        QTest::newRow("CJK") << u"\u6587\u6cc9\u9a7f\u5fae\u7c73\u9ed1"_qs << u"\u601d\u6e90\u9ed1\u4f53"_qs
                             << u"\u6587\u6cc9\u9a7f\u5fae\u7c73\u9ed1"_qs;
        QTest::newRow("Cyrillic") << u"\u0413\u041e\u0420\u041e\u0414"_qs << u"\u041f\u0420\u0418\u041c\u0415\u0420"_qs
                                  << u"\u0433\u043e\u0440\u043e\u0434"_qs;
        QTest::newRow("Latin keeps its key") << u"Plain Grotesk 2"_qs << u"\u041f\u0420\u0418\u041c\u0415\u0420"_qs
                                             << u"plaingrotesk2"_qs;
    }

    void namesWithoutLatinLettersKeepTheirOwnCorrections()
    {
        QFETCH(QString, name);
        QFETCH(QString, other);
        QFETCH(QString, key);
        QCOMPARE(SubstyleResolver::overrideKey(name), key);
        SubstyleResolver resolver(m_folder);
        const FontFamily fam = family(name);
        const FontFamily unrelated = family(other);
        resolver.userToggle(u"Handwritten"_qs, fam);
        resolver.userSetStyle(StyleClass::script, fam);
        QCOMPARE(resolver.tags(fam), Tags{u"Handwritten"_qs});
        QCOMPARE(resolver.tags(unrelated), Tags());
        QCOMPARE(resolver.userStyleClass(unrelated), std::nullopt);
        QCOMPARE(resolver.overrides().keys(), QList<QString>{key});
    }

    // Measurement, corrections and forced classes survive a restart, and a
    // restarted resolver does not measure again what it has measured.
    void tagsSurviveRestart()
    {
        const FontFamily measured = family(u"Quillmark Sans"_qs);
        const FontFamily corrected = family(u"Alegreya"_qs);
        {
            SubstyleResolver resolver(m_folder);
            FakeMeasure fake;
            fake.answers->insert(measured.name, {u"Humanist"_qs, u"Display"_qs});
            resolver.setMeasureFunction(fake.function());
            measureNow(resolver, {measured, corrected});
            resolver.userToggle(u"Rounded"_qs, measured);
            resolver.userToggle(u"Old Style"_qs, corrected);
            resolver.userSetStyle(StyleClass::display, corrected);
        }
        MeasuredSubstyleStore::waitForPendingWrites();

        SubstyleResolver restarted(m_folder);
        FakeMeasure fake;
        restarted.setMeasureFunction(fake.function());
        QCOMPARE(restarted.tags(measured), (Tags{u"Humanist"_qs, u"Display"_qs, u"Rounded"_qs}));
        QCOMPARE(restarted.tags(corrected), Tags());
        QCOMPARE(restarted.userStyleClass(corrected), std::optional<StyleClass>(StyleClass::display));
        restarted.schedule({measured, corrected});
        QCOMPARE(restarted.inFlightCount(), 0);

        // Stored tags are sorted, so the file is stable.
        const QJsonObject file =
            QJsonDocument::fromJson(fileBytes(MeasuredSubstyleStore::file(m_folder))).object();
        const QJsonObject entry = file.value(measured.id).toObject();
        QCOMPARE(entry.value(u"representativeID"_qs).toString(), measured.faces[0].id);
        QCOMPARE(entry.value(u"familyName"_qs).toString(), measured.name);
        QCOMPARE(entry.value(u"tags"_qs).toVariant().toStringList(), (QStringList{u"Display"_qs, u"Humanist"_qs}));
    }

    void defaultFilesLiveInTheDataFolder()
    {
        const FontFamily fam = family(u"Quillmark Sans"_qs);
        {
            SubstyleResolver resolver;
            FakeMeasure fake;
            resolver.setMeasureFunction(fake.function());
            measureNow(resolver, {fam});
            resolver.userToggle(u"Squared"_qs, fam);
        }
        MeasuredSubstyleStore::waitForPendingWrites();
        const QString folder = AppFiles::directory();
        QVERIFY(QFile::exists(folder + u"/measured-substyles-v22.json"_qs));
        QVERIFY(QFile::exists(folder + u"/user-substyles.json"_qs));
        QCOMPARE(SubstyleResolver().tags(fam), Tags{u"Squared"_qs});
    }

    // A batch that arrives after the user corrected the family is merged in
    // full and the correction stays on top of it, in memory and on disk.
    void lateBatchNeverLosesACorrection()
    {
        const FontFamily fam = family(u"Quillmark Sans"_qs);
        SubstyleResolver resolver(m_folder);
        FakeMeasure fake;
        fake.gate = std::make_shared<QSemaphore>(0);
        fake.answers->insert(fam.name, {u"Geometric"_qs, u"Display"_qs});
        resolver.setMeasureFunction(fake.function());
        QSignalSpy merged(&resolver, &SubstyleResolver::tagsChanged);
        resolver.schedule({fam});

        resolver.userToggle(u"Rounded"_qs, fam);
        resolver.userToggle(u"Display"_qs, fam); // not shown yet: the user adds it
        QCOMPARE(resolver.tags(fam), (Tags{u"Rounded"_qs, u"Display"_qs}));
        merged.clear();

        fake.gate->release();
        QVERIFY(merged.wait(TestSupport::waitMs));
        QCOMPARE(resolver.tags(fam), (Tags{u"Geometric"_qs, u"Display"_qs, u"Rounded"_qs}));
        // Switching "Display" off now hides it although it is both added and measured.
        resolver.userToggle(u"Display"_qs, fam);
        QCOMPARE(resolver.tags(fam), (Tags{u"Geometric"_qs, u"Rounded"_qs}));
        MeasuredSubstyleStore::waitForPendingWrites();
        QCOMPARE(SubstyleResolver(m_folder).tags(fam), (Tags{u"Geometric"_qs, u"Rounded"_qs}));
    }

    // A batch that arrives after its family's representative changed is
    // stored as it came, not shown, and the family is measured again.
    void lateBatchForAnOldRepresentative()
    {
        FontFamily fam = family(u"Quillmark Sans"_qs, {u"Bold"_qs});
        SubstyleResolver resolver(m_folder);
        FakeMeasure fake;
        fake.answers->insert(fam.name, {u"Grotesque"_qs});
        resolver.setMeasureFunction(fake.function());
        measureNow(resolver, {fam});
        QCOMPARE(resolver.tags(fam), Tags{u"Grotesque"_qs});

        fam.faces.prepend(face(fam.name, u"Regular"_qs)); // a new representative
        QCOMPARE(resolver.tags(fam), Tags());
        measureNow(resolver, {fam});
        QCOMPARE(resolver.tags(fam), Tags{u"Grotesque"_qs});
    }

    // A resolver that goes (the application quits) stops its running batch
    // after the family being measured: the process waits for the pool as it
    // ends, and a batch of hundreds of families held up the quit.
    void goingAwayStopsTheBatch()
    {
        QList<FontFamily> families;
        for (int i = 0; i < 20; ++i)
            families.append(family(u"Quillmark %1"_qs.arg(i)));
        FakeMeasure fake;
        fake.gate = std::make_shared<QSemaphore>(1);
        auto resolver = std::make_unique<SubstyleResolver>(m_folder);
        resolver->setMeasureFunction(fake.function());
        resolver->schedule(families);
        QTRY_COMPARE(fake.entered->load(), 2); // the second family waits at the gate
        QCOMPARE(fake.calls->load(), 1);
        resolver.reset();
        fake.gate->release(int(families.size()));
        // The batch holds a copy of the measuring function until it ends.
        QTRY_COMPARE(fake.calls.use_count(), 1L);
        QCOMPARE(fake.calls->load(), 2);
    }

    void pruneToLivingFamilies_data()
    {
        QTest::addColumn<bool>("libraryKnowsFamilies");
        QTest::newRow("library has families") << true;
        QTest::newRow("no family known yet") << false;
    }

    void pruneToLivingFamilies()
    {
        QFETCH(bool, libraryKnowsFamilies);
        const FontFamily kept = family(u"Quillmark Kept"_qs);
        const FontFamily vanished = family(u"Quillmark Gone"_qs);
        // A family of a location that is left out of the pooled list (system
        // fonts excluded) still exists: the library names it too.
        const FontFamily elsewhere = family(u"Quillmark System"_qs);
        MeasuredSubstyleStore::save({{vanished.id, verdict(vanished, {u"Slab"_qs})},
                                     {elsewhere.id, verdict(elsewhere, {u"Modern"_qs})}},
                                    m_folder);
        SubstyleResolver resolver(m_folder);
        FakeMeasure fake;
        fake.answers->insert(kept.name, {u"Humanist"_qs});
        resolver.setMeasureFunction(fake.function());
        resolver.setLivingFamilyIDs([&] {
            return libraryKnowsFamilies ? QSet<QString>{kept.id, elsewhere.id} : QSet<QString>();
        });
        measureNow(resolver, {kept});
        QCOMPARE(resolver.tags(kept), Tags{u"Humanist"_qs});
        QCOMPARE(resolver.tags(elsewhere), Tags{u"Modern"_qs});
        QCOMPARE(resolver.tags(vanished), libraryKnowsFamilies ? Tags() : Tags{u"Slab"_qs});
        MeasuredSubstyleStore::waitForPendingWrites();
        QCOMPARE(MeasuredSubstyleStore::load(m_folder).contains(vanished.id), !libraryKnowsFamilies);
    }

    // The library hands out one shared set of living ids while its families
    // stay the same; a family that vanishes later goes with the next batch.
    void pruneAgainstASharedLivingSet()
    {
        const FontFamily a = family(u"Quillmark A"_qs);
        const FontFamily b = family(u"Quillmark B"_qs);
        const FontFamily c = family(u"Quillmark C"_qs);
        const FontFamily gone = family(u"Quillmark Gone"_qs);
        MeasuredSubstyleStore::save({{gone.id, verdict(gone, {u"Slab"_qs})}}, m_folder);
        SubstyleResolver resolver(m_folder);
        FakeMeasure fake;
        for (const FontFamily &f : {a, b, c})
            fake.answers->insert(f.name, {u"Humanist"_qs});
        resolver.setMeasureFunction(fake.function());
        QSet<QString> living{a.id, b.id, c.id};
        resolver.setLivingFamilyIDs([&living] { return living; });

        measureNow(resolver, {a});
        QCOMPARE(resolver.tags(gone), Tags());
        QCOMPARE(resolver.tags(a), Tags{u"Humanist"_qs});
        measureNow(resolver, {b});
        living.remove(a.id);
        measureNow(resolver, {c});
        QCOMPARE(resolver.tags(a), Tags());
        QCOMPARE(resolver.tags(b), Tags{u"Humanist"_qs});
        QCOMPARE(resolver.tags(c), Tags{u"Humanist"_qs});
        // A batch for a family that vanished while it was measured is dropped at once.
        const FontFamily late = family(u"Quillmark Late"_qs);
        measureNow(resolver, {late});
        QCOMPARE(resolver.tags(late), Tags());

        // While the library knows no families nothing is pruned; once the
        // same families are back, what was kept meanwhile goes too.
        const QSet<QString> known = living;
        living.clear();
        fake.answers->insert(late.name, {u"Humanist"_qs});
        measureNow(resolver, {late});
        QCOMPARE(resolver.tags(late), Tags{u"Humanist"_qs});
        living = known;
        const FontFamily d = family(u"Quillmark D"_qs);
        measureNow(resolver, {d});
        QCOMPARE(resolver.tags(late), Tags());
        QCOMPARE(resolver.tags(b), Tags{u"Humanist"_qs});
        MeasuredSubstyleStore::waitForPendingWrites();
        QVERIFY(!MeasuredSubstyleStore::load(m_folder).contains(late.id));
    }

    void measuredFileWithABadEntryReadsAsEmpty()
    {
        const FontFamily fam = family(u"Quillmark Sans"_qs);
        QJsonObject good = verdict(fam, {u"Humanist"_qs}).toJson();
        QJsonObject bad = good;
        bad.remove(u"familyName"_qs);
        writeFile(MeasuredSubstyleStore::file(m_folder),
                  QJsonDocument(QJsonObject{{fam.id, good}, {u"other"_qs, bad}}).toJson());
        QVERIFY(MeasuredSubstyleStore::load(m_folder).isEmpty());
        writeFile(MeasuredSubstyleStore::file(m_folder), QJsonDocument(QJsonObject{{fam.id, good}}).toJson());
        QCOMPARE(MeasuredSubstyleStore::load(m_folder).value(fam.id).tags, QStringList{u"Humanist"_qs});
    }

    // The user's file holds the user's own work: what cannot be read is set
    // aside at start (the user is told where), and what could be read takes
    // its place.
    void damagedUserFileIsSetAsideAtStart_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Tags>("survivingAdded"); // of "quillmarkkept" after loading

        QTest::newRow("not JSON") << QByteArray("{\"quillmarkkept\": {\"added\": [\"Slab\"") << Tags();
        QTest::newRow("not an object") << QByteArray("[1, 2]") << Tags();
        QTest::newRow("one entry without removed")
            << QByteArray(R"({"quillmarkkept": {"added": ["Slab"], "removed": []},)"
                          R"( "broken": {"added": ["Modern"]}})")
            << Tags{u"Slab"_qs};
        QTest::newRow("style of the wrong type")
            << QByteArray(R"({"quillmarkkept": {"added": ["Slab"], "removed": []},)"
                          R"( "broken": {"added": [], "removed": [], "style": 3}})")
            << Tags{u"Slab"_qs};
    }

    void damagedUserFileIsSetAsideAtStart()
    {
        QFETCH(QByteArray, content);
        QFETCH(Tags, survivingAdded);
        const QString path = UserSubstyleStore::file(m_folder);
        writeFile(path, content);
        StoreProblems::instance().takeSetAside();

        SubstyleResolver resolver(m_folder);
        QCOMPARE(fileBytes(path + u".bad"_qs), content);
        const QList<StoreProblems::SetAside> told = StoreProblems::instance().takeSetAside();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().asidePath, path + u".bad"_qs);
        QCOMPARE(UserSubstyleStore::load(m_folder).overrides.value(u"quillmarkkept"_qs).added, survivingAdded);
        const FontFamily kept = family(u"Quillmark Kept"_qs);
        QCOMPARE(resolver.tags(kept), survivingAdded);
        resolver.userToggle(u"Rounded"_qs, family(u"Quillmark New"_qs));

        const UserSubstyleStore::LoadResult reread = UserSubstyleStore::load(m_folder);
        QVERIFY(!reread.damaged);
        QCOMPARE(reread.overrides.value(u"quillmarknew"_qs).added, Tags{u"Rounded"_qs});
        QCOMPARE(reread.overrides.value(u"quillmarkkept"_qs).added, survivingAdded);

        // Once the file reads cleanly, later corrections just replace it.
        resolver.userToggle(u"Squared"_qs, kept);
        QVERIFY(!QFile::exists(path + u".bad.1"_qs));
    }
};

QTEST_GUILESS_MAIN(TestSubstyleResolver)
#include "TestSubstyleResolver.moc"
