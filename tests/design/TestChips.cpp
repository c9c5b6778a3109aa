// DSChip and ChipFlow: a chip emits clicked() and leaves its state to the
// caller, takes focus by Tab only, and sizes its symbol face like a "+"
// chip; the flow places items in rows by the pure flow() arithmetic and a
// widget laid out by it gets the height its width needs.
#include "DesignTesting.h"

#include "design/ChipFlow.h"
#include "design/DSChip.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace DesignTesting;

class TestChips : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { pinTheme(); }

    void chipClicksAndLeavesItsStateToTheCaller()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new QLineEdit;
        auto *chip = new DSChip(QStringLiteral("Tabular"));
        layout->addWidget(edit);
        layout->addWidget(chip);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();

        QSignalSpy clicked(chip, &DSChip::clicked);
        QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!chip->isOn());
        QVERIFY(!chip->isCheckable());
        // A click does not take the focus from an edit in progress.
        QVERIFY(edit->hasFocus());
        QCOMPARE(chip->focusPolicy(), Qt::TabFocus);
        // Pressing inside and releasing outside is no click.
        QTest::mousePress(chip, Qt::LeftButton, {}, chip->rect().center());
        QTest::mouseRelease(chip, Qt::LeftButton, {}, QPoint(-5, -5));
        QCOMPARE(clicked.count(), 1);
        // By keyboard: Tab to the chip, Space clicks.
        QTest::keyClick(edit, Qt::Key_Tab);
        QVERIFY(chip->hasFocus());
        QVERIFY(chip->showsFocusRing());
        QTest::keyClick(chip, Qt::Key_Space);
        QCOMPARE(clicked.count(), 2);
        // Focus a window hands out by itself shows no ring.
        edit->setFocus();
        chip->setFocus(Qt::ActiveWindowFocusReason);
        QVERIFY(chip->hasFocus());
        QVERIFY(!chip->showsFocusRing());
    }

    void chipSizes()
    {
        const QSize plus = DSChip::sizeFor(QStringLiteral("+"));
        DSChip symbolChip;
        symbolChip.setSymbol(QStringLiteral("plus"));
        QCOMPARE(symbolChip.sizeHint(), plus);
        // Empty and very long labels: padding alone, and no shrinking.
        QCOMPARE(DSChip::sizeFor(QString()).width(), 2 * DSChip::PaddingX);
        DSChip longChip(QString(300, QLatin1Char('W')));
        QVERIFY(longChip.sizeHint().width() > 1000);
        QCOMPARE(longChip.sizeHint().height(), plus.height());
        longChip.resize(longChip.sizeHint());
        QVERIFY(!longChip.grab().isNull());
    }

    void flow_data()
    {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<int>("width"); // -1: left open
        QTest::addColumn<QList<QPoint>>("positions");
        QTest::addColumn<QSize>("size");

        const QList<QSize> three{{40, 20}, {30, 20}, {50, 24}};
        QTest::newRow("one row") << three << 200 << QList<QPoint>{{0, 0}, {46, 0}, {82, 0}} << QSize(200, 24);
        QTest::newRow("wraps the third") << three << 100 << QList<QPoint>{{0, 0}, {46, 0}, {0, 26}}
                                         << QSize(100, 50);
        // 40 + 6 + 30 = 76: exactly filling the rest of the row stays in it.
        QTest::newRow("exact fit stays") << three << 76 << QList<QPoint>{{0, 0}, {46, 0}, {0, 26}} << QSize(76, 50);
        QTest::newRow("one short wraps") << three << 75 << QList<QPoint>{{0, 0}, {0, 26}, {0, 52}} << QSize(75, 76);
        QTest::newRow("wider than the width keeps its own row")
            << QList<QSize>{{10, 20}, {300, 20}, {10, 20}} << 100 << QList<QPoint>{{0, 0}, {0, 26}, {0, 52}}
            << QSize(100, 72);
        QTest::newRow("first of a row placed though too wide")
            << QList<QSize>{{300, 20}, {10, 20}} << 100 << QList<QPoint>{{0, 0}, {0, 26}} << QSize(100, 46);
        QTest::newRow("open width: one row, trailing spacing")
            << three << -1 << QList<QPoint>{{0, 0}, {46, 0}, {82, 0}} << QSize(138, 24);
        QTest::newRow("empty with width") << QList<QSize>{} << 120 << QList<QPoint>{} << QSize(120, 0);
        QTest::newRow("empty open") << QList<QSize>{} << -1 << QList<QPoint>{} << QSize(0, 0);
        QTest::newRow("zero width") << three << 0 << QList<QPoint>{{0, 0}, {0, 26}, {0, 52}} << QSize(0, 76);
    }

    void flow()
    {
        QFETCH(QList<QSize>, sizes);
        QFETCH(int, width);
        QFETCH(QList<QPoint>, positions);
        QFETCH(QSize, size);
        const ChipFlow::Placement placement =
            ChipFlow::flow(sizes, width < 0 ? std::nullopt : std::optional<int>(width), 6);
        QList<QPoint> got;
        for (const QRect &frame : placement.frames)
            got.append(frame.topLeft());
        QCOMPARE(got, positions);
        for (int i = 0; i < sizes.size(); ++i)
            QCOMPARE(placement.frames.at(i).size(), sizes.at(i));
        QCOMPARE(placement.size, size);
    }

    void layoutGivesTheHeightTheWidthNeeds()
    {
        QWidget panel;
        auto *outer = new QVBoxLayout(&panel);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *holder = new QWidget;
        auto *flow = new ChipFlow(6, holder);
        QList<DSChip *> chips;
        for (const char *label : {"Alternates", "Tabular", "Old-style", "Fractions", "Slashed zero"}) {
            chips.append(new DSChip(QString::fromLatin1(label)));
            flow->addWidget(chips.last());
        }
        chips.at(2)->hide(); // takes no room
        outer->addWidget(holder);
        outer->addStretch();
        const int chipHeight = chips.first()->sizeHint().height();

        panel.resize(2000, 400);
        panel.show();
        QTRY_COMPARE(holder->height(), chipHeight);
        QCOMPARE(chips.at(3)->x(), chips.at(1)->geometry().right() + 1 + 6);

        const int narrow = chips.first()->sizeHint().width() + 10;
        panel.resize(narrow, 400);
        QTRY_COMPARE(holder->height(), 4 * chipHeight + 3 * 6);
        for (int i : {0, 1, 3, 4})
            QCOMPARE(chips.at(i)->x(), 0);
    }
};

QTEST_MAIN(TestChips)
#include "TestChips.moc"
