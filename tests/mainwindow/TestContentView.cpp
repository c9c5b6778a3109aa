// The main window driven through its real widgets: columns and panel, the
// toolbar and search, the browser's content over a made-up library, pages,
// shortcuts, Escape and clicks, drops, pinches, the stranded selection, the
// library options copied at first show, the editor and the sheets. Each test
// writes light and dark pictures of what it shows to
// build/test-output/mainwindow/.
#include "mainwindow/ContentView.h"

#include "MainWindowFixture.h"

#include "design/FloatingSizeSlider.h"
#include "design/SegmentRow.h"
#include "design/Symbols.h"

#include "mainwindow/BrowserArea.h"
#include "mainwindow/BrowserToolbar.h"
#include "mainwindow/ContentRules.h"
#include "mainwindow/EmptyStateView.h"
#include "mainwindow/FamilyCardsView.h"
#include "mainwindow/FamilyPageView.h"
#include "mainwindow/FolderPicker.h"
#include "mainwindow/FontOperationAlerts.h"
#include "mainwindow/IndexingView.h"
#include "mainwindow/FamilyCard.h"
#include "mainwindow/SearchField.h"
#include "mainwindow/StatusBar.h"
#include "platform/DataPaths.h"
#include "platform/FileRevealer.h"
#include "specimen/EditableSpecimen.h"
#include "specimen/SpecimenRenderer.h"
#include "specimen/SpecimenRow.h"
#include "specimen/SpecimenTextView.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QCursor>
#include <QWheelEvent>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPushButton>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTimer>
#include <QSplitter>
#include <QToolButton>

namespace {

// Stands in for the shared revealer: it records every path the window asks to reveal and shows
// nothing, so blockedFolder can compare the list with the folder it expects.
struct FakeRevealer : FileRevealer
{
    // Static, so a test can read it without holding the instance handed to installShared; init
    // clears it before each test, or paths from an earlier test would still be in it.
    static inline QStringList revealed;
    void reveal(const QStringList &paths) override { revealed += paths; }
};

// A sheet a test can recognise, made by the test's factories.
QDialog *sheet(ContentView &window, const QString &name)
{
    // Parented to the window, so the sheet is deleted with it. The object name is what the factory
    // lambdas in collectionEditor and sheets pass, and the fixed 300 by 200 size gives each sheet
    // the same frame in every run.
    auto *dialog = new QDialog(&window);
    dialog->setObjectName(name);
    dialog->resize(300, 200);
    return dialog;
}

// Builds a two-finger native gesture with sequence id 1 at one point, which serves as both the
// local and the scene position, and sends it straight to the QWindow so it goes through the
// window's own event handling. For a zoom the value is the step: 0.2 asks for 1.2 times the size.
void sendGesture(QWindow *window, Qt::NativeGestureType type, double value, QPointF at)
{
    // The delta stays empty; only the type and the value matter to the pinch steps.
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at, window->mapToGlobal(at.toPoint()),
                              value, QPointF(), 1);
    QCoreApplication::sendEvent(window, &event);
}

// Turns drop items into URLs: an item holding "://" is kept as that URL, so a web address stays
// non-local, and any other item is read as a local path and becomes a file URL.
QList<QUrl> urls(const QStringList &paths)
{
    QList<QUrl> list;
    for (const QString &p : paths)
        list.append(p.contains(QStringLiteral("://")) ? QUrl(p) : QUrl::fromLocalFile(p));
    return list;
}

} // namespace

// Each private slot below builds a fresh fixture (init) and, mostly through open or openLong, a
// window over it; cleanup tears both down, so no test sees another's library, options or window.
class TestContentView : public QObject
{
    Q_OBJECT

private:
    // Recreated in init. The window is built over m_f->shared(), so cleanup resets the window
    // before the fixture.
    std::unique_ptr<MainWindowFixture> m_f;
    // Null until open, openLong or a test builds the window itself; cleanup resets it whether or
    // not one was made.
    std::unique_ptr<ContentView> m_window;
    // What the folder picker from testParts answers; an empty list stands for a picker closed
    // without a choice.
    QStringList m_pickerAnswer;
    // Counts how often the window called the picker, whether it was opened by a button, a menu
    // request or the empty state.
    int m_pickerCalls = 0;
    QString m_fonts;

    // Starts from the standard parts and swaps only the folder picker for one that counts the call
    // and at once hands m_pickerAnswer to the window's callback. No dialog ever opens, so a test
    // can click "add folder" and check the sources right after.
    MainWindowParts testParts()
    {
        MainWindowParts parts = MainWindowParts::standard();
        parts.folderPicker = [this](ContentView &, const std::function<void(const QStringList &)> &chosen) {
            ++m_pickerCalls;
            chosen(m_pickerAnswer);
        };
        return parts;
    }

    // A library of six families from real files in a user folder, a family in
    // the installed fonts, and a window over it, shown.
    void open(MainWindowParts parts, bool withFolder = true)
    {
        // The fixture makes the folder and serves six families of real font files from it, then
        // serves one more family under the installed fonts.
        m_fonts = m_f->folder(QStringLiteral("My Fonts"));
        m_f->serve(m_fonts, m_f->realFamilies(m_fonts, 6));
        m_f->serve(m_f->installed, {MainWindowFixture::realFace(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
                                                                QStringLiteral("Installed Serif"))});
        m_f->start();
        if (withFolder)
            m_f->library->addSource(m_fonts);
        // settled waits for that many families: six from the folder plus the installed one makes
        // 7, and without the folder only the installed family, 1.
        QVERIFY(m_f->settled(withFolder ? 7 : 1));
        // The window is built only after the library has settled, so its first show already sees
        // every family.
        m_window = std::make_unique<ContentView>(m_f->shared(), std::move(parts));
        m_window->show();
        // A failed QVERIFY returns from open only, so the calling test goes on; the later checks
        // then fail on an unshown or empty window.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // The window over 40 families of real files, shown and active.
    void openLong(int families = 40)
    {
        // Builds the window over enough families (40 by default) that the card list scrolls.
        // Unlike open, it serves no installed family, so settled waits for exactly the folder's
        // families.
        m_fonts = m_f->folder(QStringLiteral("My Fonts"));
        m_f->serve(m_fonts, m_f->realFamilies(m_fonts, families));
        m_f->start();
        m_f->library->addSource(m_fonts);
        QVERIFY(m_f->settled(families));
        m_window = std::make_unique<ContentView>(m_f->shared(), testParts());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Made active so key events sent to the window handle reach the window's focus chain.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // Waits until the browser shows cards, so every caller starts with a list and its scroll
        // bar laid out.
        QTRY_COMPARE(browser()->content(), BrowserState::Content::cards);
    }

    // The browser is owned by the window, so this pointer lasts only as long as m_window.
    BrowserArea *browser() const { return m_window->browser(); }
    FamilyCardsView *cards() const { return browser()->cardsView(); }

private slots:
    // Runs once before all tests. The symbol theme is fixed so icons come from the same theme on
    // every run, the fake revealer is installed for the whole run, and Qt's own dialogs replace
    // native ones so realPickerChoosesSeveralFolders can find the file dialog's list views.
    void initTestCase()
    {
        DS::Symbols::useTheme(QStringLiteral("Adwaita"));
        FileRevealer::installShared(std::make_unique<FakeRevealer>());
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }

    // Runs before each test. revealed is static and must be emptied here, and the picker answer
    // and count are reset so counts such as 1 and 3 in noFoldersYet start from zero.
    void init()
    {
        m_f = std::make_unique<MainWindowFixture>();
        m_pickerAnswer.clear();
        m_pickerCalls = 0;
        FakeRevealer::revealed.clear();
    }

    // The window goes first because it was built over the fixture's shared state.
    void cleanup()
    {
        m_window.reset();
        m_f.reset();
    }

    // The window opens at 1280 by 800 with a 900 by 560 minimum. Hiding the panel gives its whole
    // width to the browser, and the filter symbol shows "filled" whenever a kind or a facet
    // narrows the list, whether or not the panel is shown.
    void columnsAndPanel()
    {
        open(testParts());
        QCOMPARE(m_window->minimumSize(), QSize(900, 560));
        QCOMPARE(m_window->size(), QSize(1280, 800));
        QCOMPARE(m_window->columns()->sizes().first(), ContentView::SidebarWidth);
        QCOMPARE(m_window->sidebar()->parentWidget()->minimumWidth(), ContentView::SidebarMinimumWidth);
        QCOMPARE(m_window->panelColumn()->width(), ContentView::PanelWidth);
        QCOMPARE(m_window->panel()->width(), ContentView::PanelWidth);
        QVERIFY(m_window->panel()->isVisible());
        const int browserWide = browser()->width();

        // The toggle starts filled only because the panel is visible; no filter is set yet.
        QToolButton *toggle = m_window->toolbar()->filterToggle();
        QVERIFY(m_window->toolbar()->filterToggleFilled());
        toggle->click();
        // The click goes through to the shared options, which then hide the column; the new width
        // is checked with QTRY because the layout updates later.
        QVERIFY(!m_f->options->showsFilterBar());
        QTRY_VERIFY(m_window->panelColumn()->isHidden());
        QTRY_COMPARE(browser()->width(), browserWide + ContentView::PanelWidth);
        QVERIFY(!m_window->toolbar()->filterToggleFilled());
        // With the panel hidden the symbol still tells that a filter narrows the browser.
        m_f->options->setKind(ViewOptions::Kind::variable());
        QVERIFY(m_window->toolbar()->filterToggleFilled());
        // Kind back to all before the facet check, so filled can come only from the serif facet.
        m_f->options->setKind(ViewOptions::Kind::all());
        m_f->library->setFilterStyle(StyleClass::serif);
        QVERIFY(m_window->toolbar()->filterToggleFilled());
        m_f->library->clearFacetFilters();
        QVERIFY(!m_window->toolbar()->filterToggleFilled());
        // Clicking again brings the column back at its fixed width.
        toggle->click();
        QTRY_COMPARE(m_window->panelColumn()->width(), ContentView::PanelWidth);
    }

    // A stored demo layout of "columns" opens with the picker's second tile (index 1) selected and
    // the cards in a grid. Clicking tile 0 stores the "line" layout and lays the cards out in
    // rows, and the families shown stay the same.
    void layoutPicker()
    {
        // Written to the user defaults before the window exists, so the first show reads it.
        UserDefaults::standard().setValue(PreviewSettings::demoLayoutKey, QJsonValue(QStringLiteral("columns")));
        open(testParts());
        SegmentRow *picker = m_window->toolbar()->layoutPicker();
        QCOMPARE(picker->selectedIndexes(), QSet<int>{1});
        QCOMPARE(cards()->cardLayout(), FamilyCardsView::Layout::grid);
        shoot(m_window.get(), QStringLiteral("grid"));
        // Clicks the center of the first tile's rectangle, in the picker's own coordinates.
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->tileRect(0).center().toPoint());
        QCOMPARE(picker->selectedIndexes(), QSet<int>{0});
        QCOMPARE(m_f->preview->demoLayout(), PreviewSettings::DemoLayout::line);
        QCOMPARE(cards()->cardLayout(), FamilyCardsView::Layout::rows);
        QCOMPARE(cards()->families(), m_window->families());
        shoot(m_window.get(), QStringLiteral("rows"));
    }

