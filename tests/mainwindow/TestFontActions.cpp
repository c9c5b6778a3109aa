// The font actions menu: the targets, check marks, activation items and
// enable rules its model works out, and what its triggered items do.
#include "MainWindowFixture.h"

#include "mainwindow/FontActionsMenu.h"
#include "mainwindow/FontActionsModel.h"
#include "platform/FileRevealer.h"
#include "styles/SubstyleResolver.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QSignalSpy>

namespace {

// Stands in for the shared revealer: it records each list of paths it is asked to reveal and opens
// nothing, so a test can compare what "Show in File Manager" passed on.
class FakeRevealer : public FileRevealer
{
public:
    // One entry per reveal() call, in call order, each holding the paths exactly as given.
    QList<QStringList> calls;
    void reveal(const QStringList &paths) override { calls.append(paths); }
};

// Makes a fresh fake the shared revealer and hands back a plain pointer to it. Ownership moves
// into FileRevealer::installShared, so the pointer is good only while that shared instance stays
// installed.
FakeRevealer *installFake()
{
    auto fake = std::make_unique<FakeRevealer>();
    FakeRevealer *raw = fake.get();
    FileRevealer::installShared(std::move(fake));
    return raw;
}

// A family of one face per path; a path of "@user/..." lies in the user's
// font folder, "@computer/..." in the computer's, "@system/..." in the
// system's, anything else where it says.
FontFamily family(const QString &name, const QStringList &paths)
{
    FontFamily f;
    f.name = name;
    // The id is built from the name alone. So family(name, {}) in targets() yields the same id as
    // the full family with its files, and a selection can be built from names only.
    f.id = name + QChar(1) + QLatin1Char('s');
    int i = 0;
    // The path is taken by value so the folder markers are replaced in a copy and the caller's
    // list stays as written.
    for (QString path : paths) {
        path.replace(QLatin1String("@user"), FontManager::userFontFolder());
        path.replace(QLatin1String("@computer"), FontManager::computerFontFolder());
        path.replace(QLatin1String("@system"), FontManager::systemFontFolder());
        // Faces are numbered from 1 in path order, so a two-path family has "Style 1" and "Style
        // 2".
        f.faces.append(MainWindowFixture::madeUpFace(name, QStringLiteral("Style %1").arg(++i), path));
    }
    return f;
}

// Searches depth-first through every submenu and returns the first action whose text matches
// exactly, or nullptr. Because the match is exact, a tag holding '&' must be looked up with the
// '&' doubled, as it appears in the menu.
QAction *findAction(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction *inner = findAction(action->menu(), text))
                return inner;
        }
    }
    return nullptr;
}

// Covers only the menu's own actions, not its submenus, and writes each separator as "-" so that
// layouts compare as plain string lists.
QStringList titles(QMenu *menu)
{
    QStringList list;
    for (QAction *action : menu->actions())
        list.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

using Activation = FontActionsModel::Activation;

} // namespace

// Lets FontActionsModel::Activation serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(FontActionsModel::Activation)

