/*
 * Turns a FontActionsModel into a QMenu with these items: copy names, the "Set Style" and "Add
 * Substyle" submenus with the model's check marks, reveal and validate, the activation items
 * chosen by the model's Activation value, and Remove. Each action's lambda captures copies of what
 * it needs (the model, the target list, the names or the files) plus pointers to the Library and
 * FontManager, so those two must outlive the menu. popup() first builds the model from the current
 * selection, then shows a menu that deletes itself.
 */
#include "mainwindow/FontActionsMenu.h"

#include "library/FontSelection.h"
#include "library/Library.h"
#include "mainwindow/PlainText.h"
#include "platform/FileRevealer.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace {

// Only checked entries become checkable, so unchecked ones show as plain actions rather than as
// empty check boxes.
QAction *addCheckable(QMenu *menu, const QString &title, bool checked)
{
    QAction *action = menu->addAction(PlainText::actionText(title));
    if (checked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    return action;
}

} // namespace

QMenu *FontActionsMenu::build(const FontActionsModel &model, Services services, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // Kept as pointers so each lambda captures the objects themselves rather than the by-value
    // Services parameter, which ends with this call.
    Library *library = &services.library;
    FontManager *manager = &services.manager;
    const QList<FontFamily> targets = model.targets;

    // The names are computed when the menu is built, so a later change of selection does not
    // change what gets copied.
    QObject::connect(menu->addAction(QStringLiteral("Copy Font Name")), &QAction::triggered, menu,
                     [names = model.names()] { QGuiApplication::clipboard()->setText(names); });

    QMenu *styles = menu->addMenu(QStringLiteral("Set Style"));
    for (const FontActionsModel::StyleEntry &entry : model.styles) {
        QObject::connect(addCheckable(styles, entry.style.label(), entry.checked), &QAction::triggered, menu,
                         [model, library, style = entry.style] { model.setStyle(style, *library); });
    }
    styles->addSeparator();
    // Passing no class clears the user's override on every target.
    QObject::connect(styles->addAction(QStringLiteral("Automatic")), &QAction::triggered, menu,
                     [model, library] { model.setStyle(std::nullopt, *library); });

    QMenu *substyles = menu->addMenu(QStringLiteral("Add Substyle"));
    for (const FontActionsModel::TagEntry &entry : model.substyles) {
        QObject::connect(addCheckable(substyles, entry.tag, entry.checked), &QAction::triggered, menu,
                         [model, library, entry] { model.toggleSubstyle(entry, *library); });
    }

    menu->addSeparator();
    QObject::connect(menu->addAction(QStringLiteral("Show in File Manager")), &QAction::triggered, menu,
                     [files = model.files()] { FileRevealer::shared().reveal(files); });
    QObject::connect(menu->addAction(QStringLiteral("Validate")), &QAction::triggered, menu,
                     [manager, targets] { manager->validate(targets); });

    menu->addSeparator();
    // Exactly one of three layouts is used. System fonts get a greyed-out "Activate" and a
    // greyed-out note instead of working items.
    switch (model.activation) {
    case FontActionsModel::Activation::disableInstalled: {
        QAction *disable = menu->addAction(QStringLiteral("Disable (Move Aside)"));
        disable->setEnabled(model.canDisable);
        QObject::connect(disable, &QAction::triggered, menu, [manager, library, targets] {
            // removalRefresher() is fetched when the item is clicked, not when the menu is built.
            manager->disableInstalled(targets, library->removalRefresher());
        });
        break;
    }
    case FontActionsModel::Activation::system:
        menu->addAction(QStringLiteral("Activate"))->setEnabled(false);
        menu->addAction(FontActionsModel::systemNote())->setEnabled(false);
        break;
    case FontActionsModel::Activation::activateDeactivate: {
        QAction *activate = menu->addAction(QStringLiteral("Activate"));
        activate->setEnabled(model.canActivate);
        QObject::connect(activate, &QAction::triggered, menu, [manager, targets] { manager->activate(targets); });
        QAction *deactivate = menu->addAction(QStringLiteral("Deactivate"));
        deactivate->setEnabled(model.canDeactivate);
        QObject::connect(deactivate, &QAction::triggered, menu,
                         [manager, targets] { manager->deactivate(targets); });
        break;
    }
    }

    menu->addSeparator();
    QAction *remove = menu->addAction(QStringLiteral("Remove"));
    remove->setEnabled(model.canRemove);
    QObject::connect(remove, &QAction::triggered, menu, [manager, targets] { manager->requestTrash(targets); });
    return menu;
}

QMenu *FontActionsMenu::popup(const FontFamily &family, const QList<FontFamily> &families, Services services,
                              const QPoint &globalPos, QWidget *parent)
{
    const FontActionsModel model = FontActionsModel::make(family, families, services.selection.ids(),
                                                          services.manager, services.library);
    QMenu *menu = build(model, services, parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
    return menu;
}
