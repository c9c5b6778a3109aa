// The specimen field between an owner and its live text view: the view set up
// from a description, later descriptions applied only where they differ (the
// text never replaced under the user's hands), pasted line breaks dropped
// from one-line fields, Return, Escape and the completion key ending editing,
// the passive comparison field letting clicks through, and callbacks always
// reaching the owner's latest closures.
#include "SpecimenViewTesting.h"

#include "specimen/SpecimenField.h"
#include "specimen/SpecimenMetrics.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>

using namespace SpecimenViewTesting;

namespace {

// What an editable specimen keeps: the text the field is bound to, and what
// its callbacks told it.
struct Owner {
    QString text;
    QList<bool> focus;
    QStringList changes;
    QList<qreal> heights;
    Font font = boxFont(40);
    bool wraps = false;

    SpecimenField field()
    {
        SpecimenField f;
        f.text.get = [this] { return text; };
        f.text.set = [this](const QString &t) { text = t; };
        f.font = font;
        f.wraps = wraps;
        f.firstLineBox = font.size() * 1.2;
        f.onFocusChange = [this](bool focused) { focus.append(focused); };
        f.onTextChange = [this](const QString &t) { changes.append(t); };
        f.onHeightChange = [this](qreal extra) { heights.append(extra); };
        return f;
    }
};

// A window that counts the mouse presses that reach it.
class ClickCounter : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

struct Shown {
    QWidget *window;
    SpecimenTextView *view;
    Shown(QWidget *window, SpecimenTextView *view, QSize size = QSize(400, 120))
        : window(window), view(view)
    {
        window->resize(size);
        view->setGeometry(QRect(QPoint(), size));
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
};

} // namespace

class TestSpecimenField : public QObject
{
    Q_OBJECT

private slots:
    void makeSetsTheViewUp()
    {
        Owner owner;
        owner.text = "HIx";
        SpecimenField field = owner.field();
        field.alignment = Qt::AlignRight;
        field.kern = 2.5;
        field.lineHeightMultiple = 1.3;
        field.wraps = true;
        field.tint = QColor(Qt::red);
        field.anchorBaseline = 33;
        QWidget window;
        SpecimenTextView *view = field.make(&window);
        QCOMPARE(view->text(), "HIx");
        QCOMPARE(view->font().cacheKey(), owner.font.cacheKey());
        QCOMPARE(view->alignment(), Qt::AlignRight);
        QCOMPARE(view->kern(), 2.5);
        QCOMPARE(view->lineHeightMultiple(), 1.3);
        QVERIFY(view->wraps());
        QCOMPARE(view->firstLineBox(), 48.0);
        QCOMPARE(view->inkOverride(), std::optional<QColor>(Qt::red));
        QCOMPARE(view->anchorBaseline(), std::optional<qreal>(33));
        QVERIFY(view->isEditable() && view->isSelectable() && view->allowsUndo());
        QVERIFY(SpecimenField::Coordinator::of(view));
        QVERIFY(view->coverage().contains(U'H') && !view->coverage().contains(U'a'));
        QCOMPARE(SpecimenField::sizeThatFits(300, std::nullopt), QSizeF(300, 10));
    }

    void updateTouchesOnlyWhatChanged()
    {
        Owner owner;
        QWidget window;
        SpecimenTextView *view = owner.field().make(&window);
        Shown shown(&window, view);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 60));
        press(view, "type:HIx");
        QCOMPARE(owner.text, "HIx");
        press(view, "Left");

        // The same description again: the caret and the undo history stay.
        owner.field().update(view);
        QCOMPARE(show(*view), "HI|x");
        QVERIFY(view->ownUndoStack().canUndo());

        // A new text from the owner while the user edits does not replace theirs...
        owner.text = "pp";
        owner.field().update(view);
        QCOMPARE(show(*view), "HI|x");
        // ...but it does once editing has ended.
        view->clearFocus();
        owner.field().update(view);
        QCOMPARE(view->text(), "pp");

