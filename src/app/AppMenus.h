// The application's menus: File, Edit, View and Help, in the places a Linux
// desktop expects them (the items another platform keeps in an application
// menu live under Edit and Help here).
//
// No command presents a window itself: "Add Folder…", "Send Feedback…" and
// "What's New…" add one to a request counter of ViewOptions, and the main
// window reacts. Preferences, the About page and the update check are the
// caller's actions. The only items ever disabled are Undo, Redo, Cut and
// Paste, while the focus is on text that cannot be changed.
//
// Made by the application on the main thread for the main window's menu
// bar; it becomes a child of that bar.
#pragma once

#include <QObject>

#include <functional>

class PreviewSettings;
class QMenuBar;
class QWidget;
class ViewOptions;

class AppMenus : public QObject
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> showPreferences;
        // Preferences, opened on its About page.
        std::function<void()> showAbout;
        // The user's own update check.
        std::function<void()> checkForUpdates;
    };

    AppMenus(QMenuBar *bar, ViewOptions &options, PreviewSettings &preview, Actions actions);

    // Calls the slot called `name` ("undo", "copy", ...) of the widget that
    // has the keyboard focus, when it has one; the Edit menu's items. A
    // label with selectable text is copied from and selected in as well.
    static void sendToFocusWidget(const char *name);
    // A label, or a text view or field set read-only: its text can be
    // copied and selected, not changed.
    static bool isReadOnlyText(const QWidget *widget);
};
