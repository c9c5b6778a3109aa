// Members a family derives from its faces: representative, licence, scripts,
// variable flag and style class.
#include "fontfiles/FontFamily.h"

#include <QTest>

namespace {

// Test-side description of one face: a style name, a weight where 0 counts as regular in the
// representative rows, and an italic flag. A brace list like {"Regular"} leaves the weight at 0
// and the face upright.
struct Face
{
    QString style;
    double weight = 0;
    bool italic = false;
};

// The URL and PostScript name both carry the index, so the faces of one list get distinct ids. The
// family name is the same for every face.
FontRecord face(const Face &f, int index)
{
    FontRecord r;
    r.url = QStringLiteral("/fonts/Veltrum-%1.ttf").arg(index);
    r.postScriptName = QStringLiteral("Veltrum-%1").arg(index);
    r.id = FontRecord::makeId(r.url, r.postScriptName);
    r.familyName = QStringLiteral("Veltrum");
    r.styleName = f.style;
    r.weight = f.weight;
    r.isItalic = f.italic;
    return r;
}

// Faces keep the list's order, and each face's index goes to face() so the ids differ. The family
// id comes from the first face's key, so the list must not be empty.
FontFamily family(const QList<Face> &faces)
{
    FontFamily fam;
    for (qsizetype i = 0; i < faces.size(); ++i)
        fam.faces.append(face(faces.at(i), int(i)));
    fam.name = QStringLiteral("Veltrum");
    fam.id = fam.faces.first().familyKey();
    return fam;
}

} // namespace

// Registers the list type so it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(QList<Face>)

class TestFontFamily : public QObject
{
    Q_OBJECT

private slots:
    // Rows pin down the expected pick. A face styled exactly Regular, in any letter case, wins
    // even when italic or listed later. Otherwise an upright face whose weight lies strictly
    // within 0.05 of 0 wins. Failing that, the first upright face wins, and with only italic faces
    // the first face. For example, Medium at 0.05 and Text at -0.05 both miss the band, so Medium
    // at index 1 is expected.
    void representative_data()
    {
        QTest::addColumn<QList<Face>>("faces");
        QTest::addColumn<int>("expected");
        QTest::newRow("regular in any case, even after bold")
            << QList<Face>{{"Bold", 0.4}, {"regular", 0.0}} << 1;
        QTest::newRow("REGULAR beats a weight-0 upright face")
            << QList<Face>{{"Book", 0.0}, {"REGULAR", 0.2}} << 1;
        QTest::newRow("italic face named Regular still wins")
            << QList<Face>{{"Book", 0.0}, {"Regular", 0.0, true}} << 1;
        QTest::newRow("longer name beginning with Regular does not count")
            << QList<Face>{{"Regular Italic", 0.0, true}, {"Bold", 0.4}} << 1;
        QTest::newRow("weight nearest regular among upright faces")
            << QList<Face>{{"Light", -0.4}, {"Book", 0.04}, {"Bold", 0.4}} << 1;
        QTest::newRow("negative weight just inside")
            << QList<Face>{{"Bold", 0.4}, {"Text", -0.049}} << 1;
        QTest::newRow("weight of exactly 0.05 does not qualify")
            << QList<Face>{{"Italic", 0.0, true}, {"Medium", 0.05}, {"Text", -0.05}} << 1;
        QTest::newRow("italic face of weight 0 does not qualify")
            << QList<Face>{{"Italic", 0.0, true}, {"Bold", 0.4}} << 1;
        QTest::newRow("all italic gives the first face")
            << QList<Face>{{"Bold Italic", 0.4, true}, {"Italic", 0.0, true}} << 0;
        QTest::newRow("single face") << QList<Face>{{"Black", 0.62}} << 0;
    }

    void representative()
    {
        QFETCH(QList<Face>, faces);
        QFETCH(int, expected);
        const FontFamily fam = family(faces);
        // Ids are compared because face() makes them unique per position, so the wrong index fails
        // even with a matching style.
        QCOMPARE(fam.representative().id, fam.faces.at(expected).id);
    }

    // Copies of one font in two folders tie in the face order, and come in
    // whatever order the scan delivered them: the representative is the same
    // copy either way, whichever rule picks it.
    void representativeOfCopiesWhateverTheirOrder_data()
    {
        QTest::addColumn<QList<Face>>("faces");
        QTest::addColumn<QString>("style");
        QTest::newRow("named Regular") << QList<Face>{{"Regular"}, {"Bold", 0.4}} << "Regular";
        QTest::newRow("upright of regular weight") << QList<Face>{{"Book", 0.0}, {"Bold", 0.4}} << "Book";
        QTest::newRow("upright") << QList<Face>{{"Light", -0.4}, {"Italic", 0.0, true}} << "Light";
        QTest::newRow("all italic") << QList<Face>{{"Italic", 0.0, true}, {"Bold Italic", 0.4, true}} << "Italic";
    }

