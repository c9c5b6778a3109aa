// PreviewSettings: reading at creation with clamps, coercions and the reset
// at launch; writing on every assignment; notifying only on a real change;
// resetView, the grid wrap height and the densest grid.
#include "platform/UserDefaults.h"
#include "preferences/DataPorter.h"
#include "preferences/PreviewSettings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

QJsonValue jsonValue(const QString &json)
{
    return QJsonDocument::fromJson("[" + json.toUtf8() + "]").array().at(0);
}

QString number(double value)
{
    return QString::number(value);
}

using Reader = std::function<QString(const PreviewSettings &)>;

const QHash<QString, Reader> &readers()
{
    static const QHash<QString, Reader> table = {
        {"sample", [](const PreviewSettings &p) { return RawValues::rawValue(p.sample()); }},
        {"customText", [](const PreviewSettings &p) { return p.customText(); }},
        {"size", [](const PreviewSettings &p) { return number(p.size()); }},
        {"alignment", [](const PreviewSettings &p) { return RawValues::rawValue(p.alignment()); }},
        {"demoLayout", [](const PreviewSettings &p) { return RawValues::rawValue(p.demoLayout()); }},
        {"wrapsSample", [](const PreviewSettings &p) { return QString(p.wrapsSample() ? "true" : "false"); }},
        {"gridDensity", [](const PreviewSettings &p) { return number(p.gridDensity()); }},
        {"letterSpacing", [](const PreviewSettings &p) { return number(p.letterSpacing()); }},
        {"lineHeight", [](const PreviewSettings &p) { return number(p.lineHeight()); }},
        {"caseTransform", [](const PreviewSettings &p) { return RawValues::rawValue(p.caseTransform()); }},
        {"features",
         [](const PreviewSettings &p) {
             QStringList list(p.features().begin(), p.features().end());
             list.sort();
             return list.join(',');
         }},
        {"globalWeight", [](const PreviewSettings &p) { return number(p.globalWeight()); }},
        {"overlayCompare", [](const PreviewSettings &p) { return QString(p.overlayCompare() ? "true" : "false"); }},
        {"overlayFamilyID", [](const PreviewSettings &p) { return p.overlayFamilyID().value_or("<none>"); }},
        {"overlayOpacity", [](const PreviewSettings &p) { return number(p.overlayOpacity()); }},
        {"presets",
         [](const PreviewSettings &p) {
             QStringList names;
             for (const auto &preset : p.userPresets())
                 names.append(preset.name);
             return names.join(',');
         }},
    };
    return table;
}

QByteArray presetData(const QString &json)
{
    return json.toUtf8();
}

} // namespace

class TestPreviewSettings : public QObject
{
    Q_OBJECT

private slots:
    void readsAtCreation_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored"); // JSON; empty: key absent
        QTest::addColumn<bool>("reset");     // "resetsViewOnLaunch" true
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("expected");

        QTest::newRow("sample absent") << "previewSample" << "" << false << "sample" << "familyName";
        QTest::newRow("sample paragraph") << "previewSample" << "\"paragraph\"" << false << "sample" << "paragraph";
        QTest::newRow("sample waterfall") << "previewSample" << "\"waterfall\"" << false << "sample" << "familyName";
        QTest::newRow("sample alternates") << "previewSample" << "\"alternates\"" << false << "sample" << "familyName";
        QTest::newRow("sample unknown") << "previewSample" << "\"poem\"" << false << "sample" << "familyName";
        QTest::newRow("sample reset") << "previewSample" << "\"paragraph\"" << true << "sample" << "familyName";

        QTest::newRow("custom absent") << "previewCustomText" << "" << false << "customText" << "Handgloves";
        QTest::newRow("custom reset kept") << "previewCustomText" << "\"Hej\"" << true << "customText" << "Hej";

