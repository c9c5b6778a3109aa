// The virtualised card container: the column rule, widgets only for the rows
// in view at any length of list, the margins at the end, height corrections
// that keep the first visible card in place, heights measured out of sight,
// expanded states kept by family through reuse, a new list keeping its
// cards, the background click, and lists taller than an int can count.
#include "mainwindow/FamilyCardsView.h"

#include "MainWindowFixture.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

// A card whose height the test decides: 100 px (or `base`), +200 when
// expanded, plus a per-family extra.
class FakeCard : public FamilyCardView
{
public:
    static inline int base = 100;
    static inline QHash<QString, int> extra;
    FontFamily family;
    bool expanded = false;
    int assignments = 0;

    void setFamily(const FontFamily &f, const QList<FontFamily> &) override
    {
        family = f;
        ++assignments;
    }
    bool isExpanded() const override { return expanded; }
    void setExpanded(bool e) override { expanded = e; }
    int heightForWidth(int) const override { return base + (expanded ? 200 : 0) + extra.value(family.id); }
    // What a click on the card's chevron does.
    void toggleByUser()
    {
        expanded = !expanded;
        emit expandedChanged(expanded);
        emit heightChanged();
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
};

QList<FontFamily> madeUpFamilies(int count)
{
    QList<FontFamily> families;
    families.reserve(count);
    for (int i = 0; i < count; ++i) {
        FontFamily f;
        f.name = QStringLiteral("Family %1").arg(i);
        f.faces = {MainWindowFixture::madeUpFace(f.name, "Regular", QStringLiteral("/f/%1.ttf").arg(i))};
        f.id = f.faces.first().familyKey();
        families.append(f);
    }
    return families;
}

struct Browser
{
    MainWindowFixture f;
    std::unique_ptr<FamilyCardsView> view;
    QStringList opened;

    explicit Browser(FamilyCardsView::Layout layout, QSize size = QSize(900, 700))
    {
        FakeCard::base = 100;
        FakeCard::extra.clear();
        f.start();
        FamilyCardContext context{*f.library, *f.preview, *f.selection, *f.manager, false,
                                  [this](const FontFamily &family) { opened.append(family.id); }};
        view = std::make_unique<FamilyCardsView>(layout, context, [](const FamilyCardContext &) { return new FakeCard; });
        view->resize(size);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    FakeCard *cardFor(int index) const
    {
        const QString id = view->families().at(index).id;
        for (FamilyCardView *card : view->liveCards())
            if (view->familyOf(card) == id)
                return static_cast<FakeCard *>(card);
        return nullptr;
    }
};

} // namespace

class TestFamilyCardsView : public QObject
{
    Q_OBJECT

private slots:
    void columnRule_data()
    {
        QTest::addColumn<double>("density");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("2 at 619") << 2.0 << 619 << 1;
        QTest::newRow("2 at 620") << 2.0 << 620 << 2;
        QTest::newRow("5 at 619") << 5.0 << 619 << 4;
        QTest::newRow("5 at 620") << 5.0 << 620 << 5;
        QTest::newRow("3.9 is 3") << 3.9 << 1000 << 3;
        QTest::newRow("3.5 narrow") << 3.5 << 300 << 2;
    }

    void columnRule()
    {
        QFETCH(double, density);
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(FamilyCardsView::columnCount(width, density), columns);
    }

    void columnsFollowTheViewsWidth()
    {
        Browser b(FamilyCardsView::Layout::grid, QSize(619, 600));
        b.view->setFamilies(madeUpFamilies(10));
        QCOMPARE(b.view->columns(), 1);
        b.view->resize(620, 600);
        QTRY_COMPARE(b.view->columns(), 2);
        b.f.preview->setGridDensity(4);
        QCOMPARE(b.view->columns(), 4);
        // Rows have one column whatever the width and density.
        Browser rows(FamilyCardsView::Layout::rows, QSize(1400, 600));
        rows.view->setFamilies(madeUpFamilies(3));
        QCOMPARE(rows.view->columns(), 1);
    }

