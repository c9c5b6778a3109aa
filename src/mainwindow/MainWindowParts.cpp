/*
 * Fills every factory of the main window's parts: each lambda takes the window, or a card's
 * context, and builds its piece from the window's library, options, preview or update status, so
 * one window's pieces all share its state.
 */
#include "mainwindow/MainWindowParts.h"

#include "mainwindow/ContentView.h"
#include "mainwindow/FamilyCard.h"
#include "mainwindow/FamilyDetailPage.h"
#include "mainwindow/FolderPicker.h"
#include "sidebar/FilterInspector.h"
#include "sidebar/SmartCollectionEditor.h"
#include "sidebar/SourceSidebar.h"

#include <QWidget>

MainWindowParts MainWindowParts::standard()
{
    MainWindowParts parts;
    parts.sidebar = [](ContentView &window) {
        // The window owns the sidebar, so the actions may hold it.
        SourceSidebar::Actions actions;
        actions.addFolder = [&window] { window.addFolder(); };
        actions.newCollection = [&window] { window.newCollection(); };
        actions.editCollection = [&window](const SmartCollection &collection) { window.editCollection(collection); };
        actions.checkForUpdates = [&window] { window.checkForUpdates(); };
        // The sidebar gets no parent here; it reaches back to the window only through the four
        // actions above.
        return new SourceSidebar(window.library(), window.options(), window.updateStatus(), actions);
    };
    parts.panel = [](ContentView &window) {
        return new FilterInspector(window.options(), window.library(), window.preview());
    };
    parts.detailPage = [](ContentView &window, const FontFamily &family) {
        return new FamilyDetailPage(family, window.preview());
    };
    // A card takes no window: everything it is built from comes in the context.
    parts.card = [](const FamilyCardContext &context) { return new FamilyCard(context); };
    parts.collectionEditor = [](ContentView &window, const SmartCollection &collection,
                                const std::function<void(const SmartCollection &)> &save) -> QDialog * {
        return new SmartCollectionEditor(collection, save, &window);
    };
    // No sheets yet: their requests show nothing.
    parts.feedbackSheet = nullptr;
    parts.changelogSheet = nullptr;
    parts.licencesSheet = nullptr;
    parts.folderPicker = [](ContentView &window, const std::function<void(const QStringList &)> &chosen) {
        // Nothing is returned to the caller; `chosen` is handed straight on, with the window as
        // the picker's parent.
        FolderPicker::open(&window, chosen);
    };
    return parts;
}
