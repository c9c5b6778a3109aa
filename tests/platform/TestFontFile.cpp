// Reading the faces of a file: descriptors of every container, named
// instances with their coordinates, names, traits, and damaged files.
#include "TestSupport.h"

#include "platform/text/FontFile.h"
#include "platform/text/FontFormat.h"
#include "platform/text/FtFace.h"
#include "platform/text/FontTag.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint32 wght = FontTag::make('w', 'g', 'h', 't');
constexpr quint32 wdth = FontTag::make('w', 'd', 't', 'h');
constexpr quint32 slnt = FontTag::make('s', 'l', 'n', 't');

// Formats one descriptor as "face/instance family|style|postscript coords", with coords as
// tag=value pairs joined by commas; the space before the coords is always written, so a face
// without coordinates ends in a trailing space, as every static row in the expected lists does.
QString describe(const FontDescriptor &d)
{
    QStringList coords;
    // Pairs come out in the container's iteration order; the expected rows list wdth before wght
    // and slnt before wght, so a change of that order breaks every variable row.
    for (auto it = d.variations.cbegin(); it != d.variations.cend(); ++it)
        coords << FontTag::toString(it.key()) + QLatin1Char('=') + QString::number(it.value());
    return QStringLiteral("%1/%2 %3|%4|%5 %6")
        .arg(d.faceIndex)
        .arg(d.namedInstance)
        .arg(d.familyName, d.styleName, d.postScriptName, coords.join(QLatin1Char(',')));
}

// Describes every descriptor in the order the file gives them, so comparing these lists checks
// order as well as content; a file that failed to read gives an empty list.
QStringList describeAll(const FontFile &file)
{
    QStringList lines;
    for (const FontDescriptor &d : file.descriptors())
        lines << describe(d);
    return lines;
}

} // namespace

