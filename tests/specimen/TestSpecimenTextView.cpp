// The live specimen text view driven with real key, mouse and input-method
// events on the offscreen platform: editing keys, mouse selection, the
// clipboard, undo, window shortcuts held off while typing, focus reports, the
// first-baseline rule and typography measured in rendered pixels, coverage
// dimming, the height report against the wrapped-text metrics, a view many
// screens tall making only what can be seen, and a variable
// face drawn with the axis values and features it was given. Also writes
// images of the view for a person to look at (test-output/specimen-view).
#include "SpecimenViewTesting.h"

#include "platform/text/FontTag.h"
#include "specimen/GlyphPathCache.h"
#include "specimen/SpecimenLayout.h"
#include "specimen/SpecimenMetrics.h"
#include "specimen/SpecimenPainter.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace SpecimenViewTesting;

namespace {

const QString DejavuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const QString DejavuSerif = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
const QString InterVariable = QStringLiteral("/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf");

void setMarked(SpecimenTextView *view, const QString &marked)
{
    const Marked m = parse(marked);
    view->setText(m.text);
    view->setSelection(m.anchor, m.caret);
}

int inkSum(const QImage &image)
{
    int sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum;
}

// Text on the clipboard that counts how often it is handed out: another
// program's is fetched whole from the X server each time.
class CountingClipboardText : public QMimeData
{
public:
    explicit CountingClipboardText(const QString &text)
        : m_text(text)
    {
    }
    int fetches() const { return m_fetches; }
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString &format) const override { return format == QLatin1String("text/plain"); }

protected:
    QVariant retrieveData(const QString &format, QMetaType) const override
    {
        if (format != QLatin1String("text/plain"))
            return {};
        ++m_fetches;
        return m_text;
    }

private:
    QString m_text;
    mutable int m_fetches = 0;
};

// Ctrl+V held down for `repeats` repeats, as X11 reports them: every
// repeat a release and a press, both marked as repeated.
void holdPaste(QWidget *target, int repeats)
{
    const auto send = [target](QEvent::Type type, bool repeated) {
        QKeyEvent event(type, Qt::Key_V, Qt::ControlModifier, QString(), repeated);
        QCoreApplication::sendEvent(target, &event);
    };
    send(QEvent::KeyPress, false);
    for (int i = 0; i < repeats; ++i) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    send(QEvent::KeyRelease, false);
}

} // namespace