    void widgetsOnlyForRowsInView()
    {
        Browser b(FamilyCardsView::Layout::grid, QSize(1280, 800));
        b.f.preview->setGridDensity(3);
        b.view->setFamilies(madeUpFamilies(30000));
        // 800 px show about seven rows of 112 px: a row each side more, never thousands.
        const int bound = (800 / 112 + 4) * 3 + 24;
        QVERIFY2(b.view->cardWidgetCount() <= bound, qPrintable(QString::number(b.view->cardWidgetCount())));
        QScrollBar *bar = b.view->verticalScrollBar();
        for (int step = 0; step < 40; ++step) {
            bar->setValue(bar->maximum() * step / 39);
            QVERIFY(b.view->cardWidgetCount() <= bound);
        }
        // Scrolled to the end, the last card ends 80 px above the bottom.
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(b.view->contentHeight() - (b.view->cardTop(29999) + b.view->cardRect(29999).height()), 80);
        QCOMPARE(b.view->liveCards().last(), b.cardFor(29999));
        QCOMPARE(b.cardFor(29999)->geometry().bottom() + 1, b.view->viewport()->height() - 80);
    }

    void marginsInRows()
    {
        Browser b(FamilyCardsView::Layout::rows, QSize(700, 500));
        b.view->setFamilies(madeUpFamilies(20));
        b.view->verticalScrollBar()->setValue(b.view->verticalScrollBar()->maximum());
        QCOMPARE(b.cardFor(19)->geometry().bottom() + 1, b.view->viewport()->height() - 80);
        QCOMPARE(b.cardFor(19)->geometry().left(), 16);
        // A list that fits shows no scroll bar and sits in the middle.
        b.view->setFamilies(madeUpFamilies(1));
        QTRY_VERIFY(!b.view->verticalScrollBar()->isVisible());
        const QRect card = b.cardFor(0)->geometry();
        QCOMPARE(card.left(), b.view->viewport()->width() - 1 - card.right());
    }

    void correctionsKeepTheFirstVisibleCard()
    {
        Browser b(FamilyCardsView::Layout::rows, QSize(700, 500));
        const QList<FontFamily> families = madeUpFamilies(400);
        // Cards far down are taller than the first ones measured.
        for (int i = 200; i < 400; ++i)
            FakeCard::extra.insert(families.at(i).id, 60);
        b.view->setFamilies(families);
        b.view->scrollToIndex(300);
        QTRY_VERIFY(b.cardFor(300));
        QCOMPARE(b.cardFor(300)->geometry().top(), 0);
        // The card above it, kept as the row before the view, grows.
        FakeCard *above = b.cardFor(299);
        QVERIFY(above);
        FakeCard::extra.insert(families.at(299).id, 500);
        emit above->heightChanged();
        QTRY_COMPARE(above->geometry().height(), 600);
        QCOMPARE(b.cardFor(300)->geometry().top(), 0);
    }

    void expandedStateFollowsTheFamily()
    {
        Browser b(FamilyCardsView::Layout::rows, QSize(700, 500));
        b.view->setFamilies(madeUpFamilies(300));
        FakeCard *first = b.cardFor(0);
        first->toggleByUser();
        QTRY_COMPARE(first->geometry().height(), 300);
        b.view->scrollToIndex(250);
        QVERIFY(!b.cardFor(0));
        b.view->scrollToIndex(0);
        QTRY_VERIFY(b.cardFor(0));
        QVERIFY(b.cardFor(0)->isExpanded());
        QCOMPARE(b.cardFor(0)->geometry().height(), 300);
        // A reused card shows its new family collapsed.
        QVERIFY(!b.cardFor(2)->isExpanded());
    }

    void newListKeepsCards()
    {
        Browser b(FamilyCardsView::Layout::grid, QSize(900, 700));
        const QList<FontFamily> families = madeUpFamilies(50);
        b.view->setFamilies(families);
        FakeCard *third = b.cardFor(2);
        QVERIFY(third);
        b.view->setFamilies({families.at(2), families.at(7)});
        QCOMPARE(b.cardFor(0), third);
        QCOMPARE(b.view->liveCards().size(), 2);
        b.view->setFamilies({});
        QVERIFY(b.view->liveCards().isEmpty());
        QCOMPARE(b.view->contentHeight(), 16 + 16 + 64);
    }

