// Reading font files into face records: names and their fallbacks, weight,
// width, slant and pitch, licences, axes and named instances, containers,
// hostile files, and real installed fonts against fontconfig's own reading.
#include "TestSupport.h"

#include "fontfiles/FontRecord.h"
#include "fontfiles/FontScanner.h"
#include "platform/text/Font.h"
#include "platform/text/FontFile.h"
#include "platform/text/FontTag.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString fixture(const QString &name)
{
    return TestSupport::fixture(name);
}

const FontRecord *face(const QList<FontRecord> &records, const QString &styleName)
{
    for (const FontRecord &r : records)
        if (r.styleName == styleName)
            return &r;
    return nullptr;
}

Font fixtureFont(const QString &name)
{
    const FontFile file = FontFile::read(fixture(name));
    return file.descriptors().isEmpty() ? Font() : Font::open(file.descriptors().first(), 16);
}

bool allFinite(const FontRecord &r)
{
    if (!std::isfinite(r.weight) || !std::isfinite(r.width))
        return false;
    for (const VariationAxis &a : r.axes)
        if (!std::isfinite(a.minimum) || !std::isfinite(a.maximum) || !std::isfinite(a.defaultValue))
            return false;
    return true;
}

constexpr quint32 wght = FontTag::make('w', 'g', 'h', 't');
constexpr quint32 wdth = FontTag::make('w', 'd', 't', 'h');
constexpr quint32 slnt = FontTag::make('s', 'l', 'n', 't');

using Stops = QMap<quint32, QList<double>>;

} // namespace

Q_DECLARE_METATYPE(License)