        QTest::newRow("size absent") << "previewSize2" << "" << false << "size" << "48";
        QTest::newRow("size 5") << "previewSize2" << "5" << false << "size" << "10";
        QTest::newRow("size 500") << "previewSize2" << "500" << false << "size" << "200";
        QTest::newRow("size 0") << "previewSize2" << "0" << false << "size" << "48";
        QTest::newRow("size -3") << "previewSize2" << "-3" << false << "size" << "48";
        QTest::newRow("size 72") << "previewSize2" << "72" << false << "size" << "72";
        QTest::newRow("size string") << "previewSize2" << "\"36\"" << false << "size" << "36";
        QTest::newRow("size a word") << "previewSize2" << "\"big\"" << false << "size" << "48";
        QTest::newRow("size reset") << "previewSize2" << "72" << true << "size" << "48";

        QTest::newRow("alignment center") << "previewAlignment" << "\"center\"" << false << "alignment" << "center";
        QTest::newRow("alignment Center") << "previewAlignment" << "\"Center\"" << false << "alignment" << "leading";
        QTest::newRow("alignment reset") << "previewAlignment" << "\"trailing\"" << true << "alignment" << "leading";
        QTest::newRow("layout columns") << "demoLayout" << "\"columns\"" << false << "demoLayout" << "columns";
        QTest::newRow("layout other") << "demoLayout" << "\"grid\"" << false << "demoLayout" << "line";
        QTest::newRow("wraps") << "demoWraps" << "true" << false << "wrapsSample" << "true";
        QTest::newRow("wraps number") << "demoWraps" << "1" << false << "wrapsSample" << "true";
        QTest::newRow("wraps reset") << "demoWraps" << "true" << true << "wrapsSample" << "false";

        QTest::newRow("density 1") << "gridDensity" << "1" << false << "gridDensity" << "2";
        QTest::newRow("density 7") << "gridDensity" << "7" << false << "gridDensity" << "5";
        QTest::newRow("density 3.5") << "gridDensity" << "3.5" << false << "gridDensity" << "3.5";
        QTest::newRow("density -1") << "gridDensity" << "-1" << false << "gridDensity" << "2";
        QTest::newRow("density reset kept") << "gridDensity" << "4" << true << "gridDensity" << "4";

        QTest::newRow("spacing -9") << "previewLetterSpacing" << "-9" << false << "letterSpacing" << "-5";
        QTest::newRow("spacing 25") << "previewLetterSpacing" << "25" << false << "letterSpacing" << "20";
        QTest::newRow("spacing 3") << "previewLetterSpacing" << "3" << false << "letterSpacing" << "3";
        QTest::newRow("spacing reset") << "previewLetterSpacing" << "3" << true << "letterSpacing" << "0";

        QTest::newRow("line height 0") << "previewLineHeight" << "0" << false << "lineHeight" << "1";
        QTest::newRow("line height -1") << "previewLineHeight" << "-1" << false << "lineHeight" << "0.8";
        QTest::newRow("line height 3") << "previewLineHeight" << "3" << false << "lineHeight" << "2";
        QTest::newRow("line height 1.5") << "previewLineHeight" << "1.5" << false << "lineHeight" << "1.5";
        QTest::newRow("line height reset") << "previewLineHeight" << "1.5" << true << "lineHeight" << "1";
        QTest::newRow("case upper") << "previewCase" << "\"upper\"" << false << "caseTransform" << "upper";
        QTest::newRow("case unknown") << "previewCase" << "\"title\"" << false << "caseTransform" << "none";
        QTest::newRow("case reset") << "previewCase" << "\"upper\"" << true << "caseTransform" << "none";

