// The source sidebar driven as a person would: clicks, arrows, chevrons,
// headers, context menus, folders dragged in from a file manager, the update
// banner; and what it shows while folders are scanned, missing or removed.
#include "SidebarFixture.h"

#include "design/FooterBanner.h"
#include "platform/DataPaths.h"
#include "platform/FileRevealer.h"
#include "sidebar/SidebarRowMotion.h"
#include "sidebar/SidebarSpinner.h"

#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QJsonDocument>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>

namespace {

// Records the paths it is given instead of opening anything. The lists are static because
// installShared() takes ownership of the instance, so the tests have no pointer to it. They also
// outlive each slot, so a slot that reads them clears them first.
struct FakeRevealer : FileRevealer
{
    // Every path passed to reveal(), appended in call order. The folder rows' menus use this call.
    static inline QStringList revealed;
    // Every path passed to showFolders(). The subfolder rows' menus use this call rather than
    // reveal().
    static inline QStringList shown;
    void reveal(const QStringList &paths) override { revealed += paths; }
    void showFolders(const QStringList &paths) override { shown += paths; }
};

// Sends a drag over the list and, when it is accepted, drops it; the
// result of the drag's entering.
bool drag(QListView &list, const QList<QUrl> &urls, bool drop = true)
{
    // The drag events keep only a pointer to this data, so it must outlive all three events. It
    // does, because they are sent before the function returns.
    QMimeData data;
    data.setUrls(urls);
    // One point serves enter, move and drop alike, so the drop lands where the entering was
    // accepted.
    const QPoint at(60, 40);
    // Both copy and link are offered; the list may pick either as its drop action.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    // Accepting the event is not enough: a handler that accepts it but leaves IgnoreAction counts
    // as a refusal. Example: a drag of one loose .ttf file gets here as false, so no move or drop
    // is sent.
    const bool accepted = enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction;
    if (!accepted)
        return false;
    // A move comes between enter and drop, as in a real drag.
    QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
    // With drop false the drag stops after the move. drops() uses this to try a second drag while
    // the question is open, without dropping anything.
    if (drop) {
        QDropEvent dropEvent(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &dropEvent);
    }
    // True means only that the entering was accepted; what the drop did is checked by the caller.
    return true;
}

// Local paths become file URLs in the same order. drops() relies on that order, because the
// folders are added in the order dropped.
QList<QUrl> urls(const QStringList &paths)
{
    QList<QUrl> list;
    for (const QString &path : paths)
        list.append(QUrl::fromLocalFile(path));
    return list;
}

// The texts of a menu's actions, in order. A null menu gives an empty list, so rows without a menu
// can be compared too.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    if (menu)
        for (QAction *action : menu->actions())
            texts.append(action->text());
    return texts;
}

// Triggers the first action whose text matches exactly, ellipsis character included.
void trigger(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action->trigger();
    // No action matched: the failure names the text sought. QFAIL returns from this helper only.
    QFAIL(qPrintable(text));
}

} // namespace

