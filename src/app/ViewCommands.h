// The View menu's block of commands: rows or grid, the sample, wrapping, the
// specimen size, resetting the view, and the filter panel and status bar.
// Each command only writes ViewOptions or PreviewSettings; the checkmarks
// follow those objects' notify signals, so a change made anywhere else (the
// toolbar, the settings window) shows here at once.
//
// Lives on the main thread; the menu it fills owns the actions, and this
// object must not outlive the two state objects.
#pragma once

#include "preferences/PreviewSettings.h"

#include <QObject>

class QMenu;
class ViewOptions;

class ViewCommands : public QObject
{
    Q_OBJECT

public:
    // Appends the block to `menu`; the object becomes a child of the menu.
    ViewCommands(QMenu *menu, ViewOptions &options, PreviewSettings &preview);

    // "as " and the layout's name: Grid for columns, Rows for any other.
    static QString layoutLabel(PreviewSettings::DemoLayout layout);
};