class TestSpecimenTextView : public QObject
{
    Q_OBJECT

private slots:
    void editingKeys_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("typing at the caret") << "Ham|burg" << QStringList{"type:xy"} << "Hamxy|burg";
        QTest::newRow("left") << "Hamburg|" << QStringList{"Left"} << "Hambur|g";
        QTest::newRow("right at the end stays") << "Hamburg|" << QStringList{"Right"} << "Hamburg|";
        QTest::newRow("word left") << "Ham burg|" << QStringList{"Ctrl+Left"} << "Ham |burg";
        QTest::newRow("word left skips spaces") << "Ham |burg" << QStringList{"Ctrl+Left"} << "|Ham burg";
        QTest::newRow("word right") << "|Ham burg" << QStringList{"Ctrl+Right"} << "Ham| burg";
        QTest::newRow("shift extends") << "Ham|burg" << QStringList{"Shift+Right", "Shift+Right"} << "Ham^bu|rg";
        QTest::newRow("shift word extends") << "Ham |burg" << QStringList{"Ctrl+Shift+Right"} << "Ham ^burg|";
        QTest::newRow("left collapses a selection") << "Ham^bu|rg" << QStringList{"Left"} << "Ham|burg";
        QTest::newRow("right collapses a selection") << "Ham|bu^rg" << QStringList{"Right"} << "Hambu|rg";
        QTest::newRow("home") << "Ham|burg" << QStringList{"Home"} << "|Hamburg";
        QTest::newRow("end") << "Ham|burg" << QStringList{"End"} << "Hamburg|";
        QTest::newRow("shift home") << "Ham|burg" << QStringList{"Shift+Home"} << "|Ham^burg";
        QTest::newRow("up on the first line") << "Ham|burg" << QStringList{"Up"} << "|Hamburg";
        QTest::newRow("down on the last line") << "Ham|burg" << QStringList{"Down"} << "Hamburg|";
        QTest::newRow("backspace") << "Ham|burg" << QStringList{"Backspace"} << "Ha|burg";
        QTest::newRow("backspace at the start") << "|Hamburg" << QStringList{"Backspace"} << "|Hamburg";
        QTest::newRow("delete") << "Ham|burg" << QStringList{"Delete"} << "Ham|urg";
        QTest::newRow("word backspace") << "Ham burg|" << QStringList{"Ctrl+Backspace"} << "Ham |";
        QTest::newRow("word delete") << "|Ham burg" << QStringList{"Ctrl+Delete"} << "| burg";
        QTest::newRow("typing replaces a selection") << "Ham^bu|rg" << QStringList{"type:X"} << "HamX|rg";
        QTest::newRow("backspace removes a selection") << "^Ham|burg" << QStringList{"Backspace"} << "|burg";
        QTest::newRow("delete removes a selection") << "Ham|burg^" << QStringList{"Delete"} << "Ham|";
        QTest::newRow("select all") << "Ham|burg" << QStringList{"Ctrl+A"} << "^Hamburg|";
        // Clusters move and go as one: e + combining acute, a surrogate pair.
        QTest::newRow("left over a combining mark") << QString::fromUtf8("xe\u0301|") << QStringList{"Left"}
                                                    << QString::fromUtf8("x|e\u0301");
        QTest::newRow("backspace a combining mark") << QString::fromUtf8("xe\u0301|") << QStringList{"Backspace"}
                                                    << "x|";
        QTest::newRow("delete an emoji") << QString::fromUtf8("|\U0001F600x") << QStringList{"Delete"} << "|x";
        QTest::newRow("control letters type nothing") << "Ham|" << QStringList{"Ctrl+K"} << "Ham|";
        QTest::newRow("alt letters type nothing") << "Ham|" << QStringList{"Alt+K"} << "Ham|";
        QTest::newRow("tab types a tab") << "Ham^b|urg" << QStringList{"Tab"} << "Ham\t|urg";
        QTest::newRow("shift tab types nothing") << "Ham|burg" << QStringList{"Shift+Tab"} << "Ham|burg";
        // A Windows line end is one break: the next line is the text after it.
        QTest::newRow("down over CR LF") << "H|H\r\nHH" << QStringList{"Down"} << "HH\r\nH|H";
        QTest::newRow("up over CR LF") << "HH\r\nH|H" << QStringList{"Up"} << "H|H\r\nHH";
        // In a right-to-left paragraph the arrows move visually.
        QTest::newRow("left in Hebrew") << QString::fromUtf8("א|בג") << QStringList{"Left"}
                                        << QString::fromUtf8("אב|ג");
        QTest::newRow("right in Hebrew") << QString::fromUtf8("א|בג") << QStringList{"Right"}
                                         << QString::fromUtf8("|אבג");
    }

    void editingKeys()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, keys);
        QFETCH(QString, expected);
        Window w(boxFont(40));
        setMarked(w.view, start);
        for (const QString &key : keys)
            press(w.view, key);
        QCOMPARE(show(*w.view), expected);
    }

    void commandKeysWithoutADelegate()
    {
        // A bare view: Return breaks the line only where lines wrap, and the
        // keys it does not use go on to the window (a dialog closes on Escape).
        Window w(boxFont(40));
        int seen = 0;
        struct Filter : QObject {
            int *seen;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::KeyPress)
                    ++*seen;
                return false;
            }
        } filter;
        filter.seen = &seen;
        w.window.installEventFilter(&filter);
        setMarked(w.view, "Ham|burg");
        press(w.view, "Return");
        press(w.view, "Escape");
        press(w.view, "F5");
        QCOMPARE(show(*w.view), "Ham|burg");
        QCOMPARE(seen, 3);
        w.view->setWraps(true);
        press(w.view, "Return");
        QCOMPARE(show(*w.view), "Ham\n|burg");
        QCOMPARE(seen, 3);
        QVERIFY(w.view->hasFocus());
    }

    void upAndDownKeepTheColumnAcrossLines()
    {
        // 40 points: H 24, space 12; at 120 wide the lines are "HHHH ", "HH ", "HHHH".
        Window w(boxFont(40), QSize(120, 400));
        w.view->setWraps(true);
        setMarked(w.view, "HHHH HH HHHH|");
        press(w.view, "Up");     // the short middle line: its end
        QCOMPARE(show(*w.view), "HHHH HH| HHHH");
        press(w.view, "Up");     // the column of the 4th H comes back
        QCOMPARE(show(*w.view), "HHHH| HH HHHH");
        press(w.view, "Down");
        press(w.view, "Down");
        QCOMPARE(show(*w.view), "HHHH HH HHHH|");
        press(w.view, "Shift+Up");
        QCOMPARE(show(*w.view), "HHHH HH| HHHH^");
        // End on a line that wrapped stops before the space it broke at.
        setMarked(w.view, "|HHHH HH HHHH");
        press(w.view, "End");
        QCOMPARE(show(*w.view), "HHHH| HH HHHH");
    }

    void mouseSelection()
    {
        // 100 points, left aligned: the clusters of "HHHH HH" are 60 wide.
        Window w(boxFont(100), QSize(600, 200));
        w.view->setText("HHHH HH");
        const int y = 100;
        QTest::mouseClick(w.view, Qt::LeftButton, {}, QPoint(100, y)); // right half of the 2nd H
        QCOMPARE(show(*w.view), "HH|HH HH");
        QTest::mouseClick(w.view, Qt::LeftButton, Qt::ShiftModifier, QPoint(220, y));
        QCOMPARE(show(*w.view), "HH^HH| HH");
        QTest::mouseClick(w.view, Qt::LeftButton, {}, QPoint(5, y));
        QCOMPARE(show(*w.view), "|HHHH HH");
        // Past the end of the text.
        QTest::mouseClick(w.view, Qt::LeftButton, {}, QPoint(590, y));
        QCOMPARE(show(*w.view), "HHHH HH|");

        // A drag from the 2nd cluster into the 4th.
        QTest::mousePress(w.view, Qt::LeftButton, {}, QPoint(70, y));
        QTest::mouseMove(w.view, QPoint(140, y));
        QCOMPARE(show(*w.view), "H^H|HH HH");
        QTest::mouseMove(w.view, QPoint(230, y));
        QCOMPARE(show(*w.view), "H^HHH| HH");
        QTest::mouseRelease(w.view, Qt::LeftButton, {}, QPoint(230, y));
        QCOMPARE(show(*w.view), "H^HHH| HH");

        // A double click takes the word under the pointer, or the spaces.
        QTest::mouseDClick(w.view, Qt::LeftButton, {}, QPoint(340, y));
        QCOMPARE(show(*w.view), "HHHH ^HH|");
        QTest::mouseDClick(w.view, Qt::LeftButton, {}, QPoint(100, y));
        QCOMPARE(show(*w.view), "^HHHH| HH");
    }

    void clipboard()
    {
        Window w(boxFont(40));
        QClipboard *clipboard = QGuiApplication::clipboard();
        setMarked(w.view, "Ham^burg|");
        press(w.view, "Ctrl+C");
        QCOMPARE(clipboard->text(), "burg");
        QCOMPARE(show(*w.view), "Ham^burg|");
        setMarked(w.view, "^Ham|burg");
        press(w.view, "Ctrl+X");
        QCOMPARE(clipboard->text(), "Ham");
        QCOMPARE(show(*w.view), "|burg");
        press(w.view, "End");
        press(w.view, "Ctrl+V");
        QCOMPARE(show(*w.view), "burgHam|");
        // Copy without a selection leaves the clipboard alone.
        press(w.view, "Ctrl+C");
        QCOMPARE(clipboard->text(), "Ham");
        // A bare view keeps pasted line breaks (the field decides about them).
        clipboard->setText("a\nb");
        press(w.view, "Ctrl+V");
        QCOMPARE(w.view->text(), "burgHama\nb");
    }

    // The text being edited never grows past the limit: an edit that would
    // pass it (a paste, typing, an input method's commit) inserts what fits,
    // cut between two characters, as one undo step. The clipboard holds a few
    // megabytes: the view would lay them out whole if the cut came later.
    void editsStayWithinTheLimit_data()
    {
        const int limit = SpecimenTextView::PasteLimit;
        const auto H = [](int n) { return QString(n, QLatin1Char('H')); };
        const QString tail(3'000'000, QLatin1Char('x'));
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("action"); // a key, or "commit:" and an input method's commit
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a paste into nothing") << "|" << "Ctrl+V" << H(limit - 1) + tail << H(limit - 1) + "x|";
        QTest::newRow("a paste of exactly the limit") << "|" << "Ctrl+V" << H(limit) << H(limit) + "|";
        QTest::newRow("a paste into text near the limit")
            << H(limit - 5) + "|" << "Ctrl+V" << "abcdefgh" << H(limit - 5) + "abcde|";
        QTest::newRow("a paste between two parts") << "Ham|burg" << "Ctrl+V" << tail << "Ham" + tail.left(limit - 7) + "|burg";
        QTest::newRow("a paste over a selection")
            << H(limit - 10) + "^abcdefghij|" << "Ctrl+V" << tail << H(limit - 10) + tail.left(10) + "|";
        QTest::newRow("a paste at the limit") << H(limit) + "|" << "Ctrl+V" << "abc" << H(limit) + "|";
        QTest::newRow("a surrogate pair across the limit")
            << H(limit - 5) + "|" << "Ctrl+V" << QString::fromUtf8("abcd\U0001F600z") << H(limit - 5) + "abcd|";
        QTest::newRow("a surrogate pair at the limit")
            << H(limit - 6) + "|" << "Ctrl+V" << QString::fromUtf8("abcd\U0001F600z")
            << H(limit - 6) + QString::fromUtf8("abcd\U0001F600|");
        QTest::newRow("a combining mark across the limit")
            << H(limit - 3) + "|" << "Ctrl+V" << QString::fromUtf8("abe\u0301") << H(limit - 3) + "ab|";
        QTest::newRow("an emoji sequence across the limit")
            << "|" << "Ctrl+V" << H(limit - 3) + QString::fromUtf8("\U0001F469\u200D\U0001F52C") + tail << H(limit - 3) + "|";
        // Nothing of a cluster that does not fit goes in; a selection it
        // would have replaced stays.
        QTest::newRow("a cluster with no room for it")
            << H(limit - 2) + "^H|" << "Ctrl+V" << QString::fromUtf8("e\u0301\u0301") << H(limit - 2) + "^H|";
        // One cluster longer than the limit cannot be kept whole: it is cut
        // between code points.
        QTest::newRow("one endless cluster")
            << "|" << "Ctrl+V" << QStringLiteral("e") + QString(limit * 2, QChar(0x0301))
            << QStringLiteral("e") + QString(limit - 1, QChar(0x0301)) + "|";
        QTest::newRow("typing at the limit") << H(limit - 1) + "|" << "type:xp" << "" << H(limit - 1) + "x|";
        QTest::newRow("typing over a selection at the limit")
            << H(limit - 1) + "^H|" << "type:x" << "" << H(limit - 1) + "x|";
        QTest::newRow("an input method's commit")
            << H(limit - 2) + "|" << QString::fromUtf8("commit:xp\U0001F600") << "" << H(limit - 2) + "xp|";
    }

    void editsStayWithinTheLimit()
    {
        QFETCH(QString, start);
        QFETCH(QString, action);
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        Window w(boxFont(40));
        setMarked(w.view, start);
        QGuiApplication::clipboard()->setText(clipboard);
        if (action.startsWith(QLatin1String("commit:"))) {
            QInputMethodEvent commit;
            commit.setCommitString(action.mid(7));
            QCoreApplication::sendEvent(w.view, &commit);
        } else {
            press(w.view, action);
        }
        QCOMPARE(show(*w.view), expected);
        if (expected == start) {
            QVERIFY(!w.view->ownUndoStack().canUndo());
            return;
        }
        QCOMPARE(w.view->ownUndoStack().count(), 1);
        const QString edited = w.view->text();
        press(w.view, "Ctrl+Z");
        QCOMPARE(show(*w.view), start);
        press(w.view, "Ctrl+Shift+Z");
        QCOMPARE(w.view->text(), edited);
    }

    // A clipboard offered by another program comes as bytes, and its text
    // is a buffer as large as all of them. What a paste keeps holds only the
    // characters it keeps, so pastes held down cost no more than one.
    void pastesKeepNoMoreThanTheirText()
    {
        const int limit = SpecimenTextView::PasteLimit;
        auto *offered = new QMimeData;
        offered->setData(QStringLiteral("text/plain"), QByteArray(3'000'000, 'x'));
        QGuiApplication::clipboard()->setMimeData(offered);
        QVERIFY(QGuiApplication::clipboard()->text().capacity() >= 3'000'000); // as the fault needs it
        Window w(boxFont(40));
        press(w.view, "Ctrl+V");
        const QList<SpecimenUndoStack::Step> steps = w.view->ownUndoStack().lastSteps();
        QCOMPARE(steps.size(), 1);
        QCOMPARE(steps.first().inserted.size(), limit);
        QVERIFY2(steps.first().inserted.capacity() <= 2 * limit, qPrintable(QString::number(steps.first().inserted.capacity())));
        QVERIFY(w.view->text().capacity() <= 2 * limit);
        for (int i = 0; i < 4; ++i)
            press(w.view, "Ctrl+V");
        QCOMPARE(w.view->text(), QString(limit, QLatin1Char('x')));
        QCOMPARE(w.view->ownUndoStack().count(), 1);
        press(w.view, "Ctrl+Z");
        QCOMPARE(show(*w.view), "|");
    }

    // However little of another program's clipboard fits, X11 hands it over
    // whole (half a second for tens of megabytes), and a held Ctrl+V kept
    // the window from answering for many seconds. A paste with no room left
    // does not ask for it, and the repeats of a held Ctrl+V paste again what
    // the press took. Each row holds Ctrl+V for five repeats, then presses
    // it once more.
    void heldPasteFetchesAtMostOncePerPress_data()
    {
        const int limit = SpecimenTextView::PasteLimit;
        const auto H = [](int n) { return QString(n, QLatin1Char('H')); };
        const QString smileys = QString::fromUtf8("\U0001F600").repeated(limit);
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("fetches");
        QTest::newRow("at the limit") << H(limit) + "|" << "abc" << H(limit) + "|" << 0;
        QTest::newRow("a selection at the limit") << H(limit - 3) + "^HHH|" << "abc" << H(limit - 3) + "abc|" << 1;
        QTest::newRow("filled by the press")
            << "|" << QString(3'000'000, QLatin1Char('x')) << QString(limit, QLatin1Char('x')) + "|" << 1;
        // One unit of room is left, which no smiley fits: each press asks, no repeat does.
        QTest::newRow("room for less than a character")
            << "H|" << smileys << "H" + smileys.left(limit - 2) + "|" << 2;
        QTest::newRow("a short clipboard") << "|" << "abc" << QString("abc").repeated(7) + "|" << 2;
    }

    void heldPasteFetchesAtMostOncePerPress()
    {
        QFETCH(QString, start);
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        QFETCH(int, fetches);
        Window w(boxFont(40));
        setMarked(w.view, start);
        auto *offered = new CountingClipboardText(clipboard);
        QGuiApplication::clipboard()->setMimeData(offered);
        holdPaste(w.view, 5);
        press(w.view, "Ctrl+V");
        QCOMPARE(show(*w.view), expected);
        QCOMPARE(offered->fetches(), fetches);
    }

    // What a held Ctrl+V took is let go when a key goes up or the focus
    // leaves: a repeat that comes without a press seen here (the press went
    // to another view, then the focus came back) reads the clipboard as it
    // is now, and never pastes the text of a paste held down long before.
    void repeatWithoutItsPressReadsTheClipboard_data()
    {
        QTest::addColumn<bool>("focusLeaves");
        QTest::newRow("the key went up here") << false;
        QTest::newRow("the focus left while the key was down") << true;
    }

    void repeatWithoutItsPressReadsTheClipboard()
    {
        QFETCH(bool, focusLeaves);
        Window w(boxFont(40));
        auto *other = new SpecimenTextView(&w.window);
        other->apply(boxFont(40));
        other->setGeometry(0, 0, 600, 40);
        other->show();
        const auto send = [](QWidget *target, QEvent::Type type, bool repeated) {
            QKeyEvent event(type, Qt::Key_V, Qt::ControlModifier, QString(), repeated);
            QCoreApplication::sendEvent(target, &event);
        };
        setMarked(w.view, "|");
        QGuiApplication::clipboard()->setText("old");
        send(w.view, QEvent::KeyPress, false);
        send(w.view, QEvent::KeyRelease, true);
        send(w.view, QEvent::KeyPress, true);
        QGuiApplication::clipboard()->setText("new");
        if (focusLeaves) {
            other->setFocus();
            QVERIFY(!w.view->hasFocus());
            send(other, QEvent::KeyRelease, false);
            send(other, QEvent::KeyPress, false);
            QCOMPARE(other->text(), "new");
            w.view->setFocus();
            QVERIFY(w.view->hasFocus());
        } else {
            send(w.view, QEvent::KeyRelease, false);
        }
        send(w.view, QEvent::KeyRelease, true);
        send(w.view, QEvent::KeyPress, true);
        QCOMPARE(show(*w.view), "oldoldnew|");
    }

    void undoGroupsEdits()
    {
        Window w(boxFont(40));
        press(w.view, "type:Ham");
        press(w.view, "type:burg"); // typing merges
        QCOMPARE(w.view->ownUndoStack().count(), 1);
        press(w.view, "Ctrl+Z");
        QCOMPARE(show(*w.view), "|");
        press(w.view, "Ctrl+Shift+Z");
        QCOMPARE(show(*w.view), "Hamburg|");

        // A caret move ends the merge: "Hamburg" then Left, "er" gives two steps.
        press(w.view, "Left");
        press(w.view, "type:er");
        QCOMPARE(show(*w.view), "Hamburer|g");
        press(w.view, "Ctrl+Z");
        QCOMPARE(show(*w.view), "Hambur|g"); // the caret where it was before the typing
        press(w.view, "Ctrl+Z");
        QCOMPARE(show(*w.view), "|");
        press(w.view, "Ctrl+Y");
        press(w.view, "Ctrl+Y");
        QCOMPARE(show(*w.view), "Hamburer|g");

        // A paste is a step of its own between typing.
        w.view->setText("");
        QGuiApplication::clipboard()->setText("bur");
        press(w.view, "type:Ham");
        press(w.view, "Ctrl+V");
        press(w.view, "type:g");
        QCOMPARE(w.view->ownUndoStack().count(), 3);
        press(w.view, "Ctrl+Z");
        QCOMPARE(show(*w.view), "Hambur|");
        press(w.view, "Ctrl+Z");
        QCOMPARE(show(*w.view), "Ham|");

        // Backspaces merge into one step; the selection comes back with undo.
        setMarked(w.view, "Ham^bu|rg");
        press(w.view, "Backspace");
        press(w.view, "Backspace");
        press(w.view, "Backspace");
        QCOMPARE(show(*w.view), "H|rg");
        press(w.view, "Ctrl+Z");
        QCOMPARE(show(*w.view), "Ham|rg");
        press(w.view, "Ctrl+Z");
        QCOMPARE(show(*w.view), "Ham^bu|rg");
        // Nothing left to undo: a further Ctrl+Z changes nothing.
        press(w.view, "Ctrl+Z");
        QCOMPARE(show(*w.view), "Ham^bu|rg");
    }

    void undoIsForgottenWhenTheViewLeavesItsWindow()
    {
        {
            Window w(boxFont(40));
            press(w.view, "type:Ham");
            QVERIFY(w.view->ownUndoStack().canUndo());
            w.window.close();
            QVERIFY(!w.view->ownUndoStack().canUndo());
        }
        {
            Window w(boxFont(40));
            press(w.view, "type:Ham");
            QWidget other;
            w.view->setParent(&other);
            QVERIFY(!w.view->ownUndoStack().canUndo());
        }
        {
            // The view's card moves into another window.
            QWidget first, second;
            auto *card = new QWidget(&first);
            auto *view = new SpecimenTextView(card);
            view->apply(boxFont(40));
            view->resize(300, 80);
            first.show();
            view->setFocus();
            press(view, "type:Ham");
            QVERIFY(view->ownUndoStack().canUndo());
            card->setParent(&second);
            card->show();
            second.show();
            QVERIFY(!view->ownUndoStack().canUndo());
        }
        {
            // Minimising is not leaving.
            Window w(boxFont(40));
            press(w.view, "type:Ham");
            w.window.showMinimized();
            QVERIFY(w.view->ownUndoStack().canUndo());
        }
    }

    void windowShortcutsWaitWhileTyping()
    {
        Window w(boxFont(40));
        int trashed = 0, bigger = 0;
        auto *trash = new QAction(&w.window);
        trash->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
        connect(trash, &QAction::triggered, this, [&] { ++trashed; });
        auto *grow = new QAction(&w.window);
        grow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal));
        connect(grow, &QAction::triggered, this, [&] { ++bigger; });
        w.window.addAction(trash);
        w.window.addAction(grow);
        QWidget *other = new QWidget(&w.window);
        other->setFocusPolicy(Qt::StrongFocus);
        other->setGeometry(0, 0, 1, 1);
        other->show();

        setMarked(w.view, "|Ham burg");
        QWindow *window = w.window.windowHandle();
        QTest::keyClick(window, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(trashed, 0);
        QCOMPARE(show(*w.view), "| burg"); // the view deleted a word instead
        // A key the view has no use for stays the window's, and types nothing.
        QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(bigger, 1);
        QCOMPARE(show(*w.view), "| burg");

        other->setFocus();
        QTest::keyClick(window, Qt::Key_Delete, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(trashed, 1);
        QCOMPARE(bigger, 2);
    }

    void focusReports()
    {
        Window w(boxFont(40), QSize(600, 200), false);
        QList<bool> reports;
        w.view->onFocusChange = [&](bool focused) { reports.append(focused); };
        QTest::mouseClick(w.view, Qt::LeftButton, {}, QPoint(10, 100));
        QCOMPARE(reports, QList<bool>{true});
        QVERIFY(w.view->isEditing());
        // Losing activation to another window is not the end of editing.
        QWidget second;
        second.show();
        second.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&second));
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QCOMPARE(reports, QList<bool>{true});
        w.view->clearFocus();
        QCOMPARE(reports, (QList<bool>{true, false}));
        QVERIFY(!w.view->isEditing());
        // Closing the window ends editing too.
        QTest::mouseClick(w.view, Qt::LeftButton, {}, QPoint(10, 100));
        w.window.close();
        QCOMPARE(reports, (QList<bool>{true, false, true, false}));
    }

    void firstBaseline_data()
    {
        QTest::addColumn<bool>("wraps");
        QTest::addColumn<double>("box");
        QTest::addColumn<double>("anchor"); // < 0: none
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("baseline");
        // 100 points: cap height 70, so the cap band is 70 above the baseline.
        QTest::newRow("one line, centred in the view") << false << 120.0 << -1.0 << 300 << 185;
        QTest::newRow("one line ignores the box") << false << 120.0 << -1.0 << 200 << 135;
        QTest::newRow("wrapping, centred in the box") << true << 120.0 << -1.0 << 300 << 95;
        QTest::newRow("wrapping, taller box") << true << 200.0 << -1.0 << 300 << 135;
        QTest::newRow("wrapping without a box") << true << 0.0 << -1.0 << 300 << 185;
        QTest::newRow("anchor wins") << true << 120.0 << 250.0 << 300 << 250;
        QTest::newRow("anchor, one line") << false << 0.0 << 80.0 << 300 << 80;
    }

    void firstBaseline()
    {
        QFETCH(bool, wraps);
        QFETCH(double, box);
        QFETCH(double, anchor);
        QFETCH(int, height);
        QFETCH(int, baseline);
        Window w(boxFont(100), QSize(400, height), false);
        w.view->setText("HI");
        w.view->setWraps(wraps);
        w.view->setFirstLineBox(box);
        w.view->setAnchorBaseline(anchor < 0 ? std::nullopt : std::optional<qreal>(anchor));
        QCOMPARE(w.view->firstBaselineY(), qreal(baseline));
        const auto [top, bottom] = inkRows(render(w.view));
        QCOMPARE(top, baseline - 70);
        QCOMPARE(bottom, baseline - 1);
    }

    void typography_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("kern");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("firstInk");
        QTest::addColumn<int>("lastInk");
        // 100 points in 400: "HH" is 120 wide, ink 5..55 in each H.
        QTest::newRow("left") << "HH" << 0.0 << int(Qt::AlignLeft) << 5 << 114;
        QTest::newRow("letter spacing") << "HH" << 20.0 << int(Qt::AlignLeft) << 5 << 134;
        QTest::newRow("right") << "HH" << 0.0 << int(Qt::AlignRight) << 285 << 394;
        QTest::newRow("centre") << "HH" << 0.0 << int(Qt::AlignHCenter) << 145 << 254;
        // One clipped line: the text runs past the right edge, nothing wraps.
        QTest::newRow("clipped") << "HHHHHHHH" << 0.0 << int(Qt::AlignLeft) << 5 << 399;
    }

    void typography()
    {
        QFETCH(QString, text);
        QFETCH(double, kern);
        QFETCH(int, alignment);
        QFETCH(int, firstInk);
        QFETCH(int, lastInk);
        Window w(boxFont(100), QSize(400, 300), false);
        w.view->setText(text);
        w.view->setKern(kern);
        w.view->setAlignment(Qt::Alignment(alignment));
        const QImage image = render(w.view);
        const auto [first, last] = inkColumns(image);
        QCOMPARE(first, firstInk);
        QCOMPARE(last, lastInk);
        QCOMPARE(inkRows(image), std::make_pair(115, 184)); // one line
    }

    void lineHeightMultiplePlacesLaterLines_data()
    {
        QTest::addColumn<double>("multiple");
        QTest::addColumn<int>("secondBaseline");
        // Box 120, first baseline 95; the pitch is 120 x the multiple.
        QTest::newRow("1") << 1.0 << 215;
        QTest::newRow("1.5") << 1.5 << 275;
        QTest::newRow("0.8") << 0.8 << 191;
    }

    void lineHeightMultiplePlacesLaterLines()
    {
        QFETCH(double, multiple);
        QFETCH(int, secondBaseline);
        Window w(boxFont(100), QSize(130, 400), false);
        w.view->setText("HH HH");
        w.view->setWraps(true);
        w.view->setFirstLineBox(120);
        w.view->setLineHeightMultiple(multiple);
        const QImage image = render(w.view);
        QCOMPARE(inkRows(image), std::make_pair(95 - 70, secondBaseline - 1));
    }

    void uncoveredCharactersAreDimmed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dimmed");
        QTest::newRow("covered") << "H" << false;
        QTest::newRow("uncovered") << "z" << true;
        // The H is covered, the combining acute is not: the cluster dims whole.
        QTest::newRow("second scalar uncovered") << QString::fromUtf8("H\u0301") << true;
    }

    void uncoveredCharactersAreDimmed()
    {
        QFETCH(QString, text);
        QFETCH(bool, dimmed);
        Window w(boxFont(100), QSize(200, 200), false);
        w.view->setInkOverride(QColor(Qt::black));
        w.view->setText(text);
        const QImage image = render(w.view);
        int strongest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
        // 0.3 of the ink; a mark's box over its base may double it in places.
        if (dimmed)
            QVERIFY2(strongest >= 75 && strongest < 140, qPrintable(QString::number(strongest)));
        else
            QCOMPARE(strongest, 255);
    }

    void inkFollowsThePaletteUnlessTinted()
    {
        Window w(boxFont(100), QSize(200, 200), false);
        w.view->setText("H");
        QPalette palette = w.view->palette();
        palette.setColor(QPalette::Text, QColor(0, 0, 255));
        w.view->setPalette(palette);
        QCOMPARE(render(w.view).pixelColor(30, 100), QColor(0, 0, 255));
        w.view->setInkOverride(QColor(255, 0, 0));
        QCOMPARE(render(w.view).pixelColor(30, 100), QColor(255, 0, 0));
    }

    void heightReportMatchesTheMetrics_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("multiple");
        for (double size : {14.0, 31.5})
            for (int width : {90, 240, 517})
                for (double multiple : {0.8, 1.0, 1.4})
                    QTest::addRow("%g pt, %d wide, x%g", size, width, multiple) << size << width << multiple;
    }

    void heightReportMatchesTheMetrics()
    {
        QFETCH(double, size);
        QFETCH(int, width);
        QFETCH(double, multiple);
        const Font font = systemFont(DejavuSerif, size);
        if (!font.isValid())
            QSKIP("DejaVu Serif is not installed");
        const QString text = QStringLiteral("Sphinx of black quartz, judge my vow. Pack my box with five dozen "
                                            "liquor jugs.");
        const qreal kern = size * 0.03;
        const qreal box = size * 1.2;
        Window w(font, QSize(width, 300), false);
        QList<qreal> reports;
        w.view->onHeightChange = [&](qreal extra) { reports.append(extra); };
        w.view->setText(text);
        w.view->setKern(kern);
        w.view->setLineHeightMultiple(multiple);
        w.view->setFirstLineBox(box);
        w.view->setWraps(true);
        QTRY_VERIFY(!reports.isEmpty());
        const qreal predicted = SpecimenMetrics::extraHeight(text, font, kern, multiple, width, box);
        QCOMPARE(reports.last(), predicted);
        QVERIFY(predicted > 0);
    }

    void crLfIsOneBreakInTheHeightReport()
    {
        // Pasted Windows text: each line end adds one line, as a line feed does.
        QList<qreal> heights;
        for (const QString &text : {QStringLiteral("H\nH\nH"), QStringLiteral("H\r\nH\r\nH")}) {
            Window w(boxFont(100), QSize(600, 400), false);
            QList<qreal> reports;
            w.view->onHeightChange = [&](qreal extra) { reports.append(extra); };
            w.view->setText(text);
            w.view->setWraps(true);
            QTRY_VERIFY(!reports.isEmpty());
            heights.append(reports.last());
        }
        QCOMPARE(heights.at(1), heights.at(0));
        QCOMPARE(heights.at(0), SpecimenMetrics::extraHeight(QStringLiteral("H\r\nH\r\nH"), boxFont(100), 0, 1, 600, 120));
    }

    void onlyANewWidthLaysOutAfresh()
    {
        Window w(boxFont(100), QSize(400, 200), false);
        w.view->setText("HIxp HIxp");
        w.view->setWraps(true);
        const auto fetched = [] { return GlyphPathCache::shared().hits() + GlyphPathCache::shared().misses(); };
        w.view->currentLayout();
        const quint64 outlines = fetched();
        w.view->resize(400, 300);
        w.view->currentLayout();
        QCOMPARE(fetched(), outlines);
        QCOMPARE(w.view->firstBaselineY(), 150.0 + 35); // the baseline still follows the height
        w.view->resize(300, 300);
        w.view->currentLayout();
        QVERIFY(fetched() > outlines);
    }

    void heightReportsOnlyRealChanges()
    {
        Window w(boxFont(100), QSize(130, 400), false);
        QList<qreal> reports;
        w.view->onHeightChange = [&](qreal extra) { reports.append(extra); };
        w.view->setFirstLineBox(120);
        w.view->setWraps(true);
        QTRY_COMPARE(reports, QList<qreal>{0});
        w.view->setFocus();
        press(w.view, "type:HH");
        QCOMPARE(reports, QList<qreal>{0});
        press(w.view, "type: HH"); // a second line
        QCOMPARE(reports, (QList<qreal>{0, 120}));
        w.view->resize(140, 400); // the same lines: nothing new
        QCOMPARE(reports, (QList<qreal>{0, 120}));
        // Wrapping off and on again reports afresh, though nothing changed.
        w.view->setWraps(false);
        w.view->setWraps(true);
        QTRY_COMPARE(reports, (QList<qreal>{0, 120, 120}));
        // Without wrapping nothing is reported.
        w.view->setWraps(false);
        press(w.view, "type: HH HH");
        QCoreApplication::processEvents();
        QCOMPARE(reports, (QList<qreal>{0, 120, 120}));
    }

    void aTallViewBuildsWhatCanBeSeen()
    {
        // A long wrapped text makes the view many screens tall in a scrolled
        // list. Only what can be seen is made (outlines are fetched for it
        // alone), what scrolls into sight is drawn, the height report is the
        // whole text's, and the caret still moves by lines out of sight.
        const Font font = boxFont(20);
        QString text;
        while (text.size() < 4000)
            text += QStringLiteral("HIxp pH ");
        SpecimenLayoutOptions options;
        options.wraps = true;
        options.width = 280;
        options.firstLineBox = 24;
        const SpecimenLayout whole = SpecimenLayout::layout(text, font, options);
        int glyphs = 0;
        for (const SpecimenLine &line : whole.lines())
            glyphs += int(line.glyphs.size());

        QScrollArea area;
        area.resize(300, 200);
        auto *view = new SpecimenTextView;
        QList<qreal> reports;
        view->onHeightChange = [&](qreal extra) { reports.append(extra); };
        view->apply(font);
        view->setFirstLineBox(24);
        view->setWraps(true);
        view->setText(text);
        view->setFixedSize(280, int(std::ceil(24 + whole.extraHeight())));
        area.setWidget(view);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&area));
        QTRY_VERIFY(!reports.isEmpty());
        QCOMPARE(reports.last(), whole.extraHeight());

        const auto fetched = [] { return GlyphPathCache::shared().hits() + GlyphPathCache::shared().misses(); };
        view->setText(text); // laid out afresh
        const quint64 before = fetched();
        QCOMPARE(view->currentLayout().lines().size(), whole.lines().size());
        QVERIFY2(fetched() - before < quint64(glyphs / 4), qPrintable(QString::number(fetched() - before)));

        // The end scrolled into sight is drawn.
        const auto inked = [&] {
            const QImage shot = area.viewport()->grab().toImage();
            int n = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    n += qGray(shot.pixel(x, y)) < 128;
            return n;
        };
        const int top = inked();
        QVERIFY(top > 0);
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        QVERIFY(inked() > top / 4);
        QVERIFY(view->currentLayout().lines().last().built);

        // Back at the top, the caret goes to the end of the text, out of
        // sight, and one line up keeps its column.
        area.verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        view->setFocus(Qt::MouseFocusReason);
        press(view, "Ctrl+End");
        QCOMPARE(view->caretPosition(), int(text.size()));
        QVERIFY(!view->currentLayout().lines().at(whole.lines().size() - 3).built);
        press(view, "Up");
        press(view, "Up");
        const int last = int(whole.lines().size()) - 1;
        QCOMPARE(view->caretPosition(), whole.xToPosition(last - 2, whole.positionToX(int(text.size()))));
        press(view, "Home");
        QCOMPARE(view->caretPosition(), whole.lines().at(last - 2).start);
        press(view, "End");
        QCOMPARE(view->caretPosition(), whole.lines().at(last - 2).clusters.last().start);
    }

    void inputMethodPreeditAndCommit()
    {
        Window w(boxFont(100), QSize(600, 200));
        setMarked(w.view, "H|H");
        QVERIFY(w.view->inputMethodQuery(Qt::ImEnabled).toBool());
        QCOMPARE(w.view->inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
        const QImage before = render(w.view);

        QInputMethodEvent compose("xp", {});
        QCoreApplication::sendEvent(w.view, &compose);
        QCOMPARE(w.view->text(), "HH");           // the preedit is not text yet
        QCOMPARE(w.view->preeditText(), "xp");
        QVERIFY(!w.view->ownUndoStack().canUndo());
        // Drawn between the Hs, underlined below the baseline (135 at 100 points).
        const QImage composing = render(w.view);
        QCOMPARE(inkColumns(composing).second, 60 + 100 + 55 - 1);
        QVERIFY(qAlpha(composing.pixel(85, 145)) > 128); // under the x
        QCOMPARE(qAlpha(composing.pixel(30, 145)), 0);   // not under the H
        QCOMPARE(qAlpha(before.pixel(85, 145)), 0);
        QCOMPARE(w.view->inputMethodQuery(Qt::ImCursorRectangle).toRectF().center().x(), 160.0);

        QInputMethodEvent commit;
        commit.setCommitString("I");
        QCoreApplication::sendEvent(w.view, &commit);
        QCOMPARE(show(*w.view), "HI|H");
        QCOMPARE(w.view->preeditText(), QString());
        press(w.view, "Ctrl+Z");
        QCOMPARE(show(*w.view), "H|H");
    }

    void variableFaceDrawnWithItsAxesAndFeatures()
    {
        const QList<FontDescriptor> faces = FontFile::read(InterVariable).descriptors();
        if (faces.isEmpty())
            QSKIP("Inter (variable) is not installed");
        const quint32 wght = FontTag::fromString(u"wght");
        const Font probe = Font::open(faces.first(), 60);
        int zeroType = -1, zeroSelector = -1;
        for (const FeatureType &t : probe.featureTable())
            for (const FeatureSelector &s : t.selectors)
                if (s.openTypeTag == QLatin1String("zero") && !s.isDefault && zeroSelector < 0) {
                    zeroType = t.identifier;
                    zeroSelector = s.identifier;
                }
        QVERIFY(zeroSelector >= 0);

        const QString text = QStringLiteral("H0n");
        auto draw = [&](const Font &font) {
            Window w(font, QSize(300, 120), false);
            w.view->setInkOverride(QColor(Qt::black));
            w.view->setText(text);
            return render(w.view);
        };
        // What the shared painter draws for the same font and box.
        auto expected = [&](const Font &font) {
            QImage image(300, 120, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            SpecimenLayoutOptions options;
            options.width = 300;
            const SpecimenLayout layout = SpecimenLayout::layout(text, font, options);
            SpecimenPainter::paint(painter, layout, QPointF(0, 60 + layout.capHeight() / 2 - layout.firstBaseline()),
                                   Qt::black);
            return image;
        };
        const Font thin = Font::open(faces.first(), 60, {{wght, 100}});
        const Font black = Font::open(faces.first(), 60, {{wght, 900}});
        const Font slashed = Font::open(faces.first(), 60, {{wght, 900}}, {{zeroType, {zeroSelector}}});
        const QImage thinImage = draw(thin);
        const QImage blackImage = draw(black);
        const QImage slashedImage = draw(slashed);
        QCOMPARE(thinImage, expected(thin));
        QCOMPARE(blackImage, expected(black));
        QCOMPARE(slashedImage, expected(slashed));
        QVERIFY(inkSum(blackImage) > inkSum(thinImage) * 2);
        QVERIFY(slashedImage != blackImage); // the zero carries its slash
    }

    void writesImagesToLookAt()
    {
        const QString dir = TestSupport::outputDir("specimen-view");
        const Font serif = systemFont(DejavuSerif, 36);
        const Font box = boxFont(48);
        QVERIFY(box.isValid());
        const Font font = serif.isValid() ? serif : box;
        QImage image;

        {   // Caret and selection, on an opaque ground as the card has.
            Window w(font, QSize(520, 90));
            w.view->setText("Hamburgefonstiv");
            w.view->setSelection(3, 8);
            QWidget *ground = &w.window;
            ground->setAutoFillBackground(true);
            image = w.window.grab().toImage();
            QVERIFY(image.save(dir + "/selection.png"));
            w.view->setCaretPosition(3);
            QVERIFY(w.window.grab().toImage().save(dir + "/caret.png"));
        }
        {   // A wrapped paragraph, letter spaced, with line height 1.3.
            Window w(font, QSize(420, 330), false);
            w.window.setAutoFillBackground(true);
            w.view->setWraps(true);
            w.view->setFirstLineBox(36 * 1.2);
            w.view->setKern(1.5);
            w.view->setLineHeightMultiple(1.3);
            w.view->setText("Sphinx of black quartz, judge my vow. The five boxing wizards jump quickly.");
            QVERIFY(w.window.grab().toImage().save(dir + "/wrapped.png"));
        }
        {   // "z" is not in the box face: drawn dimmed, never from another font.
            Window w(box, QSize(360, 90), false);
            w.window.setAutoFillBackground(true);
            w.view->setText("HxzpI");
            QVERIFY(w.window.grab().toImage().save(dir + "/dimmed.png"));
        }
        qInfo("images of the view in %s", qPrintable(dir));
    }
};

QTEST_MAIN(TestSpecimenTextView)
#include "TestSpecimenTextView.moc"
