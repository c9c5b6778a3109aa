// The application's menus: File, Edit, View and Help, in the places a Linux
// desktop expects them (the items another platform keeps in an application
// menu live under Edit and Help here).
//
// No command presents a window itself: "Add Folder…", "Send Feedback…" and
// "What's New…" add one to a request counter of ViewOptions, and the main
// window reacts. Preferences, the About page and the update check are the
// caller's actions. The only items ever disabled are Undo, Redo, Cut and
// Paste, while the focus is on text that cannot be changed. The Edit items
// act on, and are offered for, the widget that had the focus before the
// menu bar or a menu took it, whether the menu was opened with the mouse or
// the keyboard.
//
// Made by the application on the main thread for the main window's menu
// bar; it becomes a child of that bar.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class PreviewSettings;
class QMenuBar;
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

    // Calls the slot called `name` ("undo", "copy", ...) of `widget`, when
    // it has one; the Edit menu's items. A label with selectable text is
    // copied from and selected in as well. Null does nothing.
    static void sendTo(QWidget *widget, const char *name);
    // A label, or a text view or field set read-only: its text can be
    // copied and selected, not changed.
    static bool isReadOnlyText(const QWidget *widget);

private:
    static bool isMenu(const QWidget *widget);
    // What the Edit items act on, and are offered for: the widget with the
    // keyboard focus, or, while the menu bar or a menu holds it (or has let
    // it go to nothing), the one that had it before.
    QWidget *editTarget() const;

    QPointer<QWidget> m_beforeMenu; // the focus widget as the menus last found it
};