        QTest::newRow("features filtered")
            << "previewFeatures" << "[\"zero\", \"salt\", \"liga\"]" << false << "features" << "salt,zero";
        QTest::newRow("features a string") << "previewFeatures" << "\"salt\"" << false << "features" << "";
        QTest::newRow("features reset") << "previewFeatures" << "[\"salt\"]" << true << "features" << "";
        QTest::newRow("weight unclamped") << "previewWeight" << "1200" << false << "globalWeight" << "1200";
        QTest::newRow("weight reset") << "previewWeight" << "700" << true << "globalWeight" << "0";
        QTest::newRow("overlay") << "overlayCompare" << "true" << false << "overlayCompare" << "true";
        QTest::newRow("overlay reset") << "overlayCompare" << "true" << true << "overlayCompare" << "false";
        QTest::newRow("overlay family absent") << "overlayFamilyID" << "" << false << "overlayFamilyID" << "<none>";
        QTest::newRow("overlay family reset kept")
            << "overlayFamilyID" << "\"Inter\\u0001v\"" << true << "overlayFamilyID" << "Inter\x01v";
        QTest::newRow("opacity integer") << "overlayOpacity" << "70" << false << "overlayOpacity" << "70";
        QTest::newRow("opacity unclamped") << "overlayOpacity" << "170" << true << "overlayOpacity" << "170";
        QTest::newRow("opacity string") << "overlayOpacity" << "\"70\"" << false << "overlayOpacity" << "50";
        QTest::newRow("opacity absent") << "overlayOpacity" << "" << false << "overlayOpacity" << "50";
    }

    void readsAtCreation()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(bool, reset);
        QFETCH(QString, property);
        QFETCH(QString, expected);

        QJsonObject values;
        if (!stored.isEmpty())
            values.insert(key, jsonValue(stored));
        if (reset)
            values.insert("resetsViewOnLaunch", true);
        auto defaults = UserDefaults::inMemory(values);
        const QStringList keysBefore = defaults->keys();

        PreviewSettings settings(*defaults);
        QVERIFY(readers().contains(property));
        QCOMPARE(readers().value(property)(settings), expected);
        // Starting at reset values writes nothing: the stored value stays.
        QCOMPARE(defaults->keys(), keysBefore);
        if (!stored.isEmpty())
            QCOMPARE(defaults->value(key), jsonValue(stored));
    }

    void presetsDecodeEntryByEntry()
    {
        // One entry without its name must not hide the others, or the next
        // added preset would write the list without them.
        auto defaults = UserDefaults::inMemory();
        defaults->setData("userPresets", presetData(
            R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"One","text":"a"},)"
            R"({"id":"7F9619FF-8B86-D011-B42D-00C04FC964FF","text":"b"},)"
            R"({"id":"not-a-uuid","name":"Bad","text":"c"},)"
            R"({"id":"8F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Three","text":"d"}])"));
        PreviewSettings settings(*defaults);
        QCOMPARE(readers().value("presets")(settings), "One,Three");

        auto garbage = UserDefaults::inMemory();
        garbage->setData("userPresets", "not json");
        PreviewSettings empty(*garbage);
        QVERIFY(empty.userPresets().isEmpty());
        QCOMPARE(garbage->dataValue("userPresets").value(), QByteArray("not json"));
    }

    // A preset is deleted by its id: one stored with an earlier preset's id
    // gets an id of its own, so deleting it leaves the first.
    void presetsWithOneIdAreTwo()
    {
        auto defaults = UserDefaults::inMemory();
        defaults->setData("userPresets", presetData(
            R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"One","text":"a"},)"
            R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Two","text":"b"}])"));
        PreviewSettings settings(*defaults);
        QCOMPARE(readers().value("presets")(settings), "One,Two");
        QCOMPARE(settings.userPresets().first().id, QUuid("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
        settings.removeUserPreset(settings.userPresets().last().id);
        QCOMPARE(readers().value("presets")(settings), "One");
        PreviewSettings again(*defaults);
        QCOMPARE(readers().value("presets")(again), "One");
    }

    // Stored texts longer than typing and pasting keep come from a file
    // edited by hand or damaged, and are cut as they are read: every card
    // laid out a 15 MB text, freezing every start for most of a minute
    // (issue 48); so are the presets' texts and names, and their number, as
    // each is a chip in the panel. The cut never splits a surrogate pair,
    // and what is stored stays until a change writes it.
    void longStoredTextsAreCutAsRead()
    {
        const qsizetype limit = PreviewSettings::SampleTextLimit;
        const QString longText = QString(limit - 1, QLatin1Char('H')) + QString::fromUtf8("\U0001F600")
                                 + QString(3'000'000, QLatin1Char('x'));
        const QString whole(limit, QLatin1Char('w'));
        const QString longName(DataPorter::maxImportedNameLength + 1, QLatin1Char('N'));
        QJsonArray presets;
        presets.append(QJsonObject{{"id", "6F9619FF-8B86-D011-B42D-00C04FC964FF"}, {"name", "Long"}, {"text", longText}});
        presets.append(QJsonObject{{"id", "7F9619FF-8B86-D011-B42D-00C04FC964FF"}, {"name", longName}, {"text", whole}});
        for (int i = 0; presets.size() < DataPorter::maxImportedListLength + 5; ++i) {
            const QString id = QStringLiteral("%1-8B86-D011-B42D-00C04FC964FF").arg(i, 8, 16, QLatin1Char('0'));
            presets.append(QJsonObject{{"id", id}, {"name", QString::number(i)}, {"text", "t"}});
        }
        const QByteArray presetBytes = QJsonDocument(presets).toJson(QJsonDocument::Compact);
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"previewSample", "custom"},
                                             {"previewCustomText", longText},
                                             {"userPresets", QJsonObject{{"$data", QString::fromLatin1(presetBytes.toBase64())}}}})
                       .toJson(QJsonDocument::Compact));
        file.close();

        auto defaults = UserDefaults::openFile(path);
        PreviewSettings settings(*defaults);
        QCOMPARE(settings.customText().size(), limit - 1);
        QCOMPARE(settings.customText(), longText.left(limit - 1));
        QCOMPARE(settings.userPresets().size(), DataPorter::maxImportedListLength);
        QCOMPARE(settings.userPresets().at(0).text, longText.left(limit - 1));
        QVERIFY(settings.isUserPresetActive(settings.userPresets().at(0)));
        QCOMPARE(settings.userPresets().at(1).text, whole);
        QCOMPARE(settings.userPresets().at(1).name, longName.left(DataPorter::maxImportedNameLength));
        QCOMPARE(settings.userPresets().last().name, QString::number(DataPorter::maxImportedListLength - 3));
        QCOMPARE(defaults->stringValue(PreviewSettings::customTextKey).value_or(QString()).size(), longText.size());
    }

    void writesEveryAssignmentNotifiesOnlyOnChange()
    {
        auto defaults = UserDefaults::inMemory();
        PreviewSettings settings(*defaults);
        QSignalSpy sizeSpy(&settings, &PreviewSettings::sizeChanged);
        QSignalSpy featureSpy(&settings, &PreviewSettings::featuresChanged);
        QSignalSpy familySpy(&settings, &PreviewSettings::overlayFamilyIDChanged);

        settings.setSize(48);
        QCOMPARE(defaults->value("previewSize2"), QJsonValue(48));
        QCOMPARE(sizeSpy.count(), 0);
        // Setters never clamp.
        settings.setSize(400);
        QCOMPARE(settings.size(), 400.0);
        QCOMPARE(defaults->value("previewSize2"), QJsonValue(400));
        QCOMPARE(sizeSpy.count(), 1);

        settings.setFeatures({"zero", "salt", "frac"});
        QCOMPARE(defaults->value("previewFeatures"), QJsonValue(QJsonArray{"frac", "salt", "zero"}));
        settings.setFeatures({"frac", "zero", "salt"});
        QCOMPARE(featureSpy.count(), 1);

        settings.setOverlayFamilyID(QString("Inter\x01v"));
        QCOMPARE(defaults->value("overlayFamilyID"), QJsonValue("Inter\x01v"));
        settings.setOverlayFamilyID(std::nullopt);
        QVERIFY(!defaults->contains("overlayFamilyID"));
        QCOMPARE(familySpy.count(), 2);

        settings.setSample(PreviewSettings::Sample::numerals);
        settings.setAlignment(PreviewSettings::DemoAlignment::trailing);
        settings.setCaseTransform(PreviewSettings::CaseTransform::smallCaps);
        settings.setWrapsSample(true);
        QCOMPARE(defaults->value("previewSample"), QJsonValue("numerals"));
        QCOMPARE(defaults->value("previewAlignment"), QJsonValue("trailing"));
        QCOMPARE(defaults->value("previewCase"), QJsonValue("smallCaps"));
        QCOMPARE(defaults->value("demoWraps"), QJsonValue(true));

        // The scratch values never notify and are never stored.
        const QStringList keys = defaults->keys();
        settings.storeWrapExtra("k", 3);
        settings.setDemoWidth(300);
        QCOMPARE(defaults->keys(), keys);
    }

    // Each setter writes its own key in its stored form, and a new object
    // reads the value back.
    void everySettingRoundTripsUnderItsKey()
    {
        using P = PreviewSettings;
        struct Row
        {
            const char *key;
            const char *property;
            std::function<void(P &)> set;
            QJsonValue written; // undefined: check only the read-back
            QString readBack;
        };
        const QList<Row> rows = {
            {"previewSample", "sample", [](P &p) { p.setSample(P::Sample::brands); }, "brands", "brands"},
            {"previewCustomText", "customText", [](P &p) { p.setCustomText("Quiz"); }, "Quiz", "Quiz"},
            {"previewSize2", "size", [](P &p) { p.setSize(64); }, 64, "64"},
            {"previewAlignment", "alignment", [](P &p) { p.setAlignment(P::DemoAlignment::center); }, "center",
             "center"},
            {"demoLayout", "demoLayout", [](P &p) { p.setDemoLayout(P::DemoLayout::columns); }, "columns",
             "columns"},
            {"demoWraps", "wrapsSample", [](P &p) { p.setWrapsSample(true); }, true, "true"},
            {"gridDensity", "gridDensity", [](P &p) { p.setGridDensity(3); }, 3, "3"},
            {"previewLetterSpacing", "letterSpacing", [](P &p) { p.setLetterSpacing(-2.5); }, -2.5, "-2.5"},
            {"previewLineHeight", "lineHeight", [](P &p) { p.setLineHeight(1.6); }, 1.6, "1.6"},
            {"previewCase", "caseTransform", [](P &p) { p.setCaseTransform(P::CaseTransform::lower); }, "lower",
             "lower"},
            {"previewFeatures", "features", [](P &p) { p.setFeatures({"onum", "dlig"}); },
             QJsonArray{"dlig", "onum"}, "dlig,onum"},
            {"previewWeight", "globalWeight", [](P &p) { p.setGlobalWeight(0.4); }, 0.4, "0.4"},
            {"overlayCompare", "overlayCompare", [](P &p) { p.setOverlayCompare(true); }, true, "true"},
            {"overlayFamilyID", "overlayFamilyID", [](P &p) { p.setOverlayFamilyID(QString("Lora")); }, "Lora",
             "Lora"},
            {"overlayOpacity", "overlayOpacity", [](P &p) { p.setOverlayOpacity(35); }, 35, "35"},
            {"userPresets", "presets", [](P &p) { p.setUserPresets({{QUuid::createUuid(), "Mine", "x"}}); },
             QJsonValue(QJsonValue::Undefined), "Mine"},
        };
        QCOMPARE(rows.size(), readers().size());
        for (const Row &row : rows) {
            auto defaults = UserDefaults::inMemory();
            {
                PreviewSettings settings(*defaults);
                row.set(settings);
            }
            QCOMPARE(defaults->keys(), QStringList{row.key});
            if (!row.written.isUndefined())
                QCOMPARE(defaults->value(row.key), row.written);
            PreviewSettings again(*defaults);
            QVERIFY(readers().contains(row.property));
            QCOMPARE(readers().value(row.property)(again), row.readBack);
        }
    }

    void resetViewRestoresViewSettingsOnly()
    {
        auto defaults = UserDefaults::inMemory();
        PreviewSettings settings(*defaults);
        settings.setGridDensity(4);
        settings.setOverlayFamilyID(QString("Inter\x01v"));
        settings.setOverlayOpacity(30);
        settings.setOverlayCompare(true);
        settings.setSize(90);
        settings.setLetterSpacing(4);
        settings.setFeatures({"tnum"});
        settings.setCustomText("Hello");
        settings.addUserPreset("Kept", "kept text");
        settings.setDemoLayout(PreviewSettings::DemoLayout::columns);

        settings.resetView();
        QCOMPARE(settings.gridDensity(), 4.0);
        QCOMPARE(settings.overlayFamilyID(), std::optional<QString>("Inter\x01v"));
        QCOMPARE(settings.overlayOpacity(), 30.0);
        QCOMPARE(settings.userPresets().size(), 1);
        QCOMPARE(settings.overlayCompare(), false);
        QCOMPARE(settings.size(), 48.0);
        QCOMPARE(settings.letterSpacing(), 0.0);
        QVERIFY(settings.features().isEmpty());
        QCOMPARE(settings.customText(), QString());
        QCOMPARE(settings.sample(), PreviewSettings::Sample::familyName);
        QCOMPARE(settings.demoLayout(), PreviewSettings::DemoLayout::line);
        // Through the setters: every key is written.
        QCOMPARE(defaults->value("previewCustomText"), QJsonValue(""));
        QCOMPARE(defaults->value("overlayCompare"), QJsonValue(false));
        QCOMPARE(defaults->value("previewLineHeight"), QJsonValue(1));
        QCOMPARE(defaults->value("previewWeight"), QJsonValue(0));
    }

    void gridWrapExtra()
    {
        auto defaults = UserDefaults::inMemory();
        PreviewSettings settings(*defaults);
        QSignalSpy spy(&settings, &PreviewSettings::gridWrapExtraChanged);
        settings.noteGridWrapExtra(12, "a");
        settings.noteGridWrapExtra(8, "a");
        QCOMPARE(settings.gridWrapExtra(), 12.0);
        settings.noteGridWrapExtra(5, "b");
        QCOMPARE(settings.gridWrapExtra(), 5.0);
        QCOMPARE(settings.gridWrapKey(), "b");
        QCOMPARE(spy.count(), 2);
        // A new key with the same height changes the key quietly.
        settings.noteGridWrapExtra(5, "c");
        QCOMPARE(settings.gridWrapKey(), "c");
        QCOMPARE(spy.count(), 2);
    }

    void wrapExtraCacheIsEmptiedWhenFull()
    {
        auto defaults = UserDefaults::inMemory();
        PreviewSettings settings(*defaults);
        for (int i = 0; i < PreviewSettings::WrapExtraCacheLimit; ++i)
            settings.storeWrapExtra(QString::number(i), i);
        QCOMPARE(settings.wrapExtraCache().size(), PreviewSettings::WrapExtraCacheLimit);
        // A key already there is replaced in place; a new one empties the cache first.
        settings.storeWrapExtra("7", 70);
        QCOMPARE(settings.wrapExtraCache().size(), PreviewSettings::WrapExtraCacheLimit);
        QCOMPARE(settings.wrapExtraCache().value("7"), 70.0);
        settings.storeWrapExtra("new", 5);
        QCOMPARE(settings.wrapExtraCache().size(), 1);
        QCOMPARE(settings.wrapExtraCache().value("new"), 5.0);
    }

    void densestGrid()
    {
        auto defaults = UserDefaults::inMemory({{"gridDensity", 5}});
        PreviewSettings settings(*defaults);
        QSignalSpy spy(&settings, &PreviewSettings::densestGridChanged);
        QVERIFY(!settings.densestGrid()); // line layout at any density
        settings.setDemoLayout(PreviewSettings::DemoLayout::columns);
        QVERIFY(settings.densestGrid());
        settings.setGridDensity(4.9);
        QVERIFY(!settings.densestGrid());
        QCOMPARE(spy.count(), 2);
    }

    void editingFrameNotifiesOnlyOnChange()
    {
        auto defaults = UserDefaults::inMemory();
        PreviewSettings settings(*defaults);
        QSignalSpy spy(&settings, &PreviewSettings::editingCardFrameChanged);
        settings.setEditingCardFrame(std::nullopt);
        QCOMPARE(spy.count(), 0);
        settings.setEditingCardFrame(QRectF(1, 2, 3, 4));
        settings.setEditingCardFrame(QRectF(1, 2, 3, 4));
        QCOMPARE(spy.count(), 1);
        QVERIFY(defaults->keys().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPreviewSettings)
#include "TestPreviewSettings.moc"
