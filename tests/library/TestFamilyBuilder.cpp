// Family building: the face order, the family order (a strict weak
// ordering), merging of split families with their dates, pooling over
// locations, leaving out the system's fonts, and the answers prepared for
// a build's families, also when the work is shared over threads.
#include "library/FamilyBuilder.h"

#include "library/PreparedAnswers.h"

#include "LibraryTestUtil.h"

#include <QTest>
#include <QTimeZone>

#include <algorithm>

#include <numeric>
#include <random>

using namespace LibraryTestUtil;
using namespace FamilyBuilder;

namespace {

QDateTime at(int day)
{
    return QDateTime(QDate(2024, 1, day), QTime(12, 0), QTimeZone::utc());
}

QString key(const QString &name, bool variable = false)
{
    return FontRecord::familyKey(name, variable);
}

QStringList styles(const QList<FontRecord> &faces)
{
    QStringList result;
    for (const FontRecord &f : faces)
        result.append(f.styleName);
    return result;
}

QStringList names(const QList<FontFamily> &families)
{
    QStringList result;
    for (const FontFamily &f : families)
        result.append(f.name + (f.isVariable() ? QStringLiteral("[v]") : QString()));
    return result;
}

} // namespace

class TestFamilyBuilder : public QObject
{
    Q_OBJECT

private slots:
    void faceOrder()
    {
        QList<FontRecord> faces{
            face("F", "Wide", "/a", 0, 0.5),
            face("F", "Narrow", "/a", 0, -0.5),
            face("F", "Extra Narrow", "/a", 0, -0.8),
            face("F", "Bold", "/a", 0.4),
            face("F", "Italic", "/a", 0, 0, true),
            face("F", "book", "/a"),
            face("F", "Bold", "/b"),          // a tie with its namesake: input order kept
            face("F", "Light", "/a", -0.4),
        };
        faces[6].weight = 0.4;
        // A list shared with another is sorted apart from it; one of its
        // own gives up its records to the sorted list.
        const QList<FontRecord> unsorted = faces;
        sortFaces(faces);
        QCOMPARE(styles(faces), (QStringList{"Light", "book", "Italic", "Bold", "Bold", "Narrow", "Wide", "Extra Narrow"}));
        QCOMPARE(faces[3].url, QStringLiteral("/a"));
        QCOMPARE(styles(unsorted).first(), QStringLiteral("Wide"));
        QList<FontRecord> own = unsorted;
        own.detach();
        sortFaces(own);
        QCOMPARE(own, faces);

        QList<FontRecord> byName{face("F", "book"), face("F", "Bold"), face("F", "Black")};
        sortFaces(byName);
        QCOMPARE(styles(byName), (QStringList{"Black", "Bold", "book"})); // code points: upper case first
    }

    void familyOrder_data()
    {
        QTest::addColumn<QStringList>("input");   // "[v]" marks a variable family
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("numeric") << QStringList{"Font 10", "Font 2", "Font 1"} << QStringList{"Font 1", "Font 2", "Font 10"};
        QTest::newRow("static before variable") << QStringList{"Foo[v]", "Foo", "Bar[v]"} << QStringList{"Bar[v]", "Foo", "Foo[v]"};
        QTest::newRow("case ties by code points") << QStringList{"alpha", "Alpha", "ALPHA[v]", "ALPHA"} << QStringList{"ALPHA", "ALPHA[v]", "Alpha", "alpha"};
        QTest::newRow("letters before case") << QStringList{"beta", "Alpha", "alpha"} << QStringList{"Alpha", "alpha", "beta"};
    }

