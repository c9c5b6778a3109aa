// The family detail page on real widgets: tabs and the face picker across
// tabs and families; the Styles highlight and background click, its rows
// made over turns and what each row costs on a longer page; the waterfall's
// lines; Glyphs (layout, copying and its highlight, stale reads);
// Alternates (one comparison at a time, a new face dropping the old run, and
// switches, character variants and figure styles being compared); About;
// the Waterfall and Glyphs on screen drawing a file saved over anew.
// Light and dark screenshots of every tab in build/test-output/mainwindow/.
#include "MainWindowFixture.h"

#include "design/DSChip.h"
#include "design/FloatingSizeSlider.h"
#include "design/ToneLabel.h"
#include "fontfiles/FontActivator.h"
#include "mainwindow/DetailTabs.h"
#include "mainwindow/FamilyDetailPage.h"
#include "mainwindow/FontActionsMenu.h"
#include "mainwindow/GlyphsTab.h"
#include "platform/text/CharacterSetCache.h"
#include "platform/text/FontLoader.h"
#include "specimen/EditableSpecimen.h"
#include "specimen/SpecimenImage.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <stdio.h>

namespace {

using Tab = FamilyDetailPage::Tab;

// Builds a family from (path, style) pairs in the order given, each face read from its real file.
// The family id comes from the first face's family key, so at least one pair is required, since
// `first()` on an empty list is undefined.
FontFamily familyOf(const QString &name, const QList<std::pair<QString, QString>> &files)
{
    FontFamily family;
    family.name = name;
    for (const auto &[path, style] : files)
        family.faces.append(MainWindowFixture::realFace(path, name, style));
    family.id = family.faces.first().familyKey();
    return family;
}

// Faces come in the order Bold, Book, Oblique, and the tests rely on it: `faces.at(1)` is Book and
// `faces.at(2)` is Oblique. The paths are system font files, so these tests expect them to be
// installed.
FontFamily dejaVu()
{
    return familyOf(QStringLiteral("DejaVu Sans"),
                    {{QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"), QStringLiteral("Bold")},
                     {QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), QStringLiteral("Book")},
                     {QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf"),
                      QStringLiteral("Oblique")}});
}

// A family of exactly one face, where the detail page hides its picker and says "1 style".
FontFamily single()
{
    return familyOf(QStringLiteral("Karla"),
                    {{QStringLiteral("/usr/share/fonts/truetype/karla/Karla-Medium.otf"), QStringLiteral("Medium")}});
}

// Every screenshot of this suite goes to the "mainwindow" group through `shootTo`, so the names
// passed here must differ between tests or the files overwrite each other.
void shootCard(QWidget *widget, const QString &name)
{
    shootTo(QStringLiteral("mainwindow"), widget, name, 500);
}

// How many columns of `part` of the widget, as it draws itself, hold ink:
// a pixel far from the one at the part's top left corner (the ground).
int inkWidth(QWidget *widget, const QRect &part)
{
    // Converting to ARGB32 makes `pixel()` return comparable QRgb values whatever format the grab
    // came in.
    const QImage image = widget->grab(part).toImage().convertToFormat(QImage::Format_ARGB32);
    // A part the widget cannot grab yields a null image and a width of 0, which the callers treat
    // as no ink at all.
    if (image.isNull())
        return 0;
    // The ground is read from the part itself, so the count works on light and dark palettes
    // alike.
    const QRgb ground = image.pixel(0, 0);
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QRgb pixel = image.pixel(x, y);
            // A column counts once, at its first pixel that differs by more than 100 in alpha or
            // gray, then the inner loop stops. For example, strokes covering columns 3 to 12 give
            // 10, however tall they are.
            if (std::abs(qAlpha(pixel) - qAlpha(ground)) > 100 || std::abs(qGray(pixel) - qGray(ground)) > 100) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

// How many resize events each object receives while it counts.
class ResizeCount : public QObject
{
public:
    // The filter sits on the application, so it sees resize events of every object while this
    // counter lives. The destructor removes it, so a counter on the stack only counts within its
    // scope.
    ResizeCount() { qApp->installEventFilter(this); }
    ~ResizeCount() override { qApp->removeEventFilter(this); }
    // Objects never resized are absent from the hash, and `value()` gives them 0.
    int of(const QObject *object) const { return m_counts.value(object); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            ++m_counts[watched];
        // Returning false lets every event go on to its receiver; the counter only watches.
        return false;
    }

private:
    QHash<const QObject *, int> m_counts;
};

} // namespace

class TestFamilyDetailPage : public QObject
{
    Q_OBJECT

private slots:
    // A tab of -1 marks a name that must not parse; the "lower case" row shows that the match is
    // case-sensitive.
    void tabNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tab"); // -1: none
        QTest::newRow("Styles") << "Styles" << int(Tab::styles);
        QTest::newRow("Waterfall") << "Waterfall" << int(Tab::waterfall);
        QTest::newRow("About") << "About" << int(Tab::about);
        QTest::newRow("lower case") << "waterfall" << -1;
        QTest::newRow("empty") << "" << -1;
    }

