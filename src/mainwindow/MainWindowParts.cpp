#include "mainwindow/MainWindowParts.h"

#include "mainwindow/ContentView.h"
#include "mainwindow/FolderPicker.h"
#include "mainwindow/PlaceholderCard.h"
#include "mainwindow/PlaceholderPage.h"

#include <QWidget>

MainWindowParts MainWindowParts::standard()
{
    MainWindowParts parts;
    // Stand-ins until the real sidebar and panel exist: empty columns.
    parts.sidebar = [](ContentView &) { return new QWidget; };
    parts.panel = [](ContentView &) {
        auto *panel = new QWidget;
        panel->setBackgroundRole(QPalette::Window);
        return panel;
    };
    parts.detailPage = [](ContentView &, const FontFamily &family) { return new PlaceholderPage(family); };
    parts.card = [](const FamilyCardContext &context) { return new PlaceholderCard(context); };
    // No editor and no sheets yet: their requests show nothing.
    parts.collectionEditor = nullptr;
    parts.feedbackSheet = nullptr;
    parts.changelogSheet = nullptr;
    parts.licencesSheet = nullptr;
    parts.folderPicker = [](ContentView &window, const std::function<void(const QStringList &)> &chosen) {
        FolderPicker::open(&window, chosen);
    };
    return parts;
}
