/*
 * Adds the View menu's actions: an exclusive group for the layouts, a Sample submenu, and toggles
 * and size commands. Shortcuts for layouts and samples come from each entry's position in its
 * list. Triggered actions write to PreviewSettings or ViewOptions. Checkmarks are updated back
 * from those objects' notify signals, so the menu never stores state of its own.
 */
#include "app/ViewCommands.h"

#include "app/Binding.h"
#include "preferences/BuiltInSamples.h"
#include "preferences/SpecimenSize.h"
#include "preferences/ViewOptions.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSignalBlocker>

namespace {

using Layout = PreviewSettings::DemoLayout;

QAction *addAction(QMenu *menu, const QString &label, const QKeySequence &key)
{
    QAction *action = menu->addAction(label);
    action->setShortcut(key);
    return action;
}

// A checkable item over one Boolean property.
template <typename Object>
void addToggle(QMenu *menu, const QString &label, const QKeySequence &key, Object &object,
               bool (Object::*get)() const, void (Object::*set)(bool), void (Object::*changed)(bool))
{
    // The action is made checkable and tied to the property through bindChecked with the getter,
    // the setter and the notify signal.
    bindChecked(addAction(menu, label, key), object, get, set, changed);
}

} // namespace

QString ViewCommands::layoutLabel(Layout layout)
{
    // Only columns maps to Grid; every other layout, including ones added later, reads as Rows.
    return layout == Layout::columns ? QStringLiteral("as Grid") : QStringLiteral("as Rows");
}

ViewCommands::ViewCommands(QMenu *menu, ViewOptions &options, PreviewSettings &preview)
    : QObject(menu)
{
    // The two layouts are exclusive: choosing the checked one keeps its
    // checkmark (and assigns the layout again), choosing the other moves it.
    auto *group = new QActionGroup(this);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    // The order of the cases fixes the shortcuts: the first layout gets Ctrl+1 and the second
    // Ctrl+2, since Key_1 + i walks the digit keys.
    const QList<Layout> all = RawValues::allCases<Layout>();
    for (int i = 0; i < all.size(); ++i) {
        const Layout layout = all[i];
        QAction *action = addAction(menu, layoutLabel(layout), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
        action->setCheckable(true);
        // The checkmark starts from the current layout, before any change signal has fired.
        action->setChecked(preview.demoLayout() == layout);
        group->addAction(action);
        // Triggering the checked action assigns the same layout again; PreviewSettings decides
        // whether that counts as a change.
        connect(action, &QAction::triggered, &preview, [&preview, layout] { preview.setDemoLayout(layout); });
        connect(&preview, &PreviewSettings::demoLayoutChanged, action, [action, layout](Layout now) {
            // The action's own signals are blocked while its checkmark follows the setting, so a
            // change that came from elsewhere does not fire the action's toggle handlers.
            const QSignalBlocker blocker(action);
            action->setChecked(now == layout);
        });
    }
    menu->addSeparator();

    // Plain items: the current sample carries no checkmark.
    QMenu *samples = menu->addMenu(QStringLiteral("Sample"));
    // Samples get Ctrl+Alt plus their position from 1, for example the third pickable sample is
    // Ctrl+Alt+3.
    const QList<PreviewSettings::Sample> pickable = BuiltInSamples::pickable();
    for (int i = 0; i < pickable.size(); ++i) {
        const PreviewSettings::Sample sample = pickable[i];
        QAction *action = addAction(samples, BuiltInSamples::label(sample),
                                    QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key(Qt::Key_1 + i)));
        // Sample items are plain actions with no checkmark, so they have no back-connection;
        // choosing one only calls choose().
        connect(action, &QAction::triggered, &preview, [&preview, sample] { preview.choose(sample); });
    }
    addToggle(menu, QStringLiteral("Wrap Lines"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W), preview,
              &PreviewSettings::wrapsSample, &PreviewSettings::setWrapsSample, &PreviewSettings::wrapsSampleChanged);
    menu->addSeparator();

    // Ctrl+= belongs to the main window's own enlarge key: a second action
    // on the same key would make it ambiguous and neither would fire.
    connect(addAction(menu, QStringLiteral("Bigger"), QKeySequence(Qt::CTRL | Qt::Key_Plus)),
            &QAction::triggered, &preview, [&preview] { preview.setSize(SpecimenSize::bigger(preview.size())); });
    connect(addAction(menu, QStringLiteral("Smaller"), QKeySequence(Qt::CTRL | Qt::Key_Minus)),
            &QAction::triggered, &preview, [&preview] { preview.setSize(SpecimenSize::smaller(preview.size())); });
    // Sets the fixed standard size whatever the current size is; Reset View below is a separate
    // command on PreviewSettings.
    connect(addAction(menu, QStringLiteral("Default Size"), QKeySequence(Qt::CTRL | Qt::Key_0)),
            &QAction::triggered, &preview, [&preview] { preview.setSize(SpecimenSize::standard); });
    connect(addAction(menu, QStringLiteral("Reset View"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_0)),
            &QAction::triggered, &preview, &PreviewSettings::resetView);
    menu->addSeparator();

    // The two panel toggles write to ViewOptions rather than PreviewSettings, so their checkmarks
    // follow that object's signals.
    addToggle(menu, QStringLiteral("Filters"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), options,
              &ViewOptions::showsFilterBar, &ViewOptions::setShowsFilterBar, &ViewOptions::showsFilterBarChanged);
    addToggle(menu, QStringLiteral("Status Bar"), QKeySequence(Qt::CTRL | Qt::Key_Slash), options,
              &ViewOptions::showsStatusBar, &ViewOptions::setShowsStatusBar, &ViewOptions::showsStatusBarChanged);
}