    void tabNames()
    {
        QFETCH(QString, text);
        QFETCH(int, tab);
        // Each tab found must also turn back into the same text through `rawValue`, so the mapping
        // runs both ways.
        const auto found = FamilyDetailPage::tabFromRawValue(text);
        QCOMPARE(found ? int(*found) : -1, tab);
        if (found)
            QCOMPARE(FamilyDetailPage::rawValue(*found), text);
    }

    // One page, driven across all four tabs and two families, checking that the chosen face, the
    // picker and the tab survive each move.
    void pickerAndFaceAcrossTabs()
    {
        MainWindowFixture f;
        f.start();
        const FontFamily family = dejaVu();
        FamilyDetailPage page(family, *f.preview);
        page.resize(900, 600);
        page.show();
        QCOMPARE(page.title(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(page.subtitle(), QStringLiteral("3 styles"));
        QCOMPARE(page.tab(), Tab::styles);
        QVERIFY(page.chip(Tab::styles)->isOn());
        QVERIFY(page.picker()->isHidden());
        QCOMPARE(page.face().id, family.representative().id);

        // On Waterfall the picker shows, nothing chosen.
        QPointer<QWidget> styles = page.tabWidget();
        QTest::mouseClick(page.chip(Tab::waterfall), Qt::LeftButton);
        QVERIFY(styles.isNull());
        QVERIFY(page.picker()->isVisible());
        QCOMPARE(page.picker()->currentIndex(), -1);
        QCOMPARE(page.picker()->count(), 3);
        // `setCurrentIndex` alone does not emit `activated`, which Qt sends only for user choices,
        // so the test emits it by hand to act as the user picking Oblique.
        page.picker()->setCurrentIndex(2);
        emit page.picker()->activated(2);
        QCOMPARE(page.faceID(), std::optional<QString>(family.faces.at(2).id));
        auto *waterfall = qobject_cast<WaterfallTab *>(page.tabWidget());
        QVERIFY(waterfall);
        // The waterfall's first line is drawn from the chosen face, not from the representative.
        QCOMPARE(waterfall->images().first()->record().id, family.faces.at(2).id);

        // Glyphs keeps the face; the picker still marks it.
        QTest::mouseClick(page.chip(Tab::glyphs), Qt::LeftButton);
        QCOMPARE(qobject_cast<GlyphsTab *>(page.tabWidget())->face().id, family.faces.at(2).id);
        QCOMPARE(page.picker()->currentIndex(), 2);

        // Back on Styles, that face is highlighted.
        QTest::mouseClick(page.chip(Tab::styles), Qt::LeftButton);
        auto *stylesTab = qobject_cast<StylesTab *>(page.tabWidget());
        QCOMPARE(stylesTab->highlightedID(), family.faces.at(2).id);

        // The same family after a rescan: the choice and the tab stay.
        QSignalSpy titles(&page, &FamilyPageView::titleChanged);
        FontFamily rescanned = family;
        // Removing Bold moves Oblique from index 2 to index 1; the picker must follow the id, not
        // keep the old index.
        rescanned.faces.removeAt(0);
        page.setFamily(rescanned);
        QCOMPARE(page.faceID(), std::optional<QString>(family.faces.at(2).id));
        QCOMPARE(page.picker()->count(), 2);
        QCOMPARE(page.picker()->currentIndex(), 1);
        QCOMPARE(page.subtitle(), QStringLiteral("2 styles"));
        // The rescan changes the subtitle from "3 styles" to "2 styles", and the page announces it
        // with exactly one `titleChanged`.
        QCOMPARE(titles.size(), 1);

        // Another family: the face goes back to its representative, the tab stays.
        QTest::mouseClick(page.chip(Tab::about), Qt::LeftButton);
        // `single()` has another family id, so the chosen face is dropped (`faceID` becomes
        // nullopt), while the About tab chosen just before stays.
        page.setFamily(single());
        QCOMPARE(page.faceID(), std::nullopt);
        QCOMPARE(page.tab(), Tab::about);
        QVERIFY(page.picker()->isHidden());
        QCOMPARE(page.subtitle(), QStringLiteral("1 style"));
        // The About tab reads through the main thread: let it finish.
        QTRY_VERIFY(!qobject_cast<AboutTab *>(page.tabWidget())->shownEntries().isEmpty());

        // A chosen id that is not one of the faces shows the representative.
        page.setFaceID(QStringLiteral("/gone#Nothing"));
        QCOMPARE(page.face().id, single().faces.first().id);
    }

    void stylesTab()
    {
        MainWindowFixture f;
        f.start();
        const FontFamily family = dejaVu();
        FamilyDetailPage page(family, *f.preview);
        page.resize(900, 700);
        page.show();
        // Waiting for exposure gives the tab real geometry, which the slider bounds check below
        // needs.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *tab = qobject_cast<StylesTab *>(page.tabWidget());
        QVERIFY(tab);
        QCOMPARE(tab->nameButtons().size(), 3);
        QCOMPARE(tab->highlightedID(), family.representative().id);
        QCOMPARE(tab->slider()->parentWidget(), tab);
        // The slider is the tab's own child and ends inside its width, so it is not clipped at the
        // right.
        QVERIFY(tab->slider()->geometry().right() < tab->width());

        // Clicking Bold's name button sets the page's face and moves the highlight, without
        // leaving the Styles tab.
        QTest::mouseClick(tab->nameButtons().at(0), Qt::LeftButton);
        QCOMPARE(page.faceID(), std::optional<QString>(family.faces.at(0).id));
        QCOMPARE(tab->highlightedID(), family.faces.at(0).id);
        QCOMPARE(page.tab(), Tab::styles);

        // Every row draws at the shared size.
        f.preview->setSize(64);
        for (EditableSpecimen *specimen : tab->specimens())
            QCOMPARE(specimen->pointSize(), 64.0);

        // A click on the list's empty space ends inline editing.
        f.preview->setEditingID(family.faces.at(1).id);
        QWidget *content = tab->scrollArea()->widget();
        // The click lands 5 px inside the bottom right corner of the scroll area's content, a
        // point the test takes to lie outside every row.
        QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(content->width() - 5, content->height() - 5));
        QCOMPARE(f.preview->editingID(), std::nullopt);
    }

    void stylesTabOfManyFaces()
    {
        // The first rows come at once, the others over the next turns, in
        // face order; a rescan meanwhile neither loses nor doubles a row.
        MainWindowFixture f;
        f.start();
        const FontRecord book = dejaVu().faces.at(1);
        FontFamily many;
        many.name = book.familyName;
        // `2 * RowsPerTurn + 3` faces need three turns: two full ones, then a last turn of 3 rows.
        for (int i = 0; i < 2 * StylesTab::RowsPerTurn + 3; ++i) {
            FontRecord face = book;
            face.styleName = QStringLiteral("Style %1").arg(i);
            // Every face shares Book's file, but appending the index keeps each id unique, so the
            // rows are told apart.
            face.id = book.id + QString::number(i);
            many.faces.append(face);
        }
        many.id = book.familyKey();
        // Rows are sorted by their top within the scroll content, so the list shows the order on
        // screen, not the order the buttons were made.
        const auto names = [](const StylesTab &tab) {
            QList<std::pair<int, QString>> placed;
            for (QAbstractButton *button : tab.nameButtons())
                placed.append({button->mapTo(tab.scrollArea()->widget(), QPoint()).y(), button->accessibleName()});
            std::sort(placed.begin(), placed.end());
            QStringList list;
            for (const auto &[y, name] : placed)
                list.append(name);
            return list;
        };
        const auto styles = [](const FontFamily &family) {
            QStringList list;
            for (const FontRecord &face : family.faces)
                list.append(face.styleName);
            return list;
        };

        StylesTab tab(*f.preview);
        tab.resize(900, 700);
        tab.show();
        tab.setFamily(many, std::nullopt);
        // Right after `setFamily`, before the event loop turns, only the first turn's rows exist.
        QCOMPARE(tab.nameButtons().size(), StylesTab::RowsPerTurn);
        QTRY_COMPARE(tab.nameButtons().size(), many.faces.size());
        QTRY_COMPARE(names(tab), styles(many));

        StylesTab rescanned(*f.preview);
        rescanned.resize(900, 700);
        rescanned.show();
        rescanned.setFamily(many, std::nullopt);
        // `fewer` drops "Style 1" and moves "Style 0" to the end. It is set while the first call's
        // later turns are still pending, so stale turns must neither add nor keep rows.
        FontFamily fewer = many;
        fewer.faces.removeAt(1);
        fewer.faces.move(0, fewer.faces.size() - 1);
        // After the removal and the move, index 3 is "Style 5", which must end up highlighted.
        rescanned.setFamily(fewer, fewer.faces.at(3).id);
        QTRY_COMPARE(rescanned.nameButtons().size(), fewer.faces.size());
        QTRY_COMPARE(names(rescanned), styles(fewer));
        QCOMPARE(rescanned.highlightedID(), fewer.faces.at(3).id);
    }

    void stylesTabRowsCostTheSameOnALongerPage()
    {
        // However many rows come after it, a row is resized and brought up to
        // date as often: a turn's rows neither squeeze the rows before them
        // nor have them laid out again. The faces of one file collect their
        // character set once, however many rows open them.
        MainWindowFixture f;
        f.start();
        const FontRecord book = dejaVu().faces.at(1);
        // Its file loaded before either page opens, so that both find it loaded.
        QTRY_VERIFY(FontActivator::shared().font(book, f.preview->size()).has_value());
        struct Cost
        {
            int resizes = 0;
            int refreshes = 0;
            int collections = 0;
        };
        // Each page holds exactly `turns` full turns of rows. The `ResizeCount` and the collection
        // snapshot are taken before the tab exists, so they cover its whole life.
        const auto open = [&](int turns, Cost &cost) {
            FontFamily many;
            many.name = book.familyName;
            for (int i = 0; i < turns * StylesTab::RowsPerTurn; ++i) {
                FontRecord face = book;
                face.styleName = QStringLiteral("Style %1").arg(i);
                face.id = book.id + QString::number(i);
                many.faces.append(face);
            }
            many.id = book.familyKey();
            ResizeCount resizes;
            // The counter is global, so the page's own collections are the difference from this
            // snapshot.
            const int collections = CharacterSetCache::collections();
            StylesTab tab(*f.preview);
            tab.resize(900, 700);
            tab.show();
            tab.setFamily(many, std::nullopt);
            QTRY_COMPARE(tab.specimens().size(), many.faces.size());
            QTest::qWait(200); // the last rows' heights
            EditableSpecimen *first = tab.specimens().first();
            // Only the first row is measured, since it is the row that later turns could disturb.
            cost = {resizes.of(first), first->refreshCount(), CharacterSetCache::collections() - collections};
        };
        Cost shorter, longer;
        open(2, shorter);
        open(6, longer);
        // A failed QTRY inside the lambda only returns from the lambda, so the test checks the
        // failure flag before comparing costs.
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(longer.resizes, shorter.resizes);
        QCOMPARE(longer.refreshes, shorter.refreshes);
        // The first page has collected the file's set (and the stand-in's).
        QCOMPARE(longer.collections, 0);
    }

    // A two-line custom sample shows that each waterfall line draws only the first line, in
    // single-line layout.
    void waterfall()
    {
        MainWindowFixture f;
        f.start();
        f.preview->setSample(PreviewSettings::Sample::custom);
        f.preview->setCustomText(QStringLiteral("First line\nSecond line"));
        WaterfallTab tab(*f.preview);
        tab.setFace(dejaVu().faces.at(1));
        QStringList labels;
        QList<int> heights;
        for (ToneLabel *label : tab.labels())
            labels.append(label->text());
        for (SpecimenImage *image : tab.images()) {
            heights.append(image->maximumHeight());
            QCOMPARE(image->text(), QStringLiteral("First line"));
            QCOMPARE(image->layout(), SpecimenImage::Layout::singleLine);
        }
        // Eight sizes, each label naming the point size of the line under it.
        QCOMPARE(labels, (QStringList{"12 pt", "16 pt", "20 pt", "28 pt", "40 pt", "56 pt", "80 pt", "112 pt"}));
        // Each line's maximum height grows with its point size and is fixed, so the lines do not
        // resize as they render.
        QCOMPARE(heights, (QList<int>{17, 23, 28, 40, 56, 79, 112, 157}));
        // Changing the text updates the existing images without a new `setFace`.
        f.preview->setCustomText(QStringLiteral("Other"));
        QCOMPARE(tab.images().last()->text(), QStringLiteral("Other"));
    }

    // The face's file saved over (written beside it and renamed in its
    // place, as font editors save) with the same names and narrower letters:
    // once the file is read anew, the tab on screen draws the new letters,
    // without being left and opened again.
    void tabOnScreenDrawsAFileSavedOver_data()
    {
        // Each row names the tab that is shown while its file is replaced.
        QTest::addColumn<int>("tab");
        QTest::newRow("Waterfall") << int(Tab::waterfall);
        QTest::newRow("Glyphs") << int(Tab::glyphs);
    }

    void tabOnScreenDrawsAFileSavedOver()
    {
        QFETCH(int, tab);
        MainWindowFixture f;
        f.start();
        f.preview->setSample(PreviewSettings::Sample::custom);
        f.preview->setCustomText(QStringLiteral("HH"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Collide.ttf"));
        // A copy in a temporary directory is what gets replaced, so the fixture itself stays
        // untouched.
        QVERIFY(QFile::copy(TestSupport::fixture("Names-Collide-Two.ttf"), path));
        FamilyDetailPage page(familyOf(QStringLiteral("Collide Two"), {{path, QStringLiteral("Regular")}}), *f.preview);
        page.resize(960, 640);
        // The tab is set before `show`, so the chosen tab is the first one drawn.
        page.setTab(Tab(tab));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // This pointer is kept to check at the end that the tab was redrawn in place, not rebuilt.
        QWidget *shown = page.tabWidget();

        // The ink of what the tab draws: each waterfall line, or the "H" tile.
        std::function<QList<int>()> widths;
        if (auto *waterfall = qobject_cast<WaterfallTab *>(shown)) {
            // Measuring only after every line has an image keeps a blank line from counting as
            // zero ink.
            QTRY_VERIFY(std::all_of(waterfall->images().cbegin(), waterfall->images().cend(),
                                    [](SpecimenImage *image) { return !image->image().isNull(); }));
            widths = [waterfall] {
                QList<int> list;
                for (SpecimenImage *image : waterfall->images())
                    list.append(inkWidth(image, image->rect()));
                return list;
            };
        } else {
            auto *glyphs = qobject_cast<GlyphsTab *>(shown);
            QVERIFY(glyphs);
            QTRY_VERIFY(glyphs->shown() > 0);
            int h = 0;
            // A linear search for "H"; if it is absent, `h` ends at `shown()` and the `hasImage`
            // wait below times out.
            while (h < glyphs->shown() && glyphs->character(h) != QLatin1String("H"))
                ++h;
            QTRY_VERIFY(glyphs->hasImage(h));
            widths = [glyphs, h] {
                // `tileRect` is in content coordinates; moving it up by the scroll bar value gives
                // the tile's place in the viewport that is grabbed.
                return QList<int>{inkWidth(glyphs->viewport(), glyphs->tileRect(h).translated(
                                                                   0, -glyphs->verticalScrollBar()->value()))};
            };
        }
        const QList<int> before = widths();
        QVERIFY(std::all_of(before.cbegin(), before.cend(), [](int width) { return width > 0; }));

        // The new file is written beside the old one under another name, then renamed over it.
        const QString saved = dir.filePath(QStringLiteral("Collide.ttf.new"));
        QVERIFY(QFile::copy(TestSupport::fixture("Names-Collide-Two-Resaved.ttf"), saved));
        // POSIX `rename` replaces the old path in one step, so the path names a new file.
        // `encodeName` gives the local 8-bit form that this C call needs.
        QCOMPARE(::rename(QFile::encodeName(saved).constData(), QFile::encodeName(path).constData()), 0);
        FontLoader::instance().fileChanged(path); // as a scan that reads it again says
        // Every measurement must shrink but stay above zero, so a blank drawing does not pass as
        // narrower.
        const auto narrower = [&] {
            const QList<int> now = widths();
            for (int i = 0; i < before.size(); ++i) {
                if (!(now.at(i) > 0 && now.at(i) < before.at(i)))
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(narrower(), TestSupport::waitMs);
        // The same widget is still shown, so the new letters came without leaving the tab.
        QCOMPARE(page.tabWidget(), shown);
    }

    // Each row pins a width to a column count and a tile width. The "narrow" row shows that a
    // width below one tile still gives one column, whose tile shrinks to that width.
    void glyphColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("tile");
        QTest::newRow("narrow") << 40 << 1 << 40;
        QTest::newRow("exactly one") << 52 << 1 << 52;
        QTest::newRow("two") << 112 << 2 << 52;
        QTest::newRow("ten") << 600 << 10 << 52;
        QTest::newRow("capped width") << 300 << 5 << 53;
        QTest::newRow("wide") << 1000 << 16 << 55;
    }

    void glyphColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, tile);
        QCOMPARE(GlyphsTab::columnCount(width), columns);
        QCOMPARE(GlyphsTab::tileWidth(width), tile);
    }

    // The fixture is not started; the tab stands alone and reads the Book face itself.
    void glyphsCopyAndHighlight()
    {
        MainWindowFixture f;
        GlyphsTab tab;
        tab.resize(600, 500);
        tab.show();
        tab.setFace(dejaVu().faces.at(1));
        QTRY_VERIFY(tab.shown() > 0);
        // With more glyphs than it shows, the tab stops at 600 and says so in its note.
        QCOMPARE(tab.shown(), 600);
        QVERIFY(tab.contents().total > 600);
        QVERIFY(tab.note().startsWith(QStringLiteral("Showing 600 of ")));
        QTRY_VERIFY(tab.hasImage(0));

        // A click on a tile copies its character and lights it for 0.6 s.
        const QRect first = tab.tileRect(0);
        // No scrolling has happened yet, so the tile's rectangle is also its place in the
        // viewport.
        QTest::mouseClick(tab.viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(QGuiApplication::clipboard()->text(), tab.character(0));
        QCOMPARE(tab.copied(), std::optional<QString>(tab.character(0)));
        // Another tile moves the highlight at once; it ends 0.6 s after its own click.
        QTest::qWait(300);
        QElapsedTimer clock;
        clock.start();
        // Calling `copy` directly takes the place of a second click, 300 ms after the first.
        tab.copy(tab.character(1));
        QCOMPARE(tab.copied(), std::optional<QString>(tab.character(1)));
        QTest::qWait(400); // the first click's 0.6 s are over
        // Unless a busy machine held this thread past the second click's own.
        if (clock.elapsed() < GlyphsTab::HighlightMs)
            QCOMPARE(tab.copied(), std::optional<QString>(tab.character(1)));
        QTRY_COMPARE(tab.copied(), std::nullopt);
        // The 20 ms of slack allow for timer rounding; the highlight must not end early.
        QVERIFY(clock.elapsed() >= GlyphsTab::HighlightMs - 20);

        // A click on the gap between tiles copies nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        // A point 4 px right of the first tile's edge, which the test takes to lie in the gap.
        QTest::mouseClick(tab.viewport(), Qt::LeftButton, {}, QPoint(first.right() + 4, first.center().y()));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    }

    // The reader keeps each `done` callback instead of answering, so the test decides in what
    // order the reads finish.
    void glyphsStaleReadDropped()
    {
        MainWindowFixture f;
        GlyphsTab tab;
        QList<std::function<void(GlyphRepertoire::Contents)>> reads;
        tab.setReader([&reads](const FontRecord &, QObject *, std::function<void(GlyphRepertoire::Contents)> done) {
            reads.append(std::move(done));
        });
        // A default QFuture never yields an image, so no rendering runs in this test.
        tab.setRenderer([](const FontRecord &, const QString &, double, double) { return QFuture<QImage>(); });
        const FontFamily family = dejaVu();
        tab.setFace(family.faces.at(0));
        tab.setFace(family.faces.at(1));
        QCOMPARE(reads.size(), 2);
        // The current face's read answers first, then the older one. Only "B" may stay, so the
        // stale answer must be ignored, not merely overwritten.
        reads.at(1)(GlyphRepertoire::Contents{{{QStringLiteral("Uppercase"), {QStringLiteral("B")}}}, 1});
        reads.at(0)(GlyphRepertoire::Contents{{{QStringLiteral("Uppercase"), {QStringLiteral("A")}}}, 1});
        QCOMPARE(tab.shown(), 1);
        QCOMPARE(tab.character(0), QStringLiteral("B"));
        // With its one glyph shown out of a total of 1, the tab has no note, unlike the capped
        // "Showing 600 of" case.
        QCOMPARE(tab.note(), QString());
        // A new face clears the highlight at once.
        tab.copy(QStringLiteral("B"));
        tab.setFace(family.faces.at(2));
        QCOMPARE(tab.copied(), std::nullopt);
    }

    void alternatesOneAtATimeAndCancelled()
    {
        MainWindowFixture f;
        AlternatesTab tab;
        // Keeps each comparison's feature type, selector and callback, so the test answers them
        // one by one.
        struct Call
        {
            int type, selector;
            std::function<void(QString)> done;
        };
        QList<Call> calls;
        tab.setCompare([&calls](const FontRecord &, int type, int selector, QObject *, std::function<void(QString)> done) {
            calls.append({type, selector, std::move(done)});
        });
        FontFeature feature;
        feature.typeIdentifier = 35;
        feature.name = QStringLiteral("Alternatives");
        feature.isExclusive = true;
        // Selector 0 is the default, "Off"; only the two non-default selectors, 1 and 2, are
        // expected to be compared.
        feature.selectors = {{0, QStringLiteral("Off"), true, std::nullopt},
                             {1, QStringLiteral("One"), false, QStringLiteral("salt")},
                             {2, QStringLiteral("Two"), false, QStringLiteral("ss02")}};
        tab.setFeatures([feature](const FontRecord &) { return QList<FontFeature>{feature}; });
        const FontFamily family = dejaVu();
        tab.setFace(family.faces.at(0));
        QCOMPARE(calls.size(), 1); // one comparison in flight
        QCOMPARE(tab.message(), QStringLiteral("Comparing alternates…"));
        // A non-empty answer means selector 1 changed glyphs. It becomes pair "35-1", with the
        // settings mapping type 35 to selector 1, and only then does the comparison for selector 2
        // start.
        calls.at(0).done(QStringLiteral("ag"));
        QCOMPARE(calls.size(), 2);
        QCOMPARE(tab.pairs().size(), 1);
        QCOMPARE(tab.pairs().first().id, QStringLiteral("35-1"));
        QCOMPARE(tab.pairs().first().settings, (FeatureSettings{{35, {1}}}));
        QCOMPARE(tab.message(), QString());
        // Still loading, since the comparison for selector 2 is in flight.
        QVERIFY(tab.isLoading());

        // Another face: the old run's answer is dropped, the grid empties.
        tab.setFace(family.faces.at(1));
        QCOMPARE(calls.size(), 3);
        // The old run's answer is ignored and starts no follow-up, so the call count stays at 3.
        calls.at(1).done(QStringLiteral("xyz"));
        QVERIFY(tab.pairs().isEmpty());
        QCOMPARE(calls.size(), 3);
        QCOMPARE(tab.message(), QStringLiteral("Comparing alternates…"));
        // Calls 2 and 3 belong to the new run. Empty answers mean no glyph changed, so no pair is
        // added and the tab ends with the no-change message.
        calls.at(2).done(QString());
        calls.at(3).done(QString());
        QVERIFY(!tab.isLoading());
        QCOMPARE(tab.message(), QStringLiteral("No alternate changes any glyph in this face."));
    }

    void alternatesCompareSwitchesAndVariants_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("stylistic set") << "Features-smcp-salt-liga-ss01-kern.ttf" << QStringList{"ss01", "smcp"};
        QTest::newRow("character variants")
            << "Features-every-probe.ttf" << QStringList{"cv01", "cv02", "cv03", "cv04", "cv05"};
    }

    void alternatesCompareSwitchesAndVariants()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, tags);
        MainWindowFixture f;
        const FontRecord face = MainWindowFixture::realFace(TestSupport::fixture(fixture));
        QVERIFY(!face.postScriptName.isEmpty());
        AlternatesTab tab;
        tab.resize(700, 500);
        tab.show();
        tab.setFace(face);
        // Comparisons run on a real font file here, so the wait is longer than the default.
        QTRY_VERIFY_WITH_TIMEOUT(!tab.isLoading(), 20000);
        QStringList found;
        for (const FontFeature &feature : FontActivator::shared().features(face)) {
            for (const FontFeature::Selector &selector : feature.selectors) {
                // Built the same way as the tab's pair ids (type, a dash, then selector), so the
                // two can be matched.
                const QString id = QStringLiteral("%1-%2").arg(feature.typeIdentifier).arg(selector.identifier);
                // Only selectors with an OpenType tag are listed, so the expected tags can be
                // found by name.
                if (selector.otTag && std::any_of(tab.pairs().cbegin(), tab.pairs().cend(),
                                                  [&id](const auto &pair) { return pair.id == id; }))
                    found.append(*selector.otTag);
            }
        }
        for (const QString &tag : tags)
            QVERIFY2(found.contains(tag), qPrintable(tag + QStringLiteral(" not compared; found: ") + found.join(',')));
        // The screenshot is taken only for the stylistic-set row, so the two rows do not write the
        // same file.
        if (fixture.contains(QStringLiteral("ss01")))
            shootCard(&tab, QStringLiteral("tab-alternates"));
    }

