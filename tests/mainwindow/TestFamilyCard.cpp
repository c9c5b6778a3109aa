// The family card on real widgets: clicks (plain, Ctrl, Shift, double, while
// editing, on a reused card), the star, expanding, the tag filters and the
// overlay rule; screenshots of grid, densest-grid and rows cards in light and
// dark in build/test-output/mainwindow/.
#include "MainWindowFixture.h"

#include "mainwindow/FamilyCard.h"
#include "mainwindow/FamilyCardsView.h"
#include "platform/text/Font.h"
#include "specimen/EditableSpecimen.h"
#include "specimen/SpecimenTextView.h"
#include "specimen/SpecimenRow.h"
#include "styles/SubstyleResolver.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QStyleHints>

namespace {

// A family of `faces` faces drawn from real font files.
FontFamily realFamily(MainWindowFixture &f, const QString &name, int faces)
{
    // Faces cycle through these files and styles by index modulo their sizes, so "Beta Serif" with
    // three faces gets a Regular, a Bold and a Book face, and a fourth face would reuse the first
    // file as Regular.
    static const QStringList files{
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
    };
    static const QStringList styles{QStringLiteral("Regular"), QStringLiteral("Bold"), QStringLiteral("Book")};
    FontFamily family;
    family.name = name;
    for (int i = 0; i < faces; ++i) {
        // Each face gets its own copy under the fixture root, named after the family and face
        // index with spaces made underscores, so "Beta Serif" face 1 becomes Beta_Serif-1.ttf.
        const QString copy = f.root.filePath(QStringLiteral("%1-%2.ttf").arg(name).arg(i)).replace(' ', '_');
        QFile::copy(files.at(i % files.size()), copy);
        family.faces.append(MainWindowFixture::realFace(copy, name, styles.at(i % styles.size())));
    }
    // The family id comes from the first face, so `faces` must be at least one.
    family.id = family.faces.first().familyKey();
    return family;
}

// A started fixture, four real families with 1, 3, 2 and 1 faces, a record of every family a card
// asked to open, and a clock the tests move by hand.
struct Cards
{
    MainWindowFixture f;
    QList<FontFamily> families;
    QList<FontFamily> opened;
    // Every card reads this through its clock, so tests step it forward instead of sleeping, which
    // decides whether two clicks fall within the double-click interval.
    qint64 now = 100000;

    Cards()
    {
        f.start();
        // The order is relied on: shift ranges walk this list, and selectedNames reports in it.
        families = {realFamily(f, QStringLiteral("Alpha Sans"), 1), realFamily(f, QStringLiteral("Beta Serif"), 3),
                    realFamily(f, QStringLiteral("Gamma"), 2), realFamily(f, QStringLiteral("Delta & Co"), 1)};
    }

    // Each open request a card makes is appended to `opened`, so its size counts opens;
    // `expandable` asks for rows-style cards with an expand button.
    FamilyCardContext context(bool expandable)
    {
        return FamilyCardContext{*f.library, *f.preview, *f.selection, *f.manager, expandable,
                                 [this](const FontFamily &family) { opened.append(family); }};
    }

    std::unique_ptr<FamilyCard> card(int index, bool expandable = false)
    {
        auto c = std::make_unique<FamilyCard>(context(expandable));
        // The closure reads `now` through `this`, so later changes to `now` reach cards already
        // made without setting the clock again.
        c->setClock([this] { return now; });
        // The full list goes in as the card's list, the one a shift click selects along.
        c->setFamily(families.at(index), families);
        // The card is sized to its own height for a width of 360.
        c->resize(360, c->heightForWidth(360));
        c->show();
        return c;
    }

