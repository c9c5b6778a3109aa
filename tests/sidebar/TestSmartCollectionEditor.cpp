// The smart-collection editor with its keys and buttons: Save and Return,
// Cancel and Escape, rules added, removed and switched between fields, and
// the main window's use of it (a new collection added and selected, Cancel
// leaving the library as it was).
#include "SidebarFixture.h"

#include "mainwindow/ContentRules.h"
#include "sidebar/RuleRow.h"
#include "sidebar/SmartCollectionEditor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>

using Rule = SmartCollection::Rule;

namespace {

struct Opened
{
    std::unique_ptr<SmartCollectionEditor> editor;
    QList<SmartCollection> saved;
};

std::unique_ptr<Opened> openEditor(const SmartCollection &collection)
{
    auto opened = std::make_unique<Opened>();
    Opened *o = opened.get();
    opened->editor = std::make_unique<SmartCollectionEditor>(collection, [o](const SmartCollection &c) { o->saved.append(c); });
    opened->editor->show();
    QTest::qWaitForWindowExposed(opened->editor.get());
    return opened;
}

void chooseIndex(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
}

QStringList visibleControls(RuleRow *row)
{
    QStringList shown;
    if (row->comparisonPicker()->isVisibleTo(row))
        shown << row->comparisonPicker()->currentText();
    if (row->textField()->isVisibleTo(row))
        shown << QStringLiteral("[%1]").arg(row->textField()->text());
    if (row->scriptFlagPicker()->isVisibleTo(row))
        shown << row->scriptFlagPicker()->currentText();
    if (row->scriptPicker()->isVisibleTo(row))
        shown << row->scriptPicker()->currentText();
    if (row->variableFlagPicker()->isVisibleTo(row))
        shown << row->variableFlagPicker()->currentText();
    return shown;
}

QScrollArea *rulesArea(SmartCollectionEditor &editor)
{
    return editor.findChild<QScrollArea *>(QStringLiteral("rulesArea"));
}

// Whether `row` is drawn whole inside the rules area's visible part.
bool shownInFull(SmartCollectionEditor &editor, RuleRow *row)
{
    QWidget *viewport = rulesArea(editor)->viewport();
    const QRect onViewport(row->mapTo(viewport, QPoint()), row->size());
    return row->isVisible() && row->height() >= row->sizeHint().height() && viewport->rect().contains(onViewport);
}

// One notch of a mouse wheel over the middle of `widget`, downwards, as
// the window system delivers it (so it may travel on to the parents).
void turnWheel(QWidget *widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // As QTest does for its mouse events: sendEvent() would mark it as
    // synthesised, which never travels to the parents.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(widget, &wheel);
}

} // namespace

class TestSmartCollectionEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DS::Symbols::useTheme(QStringLiteral("Adwaita")); }

    void newCollectionAndKeys()
    {
        const SmartCollection fresh = ContentRules::newCollectionTemplate();
        auto o = openEditor(fresh);
        SmartCollectionEditor &e = *o->editor;
        QCOMPARE(e.width(), SmartCollectionEditor::Width);
        QCOMPARE(e.nameField()->text(), QStringLiteral("Untitled"));
        QCOMPARE(e.matchPicker()->currentText(), QStringLiteral("all"));
        QCOMPARE(e.ruleRows().size(), 1);
        QCOMPARE(e.ruleRows().first()->fieldPicker()->currentText(), QStringLiteral("Family name"));
        QCOMPARE(visibleControls(e.ruleRows().first()), (QStringList{"contains", "[]"}));
        QVERIFY(!e.ruleRows().first()->removeButton()->isEnabled());
        QVERIFY(e.saveButton()->isDefault());

        // Spaces and tabs only: Save and Return do nothing.
        e.nameField()->setFocus();
        e.nameField()->setText(QStringLiteral(" \t "));
        QVERIFY(!e.saveButton()->isEnabled());
        QTest::keyClick(e.nameField(), Qt::Key_Return);
        QVERIFY(e.isVisible());
        QVERIFY(o->saved.isEmpty());

        // Return saves the name untrimmed, even with the minus button or
        // Cancel focused (neither may take Return for itself).
        e.nameField()->setText(QStringLiteral("  Grotesks "));
        chooseIndex(e.matchPicker(), 1);
        e.cancelButton()->setFocus();
        QTest::keyClick(e.cancelButton(), Qt::Key_Return);
        QVERIFY(!e.isVisible());
        QCOMPARE(e.result(), int(QDialog::Accepted));
        QCOMPARE(o->saved.size(), 1);
        QCOMPARE(o->saved.first().name, QStringLiteral("  Grotesks "));
        QCOMPARE(o->saved.first().id, fresh.id);
        QVERIFY(!o->saved.first().matchesAll);
        QCOMPARE(o->saved.first().rules, fresh.rules);

        // Escape cancels: nothing saved.
        auto again = openEditor(fresh);
        again->editor->nameField()->setText(QStringLiteral("Changed"));
        QTest::keyClick(again->editor->nameField(), Qt::Key_Escape);
        QVERIFY(!again->editor->isVisible());
        QVERIFY(again->saved.isEmpty());
    }

    void rulesAddedRemovedAndSwitched()
    {
        auto o = openEditor(ContentRules::newCollectionTemplate());
        SmartCollectionEditor &e = *o->editor;
        e.addRuleButton()->click();
        e.addRuleButton()->click();
        QCOMPARE(e.ruleRows().size(), 3);
        for (RuleRow *row : e.ruleRows())
            QVERIFY(row->removeButton()->isEnabled());

        // A new rule switched to Script reads "supports" Cyrillic; then to
        // Variable, the same flag reads "is"; its text is kept throughout.
        RuleRow *second = e.ruleRows().at(1);
        second->textField()->setText(QStringLiteral("Sans"));
        chooseIndex(second->fieldPicker(), second->fieldPicker()->findText(QStringLiteral("Script")));
        QCOMPARE(visibleControls(second), (QStringList{"supports", Script(Script::cyrillic).label()}));
        chooseIndex(second->scriptFlagPicker(), 1);
        chooseIndex(second->fieldPicker(), second->fieldPicker()->findText(QStringLiteral("Variable")));
        QCOMPARE(visibleControls(second), QStringList{"is not"});
        chooseIndex(second->fieldPicker(), second->fieldPicker()->findText(QStringLiteral("Style name")));
        QCOMPARE(visibleControls(second), (QStringList{"contains", "[Sans]"}));
        const Rule kept = e.collection().rules.at(1);
        QCOMPARE(kept.field, Rule::Field::styleName);
        QCOMPARE(kept.text, QStringLiteral("Sans"));
        QCOMPARE(kept.flag, false);
        QCOMPARE(kept.script, Script::cyrillic);

        // Removing two leaves one, whose minus is disabled again.
        e.ruleRows().at(0)->removeButton()->click();
        QCOMPARE(e.ruleRows().size(), 2);
        QCOMPARE(e.collection().rules.first().text, QStringLiteral("Sans"));
        e.ruleRows().at(1)->removeButton()->click();
        QCOMPARE(e.ruleRows().size(), 1);
        QVERIFY(!e.ruleRows().first()->removeButton()->isEnabled());
        QCOMPARE(e.collection().rules.size(), 1);
    }

    // Each rule added is shown whole: the area grows with the rules until
    // its cap, then scrolls to the newest. Removing one shows the rest.
    void addedRulesAreShown()
    {
        auto o = openEditor(ContentRules::newCollectionTemplate());
        SmartCollectionEditor &e = *o->editor;
        QScrollBar *bar = rulesArea(e)->verticalScrollBar();
        bool scrolled = false;
        for (int count = 2; count <= 14; ++count) {
            e.addRuleButton()->click();
            QCoreApplication::processEvents();
            QCOMPARE(e.ruleRows().size(), count);
            QVERIFY2(shownInFull(e, e.ruleRows().last()), qPrintable(QString::number(count)));
            if (bar->maximum() == 0) {
                QVERIFY(!scrolled);
                for (RuleRow *row : e.ruleRows())
                    QVERIFY2(shownInFull(e, row), qPrintable(QString::number(count)));
            } else {
                scrolled = true;
                QCOMPARE(bar->value(), bar->maximum());
            }
        }
        QVERIFY(scrolled);
        QVERIFY(e.ruleRows().first()->height() == e.ruleRows().last()->height());
        SidebarFixture::shoot(&e, QStringLiteral("editor-many-rules"));

        bar->setValue(0);
        e.ruleRows().first()->removeButton()->click();
        QCoreApplication::processEvents();
        QCOMPARE(e.ruleRows().size(), 13);
        QVERIFY(shownInFull(e, e.ruleRows().first()));
    }

    // The wheel over a picker scrolls the rules, unless the picker has the
    // keyboard focus: then it changes the picker, as the person chose.
    void wheelOverPickersScrolls()
    {
        SmartCollection c = ContentRules::newCollectionTemplate();
        for (int i = 0; i < 20; ++i)
            c.rules.append(SmartCollectionEditor::newRule());
        auto o = openEditor(c);
        SmartCollectionEditor &e = *o->editor;
        QScrollBar *bar = rulesArea(e)->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QComboBox *field = e.ruleRows().at(1)->fieldPicker();
        QComboBox *comparison = e.ruleRows().at(2)->comparisonPicker();
        e.nameField()->setFocus();

        for (QComboBox *picker : {field, comparison}) {
            const int before = bar->value();
            turnWheel(picker);
            QVERIFY(bar->value() > before);
            QCOMPARE(picker->currentIndex(), 0);
            QVERIFY(!picker->hasFocus());
        }
        QCOMPARE(e.collection().rules, c.rules);

        bar->setValue(0);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        turnWheel(field);
        QCOMPARE(field->currentIndex(), 1);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(e.collection().rules.at(1).field, Rule::Field::styleName);
    }

    // Imported or damaged: two rules with one id are both shown; hundreds
    // of rules scroll and the buttons stay on screen; an empty name cannot
    // be saved.
    void damagedCollections()
    {
        SmartCollection c;
        c.name.clear();
        Rule twin;
        twin.text = QStringLiteral("A");
        Rule copy = twin;
        copy.text = QStringLiteral("B");
        c.rules = {twin, copy};
        auto o = openEditor(c);
        QCOMPARE(o->editor->ruleRows().size(), 2);
        QVERIFY(!o->editor->saveButton()->isEnabled());
        o->editor->ruleRows().at(1)->textField()->setText(QStringLiteral("C"));
        QCOMPARE(o->editor->collection().rules.at(0).text, QStringLiteral("A"));
        QCOMPARE(o->editor->collection().rules.at(1).text, QStringLiteral("C"));

        c.name = QStringLiteral("Many");
        c.rules.clear();
        for (int i = 0; i < 300; ++i)
            c.rules.append(Rule());
        auto many = openEditor(c);
        QCOMPARE(many->editor->ruleRows().size(), 300);
        QVERIFY(many->editor->height() < 700);
        const QRect save(many->editor->saveButton()->mapTo(many->editor.get(), QPoint()), many->editor->saveButton()->size());
        QVERIFY(many->editor->rect().contains(save));
    }

    // Through the main window: a new collection is added and selected;
    // saving an edit keeps id, place and selection; Cancel changes nothing.
    void savedThroughTheWindow()
    {
        SidebarFixture f;
        f.open();
        ContentView window(f.shared());
        window.show();
        SmartCollection first;
        first.name = QStringLiteral("First");
        f.library->addCollection(first);
        f.library->setSelection(SidebarSelection::starred());

        window.newCollection();
        auto *editor = qobject_cast<SmartCollectionEditor *>(window.collectionEditor());
        QVERIFY(editor);
        editor->nameField()->setText(QStringLiteral("Second"));
        editor->saveButton()->click();
        QCOMPARE(f.library->collections().size(), 2);
        QCOMPARE(f.library->collections().last().name, QStringLiteral("Second"));
        QCOMPARE(f.library->selection(), SidebarSelection::smart(f.library->collections().last().id));

        const QList<SmartCollection> before = f.library->collections();
        window.editCollection(first);
        QTRY_VERIFY(window.collectionEditor());
        editor = qobject_cast<SmartCollectionEditor *>(window.collectionEditor());
        editor->nameField()->setText(QStringLiteral("Changed"));
        editor->addRuleButton()->click();
        editor->cancelButton()->click();
        QCOMPARE(f.library->collections(), before);

        window.editCollection(first);
        QTRY_VERIFY(window.collectionEditor());
        editor = qobject_cast<SmartCollectionEditor *>(window.collectionEditor());
        editor->nameField()->setText(QStringLiteral("Renamed"));
        editor->saveButton()->click();
        QCOMPARE(f.library->collections().first().id, first.id);
        QCOMPARE(f.library->collections().first().name, QStringLiteral("Renamed"));
        QCOMPARE(f.library->selection(), SidebarSelection::smart(f.library->collections().last().id));
    }

    void pictures()
    {
        SmartCollection c = ContentRules::newCollectionTemplate();
        c.name = QStringLiteral("Cyrillic Grotesks");
        Rule script;
        script.field = Rule::Field::script;
        Rule variable;
        variable.field = Rule::Field::variable;
        variable.flag = false;
        c.rules.first().text = QStringLiteral("Grotesk");
        c.rules += {script, variable};
        auto o = openEditor(c);
        SidebarFixture::shoot(o->editor.get(), QStringLiteral("editor"));
    }
};

QTEST_MAIN(TestSmartCollectionEditor)
#include "TestSmartCollectionEditor.moc"