    // Each row pairs a licence value with the title and label the About tab must show for it.
    void about_data()
    {
        QTest::addColumn<int>("license");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::newRow("unknown") << int(License::unknown) << "License unknown" << "Unknown license";
        QTest::newRow("ubuntu") << int(License::ubuntu) << "Free" << "Ubuntu Font License";
        QTest::newRow("ofl") << int(License::openFontLicense) << "Free & open source" << "SIL Open Font License";
        QTest::newRow("trial") << int(License::trial) << "Trial, not for production" << "Trial / Demo";
    }

    void about()
    {
        QFETCH(int, license);
        QFETCH(QString, title);
        QFETCH(QString, label);
        MainWindowFixture f;
        AboutTab tab;
        QList<std::pair<FontRecord, std::function<void(FontInfo)>>> reads;
        // Reads are held unanswered with their face, so the test controls which one finishes
        // first.
        tab.setRead([&reads](const FontRecord &face, QObject *, std::function<void(FontInfo)> done) {
            reads.append({face, std::move(done)});
        });
        FontRecord face = dejaVu().faces.at(0);
        // The licence is set on the record itself and shown at `setFace`, before any read answers.
        face.license = License(License::Value(license));
        tab.setFace(face);
        QCOMPARE(tab.licenceTitle(), title);
        QCOMPARE(tab.licenceLabel(), label);
        // Names from the file are plain text; a stale read is dropped.
        FontRecord other = dejaVu().faces.at(1);
        // A second face starts a second read, at index 1.
        tab.setFace(other);
        // The current read answers first, then the stale one. The shown entries must stay the
        // current ones, with their markup as plain characters.
        reads.at(1).second(FontInfo{{{"Full name", "<b>Bold</b> & <img src=x>"}, {"File", "/a/b.ttf"}}});
        reads.at(0).second(FontInfo{{{"Full name", "Stale"}}});
        QCOMPARE(tab.shownEntries(), (QList<std::pair<QString, QString>>{{"Full name", "<b>Bold</b> & <img src=x>"},
                                                                           {"File", "/a/b.ttf"}}));
        // Every value label is plain text, so names from the file cannot render as markup. It is
        // also selectable by mouse and wraps.
        for (QLabel *value : tab.valueLabels()) {
            QCOMPARE(value->textFormat(), Qt::PlainText);
            QVERIFY(value->textInteractionFlags() & Qt::TextSelectableByMouse);
            QVERIFY(value->wordWrap());
        }
    }

