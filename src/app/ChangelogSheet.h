// The What's New sheet: the application's release notes over the main
// window, one block per release in file order, the running version marked
// "CURRENT". Opened only on request (ChangelogFlow); nothing remembers which
// notes were seen. An empty changelog still opens, with an empty scroll area.
// Main thread only.
#pragma once

#include "app/SheetFrame.h"

class Changelog;

class ChangelogSheet : public SheetFrame
{
    Q_OBJECT

public:
    // `runningVersion` is compared with each release's version exactly.
    ChangelogSheet(const Changelog &changelog, const QString &runningVersion, QWidget *parent = nullptr);
    // The bundled changelog and this build's version.
    explicit ChangelogSheet(QWidget *parent = nullptr);
};