    void familyOrder()
    {
        QFETCH(QStringList, input);
        QFETCH(QStringList, expected);
        QList<FontFamily> families;
        for (QString name : input) {
            const bool variable = name.endsWith(QStringLiteral("[v]"));
            name.remove(QStringLiteral("[v]"));
            families.append(family(name, {face(name, QStringLiteral("Regular"), QStringLiteral("/f"), 0, 0, false, variable)}));
        }
        // Any input order gives the same result: the order is total on these.
        std::mt19937 random(7);
        for (int round = 0; round < 8; ++round) {
            std::shuffle(families.begin(), families.end(), random);
            QList<FontFamily> sorted = families;
            sortFamilies(sorted);
            QCOMPARE(names(sorted), expected);
            for (qsizetype i = 0; i + 1 < sorted.size(); ++i) {
                QVERIFY(familyLessThan(sorted[i], sorted[i + 1]));
                QVERIFY(!familyLessThan(sorted[i + 1], sorted[i]));
            }
        }
    }

    // Each face is a file number; the family keeps the first face of each id,
    // in order. Equal names in different files are different faces.
    void repeatedIdsDropped_data()
    {
        QTest::addColumn<QList<int>>("files");
        QTest::addColumn<QList<int>>("kept");
        QTest::newRow("none") << QList<int>{1, 2, 3} << QList<int>{1, 2, 3};
        QTest::newRow("adjacent") << QList<int>{1, 1, 2} << QList<int>{1, 2};
        QTest::newRow("first and last") << QList<int>{4, 2, 3, 4} << QList<int>{4, 2, 3};
        QTest::newRow("three times apart") << QList<int>{5, 1, 5, 2, 5} << QList<int>{5, 1, 2};
        QTest::newRow("two ids repeated") << QList<int>{1, 2, 2, 1, 3} << QList<int>{1, 2, 3};
        QTest::newRow("all one") << QList<int>{7, 7, 7} << QList<int>{7};
        QList<int> many(400);
        std::iota(many.begin(), many.end(), 0);
        QTest::newRow("many, none") << many << many;
        QTest::newRow("many, last repeats one") << (many + QList<int>{123}) << many;
    }

    void repeatedIdsDropped()
    {
        QFETCH(QList<int>, files);
        QFETCH(QList<int>, kept);
        auto facesOf = [](const QList<int> &numbers) {
            QList<FontRecord> faces;
            for (int n : numbers)
                faces.append(face("Foo", "Regular", QStringLiteral("/fonts/%1.ttf").arg(n)));
            return faces;
        };
        const QList<FontFamily> families = sortedFamilies({{key("Foo"), facesOf(files)}}, {}, true);
        QCOMPARE(families.size(), 1);
        QCOMPARE(families[0].faces, facesOf(kept));
    }

    void sortedFamiliesDropsRepeatsAndDates()
    {
        FaceMap faces;
        const FontRecord regular = face("Foo", "Regular", "/a/foo.ttf");
        faces.insert(key("Foo"), {face("Foo", "Bold", "/a/foo-b.ttf", 0.4), regular, regular});
        faces.insert(key("Bar"), {face("Bar", "Regular")});
        DateMap dates{{key("Foo"), at(3)}};
        const QList<FontFamily> families = sortedFamilies(faces, dates, false);
        QCOMPARE(names(families), (QStringList{"Bar", "Foo"}));
        QCOMPARE(families[1].id, key("Foo"));
        QCOMPARE(styles(families[1].faces), (QStringList{"Regular", "Bold"}));
        QCOMPARE(families[1].newestFileDate, at(3));
        QCOMPARE(families[0].newestFileDate, FontFamily::distantPast());
    }