    void measuredHeightsOutOfSight()
    {
        // A card measured taller than the others keeps its row taller when a
        // new list puts it far out of sight among cards never measured, and
        // the rows are all of the assumed height again once it is not taller.
        Browser b(FamilyCardsView::Layout::rows, QSize(700, 500));
        QList<FontFamily> families = madeUpFamilies(100);
        FakeCard::extra.insert(families.at(1).id, 60);
        b.view->setFamilies(families);
        QTRY_VERIFY(b.cardFor(1));
        const int step = 100 + FamilyCardsView::Spacing;
        const int plain = 2 * FamilyCardsView::Margin + FamilyCardsView::BottomExtra + 100 * step - FamilyCardsView::Spacing;
        QCOMPARE(b.view->contentHeight(), plain + 60);
        std::reverse(families.begin(), families.end());
        b.view->setFamilies(families);
        QCOMPARE(b.view->contentHeight(), plain + 60);
        QCOMPARE(b.view->cardRect(98).top() - b.view->cardRect(97).top(), step);
        QCOMPARE(b.view->cardRect(99).top() - b.view->cardRect(98).top(), step + 60);
        FakeCard::extra.clear();
        emit b.cardFor(0)->heightChanged();
        QTRY_COMPARE(b.view->contentHeight(), plain);
        QCOMPARE(b.view->cardRect(99).top() - b.view->cardRect(98).top(), step);
    }

    void backgroundClick()
    {
        Browser b(FamilyCardsView::Layout::grid, QSize(900, 700));
        b.view->setFamilies(madeUpFamilies(3));
        b.f.selection->setIds({b.view->families().at(0).id});
        QSignalSpy editing(b.f.preview.get(), &PreviewSettings::editingIDChanged);
        // A press on a card is the card's.
        QTest::mouseClick(b.cardFor(0), Qt::LeftButton);
        QCOMPARE(b.f.selection->ids().size(), 1);
        // Below the last row.
        QTest::mouseClick(b.view->viewport(), Qt::LeftButton, {}, QPoint(400, 600));
        QVERIFY(b.f.selection->ids().isEmpty());
        QCOMPARE(editing.count(), 0);
        b.f.preview->setEditingID(QStringLiteral("face"));
        QTest::mouseClick(b.view->viewport(), Qt::LeftButton, {}, QPoint(400, 600));
        QCOMPARE(b.f.preview->editingID(), std::nullopt);
        // The list takes the focus, so the keys scroll it.
        QVERIFY(b.view->hasFocus());
    }

    void keysScroll_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("to"); // "start", "start+N", "start-N", "top", "bottom"
        QTest::newRow("down a line") << int(Qt::Key_Down) << 0 << "start+40";
        QTest::newRow("up a line") << int(Qt::Key_Up) << 0 << "start-40";
        QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << "start+page";
        QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << "start-page";
        QTest::newRow("home") << int(Qt::Key_Home) << 0 << "top";
        QTest::newRow("end") << int(Qt::Key_End) << 0 << "bottom";
        QTest::newRow("keypad end") << int(Qt::Key_End) << int(Qt::KeypadModifier) << "bottom";
        QTest::newRow("ctrl+end is not ours") << int(Qt::Key_End) << int(Qt::ControlModifier) << "start";
        QTest::newRow("left is not ours") << int(Qt::Key_Left) << 0 << "start";
    }