    // The typed text goes straight to the library's search text, and the clear button shows only
    // while that text is not empty.
    void search()
    {
        open(testParts());
        SearchField *field = m_window->toolbar()->searchField();
        QLineEdit *edit = field->lineEdit();
        QVERIFY(field->clearButton()->isHidden());
        // With six numbered families, "003" leaves exactly one, and the subtitle uses the
        // singular.
        QTest::keyClicks(edit, QStringLiteral("003"));
        QCOMPARE(m_f->library->searchText(), QStringLiteral("003"));
        QVERIFY(!field->clearButton()->isHidden());
        // QTRY because the window's family list follows the library later.
        QTRY_COMPARE(m_window->families().size(), 1);
        QCOMPARE(m_window->subtitle(), QStringLiteral("1 family"));
        QTest::mouseClick(field->clearButton(), Qt::LeftButton);
        QCOMPARE(m_f->library->searchText(), QString());
        QVERIFY(edit->text().isEmpty() && field->clearButton()->isHidden());
        // Set from elsewhere: shown; deleting the last character hides the button.
        m_f->library->setSearchText(QStringLiteral("x"));
        QCOMPARE(edit->text(), QStringLiteral("x"));
        edit->setFocus();
        // Moves the cursor to the end without selecting, so one Backspace removes the only
        // character.
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(m_f->library->searchText().isEmpty() && field->clearButton()->isHidden());
        // A huge paste of control characters filters to nothing, without a hang.
        QString junk;
        for (int i = 0; i < 10000; ++i)
            junk += QChar(i % 32);
        edit->insert(junk);
        QCOMPARE(m_f->library->searchText().size(), 10000);
        QTRY_COMPARE(browser()->content(), BrowserState::Content::empty);
        QCOMPARE(browser()->emptyStateView()->state().title, QStringLiteral("No Results"));
        shoot(browser(), QStringLiteral("empty-no-results"));
    }

