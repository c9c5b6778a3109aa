// The What's New and licences sheets, and the flows that turn request
// counters into one sheet over the main window.
#include "AppViewTesting.h"
#include "app/Changelog.h"
#include "app/ChangelogFlow.h"
#include "app/ChangelogSheet.h"
#include "app/LicencesFlow.h"
#include "app/LicencesSheet.h"
#include "app/ReleaseBlock.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>

namespace {

// Three releases, newest first. One has items before any section heading, one carries markup and
// backticks, and one keeps a leading "v" in its version, so the version is taken as written and
// "v1.0.0" never matches a running "1.0.0".
const QString sampleNotes = QStringLiteral(
    "# What's New\n\n"
    "## 1.2.0 \u2014 2026-11-30\n"
    "### New\n"
    "- Smart collections match any or all of their rules.\n"
    "- The grid keeps its place when the window is resized, however many families the library holds "
    "and however long their names run.\n"
    "### Fixed\n"
    "- A folder moved while Fontlark was closed is found again.\n"
    "## 1.1.0 \u2014 2026-09-02\n"
    "- Items before any section heading show straight under the version.\n"
    "- <b>Markup</b> and `code` stay as written.\n"
    "## v1.0.0 \u2014 2026-06-01\n"
    "### New\n"
    "- First release.\n");

// Every ReleaseBlock named "release" under the sheet, in findChildren order; changelogSheet
// expects that order to be the changelog's own.
QList<ReleaseBlock *> releaseBlocks(QWidget *sheet)
{
    return sheet->findChildren<ReleaseBlock *>(QStringLiteral("release"));
}

// A main window the flows sit on, shown like the real one.
struct Host
{
    QMainWindow window;
    // Sized and shown before any flow is built, because a flow over a hidden window presents
    // nothing (see flowOpensOneSheetPerRequest).
    Host()
    {
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace

class TestSheets : public QObject
{
    Q_OBJECT

private slots:
    // Applied once before every slot, so sizes and saved images use the application's look.
    void initTestCase() { AppViewTesting::useApplicationLook(); }

    void changelogSheet()
    {
        // "1.1.0" is the running version, so only the middle release should carry the current
        // badge.
        ChangelogSheet sheet(Changelog(sampleNotes), QStringLiteral("1.1.0"));
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(sheet.size(), QSize(560, 620));
        // Equal minimum and maximum sizes fix the sheet at 560×620; window modality makes it a
        // sheet over its parent.
        QCOMPARE(sheet.minimumSize(), sheet.maximumSize());
        QCOMPARE(sheet.windowModality(), Qt::WindowModal);

        const QList<ReleaseBlock *> blocks = releaseBlocks(&sheet);
        QStringList versions;
        QStringList current;
        for (ReleaseBlock *block : blocks) {
            versions.append(block->release().version);
            if (block->isCurrent())
                current.append(block->release().version);
        }
        // Versions come out in file order and keep their written form, including the "v" prefix.
        QCOMPARE(versions, (QStringList{u"1.2.0"_qs, u"1.1.0"_qs, u"v1.0.0"_qs}));
        QCOMPARE(current, QStringList{u"1.1.0"_qs});

        // Long items wrap within the width: the sheet scrolls vertically only.
        QScrollArea *area = sheet.findChild<QScrollArea *>(QStringLiteral("sheetScrollArea"));
        // The scrolled content must fit the viewport width, so nothing scrolls sideways. Each
        // block must be at least as tall as heightForWidth at its real width, so wrapped text
        // isn't clipped.
        QVERIFY(area->widget()->width() <= area->viewport()->width());
        for (ReleaseBlock *block : blocks)
            QVERIFY(block->height() >= block->heightForWidth(block->width()));
    }

    void noVersionMatchesNoBadge_data()
    {
        QTest::addColumn<QString>("running");
        // Two running versions that match no release: one differs from "v1.0.0" only by the
        // prefix, and one is a null string for no version set.
        QTest::newRow("written with a v") << u"1.0.0"_qs;
        QTest::newRow("none set") << QString();
    }

    void noVersionMatchesNoBadge()
    {
        QFETCH(QString, running);
        ChangelogSheet sheet(Changelog(sampleNotes), running);
        for (ReleaseBlock *block : releaseBlocks(&sheet))
            QVERIFY(!block->isCurrent());
    }

    // A megabyte without a space wraps anywhere rather than widening the
    // sheet; an empty changelog still opens.
    void oddChangelogs()
    {
        // 1 << 20 is 1,048,576 'x' characters in one item with no break point. It must still fit
        // the viewport width and push the height up instead, giving a positive vertical scroll
        // range.
        ChangelogSheet big(Changelog(u"## 1.0\n- "_qs + QString(1 << 20, u'x')), QString());
        big.show();
        QVERIFY(QTest::qWaitForWindowExposed(&big));
        QScrollArea *area = big.findChild<QScrollArea *>(QStringLiteral("sheetScrollArea"));
        QVERIFY(area->widget()->width() <= area->viewport()->width());
        QVERIFY(area->verticalScrollBar()->maximum() > 0);

        // Braces keep this a variable. With parentheses, Changelog(QString()) and QString() would
        // parse as parameter declarations and make empty a function.
        ChangelogSheet empty{Changelog(QString()), QString()};
        empty.show();
        QVERIFY(QTest::qWaitForWindowExposed(&empty));
        // An empty changelog gives no release blocks, but the Done button is still there.
        QVERIFY(releaseBlocks(&empty).isEmpty());
        QVERIFY(empty.findChild<QPushButton *>(QStringLiteral("doneButton")));
    }

    void licencesSheet()
    {
        LicencesSheet sheet;
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(sheet.size(), QSize(560, 560));

        QStringList names;
        // entries() gives both the expected names and the lookups. Each entry has a block named
        // "licence:" plus its name, holding a read-only "licenceText" editor whose text is not the
        // missingText() placeholder.
        for (const LicencesSheet::Entry &entry : LicencesSheet::entries()) {
            names.append(entry.name);
            QWidget *block = sheet.findChild<QWidget *>(u"licence:"_qs + entry.name);
            QVERIFY2(block, qPrintable(entry.name));
            const QTextEdit *text = block->findChild<QTextEdit *>(QStringLiteral("licenceText"));
            QVERIFY(text->isReadOnly());
            QVERIFY(!text->toPlainText().contains(LicencesSheet::missingText()));
            // As tall as its text: the sheet scrolls, not the text.
            QVERIFY(text->height() >= text->document()->size().height());
        }
        // The order here is the order of entries(); licenceTexts relies on FreeType being second.
        QCOMPARE(names, (QStringList{u"Qt"_qs, u"FreeType"_qs, u"HarfBuzz"_qs, u"fontconfig"_qs, u"WOFF2 and Brotli"_qs,
                                     u"OpenSSL 3"_qs,
                                     u"Adwaita icon theme"_qs}));

        // Only the licence texts can be selected; no label guesses markup.
        for (const QLabel *label : sheet.findChildren<QLabel *>()) {
            // Every label is plain text and not selectable by mouse; only the QTextEdit licence
            // texts take a selection.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QVERIFY(!(label->textInteractionFlags() & Qt::TextSelectableByMouse));
        }
    }

    // What the licences must carry: Qt's LGPL with the GPL it builds on,
    // FreeType's credit line, each shipped text whole and valid UTF-8.
    void licenceTexts()
    {
        for (const LicencesSheet::Entry &entry : LicencesSheet::entries()) {
            // Each file named by any entry must load; a failed load gives missingText(), which is
            // what this rules out.
            for (const QString &file : entry.files)
                QVERIFY2(LicencesSheet::text(file) != LicencesSheet::missingText(), qPrintable(file));
        }
        QVERIFY(LicencesSheet::text(u"LGPL-3.0"_qs).contains(u"GNU LESSER GENERAL PUBLIC LICENSE"_qs));
        QVERIFY(LicencesSheet::text(u"GPL-3.0"_qs).contains(u"GNU GENERAL PUBLIC LICENSE"_qs));
        QVERIFY(LicencesSheet::text(u"Apache-2.0"_qs).contains(u"Apache License"_qs));
        QVERIFY(LicencesSheet::text(u"FreeType"_qs).contains(u"The FreeType Project LICENSE"_qs));
        const QString credit = u"Portions of this software are copyright © 2022 The FreeType Project "
                               u"(www.freetype.org). All rights reserved."_qs;
        // Index 1 is FreeType, as the order checked in licencesSheet shows.
        QVERIFY(LicencesSheet::entries()[1].line.contains(credit));
    }

    void brokenLicenceText_data()
    {
        // Two byte strings, named as not UTF-8 and cut off; textAt must reject both as unreadable
        // rather than show them garbled.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not UTF-8") << QByteArray("Copyright \xa9 1999");
        QTest::newRow("cut off") << QByteArray("Copyright \xc2");
    }

    void brokenLicenceText()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        // A path that doesn't exist also gives missingText(). textAt reads a path, while text
        // looks a licence up by name and falls back the same way for an unknown name.
        QCOMPARE(LicencesSheet::textAt(dir.filePath(u"absent.txt"_qs)), LicencesSheet::missingText());
        QFile file(dir.filePath(u"broken.txt"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QCOMPARE(LicencesSheet::textAt(file.fileName()), LicencesSheet::missingText());
        QCOMPARE(LicencesSheet::text(u"no-such-licence"_qs), LicencesSheet::missingText());
    }

    void licenceTextCanBeSelected()
    {
        LicencesSheet sheet;
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // findChild takes the first "licenceText" editor, whichever licence that belongs to.
        auto *text = sheet.findChild<QTextEdit *>(QStringLiteral("licenceText"));
        QWidget *surface = text->viewport();
        // Dragging from near the top-left of the viewport to (200, 40) must leave a selection,
        // showing the text is selectable despite being read-only.
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(2, 4));
        QTest::mouseMove(surface, QPoint(200, 40));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(200, 40));
        QVERIFY(text->textCursor().hasSelection());
        // Return still closes the sheet from there.
        QTest::keyClick(surface, Qt::Key_Return);
        QVERIFY(!sheet.isVisible());
    }

    // Requests before the window is shown open nothing; a change while it
    // is shown opens one sheet; further requests while it is open are
    // absorbed; Done (or Return) closes it, and the next request opens again.
    void flowOpensOneSheetPerRequest()
    {
        QMainWindow hidden;
        // The counter moves from 0 to 1 while the window was never shown, and no sheet appears.
        ChangelogFlow early(&hidden, 0);
        early.setRequests(1);
        QVERIFY(!early.isPresented());

        Host host;
        // The flow starts with a count of 3. Setting 3 again is no change and opens nothing; only
        // 4 opens.
        ChangelogFlow flow(&host.window, 3);
        // Counts presentation changes: one when the sheet opens and one when it closes, giving the
        // 2 checked later.
        QSignalSpy presented(&flow, &SheetFlow::isPresentedChanged);
        flow.setRequests(3);
        QVERIFY(!flow.isPresented());

        flow.setRequests(4);
        QVERIFY(flow.isPresented());
        // QPointer turns null once the sheet is deleted. That deletion comes later through the
        // event loop, so QTRY_VERIFY waits for it.
        QPointer<QDialog> sheet = flow.sheet();
        QVERIFY(qobject_cast<ChangelogSheet *>(sheet.data()));
        QCOMPARE(sheet->parentWidget(), &host.window);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // Counts 5 and 6 arrive while the sheet is open. They are absorbed: same sheet, and still
        // one ChangelogSheet under the window.
        flow.setRequests(5);
        flow.setRequests(6);
        QCOMPARE(flow.sheet(), sheet.data());
        QCOMPARE(host.window.findChildren<ChangelogSheet *>().size(), 1);

        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(!flow.isPresented());
        QTRY_VERIFY(sheet.isNull());
        QCOMPARE(presented.size(), 2);

        // After closing, a fresh count opens a new sheet, and its Done button closes it just as
        // Return did.
        flow.setRequests(7);
        QVERIFY(flow.isPresented());
        flow.sheet()->findChild<QPushButton *>(QStringLiteral("doneButton"))->click();
        QVERIFY(!flow.isPresented());
    }

    void licencesFlow()
    {
        Host host;
        // Same request rule for licences; Escape closes the sheet as well.
        LicencesFlow flow(&host.window, 0);
        flow.setRequests(1);
        QVERIFY(qobject_cast<LicencesSheet *>(flow.sheet()));
        QVERIFY(QTest::qWaitForWindowExposed(flow.sheet()));
        QTest::keyClick(flow.sheet(), Qt::Key_Escape);
        QVERIFY(!flow.isPresented());
    }

    void writesImagesToLookAt()
    {
        // Running "1.2.0" puts the current badge on the newest release in the saved images.
        ChangelogSheet whatsNew(Changelog(sampleNotes), QStringLiteral("1.2.0"));
        whatsNew.show();
        QVERIFY(QTest::qWaitForWindowExposed(&whatsNew));
        AppViewTesting::saveLightAndDark(&whatsNew, u"whats-new"_qs);

        LicencesSheet licences;
        licences.show();
        QVERIFY(QTest::qWaitForWindowExposed(&licences));
        AppViewTesting::saveLightAndDark(&licences, u"licences"_qs);
    }
};

QTEST_MAIN(TestSheets)
#include "TestSheets.moc"