    void merging()
    {
        FaceMap faces;
        faces.insert(key("Foo Bold"), {face("Foo Bold", "Regular", "/a/bold.ttf", 0.4)});
        faces.insert(key("Foo Light"), {face("Foo Light", "Italic", "/a/light.ttf", -0.4, 0, true)});
        faces.insert(key("Foo", true), {face("Foo", "Regular", "/a/var.ttf", 0, 0, false, true)});
        DateMap dates{{key("Foo Bold"), at(2)}, {key("Foo Light"), at(5)}, {key("Foo", true), at(1)}};

        const Merged merged = mergeSplitFamilies(faces, dates);
        QCOMPARE(merged.faces.keys().size(), 2);
        QCOMPARE(styles(merged.faces.value(key("Foo"))), (QStringList{"Light Italic", "Bold"}));
        QCOMPARE(merged.dates.value(key("Foo")), at(5));
        QCOMPARE(merged.dates.value(key("Foo", true)), at(1));

        Input input;
        const LibraryScope folder = LibraryScope::source(QUuid::createUuid());
        input.faces.insert(folder, faces);
        input.dates.insert(folder, dates);
        Output on = build(input);
        QCOMPARE(names(on.allFamilies), (QStringList{"Foo", "Foo[v]"}));
        QCOMPARE(on.allFamilies[0].id, key("Foo"));
        QCOMPARE(on.familiesByScope.value(folder), on.allFamilies);

        input.mergesSplitFamilies = false;
        Output off = build(input);
        QCOMPARE(names(off.allFamilies), (QStringList{"Foo[v]", "Foo Bold", "Foo Light"}));
        QCOMPARE(off.allFamilies[1].id, key("Foo Bold"));
    }

