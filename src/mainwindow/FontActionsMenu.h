// FontActionsMenu: the context menu of a family card, built from a
// FontActionsModel each time it opens and acting at once on the main thread:
// copying names, the style and substyle overrides, showing the files in the
// file manager, and the font operations of FontManager, whose outcome the
// main window shows (its report and Trash dialogs).
//
//   void Card::contextMenuEvent(QContextMenuEvent *event) {
//       FontActionsMenu::exec(family, families, services, event->globalPos(), this);
//   }
//
// Main thread only.
#pragma once

#include "mainwindow/FontActionsModel.h"

#include <QPoint>

class FontSelection;
class QMenu;
class QWidget;

namespace FontActionsMenu {

struct Services
{
    Library &library;
    FontSelection &selection;
    FontManager &manager;
};

// The menu for `model`, owned by `parent`; its actions keep what they need.
QMenu *build(const FontActionsModel &model, Services services, QWidget *parent);
// Builds the menu for the card of `family` and shows it at `globalPos`
// without blocking; it deletes itself when closed.
QMenu *popup(const FontFamily &family, const QList<FontFamily> &families, Services services,
             const QPoint &globalPos, QWidget *parent);

} // namespace FontActionsMenu
