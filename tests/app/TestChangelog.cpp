// Parsing the release notes: the line rules, line ends, bad bytes, and the
// file that ships with the application.
#include "app/Changelog.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One line per release: "version|date" then " [title] item / item" per
// section, so a table row can state a whole parse at a glance.
QString describe(const Changelog &changelog)
{
    // Each release becomes one line of the form "version|date"; a release with no sections stays
    // bare, as in "1.0|today".
    QStringList out;
    for (const Changelog::Release &release : changelog.releases) {
        QString line = release.version + u'|' + release.date;
        for (const Changelog::Section &section : release.sections)
            line += u" ["_qs + section.title + u"] "_qs + section.items.join(u" / "_qs);
        out.append(line);
    }
    // Releases are separated by line feeds, so a changelog with no releases gives an empty string,
    // which the empty and missing-file cases compare against.
    return out.join(u'\n');
}

} // namespace

class TestChangelog : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");

        // The date separator is this dash character; an ASCII hyphen stays inside the version, as
        // the next row shows.
        const QString dash = QStringLiteral("\u2014");
        QTest::newRow("release, date, sections")
            << u"# What's New\n\n## 1.2.0 "_qs + dash + u" 2024-05-01\n### Added\n- One\n- Two\n### Fixed\n- Three\n"_qs
            << u"1.2.0|2024-05-01 [Added] One / Two [Fixed] Three"_qs;
        QTest::newRow("hyphen is no date separator")
            << u"## 1.0 - 2024\n- a"_qs << u"1.0 - 2024| [] a"_qs;
        // With two dashes, only the piece between the first and the second becomes the date: "May"
        // is kept and "late" is lost.
        QTest::newRow("third dash piece ignored")
            << u"## 1.0 "_qs + dash + u" May "_qs + dash + u" late\n- a"_qs << u"1.0|May [] a"_qs;
        // "## " trims to nothing, so it starts no release; "- b" stays an item of 1.0.
        QTest::newRow("heading alone is not a heading")
            << u"## 1.0\n- a\n## \n- b"_qs << u"1.0| [] a / b"_qs;
        // A section heading with no items under it leaves no section behind.
        QTest::newRow("section without items dropped")
            << u"## 1.0\n### Empty\n### Full\n- x"_qs << u"1.0| [Full] x"_qs;
        // Items before any section heading form a section with an empty title, kept ahead of the
        // named one.
        QTest::newRow("items before a section heading")
            << u"## 1.0\n- loose\n### Named\n- kept"_qs << u"1.0| [] loose [Named] kept"_qs;
        QTest::newRow("items above the first release dropped")
            << u"- stray\n## 1.0\n- a"_qs << u"1.0| [] a"_qs;
        // A heading whose version is empty discards that release and its items; parsing picks up
        // again at the next heading.
        QTest::newRow("empty version drops its release")
            << u"## "_qs + dash + u" 2024\n- lost\n## 2.0\n- kept"_qs << u"2.0| [] kept"_qs;
        // "- " trims to "-", which is not an item marker, so it is appended to the open item as
        // continuation text, giving "a -".
        QTest::newRow("lone hyphen continues the item")
            << u"## 1.0\n- a\n- \n"_qs << u"1.0| [] a -"_qs;
        // Only "- " starts an item: the "*" and "1." lines are continuation text, joined to the
        // open item with single spaces.
        QTest::newRow("continuation lines joined")
            << u"## 1.0\n- wrapped\n  onto two\n* star and\n1. number"_qs
            << u"1.0| [] wrapped onto two * star and 1. number"_qs;
        // A line starting with "#" that is not a heading is dropped rather than joined to the
        // item.
        QTest::newRow("continuation starting with # dropped")
            << u"## 1.0\n- a\n#hashtag"_qs << u"1.0| [] a"_qs;
        // Text under a section heading before its first item has no item to join and is dropped.
        QTest::newRow("intro text before the first item dropped")
            << u"## 1.0\n### S\nSome intro.\n- a"_qs << u"1.0| [S] a"_qs;
        // The "### " marker takes one space; the two further spaces stay in the title.
        QTest::newRow("section title keeps inner spaces")
            << u"## 1.0\n###   Spaced\n- a"_qs << u"1.0| [  Spaced] a"_qs;
        // Item text is kept exactly as written, markup and HTML included.
        QTest::newRow("inline markdown stays")
            << u"## 1.0\n- **bold** [link](x) `code` <img src=x>"_qs
            << u"1.0| [] **bold** [link](x) `code` <img src=x>"_qs;
        // Duplicate versions are not merged; each heading makes its own release.
        QTest::newRow("same version twice kept in order")
            << u"## 1.0\n- a\n## 1.0\n- b"_qs << u"1.0| [] a\n1.0| [] b"_qs;
        // A release with no items still appears, as "version|date" with no sections.
        QTest::newRow("release without items")
            << u"## 1.0 "_qs + dash + u" today\n## 0.9\n- a"_qs << u"1.0|today\n0.9| [] a"_qs;
        // "-\tx" is not an item marker and no item is open yet, so it is dropped like intro text;
        // "\t- y \t" trims to a real item.
        QTest::newRow("tabs and spaces trimmed")
            << u"\t##  1.0  \t\n  -\tx\n\t- y \t"_qs << u"1.0| [] y"_qs;
        // A null string parses to no releases.
        QTest::newRow("empty") << QString() << QString();
    }

    void parse()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        // Comparing through describe makes one string hold the whole parse.
        QCOMPARE(describe(Changelog(markdown)), expected);
    }

    // Every line break of the text, not only line feed, ends a line; CR LF
    // parses exactly as LF.
    void lineBreaks_data()
    {
        QTest::addColumn<QString>("lineBreak");
        QTest::newRow("LF") << u"\n"_qs;
        QTest::newRow("CR LF") << u"\r\n"_qs;
        QTest::newRow("CR") << u"\r"_qs;
        QTest::newRow("VT") << u"\v"_qs;
        QTest::newRow("FF") << u"\f"_qs;
        QTest::newRow("NEL") << u"\u0085"_qs;
        QTest::newRow("LS") << u"\u2028"_qs;
        QTest::newRow("PS") << u"\u2029"_qs;
    }

    void lineBreaks()
    {
        QFETCH(QString, lineBreak);
        // "  more" continues item "a", so each row also checks that a continuation is joined
        // across that kind of break.
        const QStringList lines{u"## 1.0"_qs, u"### S"_qs, u"- a"_qs, u"  more"_qs, u"- b"_qs};
        QCOMPARE(describe(Changelog(lines.join(lineBreak))), u"1.0| [S] a more / b"_qs);
    }

    void bytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("UTF-8") << QByteArray("## 1.0\n- caf\xc3\xa9") << QString::fromUtf8("1.0| [] café");
        // The expected result shows the byte-order mark is not left in front of the heading, which
        // would stop it being read as a heading.
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf## 1.0\n- a") << u"1.0| [] a"_qs;
        // Invalid UTF-8 anywhere gives an empty changelog rather than a partial one: a lone
        // Latin-1 byte, a cut-off sequence or an encoded surrogate all give nothing.
        QTest::newRow("Latin-1 byte") << QByteArray("## 1.0\n- caf\xe9") << QString();
        QTest::newRow("cut-off sequence") << QByteArray("## 1.0\n- a\xe2\x80") << QString();
        QTest::newRow("encoded surrogate") << QByteArray("## 1.0\n- \xed\xa0\x80") << QString();
    }

    void bytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(describe(Changelog::fromUtf8(bytes)), expected);
    }

    void files()
    {
        QTemporaryDir dir;
        // A file that does not exist gives an empty changelog, not an error.
        QCOMPARE(describe(Changelog::fromFile(dir.filePath(u"missing.md"_qs))), QString());

        // A megabyte on one line is one item, whole.
        QFile big(dir.filePath(u"big.md"_qs));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // CR LF ends the heading, then 1 << 20 = 1048576 "x" bytes follow with no final line
        // break, so the item ends at the end of the file.
        big.write("## 1.0\r\n- ");
        big.write(QByteArray(1 << 20, 'x'));
        big.close();
        const Changelog changelog = Changelog::fromFile(big.fileName());
        QCOMPARE(changelog.releases.size(), 1);
        // The single item keeps all 1048576 characters: the long line is not cut.
        QCOMPARE(changelog.releases[0].sections[0].items[0].size(), 1 << 20);
    }

    // The notes that ship name this build's version, so the sheet marks it.
    void shippedChangelogHoldsTheProjectVersion()
    {
        // runningVersion reads the application version, so that is set first from the build's
        // version macro.
        QCoreApplication::setApplicationVersion(QStringLiteral(FONTLARK_VERSION));
        QCOMPARE(Changelog::runningVersion(), QStringLiteral(FONTLARK_VERSION));
        const Changelog &bundled = Changelog::bundled();
        QVERIFY(!bundled.releases.isEmpty());
        QCOMPARE(bundled.releases.first().version, QStringLiteral(FONTLARK_VERSION));
        // A second call returns the same address, so bundled() hands back one shared instance
        // rather than parsing again.
        QCOMPARE(&Changelog::bundled(), &bundled);
    }
};

QTEST_GUILESS_MAIN(TestChangelog)
#include "TestChangelog.moc"