    // Each style is added once per folder, first in a-then-b order and then b-then-a, so the
    // passes differ only in which copy comes first. Both passes must name the expected style and
    // the same copy's id.
    void representativeOfCopiesWhateverTheirOrder()
    {
        QFETCH(QList<Face>, faces);
        QFETCH(QString, style);
        QStringList chosen;
        for (const QStringList &folders : {QStringList{"a", "b"}, QStringList{"b", "a"}}) {
            // Built only for its name and id; the numbered faces are cleared and replaced by the
            // copies.
            FontFamily fam = family(faces);
            fam.faces.clear();
            for (const Face &f : faces) {
                for (const QString &folder : folders) {
                    // The index does not matter because URL, PostScript name and id are rewritten.
                    // Two copies of a style therefore share a PostScript name but not an id.
                    FontRecord copy = face(f, 0);
                    copy.url = QStringLiteral("/fonts/%1/Veltrum-%2.ttf").arg(folder, f.style);
                    copy.postScriptName = QStringLiteral("Veltrum-%1").arg(f.style);
                    copy.id = FontRecord::makeId(copy.url, copy.postScriptName);
                    fam.faces.append(copy);
                }
            }
            QCOMPARE(fam.representative().styleName, style);
            chosen.append(fam.representative().id);
        }
        QCOMPARE(chosen.at(1), chosen.at(0));
    }

    // The family licence is expected to be whichever face licence comes first in
    // License::allCases() order, not in face order. Open Font License outranks the first face's
    // Proprietary, and Trial still does once it replaces it. A family with no faces reports
    // Unknown.
    void licenceIsTheFirstInCaseOrder()
    {
        FontFamily fam = family({{"Regular"}, {"Bold"}, {"Italic"}});
        fam.faces[0].license = License::proprietary;
        fam.faces[1].license = License::openFontLicense;
        fam.faces[2].license = License::unknown;
        QCOMPARE(fam.license(), License(License::openFontLicense));
        fam.faces[1].license = License::trial;
        QCOMPARE(fam.license(), License(License::trial));
        QCOMPARE(FontFamily().license(), License(License::unknown));
    }

    // Each case must round-trip through its raw text. fromRawValue matches that text exactly, so a
    // lower-case spelling or the display label gives no value.
    void licenceCasesAndTexts()
    {
        const QStringList texts{"Open Font License", "Apache", "Ubuntu", "Trial / Demo", "Proprietary", "Unknown"};
        const QStringList labels{"SIL Open Font License", "Apache License 2.0", "Ubuntu Font License",
                                 "Trial / Demo", "Proprietary", "Unknown license"};
        QCOMPARE(License::allCases().size(), texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const License l = License::allCases().at(i);
            QCOMPARE(l.rawValue(), texts.at(i));
            QCOMPARE(l.label(), labels.at(i));
            QVERIFY(License::fromRawValue(texts.at(i)) == l);
        }
        QVERIFY(!License::fromRawValue("open font license").has_value());
        QVERIFY(!License::fromRawValue("SIL Open Font License").has_value());
    }

    // isVariable turns true once any face has a variation axis. scripts() is the union of all
    // faces' scripts, so Latin, shared by both faces, appears once.
    void variableFlagAndScriptsComeFromAllFaces()
    {
        FontFamily fam = family({{"Regular"}, {"Bold"}});
        QVERIFY(!fam.isVariable());
        fam.faces[1].axes = {VariationAxis{0x77676874, "Weight", 100, 900, 400}};
        QVERIFY(fam.isVariable());

        fam.faces[0].scripts = {Script::latin, Script::greek};
        fam.faces[1].scripts = {Script::latin, Script::cyrillic};
        QCOMPARE(fam.scripts(), (QSet<Script>{Script::latin, Script::greek, Script::cyrillic}));
    }

    // The representative is the Regular face at index 1, not the first face, so its serif and slab
    // classes must come back and Bold's display class is ignored. The source argument picks the
    // file-read or the smart field.
    void styleClassFollowsTheSourceOfTheRepresentative()
    {
        FontFamily fam = family({{"Bold", 0.4}, {"Regular"}});
        fam.faces[0].styleFromFile = StyleClass::display;
        fam.faces[1].styleFromFile = StyleClass::serif;
        fam.faces[1].styleSmart = StyleClass::slab;
        QCOMPARE(fam.styleClass(StyleSource::fromFile), StyleClass(StyleClass::serif));
        QCOMPARE(fam.styleClass(StyleSource::smart), StyleClass(StyleClass::slab));
    }

    // Equality covers face order, face fields such as the designer, and the newest file date;
    // equal families must also hash equal.
    void equalityComparesFacesInOrder()
    {
        const FontFamily a = family({{"Regular"}, {"Bold"}});
        FontFamily b = a;
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        std::swap(b.faces[0], b.faces[1]);
        QVERIFY(a != b);
        b = a;
        b.faces[1].designer = QStringLiteral("X");
        QVERIFY(a != b);
        b = a;
        b.newestFileDate = QDateTime::fromSecsSinceEpoch(0);
        QVERIFY(a != b);
        // A default family's date is expected to fall in year 1, so the epoch date set above
        // differs from it.
        QCOMPARE(FontFamily().newestFileDate.date().year(), 1);
    }

    // One family name gives different keys with and without axes, ending in v and s, so static and
    // variable faces never merge.
    void staticAndVariableFacesOfOneNameFormTwoFamilies()
    {
        FontRecord staticFace = face({"Regular"}, 0);
        FontRecord variableFace = face({"Regular"}, 1);
        variableFace.axes = {VariationAxis{0x77676874, "Weight", 100, 900, 400}};
        QVERIFY(staticFace.familyKey().endsWith(QLatin1Char('s')));
        QVERIFY(variableFace.familyKey().endsWith(QLatin1Char('v')));
        QVERIFY(staticFace.familyKey() != variableFace.familyKey());
    }
};

QTEST_GUILESS_MAIN(TestFontFamily)
#include "TestFontFamily.moc"