    // Names come out in `families` order, not in the order they were selected, so expected lists
    // are written in that order.
    QStringList selectedNames() const
    {
        QStringList names;
        for (const FontFamily &family : families) {
            if (f.selection->ids().contains(family.id))
                names.append(family.name);
        }
        return names;
    }
};

// A left click on the card's own area (the header, away from its buttons).
void clickCard(FamilyCard *card, Qt::KeyboardModifiers modifiers = {})
{
    // Press and release at one point with the given modifiers; how far apart two clicks are is
    // decided by the card's clock, not by real time.
    QTest::mouseClick(card, Qt::LeftButton, modifiers, QPoint(60, 20));
}

void shootCard(QWidget *widget, const QString &name)
{
    shootTo(QStringLiteral("mainwindow"), widget, name, 500);
}

// Counts the paints of a widget and of everything inside it.
class PaintCount : public QObject
{
public:
    // The filter is on the whole application so paints of child widgets are seen too; it watches
    // only while this object lives.
    explicit PaintCount(QWidget *root) : m_root(root) { qApp->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Only Paint events of the root or its descendants count; returning false lets every event
        // through unchanged.
        if (event->type() == QEvent::Paint && widget && (widget == m_root || m_root->isAncestorOf(widget)))
            ++paints;
        return false;
    }

private:
    QWidget *m_root;
};

// Lets the event loop run until nothing has been painted for a while.
void settlePaints(QWidget *widget)
{
    PaintCount count(widget);
    // Starting at -1 makes the loop run at least once even when nothing has been painted; it ends
    // only once a 100 ms wait adds no new paint.
    int seen = -1;
    while (seen != count.paints) {
        seen = count.paints;
        QTest::qWait(100);
    }
}

} // namespace

class TestFamilyCard : public QObject
{
    Q_OBJECT

private slots:
    // Before each click the clock moves by that row's gap: gaps of 100 ms fall within the
    // double-click interval in these rows, 2000 and 5000 do not.
    void clicks_data()
    {
        QTest::addColumn<QList<int>>("cards");          // the card clicked, in order
        QTest::addColumn<QList<int>>("modifiers");      // Qt::KeyboardModifiers per click
        QTest::addColumn<QList<int>>("gapsMs");         // clock advance before each click
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("opens");
        // Modifiers are stored as plain ints to fit the QList<int> column and turned back into
        // flags in clicks().
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
        QTest::newRow("plain") << QList<int>{1} << QList<int>{none} << QList<int>{0} << QStringList{"Beta Serif"} << 0;
        // The second plain click, 2000 ms later, drops Alpha and leaves only Gamma.
        QTest::newRow("plain replaces") << QList<int>{0, 2} << QList<int>{none, none} << QList<int>{0, 2000}
                                        << QStringList{"Gamma"} << 0;
        // Ctrl adds Gamma to Alpha, then a Ctrl click on Alpha removes it, leaving Gamma.
        QTest::newRow("ctrl toggles") << QList<int>{0, 2, 0} << QList<int>{none, ctrl, ctrl}
                                      << QList<int>{0, 2000, 2000} << QStringList{"Gamma"} << 0;
        // From Alpha, Shift on Delta selects every family between them in list order: all four.
        QTest::newRow("shift range") << QList<int>{0, 3} << QList<int>{none, shift} << QList<int>{0, 2000}
                                     << QStringList{"Alpha Sans", "Beta Serif", "Gamma", "Delta & Co"} << 0;
        // The second click, 100 ms after the first, opens the family once and leaves it selected.
        QTest::newRow("double: selects, then opens")
            << QList<int>{1, 1} << QList<int>{none, none} << QList<int>{0, 100} << QStringList{"Beta Serif"} << 1;
        QTest::newRow("slow second click selects again")
            << QList<int>{1, 1} << QList<int>{none, none} << QList<int>{0, 5000} << QStringList{"Beta Serif"} << 0;
        // Each click within the interval of the one before opens again: 100 ms then 100 ms makes
        // two opens.
        QTest::newRow("third click in the interval opens again") << QList<int>{1, 1, 1}
                                                                  << QList<int>{none, none, none}
                                                                  << QList<int>{0, 100, 100}
                                                                  << QStringList{"Beta Serif"} << 2;
    }

