/*
 * Builds a SheetFlow whose factory makes a LicencesSheet over the given window.
 */
#include "app/LicencesFlow.h"

#include "app/LicencesSheet.h"

LicencesFlow::LicencesFlow(QWidget *host, int requests)
    : SheetFlow(host, requests, [](QWidget *window) { return new LicencesSheet(window); })
{
}
