/*
 * Gives SheetFlow a factory that builds a ChangelogSheet on the given window.
 */
#include "app/ChangelogFlow.h"

#include "app/ChangelogSheet.h"

ChangelogFlow::ChangelogFlow(QWidget *host, int requests)
    : SheetFlow(host, requests, [](QWidget *window) { return new ChangelogSheet(window); })
{
}
