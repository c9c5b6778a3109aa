// TrackSlider and SliderValueField, driven through real mouse, key and
// focus events and checked through the caller's binding: where a press, a
// drag and a double-click put the value, how many commits a gesture makes,
// and what the field stores and shows for what is typed; and that a slider
// can be seen where it is put.
#include "DesignTesting.h"

#include "design/SliderValueField.h"
#include "design/TrackSlider.h"
#include "preferences/ViewOptions.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace DesignTesting;

namespace {

// A slider 214 px wide over 0...100: the value v sits at x = 2v + 7.
struct Slider
{
    // The binding's stored value: the getter hands it to the slider and the setter overwrites it.
    double value = 0;
    int commits = 0;
    // Every value the setter receives, in order, so a test can check what was written as well as
    // where the value ended up.
    QList<double> writes;
    // Declared after the fields its lambdas capture, so it is destroyed before them.
    TrackSlider slider;

    // The defaults give 7 px of inset at each end and 200 px of travel, so 2 px per unit. For
    // example, x = 57 gives (57 − 7) / 2 = 25.
    explicit Slider(double lower = 0, double upper = 100, int width = 214)
    {
        slider.setBinding([this] { return value; },
                          [this](double v) {
                              value = v;
                              writes.append(v);
                          });
        slider.setRange(lower, upper);
        slider.setOnCommit([this] { ++commits; });
        // Only the width varies between tests. The height is the slider's own constant.
        slider.resize(width, TrackSlider::Height);
    }
};

QPointF at(double x)
{
    // A fixed height of 6 px, so only x differs from one event to the next.
    return QPointF(x, 6);
}

// A field in a shown window, with a second widget to take the focus away.
struct Field
{
    double value = 0;
    int commits = 0;
    // One entry per editing change the field reports: true when it takes the focus, false when it
    // loses it.
    QList<bool> editing;
    QWidget window;
    SliderValueField *field = new SliderValueField(&window);
    // Both widgets are owned by the window and go with it.
    QWidget *other = new QWidget(&window);

    // emptyValue is what a commit of empty or blank text writes.
    explicit Field(double initial, double lower, double upper, double emptyValue = 0)
        : value(initial)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        // Gives the field somewhere to lose its focus to, which is one of the two ways a typed
        // value is committed.
        other->setFocusPolicy(Qt::StrongFocus);
        field->setRange(lower, upper);
        field->setEmptyValue(emptyValue);
        field->setBinding([this] { return value; }, [this](double v) { value = v; });
        field->setOnCommit([this] { ++commits; });
        field->setOnEditingChanged([this](bool focused) { editing.append(focused); });
        other->setFocus(); // so activation does not put the field in editing
        window.show();
        window.activateWindow();
        // A failing QVERIFY here records the failure and returns early from the constructor.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(other->hasFocus());
    }

    // Replaces the whole text. Selecting all first makes the first key overwrite what was shown.
    void type(const QString &text)
    {
        // Taking the focus here is what starts editing, so editing gets its first true.
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else if (text.size() > 100)
            field->insert(text); // as a paste does
        else
            QTest::keyClicks(field, text);
    }
};

} // namespace