    void keysScroll()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, to);
        Browser b(FamilyCardsView::Layout::rows, QSize(900, 700));
        b.view->setFamilies(madeUpFamilies(60));
        QScrollBar *bar = b.view->verticalScrollBar();
        const int start = 1000, page = bar->pageStep();
        QCOMPARE(page, b.view->viewport()->height());
        bar->setValue(start);
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QCoreApplication::sendEvent(b.view.get(), &press);
        const int expected = to == "top" ? 0
            : to == "bottom"             ? bar->maximum()
            : to == "start+40"           ? start + 40
            : to == "start-40"           ? start - 40
            : to == "start+page"         ? start + page
            : to == "start-page"         ? start - page
                                         : start;
        QCOMPARE(bar->value(), expected);
        QCOMPARE(press.isAccepted(), to != "start");
    }

    // Cards so tall, or so many, that the list is taller than an int counts
    // (a text of 100,000 characters wrapped at size 200 makes cards millions
    // of pixels high): positions still add up, the cards lie in order, and
    // the first and the last are reached with the scroll bar and the keys.
    // The sum once overflowed: the list's height came out negative and its
    // first cards could not be reached.
    void listsTallerThanAnIntCounts_issue47_data()
    {
        QTest::addColumn<FamilyCardsView::Layout>("layout");
        QTest::addColumn<int>("families");
        QTest::addColumn<int>("height");
        QTest::newRow("780 rows of a long text") << FamilyCardsView::Layout::rows << 780 << 3400000;
        QTest::newRow("30,000 rows of a short text") << FamilyCardsView::Layout::rows << 30000 << 100000;
        QTest::newRow("a grid of 30,000") << FamilyCardsView::Layout::grid << 30000 << 400000;
    }

    void listsTallerThanAnIntCounts_issue47()
    {
        QFETCH(FamilyCardsView::Layout, layout);
        QFETCH(int, families);
        QFETCH(int, height);
        Browser b(layout, QSize(900, 700));
        b.f.preview->setGridDensity(2);
        FakeCard::base = height;
        b.view->setFamilies(madeUpFamilies(families));
        const int columns = b.view->columns();
        const qint64 rows = (families + columns - 1) / columns;
        const qint64 step = qint64(height) + FamilyCardsView::Spacing;
        const qint64 content = 2 * FamilyCardsView::Margin + FamilyCardsView::BottomExtra + rows * step
            - FamilyCardsView::Spacing;
        QVERIFY(content > std::numeric_limits<int>::max());
        QCOMPARE(b.view->contentHeight(), content);
        QCOMPARE(b.view->cardTop(families - 1), FamilyCardsView::Margin + (rows - 1) * step);
        QScrollBar *bar = b.view->verticalScrollBar();
        const int viewHeight = b.view->viewport()->height();

        // Every card in sight lies where its row does, each below the one before.
        const auto inOrder = [&] {
            const QList<FamilyCardView *> live = b.view->liveCards();
            for (qsizetype i = 1; i < live.size(); ++i) {
                const QRect before = live.at(i - 1)->geometry(), here = live.at(i)->geometry();
                if (here.top() < before.top() || (here.top() == before.top() && here.left() <= before.left()))
                    return false;
            }
            return !live.isEmpty();
        };
        const auto shownAt = [&](int index) -> std::optional<int> {
            FakeCard *card = b.cardFor(index);
            if (!card || card->isHidden())
                return std::nullopt;
            return card->geometry().top();
        };

        // The bar: its ends show the first and the last card at their margins.
        bar->setValue(bar->maximum());
        QCOMPARE(b.view->position(), content - viewHeight);
        QVERIFY(inOrder());
        QCOMPARE(shownAt(families - 1), std::optional<int>(viewHeight - 80 - height));
        bar->setValue(0);
        QCOMPARE(b.view->position(), 0);
        QVERIFY(inOrder());
        QCOMPARE(shownAt(0), std::optional<int>(FamilyCardsView::Margin));
        // Halfway down the bar, halfway down the list.
        bar->setValue(bar->maximum() / 2);
        QVERIFY(inOrder());
        const qint64 middle = b.view->position() / step * columns;
        QVERIFY2(std::abs(middle - families / 2) <= 2 * columns, qPrintable(QString::number(middle)));
        QVERIFY(shownAt(int(middle)));

        // The keys: exact steps, and both ends.
        QWidget *view = b.view.get();
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(b.view->position(), 0);
        QCOMPARE(shownAt(0), std::optional<int>(FamilyCardsView::Margin));
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(b.view->position(), FamilyCardsView::LineStep);
        QCOMPARE(shownAt(0), std::optional<int>(FamilyCardsView::Margin - FamilyCardsView::LineStep));
        QTest::keyClick(view, Qt::Key_PageDown);
        QCOMPARE(b.view->position(), FamilyCardsView::LineStep + viewHeight);
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(b.view->position(), content - viewHeight);
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(shownAt(families - 1), std::optional<int>(viewHeight - 80 - height));
        QTest::keyClick(view, Qt::Key_Up);
        QCOMPARE(b.view->position(), content - viewHeight - FamilyCardsView::LineStep);
        QVERIFY(inOrder());

        // Any card can be brought to the top.
        for (const int index : {1, families / 3, families - columns - 1}) {
            b.view->scrollToIndex(index);
            QCOMPARE(b.view->position(), b.view->cardTop(index));
            QCOMPARE(shownAt(index), std::optional<int>(0));
            QVERIFY(inOrder());
        }
    }

    void aTextFieldKeepsItsKeys()
    {
        Browser b(FamilyCardsView::Layout::rows, QSize(900, 700));
        b.view->setFamilies(madeUpFamilies(60));
        QLineEdit field;
        field.show();
        field.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&field));
        field.setFocus();
        QTRY_VERIFY(field.hasFocus());
        // Passed on by the field it would reach the list: the list leaves it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(b.view.get(), &press);
        QCOMPARE(b.view->verticalScrollBar()->value(), 0);
        QVERIFY(!press.isAccepted());
    }
};

QTEST_MAIN(TestFamilyCardsView)
#include "TestFamilyCardsView.moc"
