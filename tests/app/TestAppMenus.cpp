// The menus, driven through their real shortcuts and items: what each
// command changes, the checkmarks following the state, the size steps, and
// the Edit items reaching the focused widget.
#include "AppViewTesting.h"
#include "app/AppMenus.h"
#include "app/ViewCommands.h"
#include "platform/UserDefaults.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace {

using Layout = PreviewSettings::DemoLayout;

// A main window with the application's menus over fresh state.
struct Fixture
{
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    ViewOptions options{*defaults};
    PreviewSettings preview{*defaults};
    QMainWindow window;
    QLineEdit *field = new QLineEdit;
    int preferences = 0;
    int about = 0;
    int updateChecks = 0;

    Fixture()
    {
        window.setCentralWidget(field);
        new AppMenus(window.menuBar(), options, preview,
                     {[this] { ++preferences; }, [this] { ++about; }, [this] { ++updateChecks; }});
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // The item at `path` ("View/Sample/Pangram"); null when there is none.
    QAction *action(const QString &path) const
    {
        QStringList parts = path.split(u'/');
        QList<QAction *> actions = window.menuBar()->actions();
        QAction *found = nullptr;
        for (const QString &part : parts) {
            found = nullptr;
            for (QAction *candidate : actions) {
                if (candidate->text().remove(u'&') == part)
                    found = candidate;
            }
            if (!found)
                return nullptr;
            if (found->menu())
                actions = found->menu()->actions();
        }
        return found;
    }

    // What the commands can change, as "key=value" texts.
    QMap<QString, QString> state() const
    {
        return {
            {u"layout"_qs, preview.demoLayout() == Layout::columns ? u"grid"_qs : u"rows"_qs},
            {u"sample"_qs, RawValues::rawValue(preview.sample())},
            {u"wraps"_qs, QString::number(preview.wrapsSample())},
            {u"size"_qs, QString::number(preview.size())},
            {u"lineHeight"_qs, QString::number(preview.lineHeight())},
            {u"custom"_qs, preview.customText()},
            {u"filters"_qs, QString::number(options.showsFilterBar())},
            {u"statusBar"_qs, QString::number(options.showsStatusBar())},
            {u"addFolder"_qs, QString::number(options.addFolderRequests())},
            {u"feedback"_qs, QString::number(options.feedbackRequests())},
            {u"changelog"_qs, QString::number(options.changelogRequests())},
            {u"preferences"_qs, QString::number(preferences)},
            {u"about"_qs, QString::number(about)},
            {u"updateChecks"_qs, QString::number(updateChecks)},
        };
    }
};

// The entries of `after` that differ from `before`, sorted, space-separated.
QString changes(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    QStringList out;
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (before.value(it.key()) != it.value())
            out.append(it.key() + u'=' + it.value());
    }
    return out.join(u' ');
}

// The items of a menu, "|" for a divider, "▸" after a submenu.
QString items(QMenu *menu)
{
    QStringList out;
    for (QAction *action : menu->actions())
        out.append(action->isSeparator() ? u"|"_qs : action->text() + (action->menu() ? u" ▸"_qs : QString()));
    return out.join(u", "_qs);
}

} // namespace