class TestSliders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { pinTheme(); }

    void pressJumpsAndDragFollowsWithoutSnapping()
    {
        // The mark at 50 sits at x = 107. The press at x = 57 lands 50 px from it, too far to
        // snap, so the value is 25.
        Slider s;
        s.slider.setMarkValue(50);
        press(&s.slider, at(57));
        QCOMPARE(s.value, 25.0);
        // Passing over the mark while dragging does not catch on it.
        move(&s.slider, at(108));
        // x = 108 is 1 px past the mark, and the value stays at 50.5.
        QCOMPARE(s.value, 50.5);
        // (400 − 7) / 2 would be 196.5, which is clamped to the upper end.
        move(&s.slider, at(400)); // beyond the end
        QCOMPARE(s.value, 100.0);
        // (−40 − 7) / 2 is negative, so the value is clamped to the lower end.
        move(&s.slider, at(-40));
        QCOMPARE(s.value, 0.0);
        // Neither the press nor the drag commits anything.
        QCOMPARE(s.commits, 0);
        release(&s.slider, at(-40));
        // Release commits exactly once for the whole gesture.
        QCOMPARE(s.commits, 1);
        // Moving with no button held writes nothing.
        const qsizetype writes = s.writes.size();
        move(&s.slider, at(150));
        QCOMPARE(s.writes.size(), writes);
    }

    void pressSnaps_data()
    {
        // NaN marks a row with no mark, because every row must give the column a value.
        QTest::addColumn<double>("mark"); // NaN: none
        QTest::addColumn<QList<double>>("stops");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");

        const double none = std::numeric_limits<double>::quiet_NaN();
        // x = 112 is 52.5, which is 5 px from the mark at 107, so it snaps to 50.
        QTest::newRow("within 5 of the mark") << 50.0 << QList<double>{} << 112.0 << 50.0;
        // x = 113 is 53, which is 6 px from the mark. That is just past the snap distance, so the
        // value stays at 53.
        QTest::newRow("6 from the mark") << 50.0 << QList<double>{} << 113.0 << 53.0;
        // x = 110 is 51.5. The stop at 52 is 1 px away and the mark is 3 px away, yet the mark is
        // taken.
        QTest::newRow("mark before a nearer stop") << 50.0 << QList<double>{52.0} << 110.0 << 50.0;
        // x = 109.5 is 51.25. Stop 51 is 0.5 px away and stop 52 is 1.5 px away. Both are within
        // reach, and the one listed first wins.
        QTest::newRow("first stop in order wins") << none << QList<double>{52.0, 51.0} << 109.5 << 52.0;
        // x = 203 is 98, which is 4 px short of the stop at 100 (x = 207).
        QTest::newRow("stop at the end snaps though not drawn") << none << QList<double>{100.0} << 203.0 << 100.0;
        // x = 3 is −2 units, which lies left of the inset and is clamped to 0.
        QTest::newRow("3 px from the left edge is the lower end") << none << QList<double>{} << 3.0 << 0.0;
    }

    void pressSnaps()
    {
        QFETCH(double, mark);
        QFETCH(QList<double>, stops);
        QFETCH(double, x);
        QFETCH(double, expected);
        Slider s;
        if (!std::isnan(mark))
            s.slider.setMarkValue(mark);
        s.slider.setStops(stops);
        press(&s.slider, at(x));
        QCOMPARE(s.value, expected);
        release(&s.slider, at(x));
        // A press and release commits once, whether or not the value snapped.
        QCOMPARE(s.commits, 1);
    }

    void doubleClickRestoresTheDefault()
    {
        // The weight row: 0 ("Auto") lies outside 100...900 and is written as is.
        Slider s(100, 900);
        s.slider.setDefaultValue(0);
        s.slider.setMarkValue(400);
        // Here 200 px span 800 units, so 4 units per px. The mark at 400 sits at x = 82, 25 px
        // away, so there is no snap.
        press(&s.slider, at(57)); // 100 + 800 × 50/200
        release(&s.slider, at(57));
        QCOMPARE(s.value, 300.0);
        QCOMPARE(s.commits, 1);
        doubleClick(&s.slider, at(57));
        // The default is written unclamped, even though 0 is below the range.
        QCOMPARE(s.value, 0.0);
        release(&s.slider, at(57));
        QCOMPARE(s.commits, 2); // one per gesture

        // Without a default a double-click is a press: it snaps to the mark.
        Slider plain;
        plain.slider.setMarkValue(50);
        // x = 104 is 48.5, which is 3 px from the mark at 107, so it snaps to 50.
        doubleClick(&plain.slider, at(104));
        QCOMPARE(plain.value, 50.0);
    }

    void noTravelWritesTheLowerEnd_data()
    {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<int>("width");
        QTest::newRow("equal ends") << 400.0 << 400.0 << 214;
        QTest::newRow("reversed ends") << 900.0 << 100.0 << 214;
        // 10 px is less than the 14 px taken by the two insets, so there is no room to travel.
        QTest::newRow("narrower than the insets") << 0.0 << 100.0 << 10;
        QTest::newRow("zero width") << 0.0 << 100.0 << 0;
    }

    void noTravelWritesTheLowerEnd()
    {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(int, width);
        Slider s(lower, upper, width);
        s.slider.setMarkValue(upper);
        s.slider.setStops({lower, upper});
        // Starting at upper makes any write of lower stand out.
        s.value = upper;
        press(&s.slider, at(5));
        move(&s.slider, at(50));
        release(&s.slider, at(50));
        for (double v : s.writes)
            QCOMPARE(v, lower);
        QCOMPARE(s.commits, 1);
        // fraction gives 1 / (upper − lower) per unit when the range is positive: 0.01 for
        // 0...100. When there is no travel it is 0, for equal and reversed ends alike.
        QCOMPARE(TrackSlider::fraction(lower + 1, lower, upper), upper > lower ? 1 / (upper - lower) : 0.0);
        s.slider.grab(); // paints without dividing by zero
    }

    void visibleOnItsBackground_data()
    {
        QTest::addColumn<QPalette::ColorRole>("background");
        QTest::addColumn<double>("value");
        QTest::newRow("upper end on white") << QPalette::Base << 100.0;
        QTest::newRow("upper end on grey") << QPalette::Window << 100.0;
        QTest::newRow("half way on white") << QPalette::Base << 50.0;
    }

    // A white fill on a white card shows only through its shadow: every
    // column of the track must differ from the background somewhere, even
    // where the fill covers all of it.
    void visibleOnItsBackground()
    {
        QFETCH(QPalette::ColorRole, background);
        QFETCH(double, value);
        QWidget window;
        window.setPalette(ViewOptions::lightPalette());
        window.setBackgroundRole(background);
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(10, 10, 10, 10);
        auto *slider = new TrackSlider;
        // The getter holds the row's value. The setter discards writes, since only painting is
        // checked.
        slider->setBinding([value] { return value; }, [](double) {});
        slider->setRange(0, 100);
        slider->setFixedWidth(214);
        layout->addWidget(slider);
        window.show();
        // Grabbing before the window is exposed would capture nothing painted.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QImage image = window.grab().toImage();
        const QColor ground = window.palette().color(background);
        // The slider is a direct child of the window, so its geometry is already in the grabbed
        // image's coordinates.
        const QRect track = slider->geometry();
        QList<int> unseen;
        for (int x = track.left(); x <= track.right(); ++x) {
            int strongest = 0;
            // Looks 4 px above and below the track so that a shadow outside the widget's rectangle
            // still counts.
            for (int y = track.top() - 4; y <= track.bottom() + 4; ++y)
                strongest = std::max(strongest, std::abs(image.pixelColor(x, y).lightness() - ground.lightness()));
            // A column whose largest lightness difference is under 8 counts as showing nothing.
            if (strongest < 8)
                unseen.append(x - track.left());
        }
        QVERIFY2(unseen.isEmpty(), qPrintable(QStringLiteral("%1 columns show nothing, the first at x = %2")
                                                  .arg(unseen.size())
                                                  .arg(unseen.value(0))));
    }

    void fieldCommits_data()
    {
        QTest::addColumn<double>("initial");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("shown");

        // The field over 10...200 with 48 for an empty commit.
        QTest::newRow("a number") << 30.0 << "120" << 120.0 << "120";
        // The field stores the parsed number as is; no rounding happens here.
        QTest::newRow("a fraction, not rounded here") << 30.0 << "47.5" << 47.5 << "47.5";
        // A decimal comma is accepted, and the redisplay uses a point.
        QTest::newRow("decimal comma") << 30.0 << "12,5" << 12.5 << "12.5";
        QTest::newRow("spaces around") << 30.0 << "  64  " << 64.0 << "64";
        // Out-of-range input is clamped to the nearest end, both in the value and in the text.
        QTest::newRow("below the range") << 30.0 << "5" << 10.0 << "10";
        QTest::newRow("above the range") << 30.0 << "500" << 200.0 << "200";
        // Empty text writes the empty value, 48, not the lower end.
        QTest::newRow("empty") << 30.0 << "" << 48.0 << "48";
        QTest::newRow("blank") << 30.0 << "   " << 48.0 << "48";
        // Text that does not parse leaves the value alone and restores the shown text.
        QTest::newRow("letters") << 30.0 << "abc" << 30.0 << "30";
        QTest::newRow("two points") << 30.0 << "1.2.3" << 30.0 << "30";
        // A grouping separator makes the comma ambiguous, so the text is rejected.
        QTest::newRow("grouping") << 30.0 << "1,000.5" << 30.0 << "30";
        // Non-finite results are rejected like unparsable text.
        QTest::newRow("nan") << 30.0 << "nan" << 30.0 << "30";
        QTest::newRow("inf") << 30.0 << "inf" << 30.0 << "30";
        QTest::newRow("-inf") << 30.0 << "-inf" << 30.0 << "30";
        // 1e999 overflows a double and is rejected.
        QTest::newRow("overflow") << 30.0 << "1e999" << 30.0 << "30";
        // 5000 nines overflow as well. The text is inserted in one step because it is too long to
        // type key by key.
        QTest::newRow("huge paste") << 30.0 << QString(5000, QLatin1Char('9')) << 30.0 << "30";
        // Exponent notation is accepted: 1.5e2 is 150, within 10...200.
        QTest::newRow("exponent") << 30.0 << "1.5e2" << 150.0 << "150";
    }

    void fieldCommits()
    {
        QFETCH(double, initial);
        QFETCH(QString, typed);
        QFETCH(double, expected);
        QFETCH(QString, shown);
        // Each row is checked twice: committed by Return and by losing the focus.
        for (const bool byReturn : {true, false}) {
            // A fresh field for each pass, so commit and editing counts start from zero.
            Field f(initial, 10, 200, 48);
            QCOMPARE(f.field->text(), QString::number(initial));
            f.type(typed);
            if (byReturn)
                QTest::keyClick(f.field, Qt::Key_Return);
            else
                f.other->setFocus(Qt::TabFocusReason);
            QCOMPARE(f.value, expected);
            QCOMPARE(f.field->text(), shown);
            QCOMPARE(f.commits, 1); // also after a failed parse
            // Return keeps the focus, so editing only began. Losing the focus ends it as well.
            QCOMPARE(f.editing, byReturn ? QList<bool>{true} : (QList<bool>{true, false}));
        }
    }

    void fieldUnderAGermanLocale()
    {
        // Holds the previous default so it can be put back at the end.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Field f(0.25, 0, 1);
        f.field->setDisplayDecimals(1);
        // 0.25 at one decimal shows 0.3 with a point, not the German comma.
        QCOMPARE(f.field->text(), "0.3");
        f.type("0,75");
        QTest::keyClick(f.field, Qt::Key_Return);
        // The stored value keeps both decimals even though the display shows one.
        QCOMPARE(f.value, 0.75);
        // Only the display is rounded: 0.75 shows as 0.8.
        QCOMPARE(f.field->text(), "0.8");
        QLocale::setDefault(saved);
    }

    void fieldSentinel()
    {
        // The weight row: "Auto" while the weight is 0, which lies outside the range.
        Field f(0, 100, 900, 0);
        f.field->setSentinelLabel(QStringLiteral("Auto"));
        // A value outside the range shows as empty text with the sentinel as placeholder.
        QCOMPARE(f.field->text(), "");
        QCOMPARE(f.field->placeholderText(), "Auto");
        f.type("350");
        QTest::keyClick(f.field, Qt::Key_Return);
        QCOMPARE(f.value, 350.0);
        // The empty value is 0 here, so clearing the field returns to the sentinel.
        f.type("");
        f.other->setFocus(Qt::TabFocusReason);
        QCOMPARE(f.value, 0.0);
        QCOMPARE(f.field->text(), "");
    }

    void fieldLeftUntouchedKeepsTheValue()
    {
        Field f(437.28, 100, 900);
        f.field->setDisplayDecimals(0);
        // Zero decimals show 437.28 as 437.
        QCOMPARE(f.field->text(), "437");
        f.field->setFocus(Qt::TabFocusReason);
        f.other->setFocus(Qt::TabFocusReason);
        QCOMPARE(f.value, 437.28);
        // Focusing in and out counts as one commit, but the unchanged text writes nothing, so the
        // decimals survive.
        QCOMPARE(f.commits, 1);
        // Typing the shown text again is still no change.
        f.type("437");
        QTest::keyClick(f.field, Qt::Key_Return);
        QCOMPARE(f.value, 437.28);
    }

    void fieldKeepsTypedTextWhileFocused()
    {
        Field f(48, 10, 200, 48);
        f.type("7");
        f.value = 120; // the slider moves meanwhile
        // A refresh while focused does not replace what the user typed.
        f.field->refresh();
        QCOMPARE(f.field->text(), "7");
        f.other->setFocus(Qt::TabFocusReason);
        // The typed 7 is committed on leaving and clamped to the lower end, 10.
        QCOMPARE(f.value, 10.0);

        // Unfocused, a change elsewhere shows at once.
        f.value = 99;
        f.field->refresh();
        QCOMPARE(f.field->text(), "99");
    }

    void fieldFocusPassingToAnotherWindowIsNoLoss()
    {
        Field f(48, 10, 200, 48);
        f.type("60");
        QWidget second;
        second.show();
        second.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&second));
        // Losing the focus to another window neither commits nor ends editing.
        QCOMPARE(f.commits, 0);
        QCOMPARE(f.editing, QList<bool>{true});
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QCOMPARE(f.editing, QList<bool>{true});
        // The typed text survives the round trip through the other window.
        QCOMPARE(f.field->text(), "60");
        f.other->setFocus(Qt::MouseFocusReason);
        QCOMPARE(f.value, 60.0);
        QCOMPARE(f.editing, (QList<bool>{true, false}));
    }

    void formatted_data()
    {
        QTest::addColumn<double>("value");
        // −1 stands for no decimal count; formatted maps it to nullopt.
        QTest::addColumn<int>("decimals"); // -1: none
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 48.0 << -1 << "48";
        // 0.25 rounds half away from zero to 0.3, and −0.25 to −0.3.
        QTest::newRow("one decimal rounds half away") << 0.25 << 1 << "0.3";
        QTest::newRow("negative half away") << -0.25 << 1 << "-0.3";
        // Trailing zeros are dropped, so 48 at two decimals is 48.
        QTest::newRow("whole with decimals") << 48.0 << 2 << "48";
        // Without a decimal count, six significant digits are kept, and large numbers switch to
        // exponent form.
        QTest::newRow("six digits") << 1234567.0 << -1 << "1.23457e+06";
        QTest::newRow("small") << 0.0001 << -1 << "0.0001";
        QTest::newRow("two decimals") << 437.284 << 2 << "437.28";
    }

    void formatted()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(SliderValueField::formatted(value, decimals < 0 ? std::nullopt : std::optional<int>(decimals)),
                 expected);
    }

    void sliderTakesNoFocusFieldDoes()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new SliderValueField;
        auto *slider = new TrackSlider;
        layout->addWidget(field);
        layout->addWidget(slider);
        double value = 5;
        slider->setBinding([&] { return value; }, [&](double v) { value = v; });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus(Qt::MouseFocusReason);
        // The click lands on the slider at x = 20, yet the focus stays on the field.
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(20, 6));
        QVERIFY(field->hasFocus());
    }
};

QTEST_MAIN(TestSliders)
#include "TestSliders.moc"
