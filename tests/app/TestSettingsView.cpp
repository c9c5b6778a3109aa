// The Preferences window driven through its real controls: what each one
// stores, how it follows changes made elsewhere, the values it shows for
// odd stored data (without writing them), the preset rows, the data
// buttons and the About page.
#include "AppViewTesting.h"
#include "app/AboutPage.h"
#include "app/AppIcon.h"
#include "app/PresetList.h"
#include "app/SettingsView.h"
#include "design/SegmentRow.h"
#include "platform/UserDefaults.h"
#include "preferences/DataPorterUi.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

using Tab = SettingsView::Tab;

// Answers the export's and import's questions without dialogs.
class FakePorterUi : public DataPorterUi
{
public:
    // Returned as the chosen export path whatever name is suggested; empty unless a test sets it,
    // as dataButtons does with a file in a temporary folder.
    QString exportPath;
    QString importPath;
    // Collects only the title of each alert; dataButtons expects it still empty after an export
    // and an import, so any alert raised there fails the test by name.
    QStringList alerts;
    // Counts askRelaunch calls; a successful import in dataButtons asks exactly once.
    int relaunchQuestions = 0;

    QString chooseExportPath(const QString &) override { return exportPath; }
    QString chooseImportPath() override { return importPath; }
    void showAlert(const QString &title, const QString &) override { alerts.append(title); }
    bool askRelaunch(const QString &, const QString &, const QString &) override
    {
        // Counts the question, then always answers no.
        ++relaunchQuestions;
        return false;
    }
    // Starts nothing and quits nothing, so a test that reaches the relaunch step leaves the test
    // process running.
    bool startNewInstance() override { return false; }
    void quit() override {}
};

// A shown Preferences window over its own store of defaults.
struct Fixture
{
    // Declared first because options, preview and view are built from it in the initialiser list,
    // and members are built in declaration order; reversing them would hand a null store on.
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ViewOptions> options;
    std::unique_ptr<PreviewSettings> preview;
    // Declared before view, so it is built before the view takes its address and destroyed after
    // the view goes.
    FakePorterUi porter;
    // Declared last, so it is destroyed first, before the options, preview settings, porter and
    // store it refers to.
    std::unique_ptr<SettingsView> view;

    // Every service there unless told otherwise, whatever this build has.
    explicit Fixture(const QJsonObject &stored = {}, SettingsView::Services services = {})
        : defaults(UserDefaults::inMemory(stored)),
          options(std::make_unique<ViewOptions>(*defaults)),
          preview(std::make_unique<PreviewSettings>(*defaults)),
          view(std::make_unique<SettingsView>(*options, *preview, services, &porter))
    {
        // Shown and made active so key clicks such as Escape and Ctrl+W, and the focus checks in
        // presetRows, reach the window.
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
    }

    // Looks a widget up by object name anywhere beneath the view; on a miss it warns with the name
    // and returns null, which makes the failing lookup visible in the output.
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        T *widget = view->findChild<T *>(name);
        if (!widget)
            qWarning("no widget named %s", qPrintable(name));
        return widget;
    }

    // Brings the button's tab forward and scrolls it into view, then
    // clicks it.
    void click(QAbstractButton *button, Tab tab) const
    {
        // The tab goes forward first, so the button is on the page that is showing before any
        // scrolling or clicking.
        view->showTab(tab);
        // Every ancestor is walked, so each scroll area that holds the button scrolls it into
        // view, not only the nearest.
        for (QWidget *up = button->parentWidget(); up; up = up->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(up))
                area->ensureWidgetVisible(button);
        }
        // Near the leading edge: a check box answers on its box and label only.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(std::min(8, button->width() / 2), button->height() / 2));
    }

    // Rebuilds every key the store holds into one object; an empty result means nothing was
    // written, as defaults() checks, and an equal one means odd values were left untouched.
    QJsonObject stored() const
    {
        QJsonObject all;
        for (const QString &key : defaults->keys())
            all.insert(key, defaults->value(key));
        return all;
    }

    // Names in the order the preview settings keep the presets.
    QStringList presetNames() const
    {
        QStringList names;
        for (const auto &preset : preview->userPresets())
            names.append(preset.name);
        return names;
    }
};

// Finds any button by name, check box or otherwise, through the fixture's warning lookup.
bool isChecked(const Fixture &f, const QString &name)
{
    return f.find<QAbstractButton>(name)->isChecked();
}

} // namespace