class TestFontFile : public QObject
{
    Q_OBJECT

private slots:
    // Each row feeds a few leading bytes to the sniffer and names the format it expects; the "pfb"
    // and "short" rows expect Unknown, the second because three bytes are fewer than any signature
    // in the other rows.
    void sniffsFormatFromMagicBytes_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<FontFormat>("format");
        QTest::newRow("truetype") << QByteArray("\x00\x01\x00\x00xx", 6) << FontFormat::TrueType;
        QTest::newRow("cff") << QByteArray("OTTOxx") << FontFormat::OpenTypeCff;
        QTest::newRow("apple") << QByteArray("true") << FontFormat::AppleTrueType;
        QTest::newRow("ttc") << QByteArray("ttcf") << FontFormat::Collection;
        QTest::newRow("woff") << QByteArray("wOFF") << FontFormat::Woff;
        QTest::newRow("woff2") << QByteArray("wOF2") << FontFormat::Woff2;
        QTest::newRow("dfont") << QByteArray("\x00\x00\x01\x00", 4) << FontFormat::DFont;
        QTest::newRow("pfb") << QByteArray("\x80\x01\x10\x00", 4) << FontFormat::Unknown;
        QTest::newRow("short") << QByteArray("OTT") << FontFormat::Unknown;
    }
    void sniffsFormatFromMagicBytes()
    {
        QFETCH(QByteArray, head);
        QFETCH(FontFormat, format);
        // Only the bytes are passed, not a file, so this exercises the in-memory sniff alone.
        QCOMPARE(FontFormats::sniff(head), format);
    }

    // Every face in file order; every named instance with its coordinates.
    void listsFacesAndInstances_data()
    {
        // The faces column is the full describe() output of every descriptor, compared as a list,
        // so a missing, extra or reordered face fails the row.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<FontFormat>("format");
        QTest::addColumn<QStringList>("faces");
        QTest::newRow("static ttf") << "Sans-Regular-OFL.ttf" << FontFormat::TrueType
                                    << QStringList {"0/0 Fixture Sans|Regular|FixtureSans-Regular "};
        QTest::newRow("cff") << "Sans-Italic-Ubuntu.otf" << FontFormat::OpenTypeCff
                             << QStringList {"0/0 Fixture Sans|Italic|FixtureSans-Italic "};
        QTest::newRow("woff") << "Sans-Regular-OFL.woff" << FontFormat::Woff
                              << QStringList {"0/0 Fixture Sans|Regular|FixtureSans-Regular "};
        QTest::newRow("woff2") << "Sans-Regular-OFL.woff2" << FontFormat::Woff2
                               << QStringList {"0/0 Fixture Sans|Regular|FixtureSans-Regular "};
        QTest::newRow("ttc in file order")
            << "Collection-3faces.ttc" << FontFormat::Collection
            << QStringList {"0/0 Fixture Trio|Regular|FixtureTrio-Regular ", "1/0 Fixture Trio|Bold|FixtureTrio-Bold ",
                            "2/0 Fixture Trio|Italic|FixtureTrio-Italic "};
        QTest::newRow("dfont resources") << "Dfont-2faces.dfont" << FontFormat::DFont
                                         << QStringList {"0/0 Fixture Mac|Regular|FixtureMac-Regular ",
                                                         "1/0 Fixture Mac|Bold|FixtureMac-Bold "};
        // A variable file lists its named instances numbered from 1 and has no 0/0 entry, while
        // the file without instances further down gives a single 0/0 entry.
        QTest::newRow("instances with PostScript names")
            << "Var-wght-wdth.ttf" << FontFormat::TrueType
            << QStringList {"0/1 Fixture Var|Thin|FixtureVar-Thin wdth=100,wght=100",
                            "0/2 Fixture Var|Regular|FixtureVar-Regular wdth=100,wght=400",
                            "0/3 Fixture Var|Bold|FixtureVar-Bold wdth=100,wght=700",
                            "0/4 Fixture Var|Condensed Bold|FixtureVar-CondensedBold wdth=75,wght=700"};
        // The family has a space, where FreeType gives instances no PostScript name.
        QTest::newRow("instance names built after TN 5902")
            << "Var-wght-wdth-no-instance-psnames.ttf" << FontFormat::TrueType
            << QStringList {"0/1 Fixture Var Plain|Regular|FixtureVarPlain-Regular wdth=100,wght=400",
                            "0/2 Fixture Var Plain|Bold|FixtureVarPlain-Bold wdth=100,wght=700",
                            "0/3 Fixture Var Plain|Light Expanded|FixtureVarPlain-LightExpanded wdth=125,wght=300"};
        QTest::newRow("prefix from name ID 25")
            << "Var-wght-prefix-id25.ttf" << FontFormat::TrueType
            << QStringList {"0/1 Fixture Var Typo|Regular|FxVarPrefix-Regular wght=400",
                            "0/2 Fixture Var Typo|Bold|FxVarPrefix-Bold wght=700"};
        // FreeType 2.12 would read slnt -10 as 65526.
        QTest::newRow("negative coordinates")
            << "Var-wght-slnt.ttf" << FontFormat::TrueType
            << QStringList {"0/1 Fixture Slant|Regular|FixtureSlant-Regular slnt=0,wght=400",
                            "0/2 Fixture Slant|Italic|FixtureSlant-Italic slnt=-10,wght=400",
                            "0/3 Fixture Slant|Bold Italic|FixtureSlant-BoldItalic slnt=-10,wght=700"};
        QTest::newRow("variable without instances: its default")
            << "Var-no-instances.ttf" << FontFormat::TrueType
            << QStringList {"0/0 Fixture Var Bare|Regular|FixtureVarBare-Regular "};
        QTest::newRow("typographic names first")
            << "Names-Typographic.ttf" << FontFormat::TrueType
            << QStringList {"0/0 Fixture Typo|SemiBold|FixtureTypo-SemiBold "};
        QTest::newRow("Mac Roman only") << "Names-MacRoman-only.ttf" << FontFormat::TrueType
                                        << QStringList {"0/0 Café Crème|Régulier|CafeCreme-Regulier "};
        // An absent family leaves the family field empty rather than dropping the face.
        QTest::newRow("no family") << "Names-No-Family.ttf" << FontFormat::TrueType
                                   << QStringList {"0/0 |Bold|FixtureNoFamily-Bold "};
        // With no PostScript name the field stays empty, so the id checked below ends in a bare
        // '#'.
        QTest::newRow("no PostScript name") << "Names-No-PostScript.ttf" << FontFormat::TrueType
                                            << QStringList {"0/0 Fixture NoPS|Regular| "};
    }
    void listsFacesAndInstances()
    {
        QFETCH(QString, fixture);
        QFETCH(FontFormat, format);
        QFETCH(QStringList, faces);
        // TestSupport::fixture is called again inside the loop, so each descriptor must carry
        // exactly the path that was passed to read().
        const FontFile file = FontFile::read(TestSupport::fixture(fixture));
        QVERIFY2(file.isOk(), qPrintable(file.error()));
        QCOMPARE(file.format(), format);
        QCOMPARE(describeAll(file), faces);
        for (const FontDescriptor &d : file.descriptors()) {
            QCOMPARE(d.path, TestSupport::fixture(fixture));
            QCOMPARE(d.format, format);
            // The id joins path and PostScript name with '#'; for "Names-No-PostScript.ttf" that
            // is the fixture path followed by "#" and nothing more.
            QCOMPARE(d.id(), d.path + QLatin1Char('#') + d.postScriptName);
        }
    }

    // first() needs at least one descriptor, so these lines also assume each fixture reads; a
    // variable file without instances still reports isVariable on its one default face.
    void variableFlag()
    {
        QVERIFY(FontFile::read(TestSupport::fixture("Var-no-instances.ttf")).descriptors().first().isVariable);
        QVERIFY(FontFile::read(TestSupport::fixture("Var-wght-slnt.ttf")).descriptors().first().isVariable);
        QVERIFY(!FontFile::read(TestSupport::fixture("Sans-Regular-OFL.ttf")).descriptors().first().isVariable);
    }

    // face is the position in descriptors(), not the faceIndex field: in Var-wght-wdth.ttf
    // position 3 is the fourth entry, Condensed Bold at wdth=75 and wght=700, hence weight 0.4,
    // width -0.25 and the bold bit 0x2.
    void traits_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("face");
        QTest::addColumn<double>("weight"); // NaN = absent
        QTest::addColumn<double>("width");
        QTest::addColumn<uint>("symbolic");
        const double none = qQNaN();
        // In these rows 0x1 goes with italic or oblique, 0x2 with bold, 0x3 with both and 0x400
        // with fixed pitch.
        QTest::newRow("regular") << "Sans-Regular-OFL.ttf" << 0 << 0.0 << 0.0 << 0u;
        QTest::newRow("bold") << "Sans-Bold-Apache.ttf" << 0 << 0.4 << 0.0 << 0x2u;
        QTest::newRow("italic cff") << "Sans-Italic-Ubuntu.otf" << 0 << 0.0 << 0.0 << 0x1u;
        QTest::newRow("oblique bit only") << "Sans-LightOblique-Oblique.ttf" << 0 << -0.4 << 0.0 << 0x1u;
        QTest::newRow("condensed light") << "Width-Condensed-Light.ttf" << 0 << -0.4 << -0.25 << 0u;
        QTest::newRow("expanded black") << "Width-Expanded-Black.otf" << 0 << 0.62 << 0.25 << 0u;
        QTest::newRow("semibold 600") << "Names-Typographic.ttf" << 0 << 0.3 << 0.0 << 0u;
        QTest::newRow("fixed pitch") << "Mono-FixedPitch.ttf" << 0 << 0.0 << 0.0 << 0x400u;
        // Absent and zero differ: a file without the OS/2 table has neither trait, while the
        // regular rows report 0.0 for both.
        QTest::newRow("no OS/2: no weight or width") << "OS2-none.ttf" << 0 << none << none << 0u;
        QTest::newRow("weight class 0: no weight") << "Weight-class0-style-Bold.ttf" << 0 << none << 0.0 << 0u;
        QTest::newRow("instance wght/wdth") << "Var-wght-wdth.ttf" << 3 << 0.4 << -0.25 << 0x2u;
        QTest::newRow("instance thin") << "Var-wght-wdth.ttf" << 0 << -0.8 << 0.0 << 0u;
        // A negative slnt alone makes the instance italic; its weight stays 0.0 because wght is
        // 400.
        QTest::newRow("instance slnt -10 is italic") << "Var-wght-slnt.ttf" << 1 << 0.0 << 0.0 << 0x1u;
        QTest::newRow("instance bold italic") << "Var-wght-slnt.ttf" << 2 << 0.4 << 0.0 << 0x3u;
        QTest::newRow("ttc third face") << "Collection-3faces.ttc" << 2 << 0.0 << 0.0 << 0x1u;
        // Out-of-range classes are clamped rather than rejected, so the weight lands on the top
        // value 0.62, the same as weight class 900 below.
        QTest::newRow("classes out of range clamp") << "Bad-OS2-classes-out-of-range.ttf" << 0 << 0.62 << 0.0 << 0u;
    }
    void traits()
    {
        QFETCH(QString, fixture);
        QFETCH(int, face);
        QFETCH(double, weight);
        QFETCH(double, width);
        QFETCH(uint, symbolic);
        const FontFile file = FontFile::read(TestSupport::fixture(fixture));
        // Checked first so that at() is never called past the end when a fixture yields fewer
        // faces than the row expects.
        QVERIFY(face < file.descriptors().size());
        const FontTraits t = file.descriptors().at(face).traits;
        // NaN marks a row where the optional must be empty; otherwise value_or(-99) turns an
        // unexpectedly empty optional into a plain mismatch instead of reading an empty value.
        if (qIsNaN(weight))
            QVERIFY(!t.weight);
        else
            QCOMPARE(t.weight.value_or(-99), weight);
        if (qIsNaN(width))
            QVERIFY(!t.width);
        else
            QCOMPARE(t.width.value_or(-99), width);
        QCOMPARE(t.symbolic, symbolic);
    }

    // The rows imply linear pieces between known classes: 350 is midway between 300 (-0.4) and 400
    // (0.0), giving -0.2, and 650 is midway between 600 (0.3) and 700 (0.4), giving 0.35; classes
    // below 100 or above 900 take the end values -0.8 and 0.62.
    void normalisedWeightIsPiecewiseLinear_data()
    {
        QTest::addColumn<double>("weightClass");
        QTest::addColumn<double>("weight");
        QTest::newRow("below 100 clamps") << 1.0 << -0.8;
        QTest::newRow("100") << 100.0 << -0.8;
        QTest::newRow("350 between 300 and 400") << 350.0 << -0.2;
        QTest::newRow("450 between 400 and 500") << 450.0 << 0.115;
        QTest::newRow("650") << 650.0 << 0.35;
        QTest::newRow("900") << 900.0 << 0.62;
        QTest::newRow("above 900 clamps") << 1000.0 << 0.62;
    }
    void normalisedWeightIsPiecewiseLinear()
    {
        QFETCH(double, weightClass);
        QFETCH(double, weight);
        // Compared with a tolerance because interpolated values such as 0.115 need not come out
        // exact in binary floating point.
        QVERIFY(qAbs(FontTraits::normalisedWeight(weightClass) - weight) < 1e-9);
    }

    // Width class 1 maps to 50 percent and 9 to 200, while class 0 falls back to 100; the
    // normalised width is (percent - 100) / 100 capped at 1.0, so 62.5 gives -0.375 and both 200
    // and 400 give 1.0.
    void widthFromClassAndPercent()
    {
        QCOMPARE(FontTraits::widthClassPercent(1), 50.0);
        QCOMPARE(FontTraits::widthClassPercent(9), 200.0);
        QCOMPARE(FontTraits::widthClassPercent(0), 100.0);
        QCOMPARE(FontTraits::normalisedWidth(200), 1.0);
        QCOMPARE(FontTraits::normalisedWidth(400), 1.0);
        QCOMPARE(FontTraits::normalisedWidth(62.5), -0.375);
    }

    // What fontconfig's own parser reports for installed Debian fonts.
    void realFontsMatchFcScan_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("DejaVu Sans") << "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        QTest::newRow("DejaVu Serif Bold Italic") << "/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf";
        QTest::newRow("DejaVu Sans Mono Oblique") << "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf";
        QTest::newRow("DejaVu Sans Condensed") << "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";
        QTest::newRow("WenQuanYi TTC") << "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
        QTest::newRow("Karla OTF") << "/usr/share/fonts/truetype/karla/Karla-BoldItalic.otf";
        QTest::newRow("Inter roman variable") << "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";
        QTest::newRow("Inter wght+slnt variable") << "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
        QTest::newRow("Karla variable") << "/usr/share/fonts/truetype/karla-variable/Karla[wght].ttf";
    }
    // Each row runs fc-scan on one installed font and compares the faces it reports with what
    // FontFile reads, as sets, so order does not matter but duplicates collapse.
    void realFontsMatchFcScan()
    {
        QFETCH(QString, path);
        // Rows whose font is absent are skipped rather than failed, so the test passes on machines
        // without these packages.
        if (!QFile::exists(path))
            QSKIP("font package not installed (scripts/setup.sh installs it)");
        QProcess scan;
        // Asks for one tab-separated line per pattern with eight fields: index, first family,
        // first style, PostScript name, variable flag, slant, spacing and width.
        scan.start(QStringLiteral("fc-scan"),
                   {QStringLiteral("--format"),
                    QStringLiteral("%{index}\t%{family[0]}\t%{style[0]}\t%{postscriptname}\t%{variable}\t"
                                   "%{slant}\t%{spacing}\t%{width}\n"),
                    path});
        // Generous: the first fc-scan builds the test's fresh fontconfig cache
        // of every configured font folder, which takes long on a busy machine.
        QVERIFY(scan.waitForFinished(180000));
        const FontFile file = FontFile::read(path);
        QVERIFY2(file.isOk(), qPrintable(file.error()));

        QSet<QString> expectedStyles, ourStyles;
        QSet<QString> expectedStatic, ourStatic;
        bool variable = false;
        for (const QString &line : QString::fromUtf8(scan.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split('\t');
            // Eight fields show the line split as the format above intends; a tab inside a name
            // would shift the fields and fail here.
            QCOMPARE(f.size(), 8);
            const int index = f[0].toInt();
            if (f[2].isEmpty())
                continue; // fontconfig's pattern for the whole design space
            // Italic or oblique (slant 100/110), monospace (spacing 100), width in percent.
            const QString traits = QStringLiteral("%1 %2 %3").arg(f[5].toInt() > 0).arg(f[6] == QLatin1String("100")).arg(f[7]);
            expectedStyles.insert(f[1] + '|' + f[2] + '|' + traits);
            // fontconfig keeps the named-instance number in the bits above 16 of the index, so
            // zero there with no variable flag is a static face whose index, names and PostScript
            // name can be compared directly.
            if (index >> 16 == 0 && f[4] != QLatin1String("True"))
                expectedStatic.insert(QStringLiteral("%1|%2|%3|%4").arg(index).arg(f[1], f[2], f[3]));
            // Any line with instance bits set marks the whole file as variable, which switches the
            // final comparison below.
            variable = variable || (index >> 16) != 0;
        }
        for (const FontDescriptor &d : file.descriptors()) {
            // Turns the normalised width back into a percent for fontconfig's width field: -0.25
            // gives 75, and an absent width counts as 100; int() truncates, so only whole percents
            // match.
            const double width = 100 + 100 * d.traits.width.value_or(0);
            const QString traits = QStringLiteral("%1 %2 %3").arg(d.traits.isItalic()).arg(d.traits.isMonospace()).arg(int(width));
            ourStyles.insert(d.familyName + '|' + d.styleName + '|' + traits);
            if (!d.isVariable)
                ourStatic.insert(QStringLiteral("%1|%2|%3|%4").arg(d.faceIndex).arg(d.familyName, d.styleName, d.postScriptName));
        }
        QCOMPARE(ourStyles, expectedStyles);
        // Static files must agree face by face, including index and PostScript name; variable
        // files are checked only for their style set and for as many descriptors as there are
        // distinct style lines.
        if (!variable)
            QCOMPARE(ourStatic, expectedStatic);
        else
            QCOMPARE(file.descriptors().size(), qsizetype(expectedStyles.size()));
    }

    // Damaged files: never a crash; what is unreadable yields no faces.
    void damagedFilesNeverCrash_data()
    {
        // Rows marked empty demand no faces and a non-empty error; every other Bad-* fixture found
        // on disk must merely read without crashing.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("empty");
        QTest::newRow("garbage") << "Bad-garbage.ttf" << true;
        QTest::newRow("zero bytes") << "Bad-empty.otf" << true;
        QTest::newRow("type 1 pfb named otf") << "Bad-type1-pfb.otf" << true;
        QTest::newRow("type 1 pfa named ttf") << "Bad-type1-pfa.ttf" << true;
        QTest::newRow("folder named ttf") << "Bad-folder.ttf" << true;
        QTest::newRow("cut in the directory") << "Bad-truncated-directory.ttf" << true;
        QTest::newRow("truncated woff2") << "Bad-truncated.woff2" << true;
        // Web fonts that lie: the decoder refuses them before they cost much.
        const QStringList lyingWebFonts = {"Bad-woff2-brotli.woff2", "Bad-woff2-huge-table.woff2",
                                           "Bad-woff2-stream-past-end.woff2", "Bad-woff-table-outside.woff",
                                           "Bad-woff-zlib.woff", "Bad-woff-huge-table.woff"};
        // Row names are the file names, which keeps them distinct from the fixed rows above.
        for (const QString &name : lyingWebFonts)
            QTest::newRow(qPrintable(name)) << name << true;
        const QDir dir(TestSupport::fixturesDir());
        // Folders are listed too so that a directory fixture is picked up; names that already have
        // explicit rows are skipped so no fixture gets two rows with conflicting expectations.
        for (const QString &name : dir.entryList({"Bad-*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (name.startsWith("Bad-garbage") || name.startsWith("Bad-empty")
                || name.startsWith("Bad-type1") || name.startsWith("Bad-folder") || name == "Bad-truncated-directory.ttf"
                || name == "Bad-truncated.woff2" || lyingWebFonts.contains(name))
                continue;
            QTest::newRow(qPrintable(name)) << name << false;
        }
    }
    void damagedFilesNeverCrash()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, empty);
        const FontFile file = FontFile::read(TestSupport::fixture(fixture));
        // A read that yields nothing must say why; rows not marked empty may still give no faces
        // without failing.
        if (empty) {
            QVERIFY(file.descriptors().isEmpty());
            QVERIFY(!file.error().isEmpty());
        }
        // Whatever faces a damaged file yields, each must point back at the file that was read.
        for (const FontDescriptor &d : file.descriptors())
            QCOMPARE(d.path, TestSupport::fixture(fixture));
    }

    // Every input that once crashed or leaked under the sanitizers (found by
    // the fuzzer) is read and opened on every run.
    void formerCrashers()
    {
        const QDir dir(TestSupport::sourcePath(QStringLiteral("tests/platform/crashers")));
        const QStringList names = dir.entryList(QDir::Files);
        // Keeps the test from passing with nothing checked when the crashers folder is missing or
        // empty.
        QVERIFY(!names.isEmpty());
        for (const QString &name : names) {
            const FontFile file = FontFile::read(dir.filePath(name));
            for (const FontDescriptor &d : file.descriptors())
                QVERIFY(!d.path.isEmpty());
        }
    }

    // A few hundred bytes claiming far more once decoded fail on the claim,
    // before anything of that size is allocated: over the 256 MB cap (2 GB),
    // or under it but over a hundred times the file's size (200 MB, issue
    // 48). A damaged table would fail later, after the allocation.
    void webFontClaimingTooMuchIsRefused_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("error");
        QTest::newRow("WOFF2, 2 GB") << "Bad-woff2-huge-table.woff2" << "WOFF2 font too large once decoded";
        QTest::newRow("WOFF, 200 MB") << "Bad-woff-huge-table.woff" << "WOFF font too large once decoded";
    }
    void webFontClaimingTooMuchIsRefused()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, error);
        const FontFile file = FontFile::read(TestSupport::fixture(fixture));
        QVERIFY(file.descriptors().isEmpty());
        // The exact message shows the refusal came from the size check and not from a later
        // decoding failure.
        QCOMPARE(file.error(), error);
    }

    void missingFileSaysSo()
    {
        const FontFile file = FontFile::read(QStringLiteral("/nonexistent/x.ttf"));
        QVERIFY(file.descriptors().isEmpty());
        // The error text is compared exactly, so changing its wording breaks this test.
        QCOMPARE(file.error(), QStringLiteral("no such file"));
    }

    // A FIFO where a font file was (swapped in after a caller looked at the
    // path) is refused at once; a blocking open would wait for a writer.
    void fifoIsRefusedWithoutWaiting_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::newRow("face") << "face";
        QTest::newRow("format") << "format";
    }

    // The reader runs on its own thread so that a blocking open is caught by a timeout instead of
    // hanging the whole run; both the face opener and the format sniffer must refuse the FIFO.
    void fifoIsRefusedWithoutWaiting()
    {
        QFETCH(QString, reader);
        QTemporaryDir dir;
        const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("swapped.ttf")));
        // mkfifo returns 0 on success; if the temporary folder cannot hold a FIFO, the rest would
        // prove nothing.
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        const QString path = QFile::decodeName(fifo);
        std::future<bool> refused = std::async(std::launch::async, [&] {
            if (reader == QLatin1String("face"))
                return FtFace::open(path, 0, nullptr) == nullptr;
            return FontFormats::sniffFile(path) == FontFormat::Unknown;
        });
        // Five seconds is the limit for "at once"; a reader that refuses the FIFO returns far
        // sooner.
        const bool ended = refused.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (!ended) {
            // Let the stuck open go on: a writer comes and goes.
            const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        QVERIFY2(ended, "the reader waited on the FIFO");
        // Reached only when the reader ended; get() is true when the opener returned null or the
        // sniffer returned Unknown.
        QVERIFY(refused.get());
    }

    // Many files on many threads at once give what one thread gives.
    void readsConcurrently()
    {
        // Every fixture is read, damaged ones included, so concurrent reads of failing files are
        // covered too.
        const QDir dir(TestSupport::fixturesDir());
        QStringList paths;
        for (const QString &name : dir.entryList(QDir::Files))
            paths << dir.filePath(name);
        for (const char *real : {"/usr/share/fonts/truetype/inter-vf/Inter.var.ttf",
                                 "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"})
            if (QFile::exists(real))
                paths << real;
        QHash<QString, QStringList> expected;
        // The expected result for each path comes from a plain serial read before any threads
        // start.
        for (const QString &path : paths)
            expected.insert(path, describeAll(FontFile::read(path)));
        QStringList work;
        // Six copies of every path make several threads read the same file at the same time.
        for (int i = 0; i < 6; ++i)
            work << paths;
        // blockingMapped returns results in the order of its input, so results[i] belongs to
        // work[i].
        const QList<QStringList> results = QtConcurrent::blockingMapped(work, [](const QString &path) {
            return describeAll(FontFile::read(path));
        });
        for (qsizetype i = 0; i < work.size(); ++i)
            QCOMPARE(results[i], expected.value(work[i]));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFontFile)
#include "TestFontFile.moc"
