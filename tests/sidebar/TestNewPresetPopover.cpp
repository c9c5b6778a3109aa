// The new-preset popover as the plus chip opens it: what it is filled
// with, when it may save, what it saves, and the ways it closes.
#include "PanelTesting.h"

#include "sidebar/NewPresetPopover.h"
#include "sidebar/SampleChips.h"
#include "sidebar/ViewTab.h"

#include <QLineEdit>
#include <QPushButton>

using Sample = PreviewSettings::Sample;

// Each test function, and each data row of a data-driven test, runs against a fresh PanelFixture
// that init builds and cleanup destroys, so presets saved by one row never show up in the next.
class TestNewPresetPopover : public QObject
{
    Q_OBJECT

private slots:
    // Builds the fixture, starts it and opens the panel, so the plus chip exists before a test
    // clicks it.
    void init();
    // Dropping the fixture takes the panel, its popover and the saved presets with it.
    void cleanup() { m_f.reset(); }
    void prefill_data();
    void prefill();
    void canSave_data();
    void canSave();
    void saveTrimsTheNameOnly();
    void returnSavesOnlyWhenAllowed();
    void closingSavesNothing_data();
    void closingSavesNothing();
    void duplicatesAreAllowed();

private:
    // Opens the popover the way a user does, by clicking the middle of the plus chip, then asks
    // the panel for it; returns nullptr when no popover appears, so every caller checks the result
    // with QVERIFY.
    NewPresetPopover *openPopover()
    {
        DSChip *plus = m_f->panel->viewTab()->sampleChips()->plusChip();
        QTest::mouseClick(plus, Qt::LeftButton, {}, plus->rect().center());
        NewPresetPopover *popover = m_f->panel->popover();
        // Waiting for the window to be exposed keeps focus, geometry and key checks from running
        // before the popup is on screen.
        if (!popover || !QTest::qWaitForWindowExposed(popover))
            return nullptr;
        return popover;
    }

    std::unique_ptr<PanelFixture> m_f;
};

void TestNewPresetPopover::init()
{
    m_f = std::make_unique<PanelFixture>();
    m_f->start();
    m_f->openPanel();
}

void TestNewPresetPopover::prefill_data()
{
    QTest::addColumn<int>("sample");
    QTest::addColumn<QString>("customText");
    QTest::addColumn<QString>("text");
    // The sample travels as an int and is turned back with Sample(sample) in prefill.
    QTest::newRow("custom, with line breaks") << int(Sample::custom) << u"Two\nlines"_qs << u"Two\nlines"_qs;
    // Longer than a line edit takes by default.
    const QString longText = u"A long custom text. "_qs.repeated(2000) + u"End"_qs;
    // "A long custom text. " is 20 characters; 2000 copies give 40,000, and "End" makes 40,003.
    QTest::newRow("custom, 40,003 characters") << int(Sample::custom) << longText << longText;
    QTest::newRow("custom, empty") << int(Sample::custom) << QString() << QString();
    // When another sample is chosen, the custom text stays stored but the text field opens empty,
    // which also leaves saving impossible.
    QTest::newRow("another sample") << int(Sample::pangram) << u"Kept aside"_qs << QString();
}

