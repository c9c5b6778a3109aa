// MainWindowParts: the factories through which the main window gets the
// pieces other parts of the application build: the sidebar, the filter
// panel, a family's detail page, the family cards, the smart-collection
// editor and the feedback, "What's New" and licences sheets. standard()
// returns what the application uses; tests hand ContentView their own.
//
// Every factory is called on the main thread. Widgets are handed to the
// window, which takes ownership. A dialog factory makes its dialog with the
// window as parent; the window opens it window-modal, keeps it while it is
// shown and deletes it when it closes. A factory may return null: the piece
// is then left out (a sheet that does not exist yet is not shown).
#pragma once

#include "fontfiles/FontFamily.h"
#include "library/SmartCollection.h"
#include "mainwindow/FamilyCardView.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ContentView;
class FamilyPageView;
class QDialog;
class QWidget;

struct MainWindowParts
{
    // The left column (the window gives it at least 200 px).
    std::function<QWidget *(ContentView &window)> sidebar;
    // The panel at the right of the browser, 240 px wide, shown while
    // ViewOptions::showsFilterBar() holds.
    std::function<QWidget *(ContentView &window)> panel;
    // The page of one family, pushed over the browser.
    std::function<FamilyPageView *(ContentView &window, const FontFamily &family)> detailPage;
    // One card of the browser's grid or rows.
    std::function<FamilyCardView *(const FamilyCardContext &context)> card;
    // The editor of a smart collection: works on a copy of `collection` and
    // calls `save` with the edited one when the user saves.
    std::function<QDialog *(ContentView &window, const SmartCollection &collection,
                            const std::function<void(const SmartCollection &)> &save)>
        collectionEditor;
    // The feedback form, with the window's screenshot: its file (none when it
    // could not be written) and its image (null when there is none).
    std::function<QDialog *(ContentView &window, const std::optional<QString> &screenshot,
                            const QImage &screenshotImage)>
        feedbackSheet;
    std::function<QDialog *(ContentView &window)> changelogSheet;
    std::function<QDialog *(ContentView &window)> licencesSheet;
    // Asks for folders to add, window-modal and without waiting; calls
    // `chosen` once, with the chosen folders in order (empty on cancel).
    std::function<void(ContentView &window, const std::function<void(const QStringList &)> &chosen)> folderPicker;

    static MainWindowParts standard();
};