    void aboutReadsTheFile()
    {
        MainWindowFixture f;
        AboutTab tab;
        const FontRecord face = dejaVu().faces.at(1);
        tab.setFace(face);
        QTRY_VERIFY(!tab.shownEntries().isEmpty());
        // The last entry is the file's own path, taken from the record's url.
        QCOMPARE(tab.shownEntries().last(), (std::pair<QString, QString>{"File", face.url}));
        // A file gone since the scan: only the licence block.
        FontRecord gone = face;
        gone.url = f.root.filePath(QStringLiteral("gone.ttf"));
        // The id is rebuilt from the new url, so the tab sees a new face and not the one already
        // read.
        gone.id = FontRecord::makeId(gone.url, gone.postScriptName);
        tab.setFace(gone);
        // With the file gone, no entries are shown, but the licence block, which comes from the
        // record, still is.
        QTRY_VERIFY(tab.shownEntries().isEmpty());
        QVERIFY(!tab.licenceTitle().isEmpty());
    }


    // Each value is as high as its lines at the page's width: no blank line
    // above and below a long notice or path, however the page is resized.
    void aboutValuesFitTheirLines()
    {
        MainWindowFixture f;
        AboutTab tab;
        // The read answers inside the call, so the entries are in place as soon as `setFace`
        // returns.
        tab.setRead([](const FontRecord &, QObject *, std::function<void(FontInfo)> done) {
            done(FontInfo{{{"Full name", "Example Sans"},
                           {"Designer", "Ann Example, Bo Example and the Example Type Foundry drawing team"},
                           {"Copyright", "Copyright 2020 The Example Sans Project Authors"},
                           {"License", "This Font Software is licensed under the SIL Open Font License, Version 1.1. "
                                       "This license is available with a FAQ at: https://openfontlicense.org"},
                           {"File", "/home/ann/Fonts/a/rather/deep/folder/of/families/ExampleSans-BoldItalicCondensed.ttf"}}});
        });
        tab.setFace(dejaVu().faces.at(0));
        QWidget &page = tab;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        for (const int width : {420, 640, 1000}) {
            page.resize(width, 400);
            // Waits until the first value label has followed the resize, at the content's width
            // less a fixed 48 px.
            QTRY_COMPARE(tab.valueLabels().first()->width(), tab.content()->width() - 48);
            for (QLabel *value : tab.valueLabels())
                QVERIFY2(value->height() == value->heightForWidth(value->width()),
                         qPrintable(QStringLiteral("%1 at %2: %3 px for %4 px of lines")
                                        .arg(value->objectName()).arg(width).arg(value->height())
                                        .arg(value->heightForWidth(value->width()))));
            // The page scrolls to the end of the last value.
            QLabel *last = tab.valueLabels().last();
            // The content is tall enough to reach the last value's bottom edge, so scrolling can
            // show all of it.
            QVERIFY(last->mapTo(tab.content(), QPoint(0, last->height())).y() <= tab.content()->height());
        }
        shootCard(&page, QStringLiteral("tab-about-long-values"));
    }