void TestNewPresetPopover::prefill()
{
    QFETCH(int, sample);
    QFETCH(QString, customText);
    QFETCH(QString, text);
    m_f->preview->setCustomText(customText);
    m_f->preview->setSample(Sample(sample));
    NewPresetPopover *popover = openPopover();
    QVERIFY(popover);
    QVERIFY(m_f->panel->isAddingPreset());
    // The width stays fixed whatever the prefilled text, even at 40,003 characters.
    QCOMPARE(popover->width(), NewPresetPopover::Width);
    QCOMPARE(popover->nameField()->text(), QString());
    QCOMPARE(popover->textField()->text(), text);
    // Saving is off at first because the name always starts empty.
    QVERIFY(!popover->saveButton()->isEnabled());
    // Polled, since focus reaches the name field only once the popup is active.
    QTRY_COMPARE(QApplication::focusWidget(), popover->nameField());
    // Below the chip, which is near the top of the screen.
    QWidget *plus = m_f->panel->viewTab()->sampleChips()->plusChip();
    // The popup's top edge must sit at or below the chip's bottom edge, both in global
    // coordinates.
    QVERIFY(popover->geometry().top() >= plus->mapToGlobal(QPoint(0, plus->height())).y());

    // With empty prefilled text the save could never be allowed, so only the other rows go on to
    // save.
    if (!text.isEmpty()) {
        // Saved as it was, line breaks included, so its chip lights.
        QTest::keyClicks(popover->nameField(), u"Lines"_qs);
        QTest::keyClick(popover->nameField(), Qt::Key_Return);
        QCOMPARE(m_f->preview->userPresets().size(), 1);
        // Compared with the untouched custom text, so line breaks and all 40,003 characters must
        // survive the save.
        QCOMPARE(m_f->preview->userPresets().first().text, customText);
        // The new preset's chip is found by its id and must be switched on.
        QVERIFY(m_f->panel->viewTab()->sampleChips()->presetChip(m_f->preview->userPresets().first().id)->isOn());
    }
}

void TestNewPresetPopover::canSave_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("both") << u"Mine"_qs << u"Words"_qs << true;
    QTest::newRow("no name") << QString() << u"Words"_qs << false;
    // The rows show the rule: a name of only whitespace is refused, including tabs, the em space
    // U+2003 and the no-break space U+00A0.
    QTest::newRow("name of spaces and tabs") << u" \t "_qs << u"Words"_qs << false;
    QTest::newRow("name of wide spaces") << u"\u2003\u00A0"_qs << u"Words"_qs << false;
    // Text of only spaces and tabs is refused, yet the next row allows text that is a single line
    // break.
    QTest::newRow("text of spaces and tabs") << u"Mine"_qs << u"\t  "_qs << false;
    QTest::newRow("text of a line break") << u"Mine"_qs << u"\n"_qs << true;
    // Markup, an entity, right-to-left letters and an emoji are accepted and must be saved as
    // typed.
    QTest::newRow("markup, ampersand, right-to-left, emoji")
        << u"<b>&amp; \u05E9\u05DC\u05D5\u05DD"_qs << u"🙂"_qs << true;
}

void TestNewPresetPopover::canSave()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, allowed);
    NewPresetPopover *popover = openPopover();
    QVERIFY(popover);
    popover->nameField()->setText(name);
    popover->textField()->setText(text);
    // The popover's own answer and the button's enabled state must agree for every row.
    QCOMPARE(popover->canSave(), allowed);
    QCOMPARE(popover->saveButton()->isEnabled(), allowed);
    // The click comes in every row; on a disabled button it must save nothing.
    QTest::mouseClick(popover->saveButton(), Qt::LeftButton);
    QCOMPARE(m_f->preview->userPresets().size(), allowed ? 1 : 0);
    if (allowed) {
        // Allowed names have no surrounding whitespace, so trimming leaves them unchanged and they
        // compare equal.
        QCOMPARE(m_f->preview->userPresets().first().name, name);
        QVERIFY(!m_f->panel->isAddingPreset());
    }
}

void TestNewPresetPopover::saveTrimsTheNameOnly()
{
    NewPresetPopover *popover = openPopover();
    QVERIFY(popover);
    QTest::keyClicks(popover->nameField(), u"  Headline\t"_qs);
    QTest::keyClicks(popover->textField(), u" Leading space "_qs);
    QTest::mouseClick(popover->saveButton(), Qt::LeftButton);
    QCOMPARE(m_f->preview->userPresets().size(), 1);
    const PreviewSettings::UserPreset preset = m_f->preview->userPresets().first();
    // Leading spaces and the trailing tab are stripped from the name, while the text keeps both of
    // its spaces.
    QCOMPARE(preset.name, u"Headline"_qs);
    QCOMPARE(preset.text, u" Leading space "_qs);
    // Saving also switches the preview to the custom sample, with the preset's text as its custom
    // text.
    QCOMPARE(m_f->preview->sample(), Sample::custom);
    QCOMPARE(m_f->preview->customText(), preset.text);
    QVERIFY(!m_f->panel->isAddingPreset());
    // isAddingPreset is already false, but the popover itself is polled until the panel no longer
    // holds it.
    QTRY_VERIFY(!m_f->panel->popover());
    QVERIFY(m_f->panel->viewTab()->sampleChips()->presetChip(preset.id)->isOn());
}