class TestFontRecordRead : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a fixture, then the family, style and PostScript names, weight, width and
    // italic flag that its one record must carry. Weight and width are on a scale where 0 is
    // regular: from these rows, Bold is 0.4, Light is -0.4, Condensed is -0.25 and Expanded is
    // 0.25.
    void namesAndTraits_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("postScript");
        QTest::addColumn<double>("weight");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("italic");

        QTest::newRow("plain") << "Sans-Regular-OFL.ttf" << "Fixture Sans" << "Regular" << "FixtureSans-Regular" << 0.0 << 0.0 << false;
        QTest::newRow("WOFF") << "Sans-Regular-OFL.woff" << "Fixture Sans" << "Regular" << "FixtureSans-Regular" << 0.0 << 0.0 << false;
        QTest::newRow("WOFF2") << "Sans-Regular-OFL.woff2" << "Fixture Sans" << "Regular" << "FixtureSans-Regular" << 0.0 << 0.0 << false;
        QTest::newRow("bold trait") << "Sans-Bold-Apache.ttf" << "Fixture Sans" << "Bold" << "FixtureSans-Bold" << 0.4 << 0.0 << false;
        QTest::newRow("CFF italic trait") << "Sans-Italic-Ubuntu.otf" << "Fixture Sans" << "Italic" << "FixtureSans-Italic" << 0.0 << 0.0 << true;
        QTest::newRow("oblique bit") << "Sans-LightOblique-Oblique.ttf" << "Fixture Sans" << "Light Oblique" << "FixtureSans-LightOblique" << -0.4 << 0.0 << true;
        QTest::newRow("italic by name only") << "Italic-by-name-only.ttf" << "Fixture Slanted Name" << "Light Oblique" << "FixtureSlantedName-LightOblique" << -0.4 << 0.0 << true;
        // These four rows pin down the weight fallback. A weight class of 400, one of 0, a missing
        // OS/2 table or a class on the 1 to 9 scale is not used, and the style name's weight
        // decides instead. For example, SemiBold gives 0.3 where class 400 alone would give 0.
        QTest::newRow("weight 0 trait: the name's weight") << "Weight-class400-style-SemiBold.ttf" << "Fixture Weight Named" << "SemiBold" << "FixtureWeightNamed-SemiBold" << 0.3 << 0.0 << false;
        QTest::newRow("no weight trait: the name's weight") << "Weight-no-OS2-style-ExtraBold.ttf" << "Fixture Weight NoOS2" << "ExtraBold" << "FixtureWeightNoOS2-ExtraBold" << 0.5 << 0.0 << false;
        QTest::newRow("weight class 0: the name's weight") << "Weight-class0-style-Bold.ttf" << "Fixture Weight Zero" << "Bold" << "FixtureWeightZero-Bold" << 0.4 << 0.0 << false;
        QTest::newRow("weight class on the 1-9 scale: the name's weight") << "Weight-class3-style-Light.ttf" << "Fixture Weight Old Scale" << "Light" << "FixtureWeightOldScale-Light" << -0.4 << 0.0 << false;
        // A usable class such as 600 overrides a contrary style name: "Light" still reads as 0.3,
        // the value class 600 gives here.
        QTest::newRow("weight trait wins over the name") << "Weight-class600-style-Light.ttf" << "Fixture Weight Class" << "Light" << "FixtureWeightClass-Light" << 0.3 << 0.0 << false;
        QTest::newRow("condensed") << "Width-Condensed-Light.ttf" << "Fixture Narrow" << "Light Condensed" << "FixtureNarrow-LightCondensed" << -0.4 << -0.25 << false;
        QTest::newRow("expanded") << "Width-Expanded-Black.otf" << "Fixture Wide" << "Black Expanded" << "FixtureWide-BlackExpanded" << 0.62 << 0.25 << false;
        QTest::newRow("typographic names") << "Names-Typographic.ttf" << "Fixture Typo" << "SemiBold" << "FixtureTypo-SemiBold" << 0.3 << 0.0 << false;
        // With no family name at all, the family falls back to the whole PostScript name, suffix
        // included.
        QTest::newRow("no family: the PostScript name") << "Names-No-Family.ttf" << "FixtureNoFamily-Bold" << "Bold" << "FixtureNoFamily-Bold" << 0.4 << 0.0 << false;
        // Names stored only in the Mac Roman encoding are decoded to accented Unicode text for
        // family and style, while the PostScript name stays plain ASCII.
        QTest::newRow("Mac Roman names") << "Names-MacRoman-only.ttf" << "Café Crème" << "Régulier" << "CafeCreme-Regulier" << 0.0 << 0.0 << false;
    }

    // Every fixture here must yield exactly one record. Its id is the path, then "#", then the
    // PostScript name, and its url is the bare path. Weight and width are checked within 1e-9 with
    // the actual value in the failure message. A static font must report no axes.
    void namesAndTraits()
    {
        QFETCH(QString, file);
        QFETCH(QString, family);
        QFETCH(QString, style);
        QFETCH(QString, postScript);
        QFETCH(double, weight);
        QFETCH(double, width);
        QFETCH(bool, italic);
        const QString path = fixture(file);
        const QList<FontRecord> records = FontRecord::read(path);
        QCOMPARE(records.size(), 1);
        const FontRecord &r = records.first();
        QCOMPARE(r.familyName, family);
        QCOMPARE(r.styleName, style);
        QCOMPARE(r.postScriptName, postScript);
        QCOMPARE(r.id, path + "#" + postScript);
        QCOMPARE(r.url, path);
        QVERIFY2(qAbs(r.weight - weight) < 1e-9, qPrintable(QString::number(r.weight)));
        QVERIFY2(qAbs(r.width - width) < 1e-9, qPrintable(QString::number(r.width)));
        QCOMPARE(r.isItalic, italic);
        QVERIFY(r.axes.isEmpty());
    }

    // Missing names must fall back or be built. A face with no style name becomes "Regular", and a
    // missing designer reads as an empty string.
    void missingNames()
    {
        const QList<FontRecord> noStyle = FontRecord::read(fixture("Names-No-Style.ttf"));
        QCOMPARE(noStyle.size(), 1);
        QCOMPARE(noStyle.first().styleName, QStringLiteral("Regular"));

        // A face is never without a PostScript name: it is built or left out.
        for (const FontRecord &r : FontRecord::read(fixture("Names-No-PostScript.ttf")))
            QVERIFY(!r.postScriptName.isEmpty());

        const QList<FontRecord> sans = FontRecord::read(fixture("Sans-Regular-OFL.ttf"));
        QCOMPARE(sans.first().designer, QStringLiteral("Ada Lindqvist")); // trimmed of spaces and line ends
        // Designer names stored in Mac Roman are decoded to Unicode like family and style.
        QCOMPARE(FontRecord::read(fixture("Names-MacRoman-only.ttf")).first().designer, QStringLiteral("Zoë Müller"));
        QCOMPARE(FontRecord::read(fixture("Licence-None.ttf")).first().designer, QString());
    }

    // The three free classes come from the licence text, and trial comes from a Demo, Test or
    // Trial word in the family or style. A family that starts with "Test" stays unknown, so the
    // word's position matters. "ofl" buried inside a longer word still counts as the open font
    // licence.
    void licences_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<License>("license");
        QTest::newRow("OFL text") << "Sans-Regular-OFL.ttf" << License(License::openFontLicense);
        QTest::newRow("Apache text") << "Sans-Bold-Apache.ttf" << License(License::apache);
        QTest::newRow("Ubuntu text") << "Sans-Italic-Ubuntu.otf" << License(License::ubuntu);
        QTest::newRow("Demo family") << "Licence-Demo-family.ttf" << License(License::trial);
        QTest::newRow("Test family") << "Licence-Test-family.ttf" << License(License::trial);
        QTest::newRow("Trial style") << "Licence-Trial-style.ttf" << License(License::trial);
        QTest::newRow("Test as first word") << "Licence-Test-first-word.ttf" << License(License::unknown);
        QTest::newRow("other licence text") << "Licence-Proprietary.otf" << License(License::proprietary);
        QTest::newRow("nothing") << "Licence-None.ttf" << License(License::unknown);
        QTest::newRow("copyright only") << "Licence-CopyrightOnly.ttf" << License(License::proprietary);
        QTest::newRow("ofl inside a word") << "Licence-ofl-inside-word.ttf" << License(License::openFontLicense);
    }

    // Licences are compared through rawValue, so the check is on the class value alone.
    void licences()
    {
        QFETCH(QString, file);
        QFETCH(License, license);
        const QList<FontRecord> records = FontRecord::read(fixture(file));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().license.rawValue(), license.rawValue());
    }

    // DejaVu, on nearly every Debian system, read with its whole licence text.
    void systemFreeFontsAreNotPaid_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("DejaVu Sans") << "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        QTest::newRow("DejaVu Serif Bold") << "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
        QTest::newRow("DejaVu Math TeX Gyre") << "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf";
    }
    // The test is skipped when the font is absent. Otherwise an installed free font must come out
    // unknown rather than proprietary, even though its texts say "All Rights Reserved", like the
    // matching rows in detectLicence_data.
    void systemFreeFontsAreNotPaid()
    {
        QFETCH(QString, path);
        if (!QFileInfo::exists(path))
            QSKIP("font package not installed (scripts/setup.sh installs it)");
        const QList<FontRecord> records = FontRecord::read(path);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().license.rawValue(), License(License::unknown).rawValue());
    }

    void detectLicence_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("copyright");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("style");
        QTest::addColumn<License>("license");
        // Single-letter family and style values carry no trial word, so only the texts decide
        // these rows.
        QTest::newRow("SIL OFL") << "SIL Open Font License" << "" << "A" << "B" << License(License::openFontLicense);
        QTest::newRow("apache and ofl") << "Apache or OFL" << "" << "A" << "B" << License(License::openFontLicense);
        QTest::newRow("apache") << "Licensed under the Apache License" << "" << "A" << "B" << License(License::apache);
        QTest::newRow("ubuntu") << "" << "Ubuntu Font Licence 1.0" << "A" << "B" << License(License::ubuntu);
        QTest::newRow("licence before trial") << "Apache" << "" << "Sans Demo" << "B" << License(License::apache);
        QTest::newRow("Sans Test") << "" << "" << "Sans Test" << "Regular" << License(License::trial);
        QTest::newRow("Test Sans") << "" << "" << "Test Sans" << "Regular" << License(License::unknown);
        QTest::newRow("style says test") << "" << "" << "Sans" << "Test" << License(License::trial);
        QTest::newRow("licence text only") << "All rights reserved" << "" << "A" << "B" << License(License::proprietary);
        QTest::newRow("copyright only") << "" << "(c) Someone" << "A" << "B" << License(License::proprietary);
        QTest::newRow("nothing") << "" << "" << "A" << "B" << License(License::unknown);

        // Free licences common on Linux that no class names are unknown,
        // never paid (issue 48); the texts are those of Debian's fonts.
        const License unknown(License::unknown), proprietary(License::proprietary);
        QTest::newRow("DejaVu: Bitstream Vera, public domain")
            << "Fonts are (c) Bitstream (see below). DejaVu changes are in public domain. Glyphs imported from Arev "
               "fonts are (c) Tavmjung Bah (see below)\n\nBitstream Vera Fonts Copyright\n"
               "------------------------------\n\nCopyright (c) 2003 by Bitstream, Inc. All Rights Reserved. "
               "Bitstream Vera is\na trademark of Bitstream, Inc.\n\nPermission is hereby granted, free of charge, "
               "to any person obtaining a copy\nof the fonts accompanying this license (\"Fonts\") and associated"
            << "Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved.\nCopyright (c) 2006 by Tavmjong Bah. "
               "All Rights Reserved.\nDejaVu changes are in public domain\n"
            << "DejaVu Sans" << "Book" << unknown;
        QTest::newRow("DejaVu Math: public domain, copyright only")
            << "" << "Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. DejaVu changes are in public domain, "
                     "math extensions are in public domain."
            << "DejaVu Math TeX Gyre" << "Regular" << unknown;
        QTest::newRow("Bitstream Vera")
            << "" << "Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. Bitstream Vera is a trademark of "
                     "Bitstream, Inc."
            << "Bitstream Vera Sans" << "Roman" << unknown;
        QTest::newRow("GNU FreeFont: GPL")
            << "This computer font is part of GNU FreeFont.  It is free software: you can redistribute it and/or "
               "modify it under the terms of the GNU General Public License as published by the Free Software "
               "Foundation, either version 3 of the License, or (at your option) any later version."
            << "Copyright 2002, 2003, 2005, 2008, 2009, 2010, 2012 GNU Freefont contributors." << "FreeSans"
            << "Regular" << unknown;
        // "GPL" is recognised from its letters alone, with no spelled-out licence name.
        QTest::newRow("GPL by its letters") << "GPLv2+ with font exception" << "" << "A" << "B" << unknown;
        QTest::newRow("LGPL") << "Licensed under the GNU Lesser General Public Licence, version 2.1" << ""
                              << "A" << "B" << unknown;
        QTest::newRow("Hack: MIT")
            << "The work in the Hack project is Copyright 2018 Source Foundry Authors and licensed under the MIT License"
            << "Copyright (c) 2018 Source Foundry Authors" << "Hack" << "Regular" << unknown;
        QTest::newRow("MIT grant")
            << "Permission is hereby granted, free of charge, to any person obtaining a copy\nof this software"
            << "" << "A" << "B" << unknown;
        // A free licence beside one of the classes: the class.
        QTest::newRow("Linux Libertine: GPL and OFL")
            << "GPL- General Public License AND OFL-Open Font License"
            << "Linux Libertine by Philipp H. Poll,\nOpen Font under Terms of following Free Software Licenses:\n"
               "GPL (General Public License) with font-exception and OFL (Open Font License)."
            << "Linux Biolinum O" << "Regular" << License(License::openFontLicense);
        QTest::newRow("Unifont: OFL and GPL in the copyright")
            << "" << "Copyright (C) 1998-2022 Roman Czyborra, Paul Hardy, et al. License: SIL Open Font License "
                     "version 1.1 and GPLv2+: GNU GPL version 2 or later <http://gnu.org/licenses/gpl.html>"
            << "Unifont" << "Sample" << License(License::openFontLicense);
        QTest::newRow("GPL, named as a demo") << "GNU General Public License" << "" << "Sans Demo" << "Regular"
                                              << License(License::trial);
        // Everything else as before: paid.
        QTest::newRow("EULA")
            << "You may use this font as permitted by the EULA for the product in which this font is included to "
               "display and print content. You may only (i) embed this font in content as permitted by the "
               "embedding restrictions included in this font; and (ii) temporarily download this font to a printer "
               "or other output device to help print content."
            << "\u00A9 2006 The Monotype Corporation. All Rights Reserved." << "Arial" << "Regular" << proprietary;
        // MIT appears only inside other capitalised words here, so it must not count as the MIT
        // licence, and the text falls back to proprietary.
        QTest::newRow("capitals with MIT inside words")
            << "LIMITED WARRANTY. USE NOT PERMITTED HEREIN IS PROHIBITED. SUBMIT CLAIMS IN WRITING. SMITH TYPE"
            << "" << "A" << "B" << proprietary;
        QTest::newRow("Bitstream, not Vera") << "" << "Copyright 1990-2003 Bitstream Inc.  All rights reserved."
                                             << "Swiss 721" << "Roman" << proprietary;
        QTest::newRow("URW: no licence named") << "" << "(URW)++,Copyright 2014 by (URW)++ Design & Development"
                                               << "Nimbus Sans" << "Regular" << proprietary;
    }

    // License::detect is called directly with no file involved, so these rows test the
    // classification alone.
    void detectLicence()
    {
        QFETCH(QString, text);
        QFETCH(QString, copyright);
        QFETCH(QString, family);
        QFETCH(QString, style);
        QFETCH(License, license);
        QCOMPARE(License::detect(text, copyright, family, style).rawValue(), license.rawValue());
    }

    // From these rows, matching ignores case ("THIN"). A prefix counts only when joined to its
    // word: "ExtraBold" is 0.5 but "Extra Bold" is plain Bold at 0.4, and "UltraLight" is -0.5 but
    // "Ultra Light" is -0.4. A lone "Ultra" ranks with Heavy at 0.56, a lone "Demi" is 0, and
    // other words such as Italic add nothing.
    void weightFromName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("weight");
        QTest::newRow("SemiBold") << "SemiBold" << 0.3;
        QTest::newRow("ExtraBold") << "ExtraBold" << 0.5;
        QTest::newRow("Extra Bold") << "Extra Bold" << 0.4;
        QTest::newRow("UltraBold") << "UltraBold" << 0.5;
        QTest::newRow("Ultra Light") << "Ultra Light" << -0.4;
        QTest::newRow("UltraLight") << "UltraLight" << -0.5;
        QTest::newRow("Ultra") << "Ultra" << 0.56;
        QTest::newRow("Demi") << "Demi" << 0.0;
        QTest::newRow("Hairline") << "Hairline Italic" << -0.8;
        QTest::newRow("Thin") << "THIN" << -0.6;
        QTest::newRow("Book") << "Book" << -0.1;
        QTest::newRow("Text") << "Text" << 0.05;
        QTest::newRow("Medium") << "Medium" << 0.23;
        QTest::newRow("Heavy") << "Heavy" << 0.56;
        QTest::newRow("Black") << "Black" << 0.62;
        QTest::newRow("Fat") << "Fat Face" << 0.7;
        QTest::newRow("nothing") << "Italic" << 0.0;
    }

    // The expected values are exact table entries, so weightFromName must return them unchanged by
    // any arithmetic.
    void weightFromName()
    {
        QFETCH(QString, name);
        QFETCH(double, weight);
        QCOMPARE(FontRecord::weightFromName(name), weight);
    }

    // nameSaysItalic must accept Oblique and run-together capitals but not "Slanted". finite must
    // pass real numbers through and turn nullopt, NaN and infinity into nullopt, which is how
    // nonsense values are dropped.
    void smallReaders()
    {
        QVERIFY(FontRecord::nameSaysItalic(QStringLiteral("Light Oblique")));
        QVERIFY(FontRecord::nameSaysItalic(QStringLiteral("BOLDITALIC")));
        QVERIFY(!FontRecord::nameSaysItalic(QStringLiteral("Slanted")));
        QCOMPARE(FontRecord::finite(0.3), std::optional<double>(0.3));
        QCOMPARE(FontRecord::finite(std::nullopt), std::nullopt);
        QCOMPARE(FontRecord::finite(std::nan("")), std::nullopt);
        QCOMPARE(FontRecord::finite(INFINITY), std::nullopt);
    }

    // Row names give the sampled advance widths. In these rows a spread of 0.05 still counts as
    // fixed pitch and one of 0.1 does not. A font lacking W, or with every advance 0, is never
    // fixed. The monospace flag alone does not make a font fixed pitch when its advances differ.
    void fixedPitch_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("10, 10, 10.05, 10") << "Pitch-10-10.05.ttf" << true;
        QTest::newRow("0.1 apart") << "Pitch-10-10.1.ttf" << false;
        QTest::newRow("10 and 10.25") << "Pitch-10-10.25.ttf" << false;
        QTest::newRow("no W") << "Pitch-no-W.ttf" << false;
        QTest::newRow("all advances 0") << "Pitch-zero-advances.ttf" << false;
        QTest::newRow("monospaced") << "Mono-FixedPitch.ttf" << true;
        QTest::newRow("flag without the pitch") << "Mono-flag-proportional.ttf" << false;
    }

    // Both the static measurement on a Font opened at size 16 and the isFixedPitch that read
    // stores must agree with each row. Changing one path without the other fails here.
    void fixedPitch()
    {
        QFETCH(QString, file);
        QFETCH(bool, fixed);
        QCOMPARE(FontRecord::measuredFixedPitch(fixtureFont(file)), fixed);
        const QList<FontRecord> records = FontRecord::read(fixture(file));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().isFixedPitch, fixed);
    }

    // The all-scripts fixture covers 12 scripts. Cyrillic without Yo is not counted, so a script
    // needs particular characters, not just a block's range. An empty character set gives no
    // scripts. The style classes are compared by label.
    void scriptsAndClasses()
    {
        const QList<FontRecord> all = FontRecord::read(fixture("Script-all.ttf"));
        QCOMPARE(all.first().scripts.size(), 12);
        QCOMPARE(FontRecord::read(fixture("Script-latin-cyrillic-without-Yo.ttf")).first().scripts,
                 QSet<Script>{Script::latin});
        QVERIFY(FontRecord::read(fixture("Script-empty-charset.ttf")).first().scripts.isEmpty());

        const FontRecord serif = FontRecord::read(fixture("Serif-footed-n.ttf")).first();
        QCOMPARE(serif.styleFromFile.label(), StyleClass(StyleClass::serif).label());
        QCOMPARE(serif.styleSmart.label(), StyleClass(StyleClass::serif).label());
        const FontRecord mono = FontRecord::read(fixture("Mono-flag-proportional.ttf")).first();
        QCOMPARE(mono.styleFromFile.label(), StyleClass(StyleClass::mono).label());
        // styleFromFile still says mono here, so the class and isFixedPitch can disagree for the
        // same face.
        QVERIFY(!mono.isFixedPitch); // the class follows the flag, the record measures
    }

    // A collection yields one record per face in file order. Each id ends in that face's own
    // PostScript name, which keeps ids distinct under one shared path. Mac dfont resource files
    // are read as well.
    void containers()
    {
        const QString ttc = fixture("Collection-3faces.ttc");
        const QList<FontRecord> trio = FontRecord::read(ttc);
        QCOMPARE(trio.size(), 3);
        QCOMPARE(trio[0].id, ttc + "#FixtureTrio-Regular");
        QCOMPARE(trio[1].id, ttc + "#FixtureTrio-Bold");
        QCOMPARE(trio[2].id, ttc + "#FixtureTrio-Italic");
        QVERIFY(trio[2].isItalic);
        QCOMPARE(trio[1].weight, 0.4);

        const QList<FontRecord> mac = FontRecord::read(fixture("Dfont-2faces.dfont"));
        QCOMPARE(mac.size(), 2);
        QCOMPARE(mac[0].familyName, QStringLiteral("Fixture Mac"));
        QCOMPARE(mac[1].styleName, QStringLiteral("Bold"));
    }

    // A variable font yields one record per named instance, in the font's order, and each record
    // carries the font's axes. Instance weight comes from its wght coordinate, not its name: Thin
    // at 100 gives -0.8 where weightFromName("THIN") gives -0.6, and 700 gives 0.4.
    void namedInstances()
    {
        const QList<FontRecord> var = FontRecord::read(fixture("Var-wght-wdth.ttf"));
        QStringList styles;
        for (const FontRecord &r : var)
            styles << r.styleName;
        QCOMPARE(styles, (QStringList{"Thin", "Regular", "Bold", "Condensed Bold"}));
        const QList<VariationAxis> axes = var.first().axes;
        QCOMPARE(axes.size(), 2);
        QCOMPARE(axes[0].identifier, wght);
        QCOMPARE(axes[0].minimum, 100.0);
        QCOMPARE(axes[0].defaultValue, 400.0);
        QCOMPARE(axes[0].maximum, 900.0);
        QCOMPARE(axes[1].identifier, wdth);
        QCOMPARE(face(var, "Thin")->weight, -0.8);
        QCOMPARE(face(var, "Bold")->weight, 0.4);
        QCOMPARE(face(var, "Condensed Bold")->width, -0.25);
        QCOMPARE(face(var, "Thin")->postScriptName, QStringLiteral("FixtureVar-Thin"));
        // familyKey for a variable-font face ends in 'v'.
        QVERIFY(face(var, "Thin")->familyKey().endsWith('v'));

        // The slant fixture has three instances. Only those whose instance is named as italic must
        // report isItalic.
        const QList<FontRecord> slant = FontRecord::read(fixture("Var-wght-slnt.ttf"));
        QCOMPARE(slant.size(), 3);
        QVERIFY(!face(slant, "Regular")->isItalic);
        QVERIFY(face(slant, "Italic")->isItalic);
        QVERIFY(face(slant, "Bold Italic")->isItalic);

        // Without PostScript names of their own, instances get built ones, distinct per face.
        const QList<FontRecord> plain = FontRecord::read(fixture("Var-wght-wdth-no-instance-psnames.ttf"));
        // Three instances without stored PostScript names must still produce three distinct ids,
        // so each built name has to differ per face.
        QCOMPARE(plain.size(), 3);
        QSet<QString> ids;
        for (const FontRecord &r : plain)
            ids.insert(r.id);
        QCOMPARE(ids.size(), 3);
    }

    // A web font is decoded once and every named instance read from that
    // copy: the records are those of the same font as a plain TTF.
    void webFontsReadAsTheirSfnt_data()
    {
        QTest::addColumn<QString>("webFont");
        QTest::addColumn<QString>("sfnt");
        QTest::newRow("WOFF2, variable") << "Var-wght-wdth.woff2" << "Var-wght-wdth.ttf";
        QTest::newRow("WOFF, variable") << "Var-wght-wdth.woff" << "Var-wght-wdth.ttf";
        QTest::newRow("WOFF2, static") << "Sans-Regular-OFL.woff2" << "Sans-Regular-OFL.ttf";
    }

    // The id must be built by makeId from the web font's path and the plain font's PostScript
    // name. The id and url are then copied over so that the whole-record QCOMPARE checks every
    // other field. Stops are compared through result(), which blocks until each future finishes.
    void webFontsReadAsTheirSfnt()
    {
        QFETCH(QString, webFont);
        QFETCH(QString, sfnt);
        const QList<FontRecord> expected = FontRecord::read(fixture(sfnt));
        QList<FontRecord> records = FontRecord::read(fixture(webFont));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(records.size(), expected.size());
        for (qsizetype i = 0; i < records.size(); ++i) {
            QCOMPARE(records[i].id, FontRecord::makeId(fixture(webFont), expected[i].postScriptName));
            records[i].id = expected[i].id;
            records[i].url = expected[i].url;
        }
        QCOMPARE(records, expected);
        QFuture<Stops> stops = FontRecord::namedInstanceStops(fixture(webFont));
        QFuture<Stops> sfntStops = FontRecord::namedInstanceStops(fixture(sfnt));
        QCOMPARE(stops.result(), sfntStops.result());
    }

    // A variable font with no named instances still yields one record, carrying the usable axes.
    void axesWithoutInstances()
    {
        const QList<FontRecord> bare = FontRecord::read(fixture("Var-no-instances.ttf"));
        QCOMPARE(bare.size(), 1);
        const QList<VariationAxis> axes = bare.first().axes;
        // FLAT (minimum = maximum) is left out; XOPQ has no name.
        QCOMPARE(axes.size(), 2);
        QCOMPARE(axes[0].identifier, wght);
        QCOMPARE(axes[1].identifier, FontTag::make('X', 'O', 'P', 'Q'));
        // An axis without a name of its own is labelled "Axis".
        QCOMPARE(axes[1].name, QStringLiteral("Axis"));
        QCOMPARE(axes[1].minimum, 20.0);
        QCOMPARE(axes[1].maximum, 80.0);
    }

    // The map gives each axis the sorted, distinct coordinates used by named instances. For wght
    // and wdth, the four instances give 100, 400 and 700, because Bold and Condensed Bold share
    // 700, and wdth gives 75 and 100. Negative slants sort first. Static fonts, fonts without
    // instances and non-fonts give an empty map, not an error.
    void namedInstanceStops_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Stops>("stops");
        QTest::newRow("wght and wdth")
            << "Var-wght-wdth.ttf" << Stops{{wght, {100, 400, 700}}, {wdth, {75, 100}}};
        QTest::newRow("negative slant")
            << "Var-wght-slnt.ttf" << Stops{{wght, {400, 700}}, {slnt, {-10, 0}}};
        QTest::newRow("no instances") << "Var-no-instances.ttf" << Stops{};
        QTest::newRow("static") << "Sans-Regular-OFL.ttf" << Stops{};
        QTest::newRow("not a font") << "Bad-garbage.ttf" << Stops{};
    }

    // The test waits explicitly before reading the result, so the future may finish on another
    // thread.
    void namedInstanceStops()
    {
        QFETCH(QString, file);
        QFETCH(Stops, stops);
        QFuture<QMap<quint32, QList<double>>> future = FontRecord::namedInstanceStops(fixture(file));
        future.waitForFinished();
        QCOMPARE(future.result(), stops);
    }

    // Rows come from a name-sorted listing of every Bad-* and Distressed-* file and folder, so a
    // new fixture with those prefixes becomes a row automatically. Only the names in notFonts must
    // read as empty. Other fixtures may yield faces, which are then checked for sanity. Add a name
    // to notFonts if it must read as nothing.
    void hostileFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("empty");
        const QStringList notFonts = {"Bad-garbage.ttf", "Bad-empty.otf", "Bad-type1-pfb.otf", "Bad-type1-pfa.ttf",
                                      "Bad-folder.ttf", "Bad-truncated-directory.ttf", "Bad-truncated.woff2",
                                      "Bad-woff2-brotli.woff2", "Bad-woff2-huge-table.woff2",
                                      "Bad-woff2-stream-past-end.woff2", "Bad-woff-table-outside.woff",
                                      "Bad-woff-zlib.woff", "Bad-woff-huge-table.woff"};
        const QDir dir(TestSupport::fixturesDir());
        // The Dirs flag is included so that a folder named like a font file is tested as well.
        for (const QString &name : dir.entryList({"Bad-*", "Distressed-*"}, QDir::Files | QDir::Dirs, QDir::Name))
            QTest::newRow(qPrintable(name)) << name << notFonts.contains(name);
        QTest::newRow("missing file") << "No-such-file.ttf" << true;
    }

    // Whatever a damaged file holds: no crash, no hang, only finite numbers
    // and real PostScript names.
    void hostileFiles()
    {
        QFETCH(QString, file);
        QFETCH(bool, empty);
        QElapsedTimer timer;
        timer.start();
        const QList<FontRecord> records = FontRecord::read(fixture(file));
        // A hang, not a slow machine: how fast is the bench's concern.
        QVERIFY2(timer.elapsed() < TestSupport::waitMs, qPrintable(QString::number(timer.elapsed())));
        // A non-empty result is not checked here; the loop below checks the record fields.
        if (empty)
            QVERIFY(records.isEmpty());
        for (const FontRecord &r : records) {
            QVERIFY(!r.postScriptName.isEmpty());
            QVERIFY(allFinite(r));
            for (const VariationAxis &axis : r.axes)
                QVERIFY(axis.minimum < axis.maximum);
        }
    }

    // With scan tracing on, a file that yields nothing says why in one line.
    void unreadableFileIsTraced()
    {
        // The path is a WOFF2 fixture whose compressed stream is damaged.
        const QString path = fixture("Bad-woff2-brotli.woff2");
        // The variable is set to an empty value, and the trace still appears, so its mere presence
        // turns tracing on.
        qputenv("FL_SCAN_LOG", "");
        const QByteArray traced = TestSupport::captureStandardError([&] { QVERIFY(FontRecord::read(path).isEmpty()); });
        qunsetenv("FL_SCAN_LOG");
        // The trace line has a fixed form: "SCAN unreadable", the path, a colon and the reason,
        // then a newline.
        QCOMPARE(traced, "SCAN unreadable " + path.toUtf8() + ": damaged WOFF2 data\n");
        // With the variable unset, the same read must print nothing, so the setting is checked
        // again on every read.
        QVERIFY(TestSupport::captureStandardError([&] { FontRecord::read(path); }).isEmpty());
    }

    // A file is written under a name holding invalid bytes, using POSIX open so that no QString
    // conversion alters the name. O_EXCL makes the create fail if the name already exists.
    void pathsThatCannotRoundTripAreSkipped()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile source(fixture("Sans-Regular-OFL.ttf"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        const QByteArray badName = QFile::encodeName(dir.path()) + "/Sans-\xff\xfe.ttf";
        const int fd = ::open(badName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
        // As a directory listing hands it over: the bad bytes decoded to U+FFFD.
        QVERIFY(FontRecord::read(QFile::decodeName(badName)).isEmpty());

        // Spaces, "#", "%" and non-ASCII letters are fine.
        const QString goodName = dir.path() + QStringLiteral("/Fonts #1 100% Ünïcode.ttf");
        QVERIFY(QFile::copy(fixture("Sans-Regular-OFL.ttf"), goodName));
        // The id joins the raw path and the PostScript name with "#" and no escaping, so any "#"
        // or "%" in the path appears in the id unchanged.
        const QList<FontRecord> records = FontRecord::read(goodName);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().id, goodName + "#FixtureSans-Regular");
    }

    // A scan given no reader of its own reads faces with FontRecord::read.
    void scannerReadsFacesByDefault()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(fixture("Collection-3faces.ttc"), dir.filePath("trio.ttc")));
        QVERIFY(QFile::copy(fixture("Bad-garbage.ttf"), dir.filePath("garbage.ttf")));
        // The empty second argument leaves the scan without a reader of its own. next() yields
        // events until it returns nullopt, and each event can carry several files.
        ScanStream stream = FontScanner::scan(dir.path(), {});
        QHash<QString, qsizetype> faces;
        while (std::optional<ScanEvent> event = stream.next())
            for (const ScannedFile &file : event->files)
                faces.insert(QFileInfo(file.path).fileName(), file.entry.records.size());
        QCOMPARE(faces.value("trio.ttc"), 3);
        // The default of -1 separates "never reported" from "reported with no faces". The scanner
        // must list the garbage file with zero records, not skip it.
        QCOMPARE(faces.value("garbage.ttf", -1), 0);
    }

    // Installed Debian fonts read as fontconfig reads them: the same faces,
    // families and styles; PostScript names for static faces.
    void realFontsMatchFontconfig_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("DejaVu Sans") << "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        QTest::newRow("DejaVu Serif") << "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
        QTest::newRow("DejaVu Sans Mono") << "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
        QTest::newRow("DejaVu Sans ExtraLight") << "/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf";
        QTest::newRow("DejaVu Serif Condensed Bold Italic") << "/usr/share/fonts/truetype/dejavu/DejaVuSerifCondensed-BoldItalic.ttf";
        QTest::newRow("Inter variable") << "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
        QTest::newRow("Inter italic variable") << "/usr/share/fonts/truetype/inter-vf/Inter-italic.var.ttf";
        QTest::newRow("WenQuanYi Micro Hei") << "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    }

    // fc-scan prints the first family, first style, PostScript name and variable flag of each
    // pattern, separated by tabs and ending each with a newline. It gets up to 60 seconds. Both
    // lists are sorted before comparing, so face order does not matter. Only static records have
    // their PostScript names checked against fontconfig's; named instances are not checked.
    void realFontsMatchFontconfig()
    {
        QFETCH(QString, path);
        if (!QFileInfo::exists(path))
            QSKIP("font package not installed (scripts/setup.sh installs it)");
        const QString fcScan = QStandardPaths::findExecutable(QStringLiteral("fc-scan"));
        if (fcScan.isEmpty())
            QSKIP("fc-scan not installed");

        QProcess process;
        process.start(fcScan, {QStringLiteral("--format"),
                               QStringLiteral("%{family[0]}\t%{style[0]}\t%{postscriptname}\t%{variable}\n"), path});
        QVERIFY(process.waitForFinished(60000));
        QStringList expected;
        QSet<QString> staticPostScript;
        // SkipEmptyParts drops the empty piece after the final newline.
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QStringList f = line.split('\t');
            if (f.size() < 4 || f[3] == QLatin1String("True"))
                continue; // the pattern for the whole variable range
            expected << f[0] + " / " + f[1];
            staticPostScript.insert(f[2]);
        }

        const QList<FontRecord> records = FontRecord::read(path);
        QStringList actual;
        bool variable = false;
        for (const FontRecord &r : records) {
            actual << r.familyName + " / " + r.styleName;
            variable = variable || !r.axes.isEmpty();
            QVERIFY(allFinite(r));
            if (r.axes.isEmpty())
                QVERIFY2(staticPostScript.contains(r.postScriptName), qPrintable(r.postScriptName));
        }
        expected.sort();
        actual.sort();
        QCOMPARE(actual, expected);
    }

    // The installed monospaced font must measure as fixed pitch, class as mono, and cover Latin
    // and Cyrillic. The variable font must yield 18 instances over wght 100 to 400 to 900 and slnt
    // -10 to 0. Its Black instance weighs 0.62, the same as weightFromName gives for "Black".
    void realFontDetails()
    {
        const QString inter = QStringLiteral("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf");
        const QString dejavu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
        if (!QFileInfo::exists(inter) || !QFileInfo::exists(dejavu))
            QSKIP("font packages not installed (scripts/setup.sh installs them)");

        const QList<FontRecord> mono = FontRecord::read(dejavu);
        QCOMPARE(mono.size(), 1);
        QVERIFY(mono.first().isFixedPitch);
        QCOMPARE(mono.first().styleSmart.label(), StyleClass(StyleClass::mono).label());
        QVERIFY(mono.first().scripts.contains(Script::latin));
        QVERIFY(mono.first().scripts.contains(Script::cyrillic));

        const QList<FontRecord> records = FontRecord::read(inter);
        QCOMPARE(records.size(), 18);
        const QList<VariationAxis> &axes = records.first().axes;
        QCOMPARE(axes.size(), 2);
        QCOMPARE(axes[0].identifier, wght);
        QCOMPARE(axes[0].minimum, 100.0);
        QCOMPARE(axes[0].defaultValue, 400.0);
        QCOMPARE(axes[0].maximum, 900.0);
        QCOMPARE(axes[1].identifier, slnt);
        QCOMPARE(axes[1].minimum, -10.0);
        QCOMPARE(axes[1].maximum, 0.0);
        QVERIFY(face(records, "Black Italic")->isItalic);
        QCOMPARE(face(records, "Black")->weight, 0.62);
        QCOMPARE(face(records, "Regular")->styleSmart.label(), StyleClass(StyleClass::sans).label());

        auto stops = FontRecord::namedInstanceStops(inter);
        stops.waitForFinished();
        // Nine wght stops and two slnt stops give 18 combinations, one for each record counted
        // above.
        QCOMPARE(stops.result().value(wght), (QList<double>{100, 200, 300, 400, 500, 600, 700, 800, 900}));
        QCOMPARE(stops.result().value(slnt), (QList<double>{-10, 0}));
    }
};

// This builds a main with a QCoreApplication and no GUI. The moc include below is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestFontRecordRead)
#include "TestFontRecordRead.moc"