class TestAppMenus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppViewTesting::useApplicationLook(); }

    void menusInOrder()
    {
        Fixture f;
        QStringList titles;
        for (QAction *menu : f.window.menuBar()->actions())
            titles.append(menu->text());
        QCOMPARE(titles, (QStringList{u"&File"_qs, u"&Edit"_qs, u"&View"_qs, u"&Help"_qs}));
        QCOMPARE(items(f.action(u"File"_qs)->menu()), u"Add Folder…, |, Quit"_qs);
        QCOMPARE(items(f.action(u"Edit"_qs)->menu()),
                 u"Undo, Redo, |, Cut, Copy, Paste, Select All, |, Preferences…"_qs);
        QCOMPARE(items(f.action(u"View"_qs)->menu()),
                 u"as Rows, as Grid, |, Sample ▸, Wrap Lines, |, Bigger, Smaller, Default Size, Reset View, |, "
                 "Filters, Status Bar"_qs);
        QCOMPARE(items(f.action(u"View/Sample"_qs)->menu()),
                 u"Family name, Alphabet, Pangram, Numerals, Paragraph, Brands, Glyphs"_qs);
        QCOMPARE(items(f.action(u"Help"_qs)->menu()),
                 u"Send Feedback…, |, What's New…, Check for Updates…, |, About Fontlark"_qs);
        for (QAction *menu : f.window.menuBar()->actions()) {
            for (QAction *action : menu->menu()->actions()) {
                QVERIFY(action->icon().isNull());
                QVERIFY(action->isEnabled());
            }
        }
    }

    // Every command with a key: its item, whether it carries a checkmark,
    // and what pressing its key changes. Each row starts at size 100 with a
    // custom text, so the size and reset commands show.
    void commands_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<QString>("changed");

        auto row = [](const char *path, QKeySequence key, bool checkable, const char *changed) {
            QTest::newRow(path) << QString::fromUtf8(path) << key << checkable << QString::fromUtf8(changed);
        };
        row("File/Add Folder…", QKeySequence(u"Ctrl+O"_qs), false, "addFolder=1");
        row("Edit/Preferences…", QKeySequence(u"Ctrl+,"_qs), false, "preferences=1");
        row("View/as Rows", QKeySequence(u"Ctrl+1"_qs), true, "");
        row("View/as Grid", QKeySequence(u"Ctrl+2"_qs), true, "layout=grid");
        row("View/Sample/Family name", QKeySequence(u"Ctrl+Alt+1"_qs), false, "size=48");
        row("View/Sample/Alphabet", QKeySequence(u"Ctrl+Alt+2"_qs), false, "sample=alphabet size=48");
        row("View/Sample/Pangram", QKeySequence(u"Ctrl+Alt+3"_qs), false, "sample=pangram size=48");
        row("View/Sample/Numerals", QKeySequence(u"Ctrl+Alt+4"_qs), false, "sample=numerals size=48");
        row("View/Sample/Paragraph", QKeySequence(u"Ctrl+Alt+5"_qs), false,
            "lineHeight=1.2 sample=paragraph size=16 wraps=1");
        row("View/Sample/Brands", QKeySequence(u"Ctrl+Alt+6"_qs), false, "sample=brands size=48 wraps=1");
        row("View/Sample/Glyphs", QKeySequence(u"Ctrl+Alt+7"_qs), false,
            "lineHeight=1.4 sample=icons size=32 wraps=1");
        row("View/Wrap Lines", QKeySequence(u"Ctrl+Alt+W"_qs), true, "wraps=1");
        row("View/Bigger", QKeySequence(u"Ctrl++"_qs), false, "size=125");
        row("View/Smaller", QKeySequence(u"Ctrl+-"_qs), false, "size=80");
        row("View/Default Size", QKeySequence(u"Ctrl+0"_qs), false, "size=48");
        row("View/Reset View", QKeySequence(u"Ctrl+Shift+0"_qs), false, "custom= size=48");
        row("View/Filters", QKeySequence(u"Ctrl+Shift+F"_qs), true, "filters=0");
        row("View/Status Bar", QKeySequence(u"Ctrl+/"_qs), true, "statusBar=0");
        row("Help/Send Feedback…", QKeySequence(u"Ctrl+Alt+F"_qs), false, "feedback=1");
    }

    void commands()
    {
        QFETCH(QString, path);
        QFETCH(QKeySequence, key);
        QFETCH(bool, checkable);
        QFETCH(QString, changed);

        Fixture f;
        f.preview.setSize(100);
        f.preview.setCustomText(u"hello"_qs);
        QAction *action = f.action(path);
        QVERIFY(action);
        QCOMPARE(action->shortcut(), key);
        QCOMPARE(action->isCheckable(), checkable);

        const auto before = f.state();
        const QKeyCombination combination = key[0];
        QTest::keyClick(&f.window, combination.key(), combination.keyboardModifiers());
        QCOMPARE(changes(before, f.state()), changed);
    }

    // The items without a key.
    void plainItems_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("changed");
        QTest::newRow("What's New") << u"Help/What's New…"_qs << u"changelog=1"_qs;
        QTest::newRow("Check for Updates") << u"Help/Check for Updates…"_qs << u"updateChecks=1"_qs;
        QTest::newRow("About") << u"Help/About Fontlark"_qs << u"about=1"_qs;
    }

    void plainItems()
    {
        QFETCH(QString, path);
        QFETCH(QString, changed);
        Fixture f;
        QAction *action = f.action(path);
        QVERIFY(action->shortcut().isEmpty());
        const auto before = f.state();
        action->trigger();
        QCOMPARE(changes(before, f.state()), changed);
        // Every use is a new request.
        action->trigger();
        QVERIFY(changes(before, f.state()).endsWith(u'2'));
    }

    void sizeSteps_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QList<double>>("sizes");
        QTest::newRow("bigger from 48") << 48.0 << Qt::Key_Plus << QList<double>{60, 75, 94, 118, 148, 185, 200, 200};
        QTest::newRow("smaller from 48") << 48.0 << Qt::Key_Minus << QList<double>{38, 30, 24, 19, 15, 12, 10, 10};
        QTest::newRow("bigger from 10") << 10.0 << Qt::Key_Plus << QList<double>{13};
        QTest::newRow("smaller from 12") << 12.0 << Qt::Key_Minus << QList<double>{10};
        QTest::newRow("smaller from 11") << 11.0 << Qt::Key_Minus << QList<double>{10};
        QTest::newRow("fraction made whole") << 47.3 << Qt::Key_Plus << QList<double>{59};
    }

    void sizeSteps()
    {
        QFETCH(double, start);
        QFETCH(Qt::Key, key);
        QFETCH(QList<double>, sizes);
        Fixture f;
        f.preview.setSize(start);
        QList<double> seen;
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            QTest::keyClick(&f.window, key, Qt::ControlModifier);
            seen.append(f.preview.size());
        }
        QCOMPARE(seen, sizes);
    }

    // Checkmarks follow the state, whoever changes it; choosing the checked
    // layout keeps its checkmark; samples never carry one.
    void checkmarksFollowTheState()
    {
        Fixture f;
        QAction *rows = f.action(u"View/as Rows"_qs);
        QAction *grid = f.action(u"View/as Grid"_qs);
        QVERIFY(rows->isChecked() && !grid->isChecked());
        rows->trigger();
        QVERIFY(rows->isChecked() && !grid->isChecked());
        QCOMPARE(f.preview.demoLayout(), Layout::line);

        f.preview.setDemoLayout(Layout::columns);
        QVERIFY(!rows->isChecked() && grid->isChecked());
        f.preview.setWrapsSample(true);
        QVERIFY(f.action(u"View/Wrap Lines"_qs)->isChecked());
        f.options.setShowsFilterBar(false);
        QVERIFY(!f.action(u"View/Filters"_qs)->isChecked());
        f.options.setShowsStatusBar(false);
        QVERIFY(!f.action(u"View/Status Bar"_qs)->isChecked());
        f.action(u"View/Status Bar"_qs)->trigger();
        QVERIFY(f.options.showsStatusBar());

        f.preview.choose(PreviewSettings::Sample::pangram);
        for (QAction *sample : f.action(u"View/Sample"_qs)->menu()->actions())
            QVERIFY(!sample->isCheckable() && !sample->isChecked());
    }

    void editItemsReachTheFocusedWidget()
    {
        Fixture f;
        f.field->setText(u"abc"_qs);
        f.field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), f.field);
        f.action(u"Edit/Select All"_qs)->trigger();
        QCOMPARE(f.field->selectedText(), u"abc"_qs);
        f.action(u"Edit/Cut"_qs)->trigger();
        QCOMPARE(f.field->text(), QString());
        f.action(u"Edit/Undo"_qs)->trigger();
        QCOMPARE(f.field->text(), u"abc"_qs);
        f.action(u"Edit/Redo"_qs)->trigger();
        QCOMPARE(f.field->text(), QString());
        f.action(u"Edit/Paste"_qs)->trigger();
        f.action(u"Edit/Paste"_qs)->trigger();
        QCOMPARE(f.field->text(), u"abcabc"_qs);

        // A focused widget without such slots is left alone.
        f.field->clearFocus();
        f.window.menuBar()->setFocus();
        f.action(u"Edit/Copy"_qs)->trigger();
    }

    // Selectable text of every kind, "Hello world" with "world" selected:
    // Ctrl+C and Copy put the selection on the clipboard, Select All takes
    // the whole text, Cut removes only what can be edited. A label has no
    // slots for these; the menu's shortcut takes Ctrl+C before it.
    void copyFromSelectableText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("editable");
        QTest::newRow("label") << u"label"_qs << false;
        QTest::newRow("rich-text label") << u"rich label"_qs << false;
        QTest::newRow("read-only text view") << u"text view"_qs << false;
        QTest::newRow("field") << u"field"_qs << true;
    }

    void copyFromSelectableText()
    {
        QFETCH(QString, kind);
        QFETCH(bool, editable);
        Fixture f;
        QWidget *target = nullptr;
        std::function<QString()> text;
        if (kind.endsWith(u"label")) {
            auto *label = new QLabel(kind == u"label" ? u"Hello world"_qs : u"<b>Hello</b> world"_qs, &f.window);
            label->setTextFormat(kind == u"label" ? Qt::PlainText : Qt::RichText);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            label->setSelection(6, 5);
            target = label;
            text = [label] { return label->text(); };
        } else if (kind == u"text view") {
            auto *view = new QTextEdit(&f.window);
            view->setReadOnly(true);
            view->setPlainText(u"Hello world"_qs);
            QTextCursor cursor = view->textCursor();
            cursor.setPosition(6);
            cursor.setPosition(11, QTextCursor::KeepAnchor);
            view->setTextCursor(cursor);
            target = view;
            text = [view] { return view->toPlainText(); };
        } else {
            auto *field = new QLineEdit(u"Hello world"_qs, &f.window);
            field->setSelection(6, 5);
            target = field;
            text = [field] { return field->text(); };
        }
        target->setGeometry(10, 40, 200, 60);
        target->show();
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        const QString before = text();
        QClipboard *clipboard = QGuiApplication::clipboard();

        clipboard->setText(u"earlier"_qs);
        QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), u"world"_qs);

        clipboard->setText(u"earlier"_qs);
        f.action(u"Edit/Copy"_qs)->trigger();
        QCOMPARE(clipboard->text(), u"world"_qs);

        f.action(u"Edit/Select All"_qs)->trigger();
        f.action(u"Edit/Copy"_qs)->trigger();
        QCOMPARE(clipboard->text(), u"Hello world"_qs);

        clipboard->setText(u"earlier"_qs);
        f.action(u"Edit/Cut"_qs)->trigger();
        QCOMPARE(clipboard->text(), editable ? u"Hello world"_qs : u"earlier"_qs);
        QCOMPARE(text(), editable ? QString() : before);
    }

    // Text that cannot be changed offers only Copy and Select All; the
    // items come back when the focus moves on to text that can.
    void changesOfferedOnlyWhereTextCanChange_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("changeable");
        QTest::newRow("selectable label") << u"label"_qs << false;
        QTest::newRow("read-only text view") << u"read-only view"_qs << false;
        QTest::newRow("read-only field") << u"read-only field"_qs << false;
        QTest::newRow("text view") << u"view"_qs << true;
        QTest::newRow("field") << u"field"_qs << true;
    }

    void changesOfferedOnlyWhereTextCanChange()
    {
        QFETCH(QString, kind);
        QFETCH(bool, changeable);
        Fixture f;
        QWidget *target = nullptr;
        if (kind == u"label") {
            auto *label = new QLabel(u"Hello world"_qs, &f.window);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            target = label;
        } else if (kind.endsWith(u"view")) {
            auto *view = new QTextEdit(u"Hello world"_qs, &f.window);
            view->setReadOnly(kind.startsWith(u"read-only"));
            target = view;
        } else {
            auto *field = new QLineEdit(u"Hello world"_qs, &f.window);
            field->setReadOnly(kind.startsWith(u"read-only"));
            target = field;
        }
        target->setGeometry(10, 40, 200, 60);
        target->show();
        const QStringList changing{u"Undo"_qs, u"Redo"_qs, u"Cut"_qs, u"Paste"_qs};
        const auto enabled = [&f](const QStringList &names) {
            QStringList out;
            for (const QString &name : names)
                if (f.action(u"Edit/"_qs + name)->isEnabled())
                    out.append(name);
            return out;
        };
        QCOMPARE(enabled(changing), changing); // the fixture's field has the focus

        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QCOMPARE(enabled(changing), changeable ? changing : QStringList());
        QCOMPARE(enabled({u"Copy"_qs, u"Select All"_qs}), (QStringList{u"Copy"_qs, u"Select All"_qs}));

        f.field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), f.field);
        QCOMPARE(enabled(changing), changing);
    }

    // A view set read-only while it has the focus: the menu looks again as it opens.
    void menuOpensOnTheCurrentState()
    {
        Fixture f;
        auto *view = new QTextEdit(u"Hello"_qs, &f.window);
        view->setGeometry(10, 40, 200, 60);
        view->show();
        view->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), view);
        QVERIFY(f.action(u"Edit/Paste"_qs)->isEnabled());
        view->setReadOnly(true);
        QMenu *edit = f.action(u"Edit"_qs)->menu();
        edit->popup(f.window.mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(edit));
        QVERIFY(!f.action(u"Edit/Paste"_qs)->isEnabled());
        QVERIFY(f.action(u"Edit/Copy"_qs)->isEnabled());
        edit->hide();
    }

    // The menu bar takes the focus for the keyboard (Alt+E) and may let it
    // go to nothing: the items are still offered for, and act on, the text
    // that had it before. Judged on the bar, every item was offered.
    void itemsFollowTheTextBeforeTheMenuBar_issue47()
    {
        Fixture f;
        auto *label = new QLabel(u"Hello world"_qs, &f.window);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setGeometry(10, 40, 200, 60);
        label->show();
        label->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), label);
        QMenuBar *bar = f.window.menuBar();
        bar->setFocus(Qt::MenuBarFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), bar);
        QVERIFY(!f.action(u"Edit/Paste"_qs)->isEnabled());
        bar->clearFocus();
        QCOMPARE(QApplication::focusWidget(), nullptr);
        QVERIFY(!f.action(u"Edit/Paste"_qs)->isEnabled());
        f.action(u"Edit/Select All"_qs)->trigger();
        QCOMPARE(label->selectedText(), u"Hello world"_qs);

        // Text that gave the focus up itself is no longer acted on.
        f.field->setText(u"field"_qs);
        f.field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), f.field);
        f.field->clearFocus();
        QCOMPARE(QApplication::focusWidget(), nullptr);
        QVERIFY(f.action(u"Edit/Paste"_qs)->isEnabled());
        f.action(u"Edit/Select All"_qs)->trigger();
        QVERIFY(!f.field->hasSelectedText());
    }

    void writesImagesToLookAt()
    {
        Fixture f;
        f.preview.setDemoLayout(Layout::columns);
        for (const QString &name : {u"View"_qs, u"Help"_qs}) {
            QMenu *menu = f.action(name)->menu();
            AppViewTesting::saveLightAndDark(&f.window, u"menu-"_qs + name.toLower(), [&] {
                menu->popup(f.window.mapToGlobal(QPoint(0, 0)));
                [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(menu);
                return menu;
            });
            menu->hide();
        }
    }
};

QTEST_MAIN(TestAppMenus)
#include "TestAppMenus.moc"