void TestNewPresetPopover::returnSavesOnlyWhenAllowed()
{
    NewPresetPopover *popover = openPopover();
    QVERIFY(popover);
    QTest::keyClicks(popover->nameField(), u"Mine"_qs);
    // Return with an empty text field saves nothing and leaves the popover open.
    QTest::keyClick(popover->nameField(), Qt::Key_Return);
    QVERIFY(m_f->preview->userPresets().isEmpty());
    QVERIFY(popover->isVisible());

    popover->textField()->setFocus();
    QTest::keyClicks(popover->textField(), u"Words"_qs);
    // Once both fields are filled, Return in the text field saves.
    QTest::keyClick(popover->textField(), Qt::Key_Return);
    QCOMPARE(m_f->preview->userPresets().size(), 1);
    QVERIFY(!m_f->panel->isAddingPreset());
}

void TestNewPresetPopover::closingSavesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << u"cancel"_qs;
    QTest::newRow("Escape") << u"escape"_qs;
    QTest::newRow("a click outside") << u"outside"_qs;
}

void TestNewPresetPopover::closingSavesNothing()
{
    QFETCH(QString, how);
    // Choosing numerals first makes it possible to check that no way of closing switches the
    // sample.
    m_f->preview->choose(Sample::numerals);
    NewPresetPopover *popover = openPopover();
    QVERIFY(popover);
    QTest::keyClicks(popover->nameField(), u"Mine"_qs);
    popover->textField()->setText(u"Words"_qs);
    if (how == u"cancel") {
        QTest::mouseClick(popover->cancelButton(), Qt::LeftButton);
    } else if (how == u"escape") {
        QTest::keyClick(popover->nameField(), Qt::Key_Escape);
    } else {
        // While a popup is open every click goes to it; one outside its
        // rectangle closes it.
        QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(popover->width() / 2, -30));
    }
    // Every way of closing ends the adding state without storing a preset.
    QVERIFY(!m_f->panel->isAddingPreset());
    QVERIFY(m_f->preview->userPresets().isEmpty());
    QCOMPARE(m_f->preview->sample(), Sample::numerals);

    // The next opening starts empty.
    popover = openPopover();
    QVERIFY(popover);
    // Both fields reopen empty, because numerals is not the custom sample and nothing typed before
    // is kept.
    QCOMPARE(popover->nameField()->text(), QString());
    QCOMPARE(popover->textField()->text(), QString());
}

void TestNewPresetPopover::duplicatesAreAllowed()
{
    // Two rounds with identical name and text; nothing rejects the second one.
    for (int i = 0; i < 2; ++i) {
        NewPresetPopover *popover = openPopover();
        QVERIFY(popover);
        popover->nameField()->setText(u"Same"_qs);
        popover->textField()->setText(u"Same text"_qs);
        // save() is called directly instead of clicking the button.
        popover->save();
        // Waits until the first popover is gone before the next round opens a new one.
        QTRY_VERIFY(!m_f->panel->popover());
    }
    const QList<PreviewSettings::UserPreset> presets = m_f->preview->userPresets();
    QCOMPARE(presets.size(), 2);
    // Equal contents still get distinct ids, so both chips show with the label "Same".
    QVERIFY(presets.at(0).id != presets.at(1).id);
    QStringList labels = PanelFixture::labels(m_f->panel->viewTab()->sampleChips()->shownChips());
    QCOMPARE(labels.count(u"Same"_qs), 2);
}

QTEST_MAIN(TestNewPresetPopover)
#include "TestNewPresetPopover.moc"