class TestSettingsView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppViewTesting::useApplicationLook();
        QGuiApplication::setWindowIcon(AppIcon::icon());
    }

    // A fixed 500 by 480 window, since minimum and maximum size match; Escape and Ctrl+W each hide
    // it, with a fresh show and activation between so the second key reaches it.
    void window()
    {
        Fixture f;
        QCOMPARE(f.view->windowTitle(), u"Preferences"_qs);
        QCOMPARE(f.view->size(), QSize(500, 480));
        QCOMPARE(f.view->minimumSize(), f.view->maximumSize());
        QVERIFY(f.view->isWindow());
        QTabWidget *tabs = f.find<QTabWidget>(u"tabs"_qs);
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles.append(tabs->tabText(i));
        QCOMPARE(titles, (QStringList{u"General"_qs, u"Sidebar"_qs, u"Filters"_qs, u"About"_qs}));

        QTest::keyClick(f.view.get(), Qt::Key_Escape);
        QVERIFY(!f.view->isVisible());
        f.view->show();
        QVERIFY(QTest::qWaitForWindowActive(f.view.get()));
        QTest::keyClick(f.view.get(), Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!f.view->isVisible());
    }

    void defaults()
    {
        Fixture f;
        // Index 0 is the first appearance tile; controlsFollowTheState shows dark as index 2.
        QCOMPARE(f.find<SegmentRow>(ViewOptions::appearanceKey)->selectedIndexes(), QSet<int>{0});
        const QStringList on{ViewOptions::mergesSplitFamiliesKey, ViewOptions::syncsQuillbinLibraryKey,
                             ViewOptions::sendsCrashReportsKey, ViewOptions::showsSystemFontsKey,
                             ViewOptions::showsInstalledKey, ViewOptions::showsQuillbinLibraryKey,
                             ViewOptions::showsStarredKey, ViewOptions::showsDuplicatesKey,
                             ViewOptions::groupsStaticFormatsKey, u"script:latin"_qs};
        // The hide box is off by default because it shows includesSystemFonts negated, and that
        // key is on.
        const QStringList off{u"hidesSystemFonts"_qs, ViewOptions::betaUpdatesKey, ViewOptions::resetsViewOnLaunchKey,
                              ViewOptions::showsSubfoldersKey, ViewOptions::showsRelatedTagsKey};
        for (const QString &name : on)
            QVERIFY2(isChecked(f, name), qPrintable(name));
        for (const QString &name : off)
            QVERIFY2(!isChecked(f, name), qPrintable(name));
        // The slider and its readout both start at 2, which the empty store must still show.
        QCOMPARE(f.find<QSlider>(PreviewSettings::gridDensityKey)->value(), 2);
        QCOMPARE(f.find<QLabel>(u"gridDensityValue"_qs)->text(), u"2"_qs);
        QCOMPARE(f.find<QComboBox>(ViewOptions::facetSortKey)->currentText(), u"By count"_qs);
        QCOMPARE(f.find<QComboBox>(ViewOptions::styleSourceKey)->currentText(), u"Smart"_qs);
        QVERIFY(!f.find<QLabel>(u"presetsEmpty"_qs)->isHidden());
        QVERIFY(labelTexts(f.view.get()).contains(u"Reads the letterforms when the file says nothing."_qs));
        QVERIFY(labelTexts(f.view.get()).contains(SettingsView::collectionFooter()));
        // Showing the window writes nothing.
        QCOMPARE(f.stored(), QJsonObject());
    }

    // Each toggle: a click stores the key (negated for "Hide system fonts"),
    // a second click stores it back.
    void toggles_data()
    {
        // The stored column is the value the first click writes, the opposite of what defaults()
        // shows: beta updates start off, so a click stores true.
        QTest::addColumn<QString>("name");
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("stored");
        const QList<std::tuple<const char *, Tab, QString, bool>> rows{
            {"Merge split families", Tab::general, ViewOptions::mergesSplitFamiliesKey, false},
            {"Hide system fonts", Tab::general, ViewOptions::includesSystemFontsKey, false},
            {"Sync collection", Tab::general, ViewOptions::syncsQuillbinLibraryKey, false},
            {"Beta updates", Tab::general, ViewOptions::betaUpdatesKey, true},
            {"Crash reports", Tab::general, ViewOptions::sendsCrashReportsKey, false},
            {"Reset view on launch", Tab::general, ViewOptions::resetsViewOnLaunchKey, true},
            {"System", Tab::sidebar, ViewOptions::showsSystemFontsKey, false},
            {"Installed", Tab::sidebar, ViewOptions::showsInstalledKey, false},
            {"Quillbin", Tab::sidebar, ViewOptions::showsQuillbinLibraryKey, false},
            {"Starred", Tab::sidebar, ViewOptions::showsStarredKey, false},
            {"Duplicates", Tab::sidebar, ViewOptions::showsDuplicatesKey, false},
            {"Show subfolders", Tab::sidebar, ViewOptions::showsSubfoldersKey, true},
            {"Group static formats", Tab::filters, ViewOptions::groupsStaticFormatsKey, false},
            {"Show related tags", Tab::filters, ViewOptions::showsRelatedTagsKey, true},
        };
        for (const auto &[row, tab, key, stored] : rows) {
            // Only the system fonts row has a control named other than its key, because that box
            // shows the key negated.
            const QString name = key == ViewOptions::includesSystemFontsKey ? u"hidesSystemFonts"_qs : key;
            QTest::newRow(row) << name << tab << key << stored;
        }
    }

    void toggles()
    {
        QFETCH(QString, name);
        QFETCH(Tab, tab);
        QFETCH(QString, key);
        QFETCH(bool, stored);
        Fixture f;
        auto *box = f.find<QCheckBox>(name);
        f.click(box, tab);
        // The second click must store the opposite value, so each toggle writes an explicit value
        // both ways.
        QCOMPARE(f.defaults->boolValue(key), stored);
        f.click(box, tab);
        QCOMPARE(f.defaults->boolValue(key), !stored);
    }

    // Without an update feed or a crash endpoint the two toggles would
    // promise what the build cannot do: they show off, cannot be used, keep
    // the stored choice (on by default for reports) and say why.
    void servicesTheBuildLacks()
    {
        // Beta updates is stored on, yet the box must still show off when the build lacks the
        // service.
        const QJsonObject stored{{ViewOptions::betaUpdatesKey, true}};
        Fixture f(stored, SettingsView::Services{false, false});
        for (const QString &name : {ViewOptions::betaUpdatesKey, ViewOptions::sendsCrashReportsKey}) {
            auto *box = f.find<QCheckBox>(name);
            QVERIFY2(!box->isChecked(), qPrintable(name));
            QVERIFY2(!box->isEnabled(), qPrintable(name));
            // Clicking a disabled box changes nothing; the loop checks both toggles the same way.
            f.click(box, Tab::general);
            QVERIFY(!box->isChecked());
        }
        // Changes made elsewhere do not turn them on either.
        f.options->setSendsCrashReports(false);
        f.options->setSendsCrashReports(true);
        QVERIFY(!isChecked(f, ViewOptions::sendsCrashReportsKey));
        QVERIFY(!isChecked(f, ViewOptions::betaUpdatesKey));
        const QStringList texts = labelTexts(f.view.get());
        QVERIFY(texts.contains(SettingsView::updatesFooter(false)));
        QVERIFY(texts.contains(SettingsView::diagnosticsFooter(false)));
        QVERIFY(!texts.contains(SettingsView::updatesFooter(true)));
        // The stored choice survives: beta updates reads true in the store after the clicks.
        QVERIFY(f.defaults->boolValue(ViewOptions::betaUpdatesKey).value_or(false));

        // With both services the same toggles work and say what they do.
        Fixture full;
        QVERIFY(full.find<QCheckBox>(ViewOptions::sendsCrashReportsKey)->isEnabled());
        QVERIFY(labelTexts(full.view.get()).contains(SettingsView::diagnosticsFooter(true)));
    }

    // Changes made elsewhere (the menus, the panel, an import) show at once.
    void controlsFollowTheState()
    {
        Fixture f;
        f.options->setIncludesSystemFonts(false);
        QVERIFY(isChecked(f, u"hidesSystemFonts"_qs));
        f.options->setShowsStarred(false);
        QVERIFY(!isChecked(f, ViewOptions::showsStarredKey));
        f.options->setAppearance(ViewOptions::Appearance::dark);
        // Dark is the third tile, index 2, matching the order of the tiles in pickersAndTiles.
        QCOMPARE(f.find<SegmentRow>(ViewOptions::appearanceKey)->selectedIndexes(), QSet<int>{2});
        f.options->setFacetSort(LibraryFacetSort::alphabetical);
        QCOMPARE(f.find<QComboBox>(ViewOptions::facetSortKey)->currentText(), u"A to Z"_qs);
        f.preview->setGridDensity(4);
        QCOMPARE(f.find<QSlider>(PreviewSettings::gridDensityKey)->value(), 4);
        QCOMPARE(f.find<QLabel>(u"gridDensityValue"_qs)->text(), u"4"_qs);
        f.options->setHiddenScripts({u"greek"_qs});
        QVERIFY(!isChecked(f, u"script:greek"_qs));
        QVERIFY(isChecked(f, u"script:cyrillic"_qs));
        f.options->setStyleSource(StyleSource::fromFile);
        QCOMPARE(f.find<QComboBox>(ViewOptions::styleSourceKey)->currentText(), u"From File"_qs);
        QVERIFY(labelTexts(f.view.get()).contains(u"Trusts the file's own category. Most files declare none."_qs));
    }

    void pickersAndTiles()
    {
        Fixture f;
        auto *tiles = f.find<SegmentRow>(ViewOptions::appearanceKey);
        QCOMPARE(tiles->items().size(), 3);
        QCOMPARE(tiles->items().at(2).label, u"Dark"_qs);
        QCOMPARE(tiles->items().at(2).help, u"Dark"_qs);
        // Clicks the centre of the third tile's rectangle, which stores "dark" and selects index
        // 2.
        QTest::mouseClick(tiles, Qt::LeftButton, {}, tiles->tileRect(2).center().toPoint());
        QCOMPARE(f.defaults->stringValue(ViewOptions::appearanceKey), u"dark"_qs);
        QCOMPARE(tiles->selectedIndexes(), QSet<int>{2});

        f.view->showTab(Tab::filters);
        auto *styles = f.find<QComboBox>(ViewOptions::styleSourceKey);
        styles->setFocus();
        // One step up from Smart lands on From File; this key stores the displayed text, while the
        // sort below stores "alphabetical" for the shown "A to Z".
        QTest::keyClick(styles, Qt::Key_Up);
        QCOMPARE(f.defaults->stringValue(ViewOptions::styleSourceKey), u"From File"_qs);
        QVERIFY(labelTexts(f.view.get()).contains(u"Trusts the file's own category. Most files declare none."_qs));

        auto *sort = f.find<QComboBox>(ViewOptions::facetSortKey);
        sort->setFocus();
        // One step down from By count lands on A to Z.
        QTest::keyClick(sort, Qt::Key_Down);
        QCOMPARE(f.defaults->stringValue(ViewOptions::facetSortKey), u"alphabetical"_qs);
    }

    // Every whole value the slider passes is stored; the readout never
    // shows a fraction.
    void gridDensity()
    {
        Fixture f;
        f.view->showTab(Tab::general);
        auto *slider = f.find<QSlider>(PreviewSettings::gridDensityKey);
        QSignalSpy stored(f.preview.get(), &PreviewSettings::gridDensityChanged);
        slider->setFocus();
        // End moves to the top value 5, Left back to 4; the spy's count of 2 shows one change per
        // whole value passed.
        QTest::keyClick(slider, Qt::Key_End);
        QCOMPARE(f.defaults->doubleValue(PreviewSettings::gridDensityKey), 5.0);
        QTest::keyClick(slider, Qt::Key_Left);
        QCOMPARE(f.defaults->doubleValue(PreviewSettings::gridDensityKey), 4.0);
        QCOMPARE(f.find<QLabel>(u"gridDensityValue"_qs)->text(), u"4"_qs);
        QCOMPARE(stored.size(), 2);
    }

    // Odd stored values show as read and stay stored until their control
    // changes.
    void oddStoredValues()
    {
        // Each value is one a control cannot produce: a fractional density, a string for a flag,
        // and a script name no script has.
        const QJsonObject stored{
            {PreviewSettings::gridDensityKey, 2.7},
            {ViewOptions::betaUpdatesKey, u"YES"_qs},
            {ViewOptions::hiddenScriptsKey, QJsonArray{u"klingon"_qs, u"latin"_qs}},
        };
        Fixture f(stored);
        // 2.7 shows as 2, cut down rather than rounded to 3, on the readout and the slider alike.
        QCOMPARE(f.find<QLabel>(u"gridDensityValue"_qs)->text(), u"2"_qs);
        QCOMPARE(f.find<QSlider>(PreviewSettings::gridDensityKey)->value(), 2);
        QVERIFY(isChecked(f, ViewOptions::betaUpdatesKey));
        QVERIFY(!isChecked(f, u"script:latin"_qs));
        // Reading the odd values writes nothing back; the store still equals the input.
        QCOMPARE(f.stored(), stored);

        // Switching Latin on removes it and keeps the name no script has.
        f.click(f.find<QCheckBox>(u"script:latin"_qs), Tab::filters);
        // Only latin is removed; the unknown name stays in the list.
        QCOMPARE(f.defaults->stringListValue(ViewOptions::hiddenScriptsKey), QStringList{u"klingon"_qs});
        f.click(f.find<QCheckBox>(u"script:latin"_qs), Tab::filters);
        // Latin is added back, but its place in the list is not fixed, so the list is sorted
        // before the comparison.
        QStringList hidden = *f.defaults->stringListValue(ViewOptions::hiddenScriptsKey);
        hidden.sort();
        QCOMPARE(hidden, (QStringList{u"klingon"_qs, u"latin"_qs}));
        // The density stays at 2.7 because its slider was never moved.
        QCOMPARE(f.stored().value(PreviewSettings::gridDensityKey), QJsonValue(2.7));
    }

    // Typing keeps the focus in the field and stores the list at every
    // keystroke; rows follow presets added and removed elsewhere, in place.
    void presetRows()
    {
        Fixture f;
        // Two presets may share a name; rows are found by id, not name.
        f.preview->addUserPreset(u"Headline"_qs, u"Line one\nline two"_qs);
        f.preview->addUserPreset(u"Headline"_qs, u"Other"_qs);
        f.view->showTab(Tab::filters);
        QVERIFY(f.find<QLabel>(u"presetsEmpty"_qs)->isHidden());
        QList<QLineEdit *> names = f.view->findChildren<QLineEdit *>(u"presetName"_qs);
        QCOMPARE(names.size(), 2);
        QCOMPARE(names[0]->placeholderText(), u"Name"_qs);

        const QUuid first = f.preview->userPresets().at(0).id;
        // Each row is named "preset:" followed by the preset's id without braces.
        QLineEdit *name = f.find<QWidget>(u"preset:"_qs + first.toString(QUuid::WithoutBraces))
                              ->findChild<QLineEdit *>(u"presetName"_qs);
        name->setFocus();
        // Focus can arrive only after events are processed, hence the retrying comparison.
        QTRY_COMPARE(QApplication::focusWidget(), name);
        for (const char key : QByteArray("XY")) {
            QTest::keyClick(name, key);
            // Checked after every keystroke: if a store rebuilt the row, focus would leave the
            // field mid-typing.
            QCOMPARE(QApplication::focusWidget(), name);
        }
        // Only the first preset changes; the second keeps the shared name.
        QCOMPARE(f.presetNames(), (QStringList{u"HeadlineXY"_qs, u"Headline"_qs}));
        // The stored presets are a JSON array kept as bytes; its first element must already carry
        // the typed name.
        const QJsonArray saved =
            QJsonDocument::fromJson(f.defaults->dataValue(PreviewSettings::userPresetsKey).value_or(QByteArray()))
                .array();
        QCOMPARE(saved.at(0)[u"name"_qs].toString(), u"HeadlineXY"_qs);

        // The text field keeps the line break it holds.
        QLineEdit *text = name->parentWidget()->findChild<QLineEdit *>(u"presetText"_qs);
        text->setFocus();
        // Moves the cursor to the end without selecting, so Z is appended after the line break
        // rather than replacing the text.
        text->end(false);
        QTest::keyClick(text, 'Z');
        QCOMPARE(f.preview->userPresets().at(0).text, u"Line one\nline twoZ"_qs);

        // Added in the panel: a new row; the edited row stays the same widget.
        QWidget *row = name->parentWidget();
        f.preview->addUserPreset(u"Third"_qs, u"3"_qs);
        QCOMPARE(f.view->findChildren<QLineEdit *>(u"presetName"_qs).size(), 3);
        QCOMPARE(name->parentWidget(), row);

        // A text longer than a line edit takes by default stays whole when
        // it is edited.
        const QString longText = u"word "_qs.repeated(8000);
        f.preview->addUserPreset(u"Long"_qs, longText);
        const QUuid longId = f.preview->userPresets().last().id;
        text = f.find<QWidget>(u"preset:"_qs + longId.toString(QUuid::WithoutBraces))
                   ->findChild<QLineEdit *>(u"presetText"_qs);
        text->setFocus();
        text->end(false);
        QTest::keyClick(text, 'Z');
        QCOMPARE(f.preview->userPresets().last().text, longText + u"Z"_qs);

        // Delete buttons: every row goes, then the note shows.
        while (auto *remove = f.view->findChild<QAbstractButton *>(u"presetDelete"_qs)) {
            QCOMPARE(remove->toolTip(), u"Delete this preset"_qs);
            remove->click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(f.preview->userPresets().isEmpty());
        QVERIFY(!f.find<QLabel>(u"presetsEmpty"_qs)->isHidden());
        // With no rows left, the note shows the list's own empty text.
        QCOMPARE(f.find<QLabel>(u"presetsEmpty"_qs)->text(), PresetList::emptyNote());
    }

    void dataButtons()
    {
        Fixture f;
        QTemporaryDir dir;
        f.porter.exportPath = dir.filePath(u"Fontlark Settings.json"_qs);
        // Export writes to the path the fake answers, on the Filters tab where the data buttons
        // are.
        f.click(f.find<QPushButton>(u"export"_qs), Tab::filters);
        QVERIFY(QFile::exists(f.porter.exportPath));

        f.porter.importPath = f.porter.exportPath;
        // Importing the file just exported raises no alert and asks once to relaunch.
        f.click(f.find<QPushButton>(u"import"_qs), Tab::filters);
        QCOMPARE(f.porter.relaunchQuestions, 1);
        QCOMPARE(f.porter.alerts, QStringList());
    }

    void aboutPage()
    {
        QCoreApplication::setApplicationVersion(u"1.4.2"_qs);
        Fixture f;
        // The label is filled when the view is built, so clearing the version afterwards leaves
        // it; versionLine then reads an em dash.
        QCOMPARE(f.find<QLabel>(u"version"_qs)->text(), u"Version 1.4.2"_qs);
        QCoreApplication::setApplicationVersion(QString());
        QCOMPARE(AboutPage::versionLine(), u"Version \u2014"_qs);

        // Each About button bumps a request counter on the view options rather than opening
        // anything itself.
        f.click(f.find<QAbstractButton>(u"whatsNew"_qs), Tab::about);
        QCOMPARE(f.options->changelogRequests(), 1);
        f.click(f.find<QAbstractButton>(u"licences"_qs), Tab::about);
        QCOMPARE(f.options->licencesRequests(), 1);
        // No site is built in; no link shows.
        QCOMPARE(AboutPage::websiteUrl().isEmpty(), f.view->findChild<QWidget *>(u"website"_qs) == nullptr);
    }

    void writesImagesToLookAt()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral(FONTLARK_VERSION));
        // As this build shows it: without services, their toggles disabled.
        Fixture f({}, SettingsView::Services::ofThisBuild());
        f.preview->addUserPreset(u"Headline"_qs, u"Sphinx of black quartz"_qs);
        f.preview->addUserPreset(u"Menu"_qs, u"Soup of the day — €4.50"_qs);
        const QList<std::pair<Tab, QString>> pages{{Tab::general, u"general"_qs},
                                                   {Tab::sidebar, u"sidebar"_qs},
                                                   {Tab::filters, u"filters"_qs},
                                                   {Tab::about, u"about"_qs}};
        // Each tab is saved in light and dark under a name built from its page.
        for (const auto &[tab, name] : pages) {
            f.view->showTab(tab);
            AppViewTesting::saveLightAndDark(f.view.get(), u"preferences-"_qs + name);
        }
        // The General form's foot: the updates and diagnostics toggles.
        f.view->showTab(Tab::general);
        auto *reports = f.find<QCheckBox>(ViewOptions::sendsCrashReportsKey);
        // The General page is a scroll area; scrolling to the reports toggle brings the foot into
        // the image.
        auto *general = qobject_cast<QScrollArea *>(f.find<QTabWidget>(u"tabs"_qs)->currentWidget());
        general->ensureWidgetVisible(reports);
        AppViewTesting::saveLightAndDark(f.view.get(), u"preferences-general-foot"_qs);
        // The Filters form whole, below the fold too.
        f.view->showTab(Tab::filters);
        auto *form = qobject_cast<QScrollArea *>(f.find<QTabWidget>(u"tabs"_qs)->currentWidget());
        // The callback hands over the form inside the scroll area, so the whole form is saved,
        // including the part below the visible area.
        AppViewTesting::saveLightAndDark(f.view.get(), u"preferences-filters-whole"_qs, [form] { return form->widget(); });
    }

private:
    // Collects the text of every label beneath the root at any depth, visible or not.
    static QStringList labelTexts(QWidget *root)
    {
        QStringList texts;
        for (const QLabel *label : root->findChildren<QLabel *>())
            texts.append(label->text());
        return texts;
    }
};

QTEST_MAIN(TestSettingsView)
#include "TestSettingsView.moc"
