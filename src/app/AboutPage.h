// The About page of the Preferences window: the icon, name and version, a
// way into the release notes, the credit, what the application is built on
// (with a way into the licences) and the thanks. Its two buttons only add
// one to ViewOptions' request counters; the main window opens the sheets.
// Main thread only.
#pragma once

#include <QWidget>

class ViewOptions;

class AboutPage : public QWidget
{
    Q_OBJECT

public:
    explicit AboutPage(ViewOptions &options, QWidget *parent = nullptr);

    // "Version " and the application's version, or "—" when it has none.
    static QString versionLine();
    // The maker's site: the build setting FONTLARK_WEBSITE_URL; empty
    // when the build sets none (no link is shown then).
    static QString websiteUrl();
};