class TestFontActions : public QObject
{
    Q_OBJECT

private slots:
    // Each row names the clicked card, the selected ids and the names expected from
    // resolveTargets.
    void targets_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("unselected card, nothing selected") << "B" << QStringList{} << QStringList{"B"};
        QTest::newRow("unselected card, others selected") << "B" << QStringList{"A", "C"} << QStringList{"B"};
        // The selection is given as C then A, but the result follows the browser list, A before C.
        QTest::newRow("selected card: selection in browser order")
            << "C" << QStringList{"C", "A"} << QStringList{"A", "C"};
        // "Gone" is selected but is not in the browser list, so only A comes back.
        QTest::newRow("selected ids outside the browser are left out")
            << "A" << QStringList{"A", "Gone"} << QStringList{"A"};
    }

    void targets()
    {
        QFETCH(QString, clicked);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, expected);
        // This list is the browser's order, which the expected names follow.
        const QList<FontFamily> families{family("A", {"/f/a.ttf"}), family("B", {"/f/b.ttf"}),
                                         family("C", {"/f/c.ttf"})};
        QSet<QString> ids;
        for (const QString &name : selected)
            ids.insert(family(name, {}).id);
        QStringList names;
        // The clicked family is built with a file its browser twin lacks. Only the names of the
        // returned families are compared.
        for (const FontFamily &f : FontActionsModel::resolveTargets(family(clicked, {"/f/x.ttf"}), families, ids))
            names.append(f.name);
        QCOMPARE(names, expected);
    }

    // Each row lists the files of every target family and the expected activation mode and enable
    // flags. "@user", "@computer" and "@system" are expanded by family() to the matching font
    // folders.
    void activationItems_data()
    {
        QTest::addColumn<QList<QStringList>>("families"); // the files of each target
        QTest::addColumn<Activation>("activation");
        QTest::addColumn<bool>("canActivate");
        QTest::addColumn<bool>("canDeactivate");
        QTest::addColumn<bool>("canDisable");
        QTest::addColumn<bool>("canRemove");
        // The store written in activationItems() lists /f/on.ttf and /f/on2.ttf. So "inactive" has
        // no activated file, "active" has one, and "partial" has one activated and one not.
        const QStringList inactive{"/f/in.ttf"}, active{"/f/on.ttf"}, partial{"/f/on2.ttf", "/f/off.ttf"};
        const QStringList system{"@system/s.ttf"}, user{"@user/u.ttf"}, computer{"@computer/c.ttf"};
        QTest::newRow("inactive") << QList<QStringList>{inactive} << Activation::activateDeactivate << true << false
                                  << false << true;
        QTest::newRow("active") << QList<QStringList>{active} << Activation::activateDeactivate << false << true
                                << false << true;
        // A half-activated family offers both Activate and Deactivate.
        QTest::newRow("partial: both") << QList<QStringList>{partial} << Activation::activateDeactivate << true
                                       << true << false << true;
        // A file in the user's font folder switches the menu to disableInstalled, and Disable is
        // enabled.
        QTest::newRow("installed for the user") << QList<QStringList>{user} << Activation::disableInstalled << false
                                                << false << true << true;
        // A file only in the computer's folder still gives disableInstalled, but Disable stays
        // off.
        QTest::newRow("installed for all users only")
            << QList<QStringList>{computer} << Activation::disableInstalled << false << false << false << true;
        // When one of the installed targets lies in the user's folder, Disable is enabled.
        QTest::newRow("installed, one for the user")
            << QList<QStringList>{computer, user} << Activation::disableInstalled << false << false << true << true;
        // A folder beside the user's font folder whose name merely starts
        // like it is not inside it.
        QTest::newRow("lookalike folder is not installed")
            << QList<QStringList>{{"@user Old/u.ttf"}} << Activation::activateDeactivate << true << false << false
            << true;
        // System fonts alone enable nothing, not even Remove.
        QTest::newRow("system") << QList<QStringList>{system, system} << Activation::system << false << false
                                << false << false;
        // One non-system target is enough to bring back Activate and Remove, and the mode is
        // activateDeactivate.
        QTest::newRow("system and inactive") << QList<QStringList>{system, inactive}
                                             << Activation::activateDeactivate << true << false << false << true;
    }

    void activationItems()
    {
        QFETCH(QList<QStringList>, families);
        QFETCH(Activation, activation);
        QFETCH(bool, canActivate);
        QFETCH(bool, canDeactivate);
        QFETCH(bool, canDisable);
        QFETCH(bool, canRemove);

        // The activation store must be written before fx.start(), so that the manager reads it at
        // start; the QVERIFY after start checks that it did.
        MainWindowFixture fx;
        QDir().mkpath(AppFiles::directory());
        QFile store(AppFiles::directory() + QStringLiteral("/activated.json"));
        QVERIFY(store.open(QIODevice::WriteOnly));
        store.write(QJsonDocument(QJsonArray{"/f/on.ttf", "/f/on2.ttf"}).toJson());
        store.close();
        fx.start();
        QVERIFY(fx.manager->activatedURLs().contains(QStringLiteral("/f/on.ttf")));

        QList<FontFamily> list;
        QSet<QString> ids;
        for (const QStringList &paths : families) {
            // Families are named F0, F1 and so on, and each id goes into the selection. Since the
            // clicked family list.first() is selected, every family is a target, which the size
            // check confirms.
            list.append(family(QStringLiteral("F%1").arg(list.size()), paths));
            ids.insert(list.last().id);
        }
        const FontActionsModel model = FontActionsModel::make(list.first(), list, ids, *fx.manager, *fx.library);
        QCOMPARE(model.targets.size(), list.size());
        QCOMPARE(model.activation, activation);
        QCOMPARE(model.canActivate, canActivate);
        QCOMPARE(model.canDeactivate, canDeactivate);
        QCOMPARE(model.canDisable, canDisable);
        QCOMPARE(model.canRemove, canRemove);

        // The menu shows the items the model chose, and nothing else.
        QMenu *menu = FontActionsMenu::build(model, {*fx.library, *fx.selection, *fx.manager}, nullptr);
        std::unique_ptr<QMenu> owner(menu);
        const QStringList shown = titles(menu);
        // The activation items sit between the separator after "Validate" and the last separator.
        // With the layout in menuLayout(), "Validate" is at index 5, so start is 7; the last "-"
        // is at 9, so mid(7, 2) yields "Activate" and "Deactivate".
        const int start = shown.indexOf(QStringLiteral("Validate")) + 2;
        const QStringList items = shown.mid(start, shown.lastIndexOf(QStringLiteral("-")) - start);
        switch (activation) {
        case Activation::disableInstalled:
            QCOMPARE(items, QStringList{"Disable (Move Aside)"});
            QCOMPARE(findAction(menu, items.first())->isEnabled(), canDisable);
            break;
        // System mode shows a disabled Activate followed by a disabled note item whose text comes
        // from systemNote().
        case Activation::system:
            QCOMPARE(items, (QStringList{"Activate", FontActionsModel::systemNote()}));
            QVERIFY(!findAction(menu, "Activate")->isEnabled());
            QVERIFY(!findAction(menu, FontActionsModel::systemNote())->isEnabled());
            break;
        case Activation::activateDeactivate:
            QCOMPARE(items, (QStringList{"Activate", "Deactivate"}));
            QCOMPARE(findAction(menu, "Activate")->isEnabled(), canActivate);
            QCOMPARE(findAction(menu, "Deactivate")->isEnabled(), canDeactivate);
            break;
        }
        // Remove lies outside the activation block, so it is checked in every mode.
        QCOMPARE(findAction(menu, "Remove")->isEnabled(), canRemove);
    }

    void menuLayout()
    {
        MainWindowFixture fx;
        fx.start();
        // Even with an ampersand in the family name, the expected titles below contain no family
        // name at all.
        const FontFamily a = family("Tom & Jerry", {"/f/a.ttf"});
        const FontActionsModel model = FontActionsModel::make(a, {a}, {}, *fx.manager, *fx.library);
        std::unique_ptr<QMenu> menu(FontActionsMenu::build(model, {*fx.library, *fx.selection, *fx.manager}, nullptr));
        QCOMPARE(titles(menu.get()), (QStringList{"Copy Font Name", "Set Style", "Add Substyle", "-",
                                                  "Show in File Manager", "Validate", "-", "Activate", "Deactivate",
                                                  "-", "Remove"}));
        // Script before Display; no Semi-serif, no Uncategorized.
        QCOMPARE(titles(findAction(menu.get(), "Set Style")->menu()),
                 (QStringList{"Sans", "Serif", "Slab", "Mono", "Script", "Display", "Icons", "-", "Automatic"}));
        // QAction text treats a single '&' as a mnemonic marker, so the menu shows each tag with
        // '&' doubled. The expected list is adjusted the same way before comparing.
        QStringList vocabulary = fx.library->substyleVocabulary();
        for (QString &tag : vocabulary)
            tag.replace(QLatin1Char('&'), QLatin1String("&&"));
        QCOMPARE(titles(findAction(menu.get(), "Add Substyle")->menu()), vocabulary);
    }

    void styleChecksAndOverrides()
    {
        MainWindowFixture fx;
        fx.start();
        SubstyleResolver &resolver = *fx.library->substyleResolver();
        const FontFamily a = family("Alpha", {"/f/a.ttf"}), b = family("Beta", {"/f/b.ttf"});
        const QList<FontFamily> list{a, b};
        const QSet<QString> both{a.id, b.id};
        // Builds a fresh model on each call, so the check marks reflect the resolver's current
        // overrides.
        auto checked = [&] {
            QStringList names;
            for (const auto &entry : FontActionsModel::make(a, list, both, *fx.manager, *fx.library).styles) {
                if (entry.checked)
                    names.append(entry.style.label());
            }
            return names;
        };
        // Made-up faces are uncategorized: no entry is checked.
        QCOMPARE(checked(), QStringList{});
        resolver.userSetStyle(StyleClass::serif, a);
        resolver.userSetStyle(StyleClass::mono, b);
        // The two targets now carry different overrides, Serif and Mono, so neither entry is
        // checked. An entry is checked only when all targets share that style, as the Serif check
        // further down shows.
        QCOMPARE(checked(), QStringList{});

        // Choosing Serif in the menu gives both the override: saved once,
        // signalled once, the library refreshed once.
        QSignalSpy tagsChanged(&resolver, &SubstyleResolver::tagsChanged);
        QSignalSpy stylesChanged(fx.library.get(), &Library::stylesChanged);
        std::unique_ptr<QMenu> menu(FontActionsMenu::build(FontActionsModel::make(a, list, both, *fx.manager,
                                                                                  *fx.library),
                                                           {*fx.library, *fx.selection, *fx.manager}, nullptr));
        // Triggering Serif applies it to both targets, a and b, because both are selected.
        findAction(menu.get(), "Serif")->trigger();
        QCOMPARE(tagsChanged.size(), 1);
        QCOMPARE(resolver.userStyleClass(a), std::optional<StyleClass>(StyleClass::serif));
        QCOMPARE(resolver.userStyleClass(b), std::optional<StyleClass>(StyleClass::serif));
        QCOMPARE(checked(), QStringList{"Serif"});
        // The saved overrides file names the second family, in lower case.
        QFile saved(AppFiles::directory() + QStringLiteral("/user-substyles.json"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("beta"));

        // Automatic clears the overrides (it is never checked).
        menu.reset(FontActionsMenu::build(FontActionsModel::make(a, list, both, *fx.manager, *fx.library),
                                          {*fx.library, *fx.selection, *fx.manager}, nullptr));
        QVERIFY(!findAction(menu.get(), "Automatic")->isChecked());
        findAction(menu.get(), "Automatic")->trigger();
        QCOMPARE(resolver.userStyleClass(a), std::nullopt);
        QCOMPARE(resolver.userStyleClass(b), std::nullopt);
        // Clearing both overrides leaves the resolver with no overrides at all.
        QVERIFY(resolver.overrides().isEmpty());
    }

    void substyleToggle()
    {
        MainWindowFixture fx;
        fx.start();
        SubstyleResolver &resolver = *fx.library->substyleResolver();
        const QString tag = fx.library->substyleVocabulary().first();
        const FontFamily a = family("Alpha", {"/f/a.ttf"}), b = family("Beta", {"/f/b.ttf"}),
                         c = family("Gamma", {"/f/c.ttf"});
        const QList<FontFamily> list{a, b, c};
        const QSet<QString> all{a.id, b.id, c.id};
        // a and b carry the tag and c does not, so the tag is mixed across the targets and its
        // entry starts unchecked.
        resolver.userToggle(tag, QList<FontFamily>{a, b});
        // Looks up the entry for the tag in a freshly built model. A default TagEntry stands in if
        // the tag is not offered.
        auto entry = [&] {
            for (const auto &e : FontActionsModel::make(a, list, all, *fx.manager, *fx.library).substyles) {
                if (e.tag == tag)
                    return e;
            }
            return FontActionsModel::TagEntry{};
        };
        QVERIFY(!entry().checked);

        // Unchecked: only the family lacking it gets it; the others keep it.
        QSignalSpy tagsChanged(&resolver, &SubstyleResolver::tagsChanged);
        // Toggling an unchecked, mixed tag adds it to c only and signals tagsChanged once; a and b
        // keep the tag.
        FontActionsModel::make(a, list, all, *fx.manager, *fx.library).toggleSubstyle(entry(), *fx.library);
        QCOMPARE(tagsChanged.size(), 1);
        for (const FontFamily &f : list)
            QVERIFY2(resolver.tags(f).contains(tag), qPrintable(f.name));
        QVERIFY(entry().checked);

        // Checked: taken from all three.
        FontActionsModel::make(a, list, all, *fx.manager, *fx.library).toggleSubstyle(entry(), *fx.library);
        for (const FontFamily &f : list)
            QVERIFY2(!resolver.tags(f).contains(tag), qPrintable(f.name));
        QVERIFY(resolver.overrides().isEmpty());
    }

    void triggeredActions()
    {
        MainWindowFixture fx;
        fx.start();
        // Installed after fx.start(), so the fake is the revealer in place when the menus are
        // triggered.
        FakeRevealer *revealer = installFake();
        // a and b share the collection file shared.ttc, listed first in a and last in b.
        const FontFamily a = family("Alpha", {"/f/shared.ttc", "/f/a.ttf"});
        const FontFamily b = family("Beta", {"/f/b.ttf", "/f/shared.ttc"});
        const FontFamily c = family("Gamma", {"/f/c.ttf"});
        const QList<FontFamily> list{a, b, c};
        // The selection holds b then a, the reverse of the browser order.
        fx.selection->setIds({b.id, a.id});
        // Builds a menu for the clicked family from the current selection. The temporary menu is
        // deleted at the end of the full expression that uses it.
        auto menuFor = [&](const FontFamily &clicked) {
            return std::unique_ptr<QMenu>(FontActionsMenu::build(
                FontActionsModel::make(clicked, list, fx.selection->ids(), *fx.manager, *fx.library),
                {*fx.library, *fx.selection, *fx.manager}, nullptr));
        };

        // The clipboard is primed with "old", so the checks below prove that a write took place.
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        // The first item is "Copy Font Name". b is selected, so the targets are a and b in browser
        // order, joined by a newline.
        menuFor(b)->actions().first()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Alpha\nBeta"));
        // c is not selected, so only its own name is copied.
        menuFor(c)->actions().first()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Gamma"));

        findAction(menuFor(a).get(), "Show in File Manager")->trigger();
        // A single reveal call gets the files of a and b, each path once, in first-seen order.
        // shared.ttc and a.ttf come from a, then b.ttf; b's copy of shared.ttc is dropped.
        QCOMPARE(revealer->calls, (QList<QStringList>{{"/f/shared.ttc", "/f/a.ttf", "/f/b.ttf"}}));

        // The file operations leave their outcome to the main window.
        QSignalSpy reports(fx.manager.get(), &FontManager::reportChanged);
        // Validation finishes asynchronously; QTRY_COMPARE waits for the reportChanged signal.
        findAction(menuFor(c).get(), "Validate")->trigger();
        QTRY_COMPARE(reports.size(), 1);
        QVERIFY(fx.manager->report());

        // Remove moves nothing itself. It only sets the manager's pending trash to the targets a
        // and b, for the main window to confirm.
        findAction(menuFor(a).get(), "Remove")->trigger();
        QVERIFY(fx.manager->pendingTrash());
        QCOMPARE(*fx.manager->pendingTrash(), (QList<FontFamily>{a, b}));
    }
};

QTEST_MAIN(TestFontActions)
#include "TestFontActions.moc"