    // One page is shot on each tab in turn; tabs that read or draw later are waited for before
    // their shot.
    void screenshots()
    {
        MainWindowFixture f;
        f.start();
        FontFamily family = dejaVu();
        FamilyDetailPage page(family, *f.preview);
        page.resize(960, 640);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        shootCard(&page, QStringLiteral("tab-styles"));
        page.setTab(Tab::waterfall);
        shootCard(&page, QStringLiteral("tab-waterfall"));
        page.setTab(Tab::glyphs);
        QTRY_VERIFY(qobject_cast<GlyphsTab *>(page.tabWidget())->hasImage(0));
        QTest::qWait(800);
        shootCard(&page, QStringLiteral("tab-glyphs"));
        page.setTab(Tab::about);
        QTRY_VERIFY(!qobject_cast<AboutTab *>(page.tabWidget())->shownEntries().isEmpty());
        shootCard(&page, QStringLiteral("tab-about"));

        // The actions menu, open over a page.
        const FontActionsModel model = FontActionsModel::make(family, {family}, {}, *f.manager, *f.library);
        QMenu *menu = FontActionsMenu::build(model, {*f.library, *f.selection, *f.manager}, &page);
        // The menu pops up at a point inside the page, so the screenshot shows it over the page.
        menu->popup(page.mapToGlobal(QPoint(200, 100)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        shootCard(menu, QStringLiteral("actions-menu"));
        // Closing the menu leaves no popup open after the test ends.
        menu->close();
    }
};

// QTEST_MAIN supplies the application object that the widgets and the clipboard need, and runs
// every private slot as a test.
QTEST_MAIN(TestFamilyDetailPage)
#include "TestFamilyDetailPage.moc"