// Each slot builds its own SidebarFixture, so libraries, options and files do not carry over. The
// shared revealer and its static lists are the exception.
class TestSourceSidebar : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any slot, so every reveal or show entry goes to FakeRevealer and never to
    // a real file manager.
    void initTestCase()
    {
        // The unique_ptr is handed over; FileRevealer owns the fake from here on.
        FileRevealer::installShared(std::make_unique<FakeRevealer>());
    }

    // Clicks and keys move the library's selection, and the model's highlighted row follows it.
    // Header rows are skipped.
    void clicksAndArrowsSelect()
    {
        SidebarFixture f;
        f.open();
        // settled() waits for the folder's scan to end, and sync() applies the pending rebuild, so
        // labels() reads final rows.
        f.addFolder(QStringLiteral("Type"));
        QVERIFY(f.settled());
        f.sync();
        // The headers "Fonts" and "Folders" are rows of their own, so row numbers count them.
        QCOMPARE(f.labels(), (QStringList{"Fonts", "All Fonts", "System", "Installed", "Starred", "Folders", "Type"}));
        // The count comes from the faces the fixture serves for the system.
        QCOMPARE(f.row(QStringLiteral("System")).count, 2);

        f.clickRow(QStringLiteral("Installed"));
        QCOMPARE(f.library->selection(), SidebarSelection::builtIn(BuiltInLibrary::installed));
        QCOMPARE(f.model().selectedRow(), f.rowOf(QStringLiteral("Installed")));

        // Down skips the "Folders" header; Up from the top stays.
        QTest::keyClick(&f.list(), Qt::Key_Down);
        QCOMPARE(f.library->selection(), SidebarSelection::starred());
        QTest::keyClick(&f.list(), Qt::Key_Down);
        QCOMPARE(f.library->selection(), SidebarSelection::source(f.library->sources().first().id));
        // Home lands on All Fonts, the first row that can be selected, not on the "Fonts" header
        // above it.
        QTest::keyClick(&f.list(), Qt::Key_Home);
        QCOMPARE(f.library->selection(), SidebarSelection::all());
        QTest::keyClick(&f.list(), Qt::Key_Up);
        QCOMPARE(f.library->selection(), SidebarSelection::all());
        // End lands on the last row, the "Type" folder.
        QTest::keyClick(&f.list(), Qt::Key_End);
        QCOMPARE(f.library->selection().kind(), SidebarSelection::Kind::source);

        // A header click opens and closes its group and never selects.
        const QSignalSpy selections(f.library.get(), &Library::selectionChanged);
        // A click on a header closes its group: the folder row leaves the list and the highlight
        // goes to -1. The library keeps the folder selected.
        f.clickRow(QStringLiteral("Folders"));
        QVERIFY(!f.sidebar->expandedGroups().contains(QStringLiteral("Folders")));
        QCOMPARE(f.rowOf(QStringLiteral("Type")), -1);
        QCOMPARE(f.model().selectedRow(), -1);
        QCOMPARE(f.library->selection().kind(), SidebarSelection::Kind::source);
        // Opened again, the selected folder comes back on the last row and is highlighted once
        // more.
        f.clickRow(QStringLiteral("Folders"));
        QCOMPARE(f.model().selectedRow(), f.model().rowCount() - 1);
        QCOMPARE(selections.count(), 0);
    }

    // Changes made outside the sidebar move the highlight, and no rebuild ever emits
    // selectionChanged.
    void outsideChangesMoveTheHighlightAndRebuildsNeverSelect()
    {
        SidebarFixture f;
        f.open();
        SmartCollection grotesks;
        grotesks.name = QStringLiteral("Grotesks");
        f.library->addCollection(grotesks);
        f.sync();
        QVERIFY(f.rowOf(QStringLiteral("Smart Collections")) >= 0);

        // A selection set on the library, not by a click, still moves the highlight to the
        // collection's row.
        f.library->setSelection(SidebarSelection::smart(grotesks.id));
        QCOMPARE(f.model().selectedRow(), f.rowOf(QStringLiteral("Grotesks")));

        // The options hide and show rows; the selection stays untouched.
        const QSignalSpy selections(f.library.get(), &Library::selectionChanged);
        // Hiding two rows above it shifts the row numbers, yet the highlight stays on "Grotesks".
        f.options->setShowsInstalled(false);
        f.options->setShowsStarred(false);
        f.sync();
        QCOMPARE(f.rowOf(QStringLiteral("Installed")), -1);
        QCOMPARE(f.rowOf(QStringLiteral("Starred")), -1);
        QCOMPARE(f.model().selectedRow(), f.rowOf(QStringLiteral("Grotesks")));
        // Closing the group hides the selected row, so nothing is highlighted, while the library's
        // selection stays.
        f.sidebar->toggleGroup(QStringLiteral("Smart Collections"));
        QCOMPARE(f.model().selectedRow(), -1);
        // Removed straight through the library, not through the menu's Delete: no selectionChanged
        // is emitted here, unlike in menus().
        f.library->removeCollection(grotesks.id);
        f.sync();
        QCOMPARE(f.rowOf(QStringLiteral("Smart Collections")), -1);
        QCOMPARE(selections.count(), 0);

        // A collection that comes back finds its group as the user left it.
        f.library->addCollection(grotesks);
        f.sync();
        QCOMPARE(f.rowOf(QStringLiteral("Grotesks")), -1);
        QCOMPARE(f.row(QStringLiteral("Smart Collections")).chevron, SidebarRow::Chevron::closed);
    }

    // Many changes in one turn of the event loop make one rebuild, applied
    // as row changes.
    void rebuildsAreCoalesced()
    {
        // Five additions in a row must give one rowsInserted after a single turn of the event
        // loop, and no model reset.
        SidebarFixture f;
        f.open();
        // Insertions and resets are counted on the sidebar's own model.
        QSignalSpy inserted(f.sidebar->model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(f.sidebar->model(), &QAbstractItemModel::modelReset);
        for (int i = 0; i < 5; ++i) {
            SmartCollection c;
            c.name = QStringLiteral("C%1").arg(i);
            f.library->addCollection(c);
        }
        // Nothing changes while the additions run: the rebuild waits for the event loop.
        QCOMPARE(inserted.count(), 0);
        // One turn of the loop runs the single queued rebuild.
        QCoreApplication::processEvents();
        // One insertion covers all five collections and their header.
        QCOMPARE(inserted.count(), 1);
        // No reset means the rows were changed in place, not rebuilt from nothing.
        QCOMPARE(reset.count(), 0);
        QVERIFY(f.rowOf(QStringLiteral("C4")) >= 0);
    }

    // Clicks on a chevron open a folder's subfolders without changing the selection.
    void chevronsOpenTreesWithoutSelecting()
    {
        SidebarFixture f;
        f.open();
        // Subfolders must be on in both the display options and the library before any chevron
        // appears.
        f.options->setShowsSubfolders(true);
        f.library->setShowsSubfolders(true);
        const QString fonts = f.addFolder(QStringLiteral("Type"), {QStringLiteral("Serif"), QStringLiteral("Sans")});
        f.addFolder(QStringLiteral("Flat"));
        QVERIFY(f.settled());
        // Waited for: the chevron appears only once the folder's subfolders are known.
        QTRY_COMPARE(f.row(QStringLiteral("Type")).chevron, SidebarRow::Chevron::closed);
        QCOMPARE(f.row(QStringLiteral("Flat")).chevron, SidebarRow::Chevron::none);
        // Kept so the chevron click can be shown to leave the selection as it was.
        const SidebarSelection before = f.library->selection();

        f.clickChevron(QStringLiteral("Type"));
        QCOMPARE(f.library->selection(), before);
        QVERIFY(f.sidebar->expandedFolders().contains(fonts));
        const int serif = f.rowOf(QStringLiteral("Serif"));
        QCOMPARE(serif, f.rowOf(QStringLiteral("Type")) + 2); // "Sans" sorts first
        QCOMPARE(f.row(QStringLiteral("Serif")).depth, 1);
        QCOMPARE(f.row(QStringLiteral("Serif")).count, 1);

        // Rows still moving would put the click on a stale position, so the motion must end first.
        QTRY_VERIFY(!f.sidebar->rowMotion()->isRunning());
        f.clickRow(QStringLiteral("Serif"));
        QCOMPARE(f.library->selection(), SidebarSelection::subfolder(fonts + QStringLiteral("/Serif")));

        // Removing the folder while its subfolder is selected selects All Fonts.
        const QUuid id = f.library->sources().first().id;
        // menuForRow() gives a menu that the caller owns, here through unique_ptr.
        std::unique_ptr<QMenu> menu(f.sidebar->menuForRow(f.rowOf(QStringLiteral("Type"))));
        QCOMPARE(menuTexts(menu.get()), (QStringList{"Reveal in File Manager", "Remove from Fontlark"}));
        trigger(menu.get(), QStringLiteral("Remove from Fontlark"));
        // The selected subfolder belonged to the removed folder, so the selection falls back to
        // All Fonts.
        QCOMPARE(f.library->selection(), SidebarSelection::all());
        f.sync();
        QCOMPARE(f.rowOf(QStringLiteral("Serif")), -1);
        QVERIFY(std::none_of(f.library->sources().begin(), f.library->sources().end(),
                             [&id](const FontSource &s) { return s.id == id; }));

        // Subfolders off: no chevrons, the open paths kept for later.
        f.library->setShowsSubfolders(false);
        f.sync();
        QCOMPARE(f.row(QStringLiteral("Flat")).chevron, SidebarRow::Chevron::none);
        // The open paths are kept even though the folder is gone, ready for when subfolders are
        // turned on again.
        QVERIFY(f.sidebar->expandedFolders().contains(fonts));
    }

    // A folder opens and closes in a motion of about 0.2 s: its subfolder
    // rows grow from nothing (and shrink back), the row below slides along
    // without a jump, and the closed rows leave the list only at the end.
    void folderOpensAndClosesInAMotion()
    {
        SidebarFixture f;
        f.open();
        f.options->setShowsSubfolders(true);
        f.library->setShowsSubfolders(true);
        const QString fonts = f.addFolder(QStringLiteral("Type"), {QStringLiteral("Serif"), QStringLiteral("Sans")});
        f.addFolder(QStringLiteral("Zed"));
        QVERIFY(f.settled());
        QTRY_COMPARE(f.row(QStringLiteral("Type")).chevron, SidebarRow::Chevron::closed);
        f.sync();
        // doItemsLayout() makes the view lay out the current row heights before the rectangle is
        // read; otherwise a sample could show where the row stood earlier.
        const auto top = [&f](const QString &label) {
            f.list().doItemsLayout();
            return f.rectOf(f.rowOf(label)).top();
        };
        // The row below the folder, closed. It is the reference for every jump measured below.
        const int closedTop = top(QStringLiteral("Zed"));
        const int rowHeight = f.rectOf(f.rowOf(QStringLiteral("Zed"))).height();

        // Samples of where "Zed" stands, every few milliseconds of the motion.
        const auto follow = [&](QList<int> &tops, QList<int> &serifHeights) {
            QElapsedTimer clock;
            clock.start();
            while (f.sidebar->rowMotion()->isRunning() && clock.elapsed() < 2000) {
                tops.append(top(QStringLiteral("Zed")));
                const int serif = f.rowOf(QStringLiteral("Serif"));
                serifHeights.append(serif >= 0 ? f.rectOf(serif).height() : -1);
                QTest::qWait(5);
            }
            // One last sample after the motion has stopped, so tops.last() is the resting place.
            tops.append(top(QStringLiteral("Zed")));
        };

        QElapsedTimer took;
        took.start();
        f.sidebar->toggleFolder(fonts);
        QVERIFY(f.sidebar->rowMotion()->isRunning());
        QList<int> tops, heights;
        follow(tops, heights);
        const qint64 openMs = took.elapsed();
        // 20 ms below the motion's length is allowed for timer slack. 1500 ms marks a motion that
        // ran far too long.
        QVERIFY2(openMs >= SidebarRowMotion::DurationMs - 20 && openMs < 1500, qPrintable(QString::number(openMs)));
        // Example: with 20 px rows, "Zed" may stand at most 19 px below its closed place at the
        // first sample.
        QVERIFY2(tops.first() - closedTop < rowHeight, "the rows below jumped at the start");
        QVERIFY(std::is_sorted(tops.begin(), tops.end()));
        // Two subfolders opened, so "Zed" rests two rows lower: closedTop + 2 × rowHeight.
        QCOMPARE(tops.last(), closedTop + 2 * rowHeight);
        QVERIFY2(heights.first() < rowHeight, "the new rows appeared at full height");
        QVERIFY(std::is_sorted(heights.begin(), heights.end()));
        QCOMPARE(f.rectOf(f.rowOf(QStringLiteral("Serif"))).height(), rowHeight);

        // The open paths change at once, but the rows stay in the list until they have shrunk.
        f.sidebar->toggleFolder(fonts);
        QVERIFY(!f.sidebar->expandedFolders().contains(fonts));
        QVERIFY(f.rowOf(QStringLiteral("Serif")) >= 0); // still shrinking
        tops.clear();
        heights.clear();
        follow(tops, heights);
        QVERIFY2(closedTop + 2 * rowHeight - tops.first() < rowHeight, "the rows below jumped at the start");
        // Reverse iterators check that the tops only go up while the folder closes.
        QVERIFY(std::is_sorted(tops.rbegin(), tops.rend()));
        QCOMPARE(tops.last(), closedTop);
        // Waited for: the closed rows leave the list only when the motion ends.
        QTRY_COMPARE(f.rowOf(QStringLiteral("Serif")), -1);
        QCOMPARE(f.row(QStringLiteral("Type")).chevron, SidebarRow::Chevron::closed);

        // Toggled back halfway, it turns back from where it stands.
        f.sidebar->toggleFolder(fonts);
        QTest::qWait(SidebarRowMotion::DurationMs / 2);
        const int halfway = top(QStringLiteral("Zed"));
        // The motion is turned back halfway. "Zed" must stay within half a row of where it stood,
        // not leap to either end.
        f.sidebar->toggleFolder(fonts);
        QVERIFY(qAbs(top(QStringLiteral("Zed")) - halfway) < rowHeight / 2);
        QTRY_VERIFY(!f.sidebar->rowMotion()->isRunning());
        QTRY_COMPARE(f.rowOf(QStringLiteral("Serif")), -1);
        QCOMPARE(top(QStringLiteral("Zed")), closedTop);
    }

    // Each kind of row has its own context menu, and each entry reaches the library or the
    // fixture.
    void menus()
    {
        SidebarFixture f;
        f.open();
        f.options->setShowsSubfolders(true);
        f.library->setShowsSubfolders(true);
        const QString fonts = f.addFolder(QStringLiteral("Type"), {QStringLiteral("Serif")});
        const QString other = f.addFolder(QStringLiteral("Other"));
        SmartCollection c;
        // An ampersand and angle brackets, so the label, the menu lookup and the edit request all
        // carry the name verbatim.
        c.name = QStringLiteral("R&D <b>");
        f.library->addCollection(c);
        QVERIFY(f.settled());
        f.sync();
        f.sidebar->toggleFolder(fonts);
        QTRY_VERIFY(f.rowOf(QStringLiteral("Serif")) >= 0);

        // The lists are static and shared with other slots, so they are cleared before anything is
        // compared.
        FakeRevealer::revealed.clear();
        FakeRevealer::shown.clear();
        std::unique_ptr<QMenu> menu(f.sidebar->menuForRow(f.rowOf(QStringLiteral("Type"))));
        // A top-level folder goes to reveal().
        trigger(menu.get(), QStringLiteral("Reveal in File Manager"));
        QCOMPARE(FakeRevealer::revealed, QStringList{fonts});
        menu.reset(f.sidebar->menuForRow(f.rowOf(QStringLiteral("Serif"))));
        // A subfolder's menu has no remove entry: it can be revealed only.
        QCOMPARE(menuTexts(menu.get()), QStringList{"Reveal in File Manager"});
        trigger(menu.get(), QStringLiteral("Reveal in File Manager"));
        // A subfolder goes to showFolders() with its full path.
        QCOMPARE(FakeRevealer::shown, QStringList{fonts + QStringLiteral("/Serif")});

        // Removing a folder that is not selected leaves the selection alone.
        f.library->setSelection(SidebarSelection::starred());
        menu.reset(f.sidebar->menuForRow(f.rowOf(QStringLiteral("Other"))));
        trigger(menu.get(), QStringLiteral("Remove from Fontlark"));
        QCOMPARE(f.library->selection(), SidebarSelection::starred());
        // Only "Type" is left.
        QCOMPARE(f.library->sources().size(), 1);
        Q_UNUSED(other);

        // A smart collection's menu holds Edit and Delete.
        menu.reset(f.sidebar->menuForRow(f.rowOf(QStringLiteral("R&D <b>"))));
        QCOMPARE(menuTexts(menu.get()), (QStringList{"Edit Smart Collection…", "Delete"}));
        trigger(menu.get(), QStringLiteral("Edit Smart Collection…"));
        // f.edited collects each edit request the sidebar passes on. The one request carries the
        // collection unchanged.
        QCOMPARE(f.edited.size(), 1);
        QCOMPARE(f.edited.first(), c);
        f.library->setSelection(SidebarSelection::smart(c.id));
        // The same menu is triggered again after its first action. Deleting the selected
        // collection selects All Fonts.
        trigger(menu.get(), QStringLiteral("Delete"));
        QCOMPARE(f.library->selection(), SidebarSelection::all());
        QVERIFY(f.library->collections().isEmpty());

        // Built-in rows and headers have no menu: menuForRow() returns null.
        for (const QString &label : {QStringLiteral("All Fonts"), QStringLiteral("System"), QStringLiteral("Folders")})
            QVERIFY2(!f.sidebar->menuForRow(f.rowOf(label)), qPrintable(label));

        // The menu for a click below the rows. The fixture counts the calls its two entries make.
        menu.reset(f.sidebar->emptySpaceMenu());
        QCOMPARE(menuTexts(menu.get()), (QStringList{"Add Folder…", "Add Smart Collection…"}));
        trigger(menu.get(), QStringLiteral("Add Folder…"));
        trigger(menu.get(), QStringLiteral("Add Smart Collection…"));
        QCOMPARE(f.addFolderCalls, 1);
        QCOMPARE(f.newCollectionCalls, 1);
    }

    // Folders dragged in from outside are first put to a question, then added.
    void drops()
    {
        SidebarFixture f;
        f.open();
        const QString listed = f.addFolder(QStringLiteral("Listed"));
        // A name with markup characters, so the question's title can be checked as plain text.
        const QString one = f.folder(QStringLiteral("One & <b>"));
        const QString two = f.folder(QStringLiteral("Two"));
        const QString three = f.folder(QStringLiteral("Three"));
        const QString file = f.root.filePath(QStringLiteral("Loose.ttf"));
        // Opening the file for writing creates it empty; only its being a file matters.
        QFile(file).open(QIODevice::WriteOnly);
        f.sync();

        // Only files: "no drop", no question.
        QVERIFY(!drag(f.list(), urls({file})));
        // A turn of the event loop gives any deferred question its chance to open; none does.
        QCoreApplication::processEvents();
        QVERIFY(!f.sidebar->dropDialog());

        // The question opens after the drop has returned; Cancel adds nothing.
        QVERIFY(drag(f.list(), urls({one})));
        // Not yet: the question is queued and opens only after the drop has returned.
        QVERIFY(!f.sidebar->dropDialog());
        QTRY_VERIFY(f.sidebar->dropDialog());
        QCOMPARE(f.sidebar->dropDialog()->text(), QStringLiteral("Add “One & <b>” to Fontlark?"));
        QCOMPARE(f.sidebar->dropDialog()->textFormat(), Qt::PlainText);
        QCOMPARE(f.sidebar->dropDialog()->informativeText(), SourceSidebar::dropMessage());
        // One question at a time: a second drag is refused meanwhile.
        QVERIFY(!drag(f.list(), urls({two}), false));
        // The buttons are found by object name, not by their text.
        f.sidebar->dropDialog()->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        QTRY_VERIFY(!f.sidebar->dropDialog());
        QVERIFY(f.sidebar->droppedFolders().isEmpty());
        QCOMPARE(f.library->sources().size(), 1);

        // Escape cancels.
        QVERIFY(drag(f.list(), urls({one})));
        QTRY_VERIFY(f.sidebar->dropDialog());
        QTest::keyClick(f.sidebar->dropDialog(), Qt::Key_Escape);
        QTRY_VERIFY(!f.sidebar->dropDialog());
        QCOMPARE(f.library->sources().size(), 1);

        // Three folders and a file: the plural title; Add adds them in
        // order, skipping one that went meanwhile (each looked at again off
        // the main thread, so a moment later), and selects the last.
        QVERIFY(drag(f.list(), urls({two, file, three, one})));
        QTRY_VERIFY(f.sidebar->dropDialog());
        QCOMPARE(f.sidebar->dropDialog()->text(), QStringLiteral("Add 3 folders to Fontlark?"));
        // The folder is deleted while the question is open, after it was counted but before Add.
        QVERIFY(QDir(one).removeRecursively());
        QTest::keyClick(f.sidebar->dropDialog(), Qt::Key_Return);
        QTRY_VERIFY(!f.sidebar->dropDialog());
        const auto paths = [&] {
            QStringList listedNow;
            for (const FontSource &s : f.library->sources())
                listedNow.append(s.url);
            return listedNow;
        };
        // Waited for: each folder is looked at again off the main thread. The drop order is kept:
        // "Two", then "Three". "One" is gone and is skipped.
        QTRY_COMPARE(paths(), (QStringList{listed, two, three}));
        // The last folder added becomes the selection.
        QCOMPARE(f.library->selection(), SidebarSelection::source(f.library->sources().last().id));

        // A listed folder: added again changes nothing.
        QVERIFY(drag(f.list(), urls({listed})));
        QTRY_VERIFY(f.sidebar->dropDialog());
        f.sidebar->dropDialog()->findChild<QPushButton *>(QStringLiteral("addButton"))->click();
        QTRY_VERIFY(!f.sidebar->dropDialog());
        QCOMPARE(f.library->sources().size(), 3);
    }

    // A folder under scan shows a turning spinner; removing it mid-scan leaves no row and stops
    // the spinner.
    void spinnersAndRemovalMidScan()
    {
        SidebarFixture f;
        f.open();
        const QString slow = f.folder(QStringLiteral("Slow"));
        f.serve(slow, {SidebarFixture::madeUpFace(QStringLiteral("Slow Sans"), QStringLiteral("Regular"), slow + QStringLiteral("/s.ttf"))});
        // The gate holds this root's scan until gateOpen is true again, so the folder stays in the
        // scanning state.
        f.backend->gatedRoots.insert(slow);
        f.backend->gateOpen = false;
        f.library->addSource(slow);
        f.sync();
        // Only the scanning folder shows the spinner; All Fonts keeps its count.
        QCOMPARE(f.row(QStringLiteral("Slow")).trailing, SidebarRow::Trailing::spinner);
        QCOMPARE(f.row(QStringLiteral("All Fonts")).trailing, SidebarRow::Trailing::count);
        QVERIFY(f.sidebar->spinner()->isRunning());
        QSignalSpy stepped(f.sidebar->spinner(), &SidebarSpinner::stepped);
        // A step within the wait proves the spinner's timer really ticks.
        QVERIFY(stepped.wait(TestSupport::waitMs));

        // Removed mid-scan: no row, no spinner left turning.
        f.sidebar->removeFolder(f.library->sources().first().id);
        QCOMPARE(f.library->selection(), SidebarSelection::all());
        f.sync();
        QCOMPARE(f.rowOf(QStringLiteral("Slow")), -1);
        // No row is scanning any more, so the spinner stops.
        QVERIFY(!f.sidebar->spinner()->isRunning());
        // The held scan is let go before the fixture is torn down.
        f.backend->gateOpen = true;
    }

    // Stored lists whose entries repeat an id or a folder (a damaged or
    // hand-made file): each folder and collection has a row of its own, with
    // its own count, and removing one leaves the others.
    void repeatedIdsInStoredListsAreTheirOwnRows()
    {
        // The stored files are written before open(), so the library reads them at its start.
        SidebarFixture f;
        const QString oaks = f.folder(QStringLiteral("Oaks"));
        const QString elms = f.folder(QStringLiteral("Elms"));
        f.serve(oaks, {SidebarFixture::madeUpFace(QStringLiteral("Oak Sans"), QStringLiteral("Regular"), oaks + QStringLiteral("/a.ttf"))});
        f.serve(elms, {SidebarFixture::madeUpFace(QStringLiteral("Elm Sans"), QStringLiteral("Regular"), elms + QStringLiteral("/a.ttf")),
                       SidebarFixture::madeUpFace(QStringLiteral("Elm Serif"), QStringLiteral("Regular"), elms + QStringLiteral("/b.ttf"))});
        const QUuid shared = QUuid::createUuid();
        // Two entries share one id, and "Oaks" is stored twice: once with the shared id and once
        // with an id of its own.
        const QJsonArray sources{FontSource{shared, oaks, std::nullopt}.toJson(),
                                 FontSource{shared, elms, std::nullopt}.toJson(),
                                 FontSource{QUuid::createUuid(), oaks, std::nullopt}.toJson()};
        SmartCollection oakPicks;
        oakPicks.name = QStringLiteral("Oak Picks");
        oakPicks.rules.first().text = QStringLiteral("Oak");
        // The copy keeps oakPicks' id, so the two stored collections share an id as well.
        SmartCollection elmPicks = oakPicks;
        elmPicks.name = QStringLiteral("Elm Picks");
        elmPicks.rules.first().text = QStringLiteral("Elm");
        const QJsonArray collections{oakPicks.toJson(), elmPicks.toJson()};
        // Each array goes to its own file in the app's data directory.
        for (const auto &[name, array] : {std::pair{QStringLiteral("sources.json"), sources},
                                          std::pair{QStringLiteral("smart-collections.json"), collections}}) {
            QDir().mkpath(AppFiles::directory());
            QFile file(AppFiles::directory() + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(array).toJson());
        }
        f.open();
        QVERIFY(f.settled(6));
        f.sync();

        // "Oaks", though stored twice, has one row.
        QCOMPARE(f.labels().count(QStringLiteral("Oaks")), 1);
        QCOMPARE(f.row(QStringLiteral("Oaks")).count, 1);
        // "Elms" shares an id with "Oaks", yet keeps its own count of two faces.
        QCOMPARE(f.row(QStringLiteral("Elms")).count, 2);
        // The collections share an id but match by their own text: "Oak" finds one family and
        // "Elm" finds two.
        QCOMPARE(f.row(QStringLiteral("Oak Picks")).count, 1);
        QCOMPARE(f.row(QStringLiteral("Elm Picks")).count, 2);

        std::unique_ptr<QMenu> menu(f.sidebar->menuForRow(f.rowOf(QStringLiteral("Oaks"))));
        trigger(menu.get(), QStringLiteral("Remove from Fontlark"));
        menu.reset(f.sidebar->menuForRow(f.rowOf(QStringLiteral("Elm Picks"))));
        trigger(menu.get(), QStringLiteral("Delete"));
        f.sync();
        // Removing "Oaks" takes only that folder's row. "Elms", with the same id, keeps its row
        // and its count.
        QCOMPARE(f.rowOf(QStringLiteral("Oaks")), -1);
        QCOMPARE(f.row(QStringLiteral("Elms")).count, 2);
        QCOMPARE(f.rowOf(QStringLiteral("Elm Picks")), -1);
        // Deleting "Elm Picks" leaves "Oak Picks", which has the same id.
        QVERIFY(f.rowOf(QStringLiteral("Oak Picks")) >= 0);
        QCOMPARE(f.library->sources().size(), 1);
        QCOMPARE(f.library->collections().size(), 1);
    }

    // Paint reads the presence cache only: a checker that blocks forever is
    // never called from the main thread, and the folder counts as missing
    // once its check runs past the timeout.
    void presenceNeverBlocksPainting()
    {
        // The checker blocks on this semaphore until the end. It is a shared_ptr because the
        // checker's copies can outlive the slot on other threads.
        auto release = std::make_shared<QSemaphore>();
        auto calledOnMain = std::make_shared<std::atomic<bool>>(false);
        // Captured here so the checker can tell whether it is running on the main thread.
        QThread *main = QThread::currentThread();
        SidebarFixture f;
        f.open([release, calledOnMain, main](const QString &) {
            if (QThread::currentThread() == main)
                *calledOnMain = true;
            release->acquire();
            return true;
        });
        f.addFolder(QStringLiteral("Dead Mount"));
        QVERIFY(f.settled());
        f.sync();
        QCOMPARE(f.row(QStringLiteral("Dead Mount")).trailing, SidebarRow::Trailing::count); // present until it answers
        // A paint. If it called the checker, the main thread would block here for good.
        f.sidebar->grab();
        // The 3000 ms above the timeout leave time for the timeout to be noticed and the row
        // rebuilt.
        QTRY_COMPARE_WITH_TIMEOUT(f.row(QStringLiteral("Dead Mount")).trailing, SidebarRow::Trailing::warning,
                                  FolderPresence::TimeoutMs + 3000);
        QVERIFY(f.row(QStringLiteral("Dead Mount")).dimmed);
        f.sidebar->grab();
        QVERIFY(!*calledOnMain);
        // Permits so the blocked checks can return before the process exits.
        release->release(100);
    }

    // A folder's scan starting or ending checks that folder again, not every
    // folder: with a thousand folders, each scan's start and end checked all
    // thousand, seconds of a start.
    void aScanChecksOnlyItsOwnFolder()
    {
        // Shared through a shared_ptr and guarded by a mutex, because the checker runs on worker
        // threads.
        struct Log
        {
            QMutex mutex;
            QStringList checked;
        };
        auto log = std::make_shared<Log>();
        SidebarFixture f;
        f.open([log](const QString &path) {
            QMutexLocker lock(&log->mutex);
            log->checked.append(path);
            return true;
        });
        f.addFolder(QStringLiteral("Alpha"));
        const QString beta = f.addFolder(QStringLiteral("Beta"));
        f.addFolder(QStringLiteral("Gamma"));
        QVERIFY(f.settled());
        // New counts check every folder again: the last build's are in.
        QTRY_VERIFY(!f.library->isBuilding() && !f.sidebar->presence()->isChecking());
        {
            QMutexLocker lock(&log->mutex);
            log->checked.clear();
        }

        // A removed file under "Beta" starts a rescan of that folder alone.
        f.library->refreshAfterRemoval({beta + QStringLiteral("/gone.ttf")});
        // sources().at(1) is "Beta", the second folder added.
        QVERIFY(f.library->scanning().contains(LibraryScope::source(f.library->sources().at(1).id)));
        QVERIFY(f.settled());
        const auto checked = [&] {
            QMutexLocker lock(&log->mutex);
            return log->checked;
        };
        // Waits for at least one check, with no build or check still running.
        QTRY_VERIFY(!checked().isEmpty() && !f.library->isBuilding() && !f.sidebar->presence()->isChecking());
        const QStringList paths = checked();
        // Compared as a set: "Beta" may be checked more than once, at its scan's start and at its
        // end, but no other folder may be.
        QCOMPARE(QSet<QString>(paths.cbegin(), paths.cend()), QSet<QString>{beta});
    }

    // The starts and ends of many folders' scans are gathered: the rows are
    // built again, and the folders' presence checked, a few times, not for
    // each folder. At a start of ten thousand folders that were not there,
    // each folder's end (as the searches for them answered one by one) built
    // every row again, copied the set of running scans and started a thread
    // for its check.
    void scansOfManyFoldersAreFollowedTogether()
    {
        // threads counts the worker threads that ran at least one check.
        struct Log
        {
            QMutex mutex;
            QSet<QString> checked;
            int threads = 0;
        };
        auto log = std::make_shared<Log>();
        SidebarFixture f;
        constexpr int count = 20;
        QStringList folders;
        QJsonArray stored;
        for (int i = 0; i < count; ++i) {
            folders.append(f.folder(QStringLiteral("Folder %1").arg(i)));
            f.serve(folders.last(), {SidebarFixture::madeUpFace(QStringLiteral("Family %1").arg(i), QStringLiteral("Regular"),
                                                                folders.last() + QStringLiteral("/f.ttf"))});
            f.backend->gatedRoots.insert(folders.last());
            // All twenty folders are stored, so they load and scan together at open().
            stored.append(FontSource{QUuid::createUuid(), folders.last(), std::nullopt}.toJson());
        }
        QDir().mkpath(AppFiles::directory());
        QFile file(AppFiles::directory() + QStringLiteral("/sources.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(stored).toJson());
        file.close();
        f.open([log](const QString &path) {
            // Counted at each thread's first check.
            thread_local bool counted = false;
            QMutexLocker lock(&log->mutex);
            // std::exchange returns the old value: false only on this thread's first call.
            if (!std::exchange(counted, true))
                ++log->threads;
            log->checked.insert(path);
            return true;
        });
        QVERIFY(f.settled(3 + count));
        QTRY_VERIFY(!f.library->isBuilding() && !f.sidebar->presence()->isChecking());
        {
            QMutexLocker lock(&log->mutex);
            log->checked.clear();
            log->threads = 0;
        }

        // Every scan starts, and they end one by one, each end handed over
        // in a turn of the event loop of its own, as the answers of a start
        // come. Only what was handed over runs in those turns (no timer).
        const QSignalSpy rowChanges(&f.model(), &QAbstractItemModel::dataChanged);
        // With the gate closed, every scan starts and then waits for a pass.
        f.backend->gateOpen = false;
        // Declared after f, so the gate reopens before the fixture's destructor, even when a check
        // fails early.
        const auto reopen = qScopeGuard([&f] { f.backend->gateOpen = true; });
        // Starts a rescan of every folder at once.
        f.library->refreshAfterRemoval(folders);
        QElapsedTimer clock;
        clock.start();
        // Each pass lets one more scan through, then pumps posted events only, with no timers,
        // until one fewer scan runs. Example: on pass 1 it waits for 19 scans or fewer. The wait
        // has a limit of TestSupport::waitMs.
        for (int passed = 1; passed <= count; ++passed) {
            ++f.backend->gatePasses;
            while (f.library->scanning().size() > count - passed && clock.elapsed() < TestSupport::waitMs) {
                QCoreApplication::sendPostedEvents();
                // A short sleep gives the worker thread time to answer.
                QThread::msleep(1);
            }
        }
        const auto checked = [&] {
            QMutexLocker lock(&log->mutex);
            return log->checked.size();
        };
        QVERIFY(f.settled());
        // Every folder has been checked again by the end.
        QTRY_VERIFY(checked() == count && !f.library->isBuilding() && !f.sidebar->presence()->isChecking());
        f.sync();
        QCOMPARE(f.row(QStringLiteral("Folder 0")).trailing, SidebarRow::Trailing::count);
        // Twenty ends must give fewer than ten row changes, so they were gathered and not applied
        // one by one.
        QVERIFY2(rowChanges.count() < count / 2, qPrintable(QString::number(rowChanges.count())));
        QMutexLocker lock(&log->mutex);
        // Fewer than five threads for twenty folders: the checks ran in batches.
        QVERIFY2(log->threads < count / 4, qPrintable(QString::number(log->threads)));
    }

    void aRealFolderDeletedAndRestored()
    {
        SidebarFixture f;
        f.open();
        const QString fonts = f.addFolder(QStringLiteral("Type"));
        QVERIFY(f.settled());
        f.sync();
        // The folder really goes from disk. The presence check is then run by hand, not on a
        // timer.
        QVERIFY(QDir(fonts).removeRecursively());
        f.sidebar->presence()->refresh();
        QTRY_COMPARE(f.row(QStringLiteral("Type")).trailing, SidebarRow::Trailing::warning);
        // A missing folder shows the question-mark folder symbol and a warning in place of its
        // count.
        QCOMPARE(f.row(QStringLiteral("Type")).symbol, QStringLiteral("questionmark.folder"));
        // Still selectable and removable.
        f.clickRow(QStringLiteral("Type"));
        QCOMPARE(f.library->selection().kind(), SidebarSelection::Kind::source);
        // Made again, the folder shows its count and is drawn at full strength once more.
        QVERIFY(QDir().mkpath(fonts));
        f.sidebar->presence()->refresh();
        QTRY_COMPARE(f.row(QStringLiteral("Type")).trailing, SidebarRow::Trailing::count);
        QVERIFY(!f.row(QStringLiteral("Type")).dimmed);
    }

    void updateBanner()
    {
        SidebarFixture f;
        f.open();
        QVERIFY(!f.sidebar->showsBanner());
        QVERIFY(!f.sidebar->banner()->isVisible());
        f.updateStatus.setAvailableVersion(QString()); // an empty version counts
        QVERIFY(f.sidebar->showsBanner());
        // It fades in as it rises, and drops the fade once in place.
        auto *area = f.sidebar->findChild<QWidget *>(QStringLiteral("updateBannerArea"));
        // The fade exists from the start and begins below full opacity.
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(area->graphicsEffect());
        QVERIFY(fade);
        QVERIFY(fade->opacity() < 1.0);
        QTRY_VERIFY(f.sidebar->banner()->isVisible());
        // The banner rises to its full height.
        QTRY_COMPARE(f.sidebar->banner()->height(), f.sidebar->banner()->sizeHint().height());
        // Once the banner is in place, the effect is removed rather than left at full opacity.
        QTRY_VERIFY(!area->graphicsEffect());
        QCOMPARE(f.sidebar->banner()->title(), QStringLiteral("A new version is out"));
        QCOMPARE(f.sidebar->banner()->subtitle(), QStringLiteral("Click to update"));
        // The click goes to the centre of the drawn banner, not of the widget.
        QTest::mouseClick(f.sidebar->banner(), Qt::LeftButton, Qt::NoModifier, f.sidebar->banner()->bannerRect().center().toPoint());
        // f.updateChecks counts the update requests the sidebar made.
        QCOMPARE(f.updateChecks, 1);
        f.updateStatus.setAvailableVersion(std::nullopt);
        QVERIFY(!f.sidebar->showsBanner());
        // The fade is put back for the way out.
        QVERIFY(qobject_cast<QGraphicsOpacityEffect *>(area->graphicsEffect()));
        QTRY_VERIFY(!f.sidebar->banner()->isVisible());
    }

    // Each part of a row has its own tooltip: the label shows the folder's path, the chevron a
    // hint, and the count nothing.
    void tooltipsPerPart()
    {
        SidebarFixture f;
        f.open();
        f.options->setShowsSubfolders(true);
        f.library->setShowsSubfolders(true);
        const QString fonts = f.addFolder(QStringLiteral("Type"), {QStringLiteral("Serif")});
        QVERIFY(f.settled());
        QTRY_COMPARE(f.row(QStringLiteral("Type")).chevron, SidebarRow::Chevron::closed);
        const SidebarRow r = f.row(QStringLiteral("Type"));
        const QRect rect = f.rectOf(f.rowOf(QStringLiteral("Type")));
        // geometry() gives each part's rectangle; partAt() maps a point back to a part, and
        // tooltip() gives the text for it.
        const SidebarDelegate::Geometry g = SidebarDelegate::geometry(r, rect);
        QCOMPARE(SidebarDelegate::tooltip(r, SidebarDelegate::partAt(r, rect, g.label.center())), fonts);
        QCOMPARE(SidebarDelegate::tooltip(r, SidebarDelegate::partAt(r, rect, g.chevron.center())),
                 QStringLiteral("Show the folders inside"));
        QCOMPARE(SidebarDelegate::tooltip(r, SidebarDelegate::partAt(r, rect, g.trailing.center())), QString());
        // The chevron sits before the count, inside the row, 14 px square.
        QVERIFY(g.chevron.right() < g.trailing.left());
        QCOMPARE(g.chevron.size(), QSizeF(14, 14));
    }

    // Builds a sidebar with every kind of row and state at once, then saves pictures of it and of
    // the drop question.
    void pictures()
    {
        SidebarFixture f;
        const QString missing = f.root.filePath(QStringLiteral("Unplugged Drive"));
        // The checker calls this folder missing although it exists on disk, so its scan finds a
        // face while its row shows a warning.
        f.open([missing](const QString &path) { return path != missing && DataPaths::isFolder(path); }, 720);
        f.options->setShowsSubfolders(true);
        f.library->setShowsSubfolders(true);
        const QString fonts = f.addFolder(QStringLiteral("Type Specimens"), {QStringLiteral("Serif"), QStringLiteral("Sans")});
        f.addFolder(QStringLiteral("A folder with a rather long name & more"));
        QDir().mkpath(missing);
        f.serve(missing, {SidebarFixture::madeUpFace(QStringLiteral("Lost"), QStringLiteral("Regular"), missing + QStringLiteral("/l.ttf"))});
        f.library->addSource(missing);
        QVERIFY(f.settled());
        // One family is starred, so the Starred row has something to count.
        f.library->toggleStar(f.library->allFamilies().first().id);
        for (const QString &name : {QStringLiteral("Cyrillic Grotesks"), QStringLiteral("Variable")}) {
            SmartCollection c;
            c.name = name;
            f.library->addCollection(c);
        }
        const QString slow = f.folder(QStringLiteral("Downloads"));
        f.serve(slow, {SidebarFixture::madeUpFace(QStringLiteral("Slow Sans"), QStringLiteral("Regular"), slow + QStringLiteral("/s.ttf"))});
        // The scan of "Downloads" is held, so the picture shows its spinner.
        f.backend->gatedRoots.insert(slow);
        f.backend->gateOpen = false;
        f.library->addSource(slow);
        // A subfolder is selected, so the highlight falls on an indented row once the folder is
        // open.
        f.library->setSelection(SidebarSelection::subfolder(fonts + QStringLiteral("/Serif")));
        f.updateStatus.setAvailableVersion(QStringLiteral("2.0"));
        f.sync();
        f.sidebar->toggleFolder(fonts);
        // The picture waits for the opened subfolders, the missing folder's warning and the risen
        // banner.
        QTRY_VERIFY(f.rowOf(QStringLiteral("Serif")) >= 0);
        QTRY_COMPARE(f.row(QStringLiteral("Unplugged Drive")).trailing, SidebarRow::Trailing::warning);
        QTRY_COMPARE(f.sidebar->banner()->height(), f.sidebar->banner()->sizeHint().height());
        SidebarFixture::shoot(f.sidebar.get(), QStringLiteral("sidebar"));

        QVERIFY(drag(f.list(), urls({f.folder(QStringLiteral("Dropped & Co"))})));
        QTRY_VERIFY(f.sidebar->dropDialog());
        SidebarFixture::shoot(f.sidebar->dropDialog(), QStringLiteral("drop-dialog"));
        // Rejecting the question closes it; nothing is added.
        f.sidebar->dropDialog()->reject();
        // The held scan is let go before the fixture is torn down.
        f.backend->gateOpen = true;
    }
};

// QTEST_MAIN builds the application object and runs each private slot in the order declared.
QTEST_MAIN(TestSourceSidebar)
#include "TestSourceSidebar.moc"
