// The What's New sheet's flow over the main window. Its requests are the sum
// of ViewOptions::changelogRequests (the menu, the About page) and the
// update status's versionHistoryRequests (the updater's "Version History");
// the owner passes every new sum to setRequests(). Main thread only.
#pragma once

#include "app/SheetFlow.h"

class ChangelogFlow : public SheetFlow
{
    Q_OBJECT

public:
    ChangelogFlow(QWidget *host, int requests);
};
