// The licences sheet's flow over the main window; its requests are
// ViewOptions::licencesRequests, raised by the About page's "Licences…".
// Main thread only.
#pragma once

#include "app/SheetFlow.h"

class LicencesFlow : public SheetFlow
{
    Q_OBJECT

public:
    LicencesFlow(QWidget *host, int requests);
};