    // The title and window title name the selected folder, the subtitle counts its families, and
    // the status bar sits at the browser's foot: its bottom is at height minus 1.
    void titleAndStatusBar()
    {
        open(testParts());
        QCOMPARE(m_window->title(), QStringLiteral("My Fonts"));
        QCOMPARE(m_window->subtitle(), QStringLiteral("6 families"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("My Fonts"));
        StatusBar *status = browser()->statusBar();
        // Each of the six families has one style here, so both counts are 6.
        QCOMPARE(status->text(), QStringLiteral("6 families, 6 styles"));
        QCOMPARE(status->geometry().bottom(), browser()->height() - 1);
        // The styles counted are those of the families the kind lets through.
        const std::pair<ViewOptions::Kind, QString> kinds[] = {
            {ViewOptions::Kind::format("OTF"), QStringLiteral("1 family, 1 style, filtered")},
            {ViewOptions::Kind::variable(), QStringLiteral("0 families, filtered")},
            {ViewOptions::Kind::staticFaces(), QStringLiteral("6 families, 6 styles, filtered")},
        };
        // Each kind gives its own filtered text; with 0 families the styles part is left out.
        for (const auto &[kind, text] : kinds) {
            m_f->options->setKind(kind);
            QCOMPARE(status->text(), text);
        }
        // Back to all, and "filtered" goes away.
        m_f->options->setKind(ViewOptions::Kind::all());
        QCOMPARE(status->text(), QStringLiteral("6 families, 6 styles"));
        // The bar with the edge it stands on.
        shoot(browser(), QStringLiteral("status-bar"), QRect(0, browser()->height() - 90, browser()->width(), 90));
        // Hiding the bar only through the options must hide the widget; it is shown again so later
        // checks see it.
        m_f->options->setShowsStatusBar(false);
        QVERIFY(status->isHidden());
        m_f->options->setShowsStatusBar(true);

        // All Fonts takes in the installed family as well, so the subtitle reads 7.
        m_f->library->setSelection(SidebarSelection::all());
        QCOMPARE(m_window->title(), QStringLiteral("All Fonts"));
        QCOMPARE(m_window->toolbar()->subtitleLabel()->text(), QStringLiteral("7 families"));
    }

    // The status bar, which drags the window, runs along the foot over the
    // scroll bar's lower end: a press there still scrolls the list (here the
    // handle, with the list at its end), and beside the scroll bar the
    // status bar still drags the window.
    void scrollBarWorksUnderTheStatusBar()
    {
        // openLong gives 40 families, enough for the scroll bar to show.
        openLong();
        QScrollBar *bar = cards()->verticalScrollBar();
        StatusBar *status = browser()->statusBar();
        QTRY_VERIFY(bar->isVisible());
        // At the end of the list, so moving the handle up shows as a smaller value.
        bar->setValue(bar->maximum());
        QWidget *top = m_window.get();
        const QPoint start = top->pos();
        // Both rectangles are taken in the window's coordinates, so childAt can be asked about
        // each pixel.
        const QRect foot = status->geometry().translated(browser()->mapTo(top, QPoint()));
        const QRect barRect = QRect(bar->mapTo(top, QPoint()), bar->size());
        // The scroll bar reaches down to the foot's last pixel row, and at its center x every row
        // across the foot belongs to the bar, not to the status bar.
        QCOMPARE(barRect.bottom(), foot.bottom());
        for (int y = foot.top(); y <= foot.bottom(); ++y)
            QCOMPARE(top->childAt(barRect.center().x(), y), bar);

        QWindow *window = m_window->windowHandle();
        // Two pixels above the foot's bottom, inside both the foot and the bar.
        const QPoint pressed(barRect.center().x(), foot.bottom() - 2);
        QTest::mousePress(window, Qt::LeftButton, {}, pressed);
        QVERIFY(!status->isMovingByHand());
        // A drag of 150 pixels up moves the handle, so the value drops below the maximum and the
        // window does not move.
        QTest::mouseMove(window, pressed - QPoint(0, 150));
        QTest::mouseRelease(window, Qt::LeftButton, {}, pressed - QPoint(0, 150));
        QVERIFY2(bar->value() < bar->maximum(), qPrintable(QString::number(bar->value())));
        QCOMPARE(top->pos(), start);
        shoot(browser(), QStringLiteral("status-bar-beside-scroll-bar"),
              QRect(0, browser()->height() - 90, browser()->width(), 90));

        // Just before the scroll bar, below the size slider.
        const QPoint beside(barRect.left() - 1, foot.bottom() - 2);
        QCOMPARE(top->childAt(beside), status);
        QTest::mousePress(window, Qt::LeftButton, {}, beside);
        QVERIFY(status->isMovingByHand());
        QTest::mouseRelease(window, Qt::LeftButton, {}, beside);

        // The status bar makes room for the scroll bar as it comes and goes,
        // here as the cards grow with the specimen size; without one it
        // drags along the whole foot.
        m_f->library->setSearchText(QStringLiteral("Family 00"));
        m_f->preview->setSize(10);
        m_window->resize(m_window->width(), m_window->height() + 300);
        QTRY_VERIFY(!bar->isVisible());
        QCOMPARE(status->width(), browser()->width());
        // At size 40 the cards outgrow the view again, the bar comes back, and the status bar
        // shrinks by exactly the bar's width.
        m_f->preview->setSize(40);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(status->width(), browser()->width() - bar->width());
    }

    // Past the system's watch limit the bar says so in place of the counts,
    // naming the setting, and gives the counts back after a while.
    void watchLimitNotice_issue32()
    {
        // The nested folders under the installed fonts give the scan more folders to watch than
        // the limit taken from the installed path allows.
        QVERIFY(QDir().mkpath(m_f->installed + QStringLiteral("/Family/Sub")));
        // The limit is derived from the installed path's slash count, so it depends on where the
        // fixture put that folder, not on a fixed number.
        m_f->watchLimit = int(m_f->installed.count(QLatin1Char('/'))) + 2;
        open(testParts());
        StatusBar *status = browser()->statusBar();
        QTRY_VERIFY(m_f->library->watchLimitReached());
        QVERIFY(status->showsNotice());
        // The notice must name the kernel setting, so the user knows what to raise.
        QVERIFY2(status->text().contains(QStringLiteral("fs.inotify.max_user_watches")), qPrintable(status->text()));
        shoot(browser(), QStringLiteral("status-bar-watch-limit"),
              QRect(0, browser()->height() - 90, browser()->width(), 90));
        // Found by object name: the notice's timer runs for StatusBar::NoticeMs.
        auto *timer = status->findChild<QTimer *>(QStringLiteral("statusNoticeTimer"));
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), StatusBar::NoticeMs);
        // Restarted at 1 ms so the test does not wait out the full interval; when it fires the
        // counts come back and the notice flag clears.
        timer->start(1);
        QTRY_COMPARE(status->text(), QStringLiteral("6 families, 6 styles"));
        QVERIFY(!status->showsNotice());
    }

    // However narrow the window, the size slider leaves the status bar's
    // text readable; where there is room it keeps to its corner.
    void sizeSliderClearsTheStatusText()
    {
        // The size slider floats over the browser. Where there is room it sits in the bottom-right
        // corner, inset by its margin; in a narrow window it must not overlap the status text.
        open(testParts());
        QTRY_COMPARE(browser()->content(), BrowserState::Content::cards);
        FloatingSizeSlider *slider = browser()->sizeSlider();
        StatusBar *status = browser()->statusBar();
        // The status text's rectangle, joined with the progress widget while that is visible,
        // moved into browser coordinates.
        const auto textRect = [&] {
            QRect text = status->findChild<QLabel *>(QStringLiteral("statusText"))->geometry();
            if (auto *progress = status->findChild<QWidget *>(QStringLiteral("statusProgress")); progress->isVisible())
                text |= progress->geometry();
            return text.translated(status->pos());
        };
        // The corner position: browser width and height minus the slider's size and the margin.
        const auto corner = [&] {
            return QPoint(browser()->width() - slider->width() - FloatingSizeSlider::Margin,
                          browser()->height() - slider->height() - FloatingSizeSlider::Margin);
        };
        QTRY_COMPARE(slider->pos(), corner());

        // At the minimum size the filtered text is longest, which is the case most likely to run
        // under the slider.
        m_window->resize(m_window->minimumSize());
        QTRY_COMPARE(m_window->size(), m_window->minimumSize());
        // Counts, a longer filtered text, and the counts again.
        m_f->library->setFilterScript(Script::latin);
        // Two passes: first with the Latin filter set (filtered text), then, after the filter is
        // cleared inside the first pass, the plain counts.
        for (const QString &expected : {QStringLiteral("6 families, 6 styles, filtered"),
                                        QStringLiteral("6 families, 6 styles")}) {
            QTRY_COMPARE(status->text(), expected);
            QTRY_VERIFY2(!slider->geometry().intersects(textRect()),
                         qPrintable(QStringLiteral("slider %1,%2 %3x%4 over the text at %5..%6")
                                        .arg(slider->x()).arg(slider->y()).arg(slider->width()).arg(slider->height())
                                        .arg(textRect().left()).arg(textRect().right())));
            // Besides keeping off the text, the slider rises wholly above the status bar.
            QVERIFY(slider->geometry().bottom() < status->y());
            if (expected.endsWith(QStringLiteral("filtered"))) {
                shoot(browser(), QStringLiteral("status-bar-narrow"),
                      QRect(0, browser()->height() - 110, browser()->width(), 110));
                // Cleared only after the narrow picture, so the next pass sees the unfiltered
                // counts.
                m_f->library->setFilterScript(std::nullopt);
            }
        }

        // Without the bar the slider keeps to the corner.
        m_f->options->setShowsStatusBar(false);
        QTRY_COMPARE(slider->pos(), corner());
        m_f->options->setShowsStatusBar(true);
        // Back at full size the slider returns to its corner and still keeps clear of the text.
        m_window->resize(1280, 800);
        QTRY_COMPARE(slider->pos(), corner());
        QVERIFY(!slider->geometry().intersects(textRect()));
    }

    void statusTexts()
    {
        // The default locale is set to US English so the group separator is a comma: 1234 turns
        // into "1,234".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(StatusBar::counts(1, 1, false), QStringLiteral("1 family, 1 style"));
        QCOMPARE(StatusBar::counts(1234, 5678, false), QStringLiteral("1,234 families, 5,678 styles"));
        // With no families the styles part is dropped.
        QCOMPARE(StatusBar::counts(0, 0, false), QStringLiteral("0 families"));
        QCOMPARE(StatusBar::counts(3, 40, true), QStringLiteral("3 families, 40 styles, filtered"));
        // With nothing counted yet, the label reads as a search, not "0 of 0".
        QCOMPARE(StatusBar::progressLabel(0, 0), QStringLiteral("Looking for fonts…"));
        QCOMPARE(StatusBar::progressLabel(1204, 3310), QStringLiteral("1,204 of 3,310"));
    }

    // The scan of this folder is held (gated, in batches of 2) so the browser can be caught
    // indexing; the content then turns to cards once the gate opens, and to empty states as
    // filters and the sidebar selection change.
    void contentFollowsTheLibrary()
    {
        const QString fonts = m_f->folder(QStringLiteral("My Fonts"));
        m_f->serve(fonts, m_f->realFamilies(fonts, 4));
        // The folder is gated and the gate closed, so its files are found but not read: the count
        // stays at 0 of 4.
        m_f->backend->gatedRoots.insert(fonts);
        m_f->backend->gateOpen = false;
        m_f->backend->batchSize = 2;
        m_f->start();
        m_f->library->addSource(fonts);
        m_window = std::make_unique<ContentView>(m_f->shared(), testParts());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_COMPARE(browser()->content(), BrowserState::Content::indexing);
        QTRY_COMPARE(browser()->indexingView()->detail(), QStringLiteral("0 of 4 files"));
        QVERIFY(browser()->statusBar()->showsProgress());
        shoot(browser(), QStringLiteral("indexing"));
        shoot(browser(), QStringLiteral("status-bar-progress"), QRect(0, browser()->height() - 90, browser()->width(), 90));
        // Opening the gate lets the scan finish; settled waits for all four families.
        m_f->backend->gateOpen = true;
        QVERIFY(m_f->settled(4));
        QTRY_COMPARE(browser()->content(), BrowserState::Content::cards);
        QCOMPARE(cards()->families().size(), 4);
        QVERIFY(!browser()->statusBar()->showsProgress());

        // No family is variable, so the list is empty at once (QCOMPARE, no wait).
        m_f->options->setKind(ViewOptions::Kind::variable());
        QCOMPARE(browser()->content(), BrowserState::Content::empty);
        EmptyStateView *empty = browser()->emptyStateView();
        QCOMPARE(empty->state().title, QStringLiteral("Nothing Matches"));
        shoot(browser(), QStringLiteral("empty-nothing-matches"));
        // A facet filter is added before the click, so the check shows that the button clears both
        // the kind and the facets.
        m_f->library->setFilterStyle(StyleClass::serif);
        QTest::mouseClick(empty->findChild<QPushButton *>(QStringLiteral("emptyStateButton")), Qt::LeftButton);
        QCOMPARE(m_f->options->kind(), ViewOptions::Kind::all());
        QVERIFY(!m_f->library->hasFacetFilters());
        QCOMPARE(browser()->content(), BrowserState::Content::cards);

        // Nothing is starred, so the starred list is empty.
        m_f->library->setSelection(SidebarSelection::starred());
        QCOMPARE(empty->state().title, QStringLiteral("Nothing Starred Yet"));
        shoot(browser(), QStringLiteral("empty-starred"));
        // Selecting the built-in collection and then turning its sync off gives the "Is Off"
        // state; its button turns sync back on in both the options and the library.
        m_f->library->setSelection(SidebarSelection::builtIn(BuiltInLibrary::quillbin));
        m_f->options->setSyncsQuillbinLibrary(false);
        QCOMPARE(empty->state().title, QStringLiteral("Quillbin Collection Is Off"));
        shoot(browser(), QStringLiteral("empty-collection-off"));
        QTest::mouseClick(empty->findChild<QPushButton *>(QStringLiteral("emptyStateButton")), Qt::LeftButton);
        QVERIFY(m_f->options->syncsQuillbinLibrary());
        QVERIFY(m_f->library->syncsQuillbin());
    }

    void aNewFolderReadsUntilItsFamiliesArrive_issue28()
    {
        // Between the end of the scan and the families built from it, the
        // browser goes on reading: it never says the folder is empty.
        open(testParts());
        // Another folder of three families, served but not yet added.
        const QString other = m_f->folder(QStringLiteral("Other Fonts"));
        m_f->serve(other, m_f->realFamilies(other, 3, QStringLiteral("Other")));
        // Records the browser content at each scanning, building and families change while the new
        // folder is read.
        QList<BrowserState::Content> seen;
        // The connections use this object as context, so they are dropped when it goes out of
        // scope at the end of the test.
        QObject watching;
        const auto note = [&] { seen.append(browser()->content()); };
        connect(m_f->library.get(), &Library::scanningChanged, &watching, note);
        connect(m_f->library.get(), &Library::buildingChanged, &watching, note);
        connect(m_window.get(), &ContentView::familiesChanged, &watching, note);
        m_f->library->addSource(other);
        // After reading, the folder is selected and shows its three families.
        QTRY_COMPARE(browser()->content(), BrowserState::Content::cards);
        QVERIFY(seen.contains(BrowserState::Content::indexing));
        QVERIFY2(!seen.contains(BrowserState::Content::empty), "an empty state came up while the folder was read");
        QCOMPARE(m_window->families().size(), 3);
    }

    void emptyCollectionInALocation()
    {
        // A collection matches within the location selected before it: with
        // no match there but some elsewhere, the browser says so and shows all.
        open(testParts());
        // A collection whose first rule matches the installed family's name. The folder selected
        // before it holds no match, so the collection opens empty within that folder.
        SmartCollection collection = ContentRules::newCollectionTemplate();
        collection.name = QStringLiteral("Serifs");
        collection.rules.first().text = QStringLiteral("Installed Serif");
        m_f->library->addCollection(collection);
        m_f->library->setSelection(SidebarSelection::smart(collection.id));
        QCOMPARE(browser()->content(), BrowserState::Content::empty);
        EmptyStateView *empty = browser()->emptyStateView();
        QCOMPARE(empty->state().title, QStringLiteral("No Matches in My Fonts"));
        shoot(browser(), QStringLiteral("empty-collection-elsewhere"));
        // The button widens the scope to all fonts while the collection stays selected, and the
        // one installed family then shows.
        QTest::mouseClick(empty->button(), Qt::LeftButton);
        QCOMPARE(m_f->library->selection(), SidebarSelection::smart(collection.id));
        QCOMPARE(m_f->library->activeScope(), SidebarSelection::all());
        QCOMPARE(browser()->content(), BrowserState::Content::cards);
        QCOMPARE(m_window->families().size(), 1);

        // An empty folder says it holds no fonts; no spelling to check.
        m_f->library->addSource(m_f->folder(QStringLiteral("Empty")));
        QVERIFY(m_f->settled());
        QTRY_COMPARE(browser()->content(), BrowserState::Content::empty);
        QCOMPARE(empty->state().title, QStringLiteral("No Fonts Here"));
        shoot(browser(), QStringLiteral("empty-no-fonts-here"));
    }

    // A first start without folders shows the installed fonts; an empty
    // list then says what emptied it, as it does once a folder is added.
    void emptyListsWithoutFolders_data()
    {
        // Each row gives the cause that empties the list, the empty state's title, and its button
        // text; an empty button text means the state has no button.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::newRow("search") << "search" << "No Results" << "";
        QTest::newRow("kind") << "kind" << "Nothing Matches" << "Clear Filters";
        QTest::newRow("facet") << "facet" << "Nothing Matches" << "Clear Filters";
        QTest::newRow("starred") << "starred" << "Nothing Starred Yet" << "";
    }

    // Opens without a folder, so only the installed family shows; each cause then empties the
    // list.
    void emptyListsWithoutFolders()
    {
        QFETCH(QString, cause);
        QFETCH(QString, title);
        QFETCH(QString, button);
        open(testParts(), false);
        QVERIFY(m_f->library->sources().isEmpty());
        QTRY_COMPARE(browser()->content(), BrowserState::Content::cards);
        // A search close to the installed family's name that does not match it.
        if (cause == "search")
            m_f->library->setSearchText(QStringLiteral("Installed Serfi"));
        else if (cause == "kind")
            m_f->options->setKind(ViewOptions::Kind::variable());
        else if (cause == "facet")
            m_f->library->setFilterScript(Script::thai);
        else
            m_f->library->setSelection(SidebarSelection::starred());
        QTRY_COMPARE(browser()->content(), BrowserState::Content::empty);
        EmptyStateView *empty = browser()->emptyStateView();
        QCOMPARE(empty->state().title, title);
        QCOMPARE(empty->state().button, button);
        shoot(browser(), QStringLiteral("empty-without-folders-") + cause);
        // Where there is a button, one click brings the cards back.
        if (!button.isEmpty()) {
            QTest::mouseClick(empty->button(), Qt::LeftButton);
            QTRY_COMPARE(browser()->content(), BrowserState::Content::cards);
        }
    }

    // A folder that is no longer there says so, naming where it was, and
    // its fonts come back with it.
    void aFolderThatIsGone()
    {
        // The folder is removed on disk while the window shows it, then made again.
        open(testParts());
        QTRY_COMPARE(browser()->content(), BrowserState::Content::cards);
        // Deleted (a folder renamed or moved is followed to its new place).
        QVERIFY(QDir(m_fonts).removeRecursively());
        // Noticing a deleted folder can take a while, so the wait runs to 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(browser()->content(), BrowserState::Content::empty, 20000);
        EmptyStateView *empty = browser()->emptyStateView();
        QCOMPARE(empty->state().title, QStringLiteral("Folder Not Found"));
        // The description carries the folder's path, so the user can see where it was.
        QVERIFY2(empty->state().description.contains(m_fonts), qPrintable(empty->state().description));
        // A filter on as well: clearing it would bring nothing back.
        m_f->options->setKind(ViewOptions::Kind::variable());
        QCOMPARE(empty->state().title, QStringLiteral("Folder Not Found"));
        m_f->options->setKind(ViewOptions::Kind::all());
        shoot(browser(), QStringLiteral("empty-folder-not-found"));
        // The scans read made-up files: the folder itself is all they need.
        QVERIFY(QDir().mkpath(m_fonts));
        QTRY_COMPARE_WITH_TIMEOUT(browser()->content(), BrowserState::Content::cards, 20000);
        QCOMPARE(m_window->families().size(), 6);
    }

    // Each change of search, facet, kind or sidebar selection scrolls a new list back to the top.
    void newListStartsAtTheTop()
    {
        openLong();
        QScrollBar *bar = cards()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Each keeps the list long enough to scroll.
        const std::vector<std::function<void()>> changes{
            [this] { m_f->library->setSearchText(QStringLiteral("Family 0")); },
            [this] { m_f->library->setSearchText(QString()); },
            [this] { m_f->library->setFilterScript(Script::latin); },
            [this] { m_f->library->setFilterScript(std::nullopt); },
            [this] { m_f->options->setKind(ViewOptions::Kind::staticFaces()); },
            [this] { m_f->library->setSelection(SidebarSelection::all()); },
        };
        for (const auto &change : changes) {
            // Scrolled to the end before each change; the check above makes sure it really moved.
            bar->setValue(bar->maximum());
            QVERIFY(bar->value() > 0);
            change();
            QTRY_COMPARE(bar->value(), 0);
        }
    }

    void keysScrollTheCards()
    {
        // Keys sent to the window scroll the cards by the bar's page step, to its ends, and by a
        // single step, unless a text field or an edited specimen holds the focus.
        openLong();
        QScrollBar *bar = cards()->verticalScrollBar();
        QWindow *window = m_window->windowHandle();
        // With nothing focused the window hands the keys on.
        QVERIFY(!QApplication::focusWidget() || !QApplication::focusWidget()->testAttribute(Qt::WA_InputMethodEnabled));
        // Page Down from the top moves exactly one page step.
        QTest::keyClick(window, Qt::Key_PageDown);
        QCOMPARE(bar->value(), bar->pageStep());
        QTest::keyClick(window, Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(window, Qt::Key_Home);
        QCOMPARE(bar->value(), 0);

        // A click that selects a card gives the list the focus.
        auto *card = qobject_cast<FamilyCard *>(cards()->liveCards().at(1));
        // A click near the top of the second card selects that family; Down then moves the list by
        // one single step.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 10));
        QCOMPARE(m_f->selection->ids().size(), 1);
        QVERIFY(cards()->hasFocus());
        QTest::keyClick(window, Qt::Key_Down);
        QCOMPARE(bar->value(), bar->singleStep());

        // A specimen being edited keeps every key, those it has no use for too.
        SpecimenTextView *view = card->rows().first()->specimen()->textView();
        // A click in the first row's specimen starts editing it; Page Down and End then do nothing
        // to the list, which stays at one single step.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, view->height() / 2));
        QVERIFY(view->hasFocus());
        QTest::keyClick(window, Qt::Key_PageDown);
        QTest::keyClick(window, Qt::Key_End);
        QCOMPARE(bar->value(), bar->singleStep());
        // And so does the search field.
        QLineEdit *search = m_window->toolbar()->searchField()->lineEdit();
        // The search field also keeps the keys.
        QTest::mouseClick(search, Qt::LeftButton);
        QVERIFY(search->hasFocus());
        QTest::keyClick(window, Qt::Key_PageDown);
        QCOMPARE(bar->value(), bar->singleStep());
    }

    // Hover state must match the pointer after the list scrolls under a still pointer, and while a
    // context menu is open the card under it keeps its hover until the menu closes.
    void hoverFollowsThePointer()
    {
        openLong();
        // Every live card and row is lit exactly when the pointer is over it.
        const auto followsThePointer = [this] {
            // True when the cursor's global position lies inside the widget's rectangle, mapped to
            // screen coordinates.
            const auto under = [](const QWidget *w) {
                return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(QCursor::pos());
            };
            for (FamilyCardView *shown : cards()->liveCards()) {
                auto *card = qobject_cast<FamilyCard *>(shown);
                if (card->isHovering() != under(card))
                    return false;
                for (const SpecimenRow *row : card->rows())
                    if (row->isHovering() != under(row))
                        return false;
            }
            return true;
        };
        auto *first = qobject_cast<FamilyCard *>(cards()->liveCards().first());
        SpecimenRow *row = first->rows().first();
        // The real cursor is moved onto the first card's first row, so both light up.
        QCursor::setPos(row->mapToGlobal(row->rect().center()));
        QTRY_VERIFY(first->isHovering() && row->isHovering());

        // A wheel scroll moves other cards under the still pointer. (Sent
        // to the list itself: a wheel event the program sends does not pass
        // from the card under the pointer to its parents.)
        const QPoint at = cards()->viewport()->mapFromGlobal(QCursor::pos());
        // An angle delta of -360 (three notches of 120) scrolls the list down.
        QWheelEvent wheel(at, QCursor::pos(), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(cards()->viewport(), &wheel);
        QVERIFY(cards()->verticalScrollBar()->value() > 0);
        // The first card has either scrolled out of view or stopped being lit.
        QVERIFY(!first->isVisible() || !first->isHovering());
        QVERIFY(followsThePointer());
        shoot(browser(), QStringLiteral("hover-after-scroll"));

        // A card's menu: while it is open the pointer moves on to another
        // card, and only the menu hears of it.
        FamilyCard *lit = nullptr;
        // Walks up from the widget under the pointer to the card that holds it.
        for (QWidget *w = QApplication::widgetAt(QCursor::pos()); w && !lit; w = w->parentWidget())
            lit = qobject_cast<FamilyCard *>(w);
        QVERIFY(lit && lit->isHovering());
        // A mouse-reason context menu at the pointer opens the card's menu as the active popup.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, lit->mapFromGlobal(QCursor::pos()), QCursor::pos());
        QCoreApplication::sendEvent(lit, &menuEvent);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QWidget *menu = QApplication::activePopupWidget();
        // The card after the lit one, whose point 20,10 lies outside the menu.
        const int index = int(cards()->liveCards().indexOf(lit));
        FamilyCardView *other = cards()->liveCards().at(index + 1);
        const QPoint away = other->mapToGlobal(QPoint(20, 10));
        QVERIFY(!menu->geometry().contains(away));
        QCursor::setPos(away);
        QCoreApplication::processEvents();
        // While the popup is open it takes the pointer events, so the card it was opened from
        // stays lit.
        QVERIFY(lit->isHovering()); // as the pointer left it
        menu->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // Once the menu is closed, hover follows the pointer again and the old card goes dark.
        QTRY_VERIFY(followsThePointer());
        QVERIFY(!lit->isHovering());
    }

    void noFoldersYet()
    {
        // The picker will answer with three new folders, in this order.
        m_pickerAnswer = {m_f->folder(QStringLiteral("A")), m_f->folder(QStringLiteral("B")), m_f->folder(QStringLiteral("C"))};
        open(testParts(), false);
        // No folder and no installed font either: All Fonts is empty for
        // want of a folder.
        m_f->backend->files.remove(m_f->installed);
        m_f->library->refreshAfterRemoval({m_f->installed + QStringLiteral("/gone.ttf")});
        QTRY_COMPARE(browser()->content(), BrowserState::Content::empty);
        QCOMPARE(m_f->library->selection(), SidebarSelection::all());
        EmptyStateView *empty = browser()->emptyStateView();
        QCOMPARE(empty->state().title, QStringLiteral("No Folders Yet"));
        shoot(browser(), QStringLiteral("empty-no-folders"));
        QTest::mouseClick(empty->findChild<QPushButton *>(QStringLiteral("emptyStateButton")), Qt::LeftButton);
        // The empty state's button opens the picker once. All three folders are added in order,
        // and the last one ends up selected.
        QCOMPARE(m_pickerCalls, 1);
        // Added in the picker's order; the last one stays selected.
        QCOMPARE(m_f->library->sources().size(), 3);
        QCOMPARE(m_f->library->sources().at(0).url, m_pickerAnswer.at(0));
        QCOMPARE(m_f->library->selection(), SidebarSelection::source(m_f->library->sources().at(2).id));
        // Adding has finished by the time the callback returns, since the picker answers
        // synchronously.
        QVERIFY(!m_window->isAddingFolder());
        // The menu's request and the sidebar's button open the same picker.
        m_pickerAnswer.clear();
        // A menu request (the counter goes up by one) and the sidebar button each open the picker,
        // so the count goes from 1 to 3; the empty answer adds nothing.
        m_f->options->setAddFolderRequests(m_f->options->addFolderRequests() + 1);
        QTest::mouseClick(m_window->findChild<QToolButton *>(QStringLiteral("addFolderButton")), Qt::LeftButton);
        QCOMPARE(m_pickerCalls, 3);
        QCOMPARE(m_f->library->sources().size(), 3);
    }

    void realPickerChoosesSeveralFolders()
    {
        // Uses the standard parts, so FolderPicker opens the Qt file dialog itself.
        open(MainWindowParts::standard());
        QFileDialog *dialog = FolderPicker::open(m_window.get(), [](const QStringList &) {});
        // The dialog is modal to the window, not to the whole application, and chooses folders.
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
        // The non-native dialog's list views are found by object name; each allows extended
        // selection, so several folders can be chosen at once.
        const QList<QAbstractItemView *> views = dialog->findChildren<QAbstractItemView *>(QStringLiteral("listView"));
        QVERIFY(!views.isEmpty());
        for (QAbstractItemView *view : views)
            QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
        // Rejected without a choice; the callback is a no-op.
        dialog->reject();
    }

    void blockedFolder()
    {
        // The backend treats this folder as unreadable, so adding it gives the "holding this
        // folder" state.
        const QString locked = m_f->folder(QStringLiteral("Locked Fonts"));
        m_f->backend->unreadable.insert(locked);
        open(testParts());
        m_f->library->addSource(locked);
        QVERIFY(m_f->settled());
        EmptyStateView *empty = browser()->emptyStateView();
        QTRY_COMPARE(empty->state().title, QStringLiteral("The System Is Holding This Folder"));
        shoot(browser(), QStringLiteral("empty-blocked"));
        // The button asks the revealer to show the locked folder, and the fake records exactly
        // that one path.
        QTest::mouseClick(empty->findChild<QPushButton *>(QStringLiteral("emptyStateButton")), Qt::LeftButton);
        QCOMPARE(FakeRevealer::revealed, QStringList{locked});
    }

    void pagesAndNavigation()
    {
        // A single click selects a card; a second click right after it opens the family's page,
        // which pushes its id on the path and shows the back button. Search, Back, and the sidebar
        // then close the page.
        open(testParts());
        FamilyCard *card = qobject_cast<FamilyCard *>(cards()->liveCards().at(1));
        QVERIFY(card);
        const FontFamily second = m_window->families().at(1);
        // A click with no position hits the card's center.
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(m_f->selection->ids(), QSet<QString>{second.id});
        // The second click within the double-click interval opens the family.
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(m_window->path(), QStringList{second.id});
        auto *page = qobject_cast<FamilyPageView *>(m_window->currentPage());
        QVERIFY(page);
        QCOMPARE(m_window->toolbar()->titleLabel()->text(), second.name);
        QVERIFY(m_window->toolbar()->backButton()->isVisible());

        // Searched away: the page turns into "Family Not Found", and back.
        m_f->library->setSearchText(QStringLiteral("no such family"));
        QTRY_COMPARE(m_window->currentPage()->objectName(), QStringLiteral("familyNotFound"));
        shoot(m_window->currentPage(), QStringLiteral("family-not-found"));
        m_f->library->setSearchText(QString());
        QTRY_VERIFY(qobject_cast<FamilyPageView *>(m_window->currentPage()));

        // The back button empties the path and returns to the browser.
        QTest::mouseClick(m_window->toolbar()->backButton(), Qt::LeftButton);
        QVERIFY(m_window->path().isEmpty());
        QCOMPARE(m_window->currentPage(), browser());
        QVERIFY(m_window->toolbar()->backButton()->isHidden());

        m_window->open(second);
        // The platform's Back key sequence does the same.
        QTest::keySequence(m_window.get(), QKeySequence::Back);
        QVERIFY(m_window->path().isEmpty());
        // Another sidebar row closes the page.
        m_window->open(second);
        m_f->library->setSelection(SidebarSelection::all());
        QVERIFY(m_window->path().isEmpty());
    }

    void shortcuts()
    {
        // Delete shortcuts act on the selected families the browser shows; Ctrl+= steps the
        // specimen size up.
        open(testParts());
        const QList<FontFamily> shown = m_window->families();
        // Selects the first and fourth families shown.
        m_f->selection->setIds({shown.at(0).id, shown.at(3).id});
        // Only what the browser shows goes toward the Trash.
        m_f->library->setSearchText(QStringLiteral("004"));
        QTRY_COMPARE(m_window->families().size(), 1);
        // Ctrl+Delete queues only the shown selected family for the Trash and opens its dialog.
        QTest::keyClick(m_window.get(), Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(m_f->manager->pendingTrash());
        QCOMPARE(m_f->manager->pendingTrash()->size(), 1);
        QCOMPARE(m_f->manager->pendingTrash()->first().id, shown.at(3).id);
        QMessageBox *dialog = m_window->fontOperationAlerts()->trashDialog();
        QVERIFY(dialog);
        shoot(dialog, QStringLiteral("trash-dialog"));
        // Rejecting the dialog drops the pending trash.
        dialog->reject();
        QTRY_VERIFY(!m_f->manager->pendingTrash());
        m_f->library->setSearchText(QString());
        QTRY_COMPARE(m_window->families().size(), 6);
        // The offscreen platform does not give the window back its activation.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // With all six shown again, Ctrl+Backspace queues both selected families; it is cancelled
        // so later steps see no pending trash.
        QTest::keyClick(m_window.get(), Qt::Key_Backspace, Qt::ControlModifier);
        QVERIFY(m_f->manager->pendingTrash());
        QCOMPARE(m_f->manager->pendingTrash()->size(), 2);
        m_f->manager->cancelTrash();

        // From 48, Ctrl+= moves to the next size, 60.
        m_f->preview->setSize(48);
        QTest::keyClick(m_window.get(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(m_f->preview->size(), 60.0);
    }

    void escapeOrder()
    {
        open(testParts());
        // A standalone specimen view in the browser, focused while a face is being edited and one
        // family is selected.
        auto *specimen = new SpecimenTextView(browser());
        specimen->setGeometry(40, 300, 300, 60);
        specimen->setFocusPolicy(Qt::StrongFocus);
        specimen->show();
        m_f->selection->setIds({m_window->families().at(0).id});
        m_f->preview->setEditingID(QStringLiteral("face"));
        specimen->setFocus();
        QTRY_VERIFY(specimen->hasFocus());
        // Editing ends first, then the selection goes.
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
        QVERIFY(!specimen->hasFocus());
        QCOMPARE(m_f->preview->editingID(), std::nullopt);
        QCOMPARE(m_f->selection->ids().size(), 1);
        // The second Escape clears the selection.
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
        QVERIFY(m_f->selection->ids().isEmpty());

        // In a dialog: selected cards swallow Escape; without them it closes the dialog.
        QDialog dialog(m_window.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        m_f->selection->setIds({m_window->families().at(0).id});
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
        QVERIFY(m_f->selection->ids().isEmpty());
        QVERIFY(dialog.isVisible());
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    }

    void clicksEndEditing()
    {
        // A click inside the focused search field keeps its focus; a click on another control
        // takes the focus away and still acts on that control.
        open(testParts());
        QLineEdit *edit = m_window->toolbar()->searchField()->lineEdit();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        // Five pixels in from the field's corner, in window coordinates, sent through the window
        // handle.
        const QPoint inField = edit->mapTo(m_window.get(), QPoint(5, 5));
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, inField);
        QVERIFY(edit->hasFocus());
        // Even a press on another control ends the field's editing.
        SegmentRow *picker = m_window->toolbar()->layoutPicker();
        // The grid tile of the layout picker; the click changes the layout to columns.
        const QPoint grid = picker->tileRect(1).center().toPoint();
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, picker->mapTo(m_window.get(), grid));
        QVERIFY(!edit->hasFocus());
        QTRY_COMPARE(m_f->preview->demoLayout(), PreviewSettings::DemoLayout::columns);

        // No card under the clicks: a card's own specimen would take them.
        m_f->library->setSearchText(QStringLiteral("no such family"));
        auto *specimen = new SpecimenTextView(browser());
        specimen->setFocusPolicy(Qt::StrongFocus);
        specimen->setGeometry(300, 300, 200, 50);
        specimen->show();
        const QRect frame(specimen->mapTo(m_window.get(), QPoint()), specimen->size());
        // The specimen's frame, in window coordinates, is given to the preview as the edited
        // card's frame.
        m_f->preview->setEditingCardFrame(QRectF(frame));
        specimen->setFocus();
        QTRY_VERIFY(specimen->hasFocus());
        // A click 12 pixels beyond the frame's bottom-right corner keeps editing; one 14 pixels
        // left of its top-left corner ends it.
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, frame.bottomRight() + QPoint(12, 12));
        QVERIFY(specimen->hasFocus());
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, frame.topLeft() - QPoint(14, 0));
        QVERIFY(!specimen->hasFocus());
    }

    void cardsKeepTheirOwnTextAcrossADialog_issue28()
    {
        // Editing a card's specimen, a dialog opens over the window and the
        // list changes under it (a folder is added): no card may go on
        // showing the edited family's text once the dialog has gone.
        open(testParts());
        const QString other = m_f->folder(QStringLiteral("Other Fonts"));
        m_f->serve(other, m_f->realFamilies(other, 6, QStringLiteral("Other")));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        auto *card = qobject_cast<FamilyCard *>(cards()->liveCards().first());
        QVERIFY(card);
        SpecimenTextView *view = card->rows().first()->specimen()->textView();
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, view->height() / 2));
        // Clicking into the first card's first specimen starts editing, and the preview's editing
        // id names that row's face.
        QVERIFY(view->isEditing());
        QCOMPARE(m_f->preview->editingID(), card->rows().first()->face().id);

        // With a field to take the focus, as the folder picker has.
        QDialog dialog(m_window.get());
        dialog.setWindowModality(Qt::WindowModal);
        auto *name = new QLineEdit(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTRY_VERIFY(name->hasFocus());
        // The text stays in editing, to take the focus back after the dialog.
        QVERIFY(view->isEditing());
        // The folder is added while the dialog is open: 6 + 6 + 1 installed makes 13 families, and
        // "Other 001" sorts first.
        m_f->library->addSource(other);
        QVERIFY(m_f->settled(13));
        QTRY_COMPARE(m_window->families().first().name, QStringLiteral("Other 001"));
        dialog.close();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

        // Once the dialog closes and the window is active again, editing has ended.
        QVERIFY(!m_f->preview->editingID());
        const QList<FamilyCardView *> live = cards()->liveCards();
        QVERIFY(!live.isEmpty());
        // The first row of each live card shows its own family's name and is not in editing.
        for (FamilyCardView *shown : live) {
            auto *c = qobject_cast<FamilyCard *>(shown);
            QVERIFY(c);
            SpecimenTextView *text = c->rows().first()->specimen()->textView();
            QCOMPARE(text->text(), c->family().name);
            QVERIFY(!text->isEditing());
        }
    }

    // Ctrl+A in one card's specimen, then a scroll that hands its card to
    // other families: no card shows a selection but the one that was made
    // there. A reused card kept the selection of the family it showed
    // before, as every card shows the same sample text.
    void aSelectionShowsOnlyInItsCard_issue47()
    {
        openLong();
        // The pangram sample gives every card the same text, which differs from the family name.
        m_f->preview->setSample(PreviewSettings::Sample::pangram);
        auto *card = qobject_cast<FamilyCard *>(cards()->liveCards().first());
        QVERIFY(card);
        SpecimenTextView *view = card->rows().first()->specimen()->textView();
        QTRY_VERIFY(view->text() != card->family().name && !view->text().isEmpty());
        // The family the edited card shows, taken before scrolling.
        const QString edited = cards()->familyOf(card);
        // Clicking through the window handle starts editing the first card's first row, and Ctrl+A
        // then selects all of its text.
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {},
                          view->mapTo(m_window.get(), QPoint(20, view->height() / 2)));
        QTRY_VERIFY(view->isEditing());
        QTest::keyClick(m_window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(view->selectedText(), view->text());

        // Pixels of the selection's tint (the accent, blue) where a text view
        // shows in the list; its glyphs and the cards are grey.
        const auto tinted = [this](SpecimenTextView *text) {
            const QRect shown = QRect(text->mapTo(m_window.get(), QPoint()), text->size())
                                    .intersected(QRect(cards()->viewport()->mapTo(m_window.get(), QPoint()),
                                                       cards()->viewport()->size()));
            const QImage image = m_window->grab(shown).toImage().convertToFormat(QImage::Format_RGB32);
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    count += qBlue(pixel) - qRed(pixel) > 30;
                }
            return count;
        };
        // More than 100 tinted pixels confirm the selection shows in the edited card.
        QVERIFY(tinted(view) > 100);

        QScrollBar *bar = cards()->verticalScrollBar();
        // Scrolls by half pages, wrapping to the top at the end, at most 40 times, until the
        // edited card widget shows another family.
        for (int page = 0; page < 40 && (cards()->familyOf(card).isEmpty() || cards()->familyOf(card) == edited); ++page) {
            bar->setValue(bar->value() + bar->pageStep() / 2);
            if (bar->value() == bar->maximum())
                bar->setValue(0);
        }
        QVERIFY(!cards()->familyOf(card).isEmpty());
        QVERIFY(cards()->familyOf(card) != edited);
        QVERIFY(view->isVisible());
        // No row of any live card has a selection, and no visible one shows the tint.
        for (FamilyCardView *shown : cards()->liveCards()) {
            auto *c = qobject_cast<FamilyCard *>(shown);
            for (SpecimenRow *row : c->rows()) {
                SpecimenTextView *text = row->specimen()->textView();
                QVERIFY2(!text->hasSelection(), qPrintable(c->family().name));
                if (text->isVisible())
                    QCOMPARE(tinted(text), 0);
            }
        }
    }

    // Each row lists what is dropped and how many folders get added: F items are folders, "file"
    // is a font file, "dangling" is a link to nothing, and anything else is used as it stands.
    void drops_data()
    {
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<int>("added");
        QTest::newRow("two folders and a file") << QStringList{"F1", "file", "F2"} << 2;
        QTest::newRow("only a file") << QStringList{"file"} << 0;
        QTest::newRow("web and dangling link") << QStringList{"https://example.com/fonts/", "dangling"} << 0;
    }

    void drops()
    {
        QFETCH(QStringList, dropped);
        QFETCH(int, added);
        // Opened without a folder, so the count of sources equals the folders the drop added.
        open(testParts(), false);
        QStringList paths;
        for (const QString &item : dropped) {
            if (item.startsWith("F"))
                paths.append(m_f->folder("Dropped " + item));
            else if (item == "file")
                paths.append(TestSupport::fixture("Mono-FixedPitch.ttf"));
            else if (item == "dangling") {
                const QString link = m_f->root.filePath("dangling");
                // The link points at a path that is never made, so it dangles.
                QFile::link(m_f->root.filePath("gone"), link);
                paths.append(link);
            } else
                paths.append(item);
        }
        QMimeData data;
        data.setUrls(urls(paths));
        // Sent to the window itself at one point: the enter and the drop are accepted only if at
        // least one folder is in the data.
        const QPoint at(600, 400);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window.get(), &enter);
        QCOMPARE(enter.isAccepted(), added > 0);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window.get(), &drop);
        QCOMPARE(drop.isAccepted(), added > 0);
        QCOMPARE(m_f->library->sources().size(), added);
        // Folders are added in drop order, skipping the file between them.
        if (added == 2) {
            QCOMPARE(m_f->library->sources().at(0).url, paths.at(0));
            QCOMPARE(m_f->library->sources().at(1).url, paths.at(2));
        }
    }

    void pinch()
    {
        // A pinch multiplies the size it found at its start by the product of every step's (1 +
        // value), and the result is capped at 200.
        open(testParts());
        m_f->preview->setSize(48);
        QWindow *window = m_window->windowHandle();
        const QPointF at = browser()->mapTo(m_window.get(), QPoint(200, 200));
        sendGesture(window, Qt::BeginNativeGesture, 0, at);
        // 48 × 1.2 = 57.6, shown as 58.
        sendGesture(window, Qt::ZoomNativeGesture, 0.2, at);
        QCOMPARE(m_f->preview->size(), 58.0);
        // Steps multiply: 1.2 x 1.25 = 1.5 of the size at the start.
        sendGesture(window, Qt::ZoomNativeGesture, 0.25, at);
        QCOMPARE(m_f->preview->size(), 72.0);
        // The product is 1.5 × 4 = 6, and 48 × 6 = 288, capped at 200.
        sendGesture(window, Qt::ZoomNativeGesture, 3.0, at);
        QCOMPARE(m_f->preview->size(), 200.0);
        // The product keeps running past the cap: 6 × 0.125 = 0.75, and 48 × 0.75 = 36.
        sendGesture(window, Qt::ZoomNativeGesture, -0.875, at);
        QCOMPARE(m_f->preview->size(), 36.0);
        sendGesture(window, Qt::EndNativeGesture, 0, at);
        // After the gesture ends the renderer's cache holds only keys at the final size, 36.
        for (const SpecimenRenderer::Key &key : SpecimenRenderer::shared().cachedKeys())
            QCOMPARE(key.size, 36);
        // A new pinch starts from the size it finds.
        sendGesture(window, Qt::BeginNativeGesture, 0, at);
        // Starts from 36: a step of 1.0 doubles it to 72.
        sendGesture(window, Qt::ZoomNativeGesture, 1.0, at);
        QCOMPARE(m_f->preview->size(), 72.0);
        sendGesture(window, Qt::EndNativeGesture, 0, at);
    }

    void strandedSelection()
    {
        // Hiding a sidebar section strands a selection inside it, which then falls back to All
        // Fonts; hiding a section the selection is not in leaves it where it is.
        open(testParts());
        m_f->library->setSelection(SidebarSelection::starred());
        m_f->options->setShowsStarred(false);
        QCOMPARE(m_f->library->selection(), SidebarSelection::all());
        const SidebarSelection folder = SidebarSelection::source(m_f->library->sources().first().id);
        m_f->library->setSelection(folder);
        m_f->options->setShowsDuplicates(false);
        QCOMPARE(m_f->library->selection(), folder);
        m_f->library->setSelection(SidebarSelection::builtIn(BuiltInLibrary::system));
        // Leaving out the system fonts also moves a selection of the system library to All Fonts
        // and turns off system fonts in the library.
        m_f->options->setIncludesSystemFonts(false);
        QCOMPARE(m_f->library->selection(), SidebarSelection::all());
        QVERIFY(!m_f->library->includesSystemFonts());
    }

    void optionsCopiedAtFirstShow()
    {
        // The library starts without the window, and the options are changed first.
        m_f->start();
        m_f->options->setStyleSource(StyleSource::fromFile);
        m_f->options->setMergesSplitFamilies(false);
        m_f->options->setShowsSubfolders(true);
        m_f->options->setShowsRelatedTags(true);
        m_f->options->setFacetSort(LibraryFacetSort::alphabetical);
        m_window = std::make_unique<ContentView>(m_f->shared(), testParts());
        // Building the window does not copy the options yet: the library keeps its own values.
        QCOMPARE(m_f->library->styleSource(), StyleSource::smart);
        QVERIFY(m_f->library->mergesSplitFamilies());
        // Showing the window copies them over, and later option changes follow straight through.
        m_window->show();
        QCOMPARE(m_f->library->styleSource(), StyleSource::fromFile);
        QVERIFY(!m_f->library->mergesSplitFamilies());
        QVERIFY(m_f->library->showsSubfolders());
        QVERIFY(m_f->library->showsRelatedTags());
        QCOMPARE(m_f->library->facetSort(), LibraryFacetSort::alphabetical);
        m_f->options->setStyleSource(StyleSource::smart);
        QCOMPARE(m_f->library->styleSource(), StyleSource::smart);
        // The script filter reaches the specimens' text.
        m_f->library->setFilterScript(Script::cyrillic);
        QCOMPARE(m_f->preview->scopeSample(), std::optional<QString>(Script(Script::cyrillic).alphabet()));
        m_f->library->setFilterScript(std::nullopt);
        QCOMPARE(m_f->preview->scopeSample(), std::nullopt);
    }

    void collectionEditor()
    {
        MainWindowParts parts = testParts();
        std::function<void(const SmartCollection &)> save;
        SmartCollection seen;
        // The editor factory records the collection it was given and the save callback, and
        // returns a recognisable sheet.
        parts.collectionEditor = [&](ContentView &window, const SmartCollection &collection,
                                     const std::function<void(const SmartCollection &)> &onSave) {
            seen = collection;
            save = onSave;
            return sheet(window, QStringLiteral("editor"));
        };
        open(std::move(parts));
        // A new collection is named "Untitled", and its editor is window-modal.
        m_window->newCollection();
        QCOMPARE(seen.name, QStringLiteral("Untitled"));
        QVERIFY(m_window->collectionEditor());
        QCOMPARE(m_window->collectionEditor()->windowModality(), Qt::WindowModal);
        SmartCollection edited = seen;
        edited.name = QStringLiteral("Mine");
        // Saving and accepting adds the collection and selects it, and the title takes its name.
        save(edited);
        m_window->collectionEditor()->accept();
        QTRY_VERIFY(!m_window->editedCollection());
        QCOMPARE(m_f->library->collections().size(), 1);
        QCOMPARE(m_f->library->selection(), SidebarSelection::smart(edited.id));
        QCOMPARE(m_window->title(), QStringLiteral("Mine"));

        m_f->library->setSelection(SidebarSelection::all());
        // Editing an existing collection: the saved rename holds even though the sheet is rejected
        // after it, and the selection stays on All Fonts.
        m_window->editCollection(edited);
        edited.name = QStringLiteral("Renamed");
        save(edited);
        m_window->collectionEditor()->reject();
        QCOMPARE(m_f->library->collections().first().name, QStringLiteral("Renamed"));
        QCOMPARE(m_f->library->selection(), SidebarSelection::all());

        // A new collection whose sheet is rejected without saving adds nothing.
        m_window->newCollection();
        m_window->collectionEditor()->reject();
        QTRY_VERIFY(!m_window->editedCollection());
        QCOMPARE(m_f->library->collections().size(), 1);
    }

    void sheets()
    {
        MainWindowParts parts = testParts();
        std::optional<QString> shotFile;
        QImage shotImage;
        int changelogs = 0;
        // The feedback factory records the screenshot file and image it receives.
        parts.feedbackSheet = [&](ContentView &window, const std::optional<QString> &file, const QImage &image) {
            shotFile = file;
            shotImage = image;
            return sheet(window, QStringLiteral("feedback"));
        };
        // Counts each time a changelog sheet is built, so absorbed requests show as no change.
        parts.changelogSheet = [&](ContentView &window) {
            ++changelogs;
            return sheet(window, QStringLiteral("changelog"));
        };
        parts.licencesSheet = [](ContentView &window) { return sheet(window, QStringLiteral("licences")); };
        open(std::move(parts));

        // Raising the feedback request count opens the sheet with a screenshot saved under the
        // temporary folder. The file and the image have the same pixel size, and the image's
        // device-independent size equals the window's size.
        m_f->options->setFeedbackRequests(m_f->options->feedbackRequests() + 1);
        QVERIFY(m_window->feedbackSheet());
        QCOMPARE(shotFile, std::optional<QString>(DataPaths::temporary() + "/Quillbin-Feedback.png"));
        QCOMPARE(QImage(*shotFile).size(), shotImage.size());
        QCOMPARE(shotImage.deviceIndependentSize().toSize(), m_window->size());
        m_window->feedbackSheet()->reject();
        QTRY_VERIFY(!m_window->feedbackSheet());

        // Requests while the sheet is shown are absorbed.
        m_f->options->setChangelogRequests(1);
        m_window->requestChangelog();
        m_f->options->setChangelogRequests(2);
        QCOMPARE(changelogs, 1);
        m_window->changelogSheet()->reject();
        QTRY_VERIFY(!m_window->changelogSheet());
        m_window->requestChangelog();
        QCOMPARE(changelogs, 2);

        // Setting the licences request count opens that sheet too.
        m_f->options->setLicencesRequests(1);
        QVERIFY(m_window->licencesSheet());
    }
};

// Builds the application and runs every private slot as a test, with init and cleanup around each
// one.
QTEST_MAIN(TestContentView)
#include "TestContentView.moc"