        // A new font, alignment and spacing are applied.
        owner.font = boxFont(60);
        SpecimenField f = owner.field();
        f.alignment = Qt::AlignHCenter;
        f.kern = 4;
        f.update(view);
        QCOMPARE(view->font().cacheKey(), owner.font.cacheKey());
        QCOMPARE(view->alignment(), Qt::AlignHCenter);
        QCOMPARE(view->kern(), 4.0);
    }

    void updateReportsTheHeightWhenTypographyChanges()
    {
        Owner owner;
        owner.font = boxFont(100);
        owner.wraps = true;
        owner.text = "HH HH";
        QWidget window;
        SpecimenTextView *view = owner.field().make(&window);
        Shown shown(&window, view, QSize(130, 400));
        QTRY_COMPARE(owner.heights, QList<qreal>{120});
        SpecimenField f = owner.field();
        f.lineHeightMultiple = 1.5;
        f.update(view);
        QCOMPARE(owner.heights, (QList<qreal>{120, 180}));
        QCOMPARE(owner.heights.last(), SpecimenMetrics::extraHeight("HH HH", owner.font, 0, 1.5, 130, 120));
        // Turning wrapping off reports nothing; on again reports afresh.
        f.wraps = false;
        f.update(view);
        f.wraps = true;
        f.update(view);
        QTRY_COMPARE(owner.heights, (QList<qreal>{120, 180, 180}));
    }

    void lineBreaksLeaveOneLineFields_data()
    {
        QTest::addColumn<bool>("wraps");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("line feed") << false << "ab\ncd" << "abcd";
        QTest::newRow("CR LF as one") << false << "ab\r\ncd" << "abcd";
        QTest::newRow("every kind") << false << QString::fromUtf8("a\rb\u000bc\u000cd\u0085e\u2028f\u2029g")
                                    << "abcdefg";
        QTest::newRow("only breaks") << false << "\n\n" << "";
        // Cut to the paste's limit (whole lines of four characters) before the breaks go.
        QTest::newRow("thousands of lines") << false << QString("xp\r\n").repeated(5000)
                                            << QString("xp").repeated(SpecimenTextView::PasteLimit / 4);
        QTest::newRow("wrapping keeps them") << true << "ab\ncd" << "ab\ncd";
    }

    void lineBreaksLeaveOneLineFields()
    {
        QFETCH(bool, wraps);
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        Owner owner;
        owner.wraps = wraps;
        owner.text = "HI";
        QWidget window;
        SpecimenTextView *view = owner.field().make(&window);
        Shown shown(&window, view);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(390, 60)); // "HI|"
        QGuiApplication::clipboard()->setText(pasted);
        press(view, "Ctrl+V");
        QCOMPARE(show(*view), "HI" + expected + "|");
        QCOMPARE(owner.text, "HI" + expected);
        QCOMPARE(owner.changes, QStringList{"HI" + expected});
        // The paste and the removal are one step.
        press(view, "Ctrl+Z");
        QCOMPARE(show(*view), "HI|");
        QCOMPARE(owner.text, "HI");
    }

    void undoAfterWrappingWasTurnedOffKeepsTheTextWhole()
    {
        // A break pasted while the field wrapped comes back with an undo after
        // wrapping was turned off; the one-line field removes it again, and
        // later undo and redo steps must not cut into the text.
        Owner owner;
        owner.wraps = true;
        owner.text = "HI";
        QWidget window;
        SpecimenTextView *view = owner.field().make(&window);
        Shown shown(&window, view);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(390, 60)); // "HI|"
        QGuiApplication::clipboard()->setText("x\np");
        press(view, "Ctrl+V");
        press(view, "type:H");
        QCOMPARE(view->text(), "HIx\npH");
        owner.wraps = false;
        owner.field().update(view);
        press(view, "type:I");
        QCOMPARE(view->text(), "HIxpHI");
        for (const QString &key : {"Ctrl+Z", "Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+Shift+Z", "Ctrl+Z"}) {
            press(view, key);
            const QString text = view->text();
            QVERIFY2(!text.contains(QLatin1Char('\n')), qPrintable(key + " " + text));
            QVERIFY2(QStringList({"HI", "HIxp", "HIxpHI"}).contains(text), qPrintable(key + " " + text));
            QCOMPARE(owner.text, text);
        }
    }

    void commandsEndEditingWithoutInserting_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("wraps");
        for (bool wraps : {false, true}) {
            const char *w = wraps ? "wrapping" : "one line";
            QTest::addRow("Return, %s", w) << "Return" << wraps;
            QTest::addRow("Enter, %s", w) << "Enter" << wraps;
            QTest::addRow("Escape, %s", w) << "Escape" << wraps;
            QTest::addRow("completion Alt+Escape, %s", w) << "Alt+Escape" << wraps;
            QTest::addRow("completion F5, %s", w) << "F5" << wraps;
        }
    }

    void commandsEndEditingWithoutInserting()
    {
        QFETCH(QString, key);
        QFETCH(bool, wraps);
        Owner owner;
        owner.wraps = wraps;
        owner.text = "HI";
        QWidget window;
        SpecimenTextView *view = owner.field().make(&window);
        Shown shown(&window, view);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 60));
        QCOMPARE(owner.focus, QList<bool>{true});
        press(view, key);
        QCOMPARE(view->text(), "HI");
        QVERIFY(owner.changes.isEmpty());
        QVERIFY(!view->hasFocus());
        QCOMPARE(owner.focus, (QList<bool>{true, false}));
    }

    void passiveFieldLetsClicksThrough()
    {
        Owner owner;
        owner.text = "HI";
        SpecimenField f = owner.field();
        f.isPassive = true;
        f.tint = QColor(255, 0, 0);
        ClickCounter window;
        SpecimenTextView *view = f.make(&window);
        Shown shown(&window, view, QSize(400, 120));
        QVERIFY(!view->allowsUndo());

        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(20, 60));
        QCOMPARE(window.presses, 1);
        QVERIFY(!view->hasFocus());
        QVERIFY(owner.focus.isEmpty());
        // Neither keys nor the input method change it, nor start editing.
        view->setFocus();
        QVERIFY(!view->isEditing());
        press(view, "type:x");
        press(view, "Ctrl+A");
        QInputMethodEvent commit;
        commit.setCommitString("p");
        QCoreApplication::sendEvent(view, &commit);
        QCOMPARE(show(*view), "HI|");
        QVERIFY(!view->inputMethodQuery(Qt::ImEnabled).toBool());
        QVERIFY(!view->ownUndoStack().canUndo());
        QVERIFY(owner.focus.isEmpty());

        // The tint is its ink, and a new tint shows at once.
        QCOMPARE(render(view).pixelColor(12, 50), QColor(255, 0, 0));
        f.tint = QColor(0, 0, 255);
        f.update(view);
        QCOMPARE(render(view).pixelColor(12, 50), QColor(0, 0, 255));
    }

    void callbacksReachTheLatestDescription()
    {
        Owner first, second; // both outlive the window, which reports to the latest
        QWidget window;
        SpecimenTextView *view = first.field().make(&window);
        Shown shown(&window, view);
        second.field().update(view);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 60));
        press(view, "type:H");
        QVERIFY(first.focus.isEmpty() && first.changes.isEmpty() && first.text.isEmpty());
        QCOMPARE(second.focus, QList<bool>{true});
        QCOMPARE(second.changes, QStringList{"H"});
        QCOMPARE(second.text, "H");
    }

    void ownerRebuildingInsideACallbackIsSafe()
    {
        // The owner answers every change by rebuilding the description, which
        // replaces the closures that are running.
        Owner owner;
        QWidget window;
        SpecimenTextView *view = nullptr;
        SpecimenField f = owner.field();
        int rebuilt = 0;
        f.onTextChange = [&](const QString &t) {
            owner.changes.append(t);
            SpecimenField again = owner.field();
            again.onTextChange = [&](const QString &u) { owner.changes.append("again " + u); };
            again.update(view);
            ++rebuilt;
        };
        view = f.make(&window);
        Shown shown(&window, view);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 60));
        press(view, "type:H");
        press(view, "type:I");
        QCOMPARE(rebuilt, 1);
        QCOMPARE(owner.changes, (QStringList{"H", "again HI"}));
    }

    void dismantleForgetsTheHistory()
    {
        Owner owner;
        QWidget window;
        SpecimenTextView *view = owner.field().make(&window);
        Shown shown(&window, view);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 60));
        press(view, "type:HI");
        QVERIFY(view->ownUndoStack().canUndo());
        SpecimenField::dismantle(view);
        QVERIFY(!view->ownUndoStack().canUndo());
    }
};

QTEST_MAIN(TestSpecimenField)
#include "TestSpecimenField.moc"