    void clicks()
    {
        QFETCH(QList<int>, cards);
        QFETCH(QList<int>, modifiers);
        QFETCH(QList<int>, gapsMs);
        QFETCH(QStringList, selected);
        QFETCH(int, opens);
        Cards c;
        // One card per family, all kept alive until the end and sharing one clock and selection.
        std::vector<std::unique_ptr<FamilyCard>> made;
        for (int i = 0; i < c.families.size(); ++i)
            made.push_back(c.card(i));
        for (int i = 0; i < cards.size(); ++i) {
            c.now += gapsMs.at(i);
            clickCard(made.at(cards.at(i)).get(), Qt::KeyboardModifiers(modifiers.at(i)));
        }
        QCOMPARE(c.selectedNames(), selected);
        QCOMPARE(c.opened.size(), opens);
    }

    void realDoubleClickOpensOnce()
    {
        Cards c;
        auto card = c.card(1);
        // Real time here, because the press, release and double-click events follow each other at
        // once.
        card->setClock([] { return QDateTime::currentMSecsSinceEpoch(); });
        // What the window system sends: the second press arrives as a double click.
        const QPoint at(60, 20);
        QTest::mousePress(card.get(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(card.get(), Qt::LeftButton, {}, at);
        // The double-click event stands in for the second press; the card must open once for it,
        // not once for it and once for a press.
        QMouseEvent second(QEvent::MouseButtonDblClick, at, card->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(card.get(), &second);
        QTest::mouseRelease(card.get(), Qt::LeftButton, {}, at);
        QCOMPARE(c.opened.size(), 1);
        QCOMPARE(c.opened.first().id, c.families.at(1).id);
        QCOMPARE(c.selectedNames(), QStringList{"Beta Serif"});
    }

    void clicksWhileEditingAndOnAReusedCard()
    {
        Cards c;
        auto card = c.card(2);
        // One of the card's faces is being edited: clicks do nothing.
        c.f.preview->setEditingID(c.families.at(2).faces.last().id);
        clickCard(card.get());
        c.now += 50;
        clickCard(card.get());
        QVERIFY(c.f.selection->ids().isEmpty());
        QVERIFY(c.opened.isEmpty());
        // Editing another family's face: the click selects and ends the editing.
        c.f.preview->setEditingID(c.families.at(0).faces.first().id);
        c.now += 2000;
        clickCard(card.get());
        QCOMPARE(c.selectedNames(), QStringList{"Gamma"});
        QCOMPARE(c.f.preview->editingID(), std::nullopt);

        // Reused for another family right after a click: its first click selects.
        card->setFamily(c.families.at(3), c.families);
        c.now += 50;
        clickCard(card.get());
        QVERIFY(c.opened.isEmpty());
        QCOMPARE(c.selectedNames(), QStringList{"Delta & Co"});

        // A press on a button of the card is not a click on it.
        c.now += 50;
        // Another 50 ms later, a click on the star goes to the button and does not open the
        // family.
        QTest::mouseClick(card->starButton(), Qt::LeftButton);
        QVERIFY(c.opened.isEmpty());
    }

    void newListsKeepingTheFamily()
    {
        // Every card in sight is handed its family again with each new list
        // (each key of a search): one that keeps showing the same is not
        // drawn again, also not when the tags are recounted to the same.
        Cards c;
        auto card = c.card(2);
        // Settling first keeps the paints of the first show out of the count, which starts at zero
        // below.
        settlePaints(card.get());
        const PaintCount count(card.get());
        const QList<FontFamily> narrowed{c.families.at(0), c.families.at(2), c.families.at(3)};
        card->setFamily(c.families.at(2), narrowed);
        // The signal is sent with nothing changed, so the recounted tags equal the old ones.
        emit c.f.library->substyleResolver()->tagsChanged();
        // Gives any scheduled repaint time to happen before the count is checked.
        QTest::qWait(100);
        QCOMPARE(count.paints, 0);

        // The card selects along the list it was handed last.
        c.f.selection->click(c.families.at(0).id, {c.families.at(0).id}, {});
        c.now += 2000;
        // The range runs along the narrowed list Alpha, Gamma, Delta, so Beta, which lies between
        // them in the full list, stays out.
        clickCard(card.get(), Qt::ShiftModifier);
        QCOMPARE(c.selectedNames(), (QStringList{"Alpha Sans", "Gamma"}));

        // The same family with a face less is shown anew.
        FontFamily fewer = c.families.at(2);
        // Gamma had two faces; one left gives "1 style".
        fewer.faces.removeLast();
        card->setFamily(fewer, narrowed);
        QCOMPARE(card->styleCount(), QStringLiteral("1 style"));
        // Repaints are queued, so this waits for one.
        QTRY_VERIFY(count.paints > 0);
    }

    void star()
    {
        Cards c;
        auto card = c.card(0);
        auto *starButton = card->starButton();
        QCOMPARE(starButton->toolTip(), QStringLiteral("Add to Starred"));
        QVERIFY(!card->isHovering());
        // The star as drawn without hover is the image the other states are compared against.
        QImage hidden = starButton->grab().toImage();
        // Invisible until the pointer is over the card.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(card.get(), &enter);
        QVERIFY(card->isHovering());
        QVERIFY(starButton->grab().toImage() != hidden);
        QTest::mouseClick(starButton, Qt::LeftButton);
        QVERIFY(c.f.library->starred().contains(c.families.at(0).id));
        QCOMPARE(starButton->toolTip(), QStringLiteral("Remove from Starred"));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(card.get(), &leave);
        // Starred: visible without the pointer.
        QVERIFY(starButton->grab().toImage() != hidden);
        // Starring leaves the selection as it was.
        QVERIFY(c.f.selection->ids().isEmpty());
    }

    void expanding()
    {
        Cards c;
        auto grid = c.card(1, false);
        // A card that cannot expand hides the button and shows a single row even for three-face
        // Beta.
        QVERIFY(grid->expandButton()->isHidden());
        QCOMPARE(grid->rows().size(), 1);
        // A one-face family gets no button even when expandable, and its row carries no style
        // label.
        auto single = c.card(0, true);
        QVERIFY(single->expandButton()->isHidden());
        QCOMPARE(single->rows().first()->styleLabel(), QString());

        auto rows = c.card(1, true);
        QVERIFY(rows->expandButton()->isVisible());
        QCOMPARE(rows->rows().size(), 1);
        // Collapsed, the one row shows the family's representative face.
        QCOMPARE(rows->rows().first()->face().id, c.families.at(1).representative().id);
        const int collapsed = rows->heightForWidth(360);
        QSignalSpy expanded(rows.get(), &FamilyCardView::expandedChanged);
        QSignalSpy height(rows.get(), &FamilyCardView::heightChanged);
        // A face of this family is being edited before expanding; expanding ends the editing.
        c.f.preview->setEditingID(c.families.at(1).faces.first().id);
        QTest::mouseClick(rows->expandButton(), Qt::LeftButton);
        QCOMPARE(expanded.size(), 1);
        QCOMPARE(expanded.first().first().toBool(), true);
        // One expand gives exactly one height change.
        QCOMPARE(height.size(), 1);
        QCOMPARE(c.f.preview->editingID(), std::nullopt);
        // Expanded, there is one row per face, each with its style label.
        QCOMPARE(rows->rows().size(), 3);
        for (SpecimenRow *row : rows->rows())
            QVERIFY(!row->styleLabel().isEmpty());
        QVERIFY(rows->heightForWidth(360) > collapsed);
        // The chevron turns over time, so this waits for it to reach 90 degrees.
        QTRY_COMPARE(rows->chevronAngle(), 90.0);
        // The browser keeps the state and hands it back to a reused card.
        rows->setFamily(c.families.at(2), c.families);
        QVERIFY(!rows->isExpanded());
        QCOMPARE(rows->chevronAngle(), 0.0);
        // Handing the state back sets it at once: two rows for Gamma's two faces and the chevron
        // at 90 without waiting.
        rows->setExpanded(true);
        QCOMPARE(rows->rows().size(), 2);
        QCOMPARE(rows->chevronAngle(), 90.0);
    }

    void tagFilters()
    {
        Cards c;
        auto card = c.card(0);
        // The class and its tag are derived from Alpha's faces.
        const StyleClass style = card->styleClass();
        SpecimenTags tags = card->tags();
        QCOMPARE(tags.styleTag, std::optional<QString>(style.label()));
        QVERIFY(!tags.styleTagActive);
        // Tapping through a copy of the tags still sets the library's filter; a fresh copy then
        // shows the tag active.
        tags.onStyleTagTap();
        QCOMPARE(c.f.library->filterStyle(), std::optional<StyleClass>(style));
        QVERIFY(card->tags().styleTagActive);
        // A second tap on the active class clears the filter.
        card->tags().onStyleTagTap();
        QCOMPARE(c.f.library->filterStyle(), std::nullopt);
        // Another class's tag replaces the filter.
        c.f.library->setFilterStyle(StyleClass::script);
        card->tags().onStyleTagTap();
        QCOMPARE(c.f.library->filterStyle(), std::optional<StyleClass>(style));

        // Substyle tags toggle the same way: the same tag again clears it, a different tag
        // replaces the active one.
        card->tags().onTagTap(QStringLiteral("Rounded"));
        QCOMPARE(c.f.library->filterSubstyle(), std::optional<QString>(QStringLiteral("Rounded")));
        QCOMPARE(card->tags().activeTag, std::optional<QString>(QStringLiteral("Rounded")));
        card->tags().onTagTap(QStringLiteral("Rounded"));
        QCOMPARE(c.f.library->filterSubstyle(), std::nullopt);
        card->tags().onTagTap(QStringLiteral("Geometric"));
        card->tags().onTagTap(QStringLiteral("Rounded"));
        QCOMPARE(c.f.library->filterSubstyle(), std::optional<QString>(QStringLiteral("Rounded")));

        // The user's class wins over the family's own.
        c.f.library->substyleResolver()->userSetStyle(StyleClass::slab, c.families.at(0));
        QCOMPARE(card->styleClass(), StyleClass(StyleClass::slab));
        QCOMPARE(card->tags().styleTag, std::optional<QString>(QStringLiteral("Slab")));
    }

    void overlay()
    {
        Cards c;
        auto own = c.card(1);
        auto other = c.card(2);
        // With overlay comparison off no card has an overlay font.
        QVERIFY(!own->overlayFont());
        c.f.preview->setOverlayCompare(true);
        // No family chosen: the system font, on every card.
        QVERIFY(own->overlayFont());
        QVERIFY(other->overlayFont());
        QCOMPARE(own->overlayFont()->size(), c.f.preview->size());
        // With Beta chosen, Beta's own card drops its overlay while the other cards keep it.
        c.f.preview->setOverlayFamilyID(c.families.at(1).id);
        QVERIFY(!own->overlayFont());
        QVERIFY(other->overlayFont());
    }

    void headers()
    {
        Cards c;
        // Exactly one style is singular; zero and more are plural.
        QCOMPARE(FamilyCard::styleCount(0), QStringLiteral("0 styles"));
        QCOMPARE(FamilyCard::styleCount(1), QStringLiteral("1 style"));
        QCOMPARE(FamilyCard::styleCount(12), QStringLiteral("12 styles"));
        auto grid = c.card(1, false);
        auto rows = c.card(1, true);
        QVERIFY(!grid->isCompactHeader());
        c.f.preview->setDemoLayout(PreviewSettings::DemoLayout::columns);
        c.f.preview->setGridDensity(5);
        QVERIFY(c.f.preview->densestGrid());
        // Only the densest grid of columns layout at density 5 compacts the grid card's header;
        // the rows card keeps its full header.
        QVERIFY(grid->isCompactHeader());
        QVERIFY(!rows->isCompactHeader());
    }

    void screenshots()
    {
        Cards c;
        QList<FontFamily> families = c.families;
        // A long name with a line break and a one-face family test wrapping and the plain case in
        // the shots.
        families.append(realFamily(c.f, QStringLiteral("An Extraordinarily Long Family Name\nWith A Line Break"), 2));
        families.append(realFamily(c.f, QStringLiteral("Epsilon"), 1));
        // Gamma is starred and Beta selected so both states appear in every shot.
        c.f.library->toggleStar(families.at(2).id);
        c.f.selection->setIds({families.at(1).id});
        // The view builds each of its cards through this factory.
        auto factory = [](const FamilyCardContext &context) { return new FamilyCard(context); };

        c.f.preview->setDemoLayout(PreviewSettings::DemoLayout::columns);
        c.f.preview->setGridDensity(3);
        {
            // Each view lives in its own scope and is gone before the next is made.
            FamilyCardsView grid(FamilyCardsView::Layout::grid, c.context(false), factory);
            grid.resize(980, 560);
            grid.setFamilies(families);
            grid.show();
            QVERIFY(QTest::qWaitForWindowExposed(&grid));
            shootCard(&grid, QStringLiteral("card-grid"));
        }
        c.f.preview->setGridDensity(5);
        {
            FamilyCardsView grid(FamilyCardsView::Layout::grid, c.context(false), factory);
            grid.resize(980, 400);
            grid.setFamilies(families);
            grid.show();
            QVERIFY(QTest::qWaitForWindowExposed(&grid));
            shootCard(&grid, QStringLiteral("card-densest-grid"));
        }
        c.f.preview->setDemoLayout(PreviewSettings::DemoLayout::line);
        {
            FamilyCardsView rows(FamilyCardsView::Layout::rows, c.context(true), factory);
            rows.resize(820, 720);
            rows.setFamilies(families);
            rows.show();
            QVERIFY(QTest::qWaitForWindowExposed(&rows));
            // Live card 1 is Beta here, since it is second in the list; the cast checks that it is
            // a FamilyCard.
            auto *beta = qobject_cast<FamilyCard *>(rows.liveCards().at(1));
            QVERIFY(beta);
            QTest::mouseClick(beta->expandButton(), Qt::LeftButton);
            // Lets the expansion settle before the shot.
            QTest::qWait(400);
            shootCard(&rows, QStringLiteral("card-rows-expanded"));
            // Editing the first face opens its panel; the card grows and the
            // next card moves down instead of covering it.
            SpecimenRow *first = beta->rows().first();
            // A click on the first row's text starts editing that face, which opens its panel.
            QTest::mouseClick(first->specimen()->textView(), Qt::LeftButton, {}, QPoint(20, 20));
            QTRY_VERIFY(first->specimen()->isPanelOpen());
            QVERIFY(beta->isAdjusting());
            QTest::qWait(300);
            const int betaIndex = int(rows.families().indexOf(beta->family()));
            // The view's own rect for Beta ends above the next card's.
            QVERIFY(rows.cardRect(betaIndex).bottom() < rows.cardRect(betaIndex + 1).top());
            // On screen the widgets must not overlap either, unless the next card has been pushed
            // out of view and hidden.
            QVERIFY(beta->geometry().bottom() < rows.liveCards().at(2)->geometry().top() ||
                    !rows.liveCards().at(2)->isVisible());
            shootCard(&rows, QStringLiteral("card-rows-editing"));
        }
    }
};

// The moc output is included because the test class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestFamilyCard)
#include "TestFamilyCard.moc"