    // A name that splitting would respell but drops no word from keeps its
    // faces under their own key, and its date must stay with them.
    void mergingKeepsDateOfUnsplitName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("hyphens") << QStringLiteral("8-bit Limit BRK");
        QTest::newRow("hyphen in a word") << QStringLiteral("Head-Ding Maker BRK");
        QTest::newRow("underscore") << QStringLiteral("Source_Code");
        QTest::newRow("double space") << QStringLiteral("Foo  Sans");
        QTest::newRow("outer spaces") << QStringLiteral(" Foo Sans ");
    }

    void mergingKeepsDateOfUnsplitName()
    {
        QFETCH(QString, name);
        const FaceMap faces{{key(name), {face(name, "Regular", "/a/f.ttf")}}};
        const DateMap dates{{key(name), at(4)}};
        Input input;
        const LibraryScope folder = LibraryScope::source(QUuid::createUuid());
        input.faces.insert(folder, faces);
        input.dates.insert(folder, dates);
        const Output output = build(input);
        QCOMPARE(output.allFamilies.size(), 1);
        QCOMPARE(output.allFamilies[0].id, key(name));
        QCOMPARE(output.allFamilies[0].newestFileDate, at(4));
    }

    void poolingAndSystemFonts()
    {
        const FontRecord shared = face("Shared", "Regular", "/fonts/outer/inner/s.ttf");
        const LibraryScope outer = LibraryScope::source(QUuid::createUuid());
        const LibraryScope inner = LibraryScope::source(QUuid::createUuid());
        const LibraryScope system = LibraryScope::builtIn(BuiltInLibrary::system);
        Input input;
        input.faces.insert(outer, {{key("Shared"), {shared}}});
        input.faces.insert(inner, {{key("Shared"), {shared}}});
        input.faces.insert(system, {{key("Sys"), {face("Sys", "Regular", "/usr/share/fonts/s.ttf")}}});
        input.dates.insert(outer, {{key("Shared"), at(1)}});
        input.dates.insert(inner, {{key("Shared"), at(9)}});

        Output output = build(input);
        QCOMPARE(names(output.allFamilies), (QStringList{"Shared", "Sys"}));
        QCOMPARE(output.allFamilies[0].faces.size(), 1);
        QCOMPARE(output.allFamilies[0].newestFileDate, at(9));
        QCOMPARE(output.familiesByScope.value(outer).size(), 1);
        QCOMPARE(output.familiesByScope.value(inner).size(), 1);

        input.includesSystemFonts = false;
        output = build(input);
        QCOMPARE(names(output.allFamilies), QStringList{"Shared"});
        QCOMPARE(names(output.familiesByScope.value(system)), QStringList{"Sys"});
    }

    // Thousands of faces, so the work is shared over threads. Family n has
    // 20 faces in a folder of its own, and in some families half of them
    // name a family with a style word ("Family 3 Bold"). Some lists repeat a
    // face, and an inner folder holds some families again, a few with one
    // face more. Each list keeps the face order with each id once, the
    // pooled list counts a face reached through both folders once, and every
    // prepared answer is its own family's.
    void manyFacesSharedOverThreads()
    {
        const LibraryScope outer = LibraryScope::source(QUuid::createUuid());
        const LibraryScope inner = LibraryScope::source(QUuid::createUuid());
        Input input;
        auto add = [&](const LibraryScope &scope, const QList<FontRecord> &faces) {
            for (const FontRecord &f : faces)
                input.faces[scope][key(f.familyName)].append(f);
        };
        QHash<QString, QList<FontRecord>> expectedOuter, expectedInner, expectedPooled;
        QStringList expectedNames;
        for (int n = 0; n < 300; ++n) {
            const QString name = QStringLiteral("Family %1").arg(n);
            const QString extension = n % 2 ? QStringLiteral("otf") : QStringLiteral("ttf");
            QList<FontRecord> files, faces;
            for (int w = 0; w < 20; ++w) {
                const QString style = QStringLiteral("W%1%2").arg(w).arg(n % 4 == 0 ? " Condensed" : "");
                const QString named = n % 7 == 3 && w >= 10 ? name + QStringLiteral(" Bold") : name;
                FontRecord f = face(named, style, QStringLiteral("/fonts/%1/%2.%3").arg(n).arg(w).arg(extension),
                                    -0.95 + w * 0.1);
                f.designer = name;
                files.append(f);
                faces.append(f.mergedIntoBaseFamily());
            }
            expectedNames.append(name);
            expectedOuter.insert(key(name), faces);
            expectedPooled.insert(key(name), faces);
            QList<FontRecord> listed = files;
            // Backwards: the build sorts them.
            std::reverse(listed.begin(), listed.end());
            if (n % 3 == 0)
                listed.insert(7, files.at(4));
            add(outer, listed);
            if (n % 2 == 0) {
                QList<FontRecord> again = files;
                expectedInner.insert(key(name), faces);
                if (n % 10 == 0) {
                    FontRecord more = face(name, "Extra", QStringLiteral("/fonts/%1/inner/x.otf").arg(n), 0.99);
                    more.designer = name;
                    again.append(more);
                    expectedInner[key(name)].append(more);
                    expectedPooled[key(name)].append(more);
                    again.append(files.at(0));
                }
                add(inner, again);
            }
        }
        auto sorted = [](QStringList names) {
            std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
                return a.mid(7).toInt() < b.mid(7).toInt();
            });
            return names;
        };
        auto check = [&](const QList<FontFamily> &families, const QHash<QString, QList<FontRecord>> &expected) {
            QCOMPARE(families.size(), expected.size());
            for (const FontFamily &f : families)
                QCOMPARE(f.faces, expected.value(f.id));
            QStringList want;
            for (const QString &k : expected.keys())
                want.append(FontRecord::splitFamilyKey(k).familyName);
            QCOMPARE(names(families), sorted(want));
        };

        const Output output = build(input);
        check(output.familiesByScope.value(outer), expectedOuter);
        check(output.familiesByScope.value(inner), expectedInner);
        check(output.allFamilies, expectedPooled);
        QCOMPARE(names(output.allFamilies), sorted(expectedNames));

        const PreparedAnswers prepared = PreparedAnswers::of(output, SubstyleAnswers());
        // Each pooled family, and each location's that the pool joined with
        // the other location's (the pooled one is then a list of its own).
        QCOMPARE(prepared.families.size(), 300 + 150 + 150);
        for (const PreparedAnswers::Family &answer : prepared.families) {
            const int n = answer.family.name.mid(7).toInt();
            QCOMPARE(answer.facts.designer, answer.family.name);
            QStringList formats{n % 2 ? QStringLiteral("OTF") : QStringLiteral("TTF")};
            if (answer.family.faces.size() == 21 && n % 2 == 0)
                formats.append(QStringLiteral("OTF"));
            QCOMPARE(answer.facts.formats, formats);
            QCOMPARE(answer.tags.contains(QStringLiteral("Condensed")), n % 4 == 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestFamilyBuilder)
#include "TestFamilyBuilder.moc"
