// The updater's prompt: what a check the person asked for shows, in one
// window-modal dialog over the main window that changes with the check:
//   checking     "Checking for updates…", a busy bar, [Cancel]
//   found        the new version, its one-line notes, [Later] [Download]
//   up to date   the running version, [Version History] [OK]
//   failed       why, in one sentence, [OK]
//   unavailable  "This build does not check for updates.", [OK]
// Cancel closes the dialog and lets a running check go on quietly; Later
// only closes it.
// Download asks the updater to get the update (its page opens); Version
// History asks it for the release notes (What's New opens). Feed texts are
// shown as plain text.
//
// attach() makes the connection once for the application. Main thread.
#pragma once

#include "platform/update/Updater.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class UpdateCheckDialog : public QDialog
{
    Q_OBJECT

public:
    explicit UpdateCheckDialog(QWidget *parent = nullptr);

    void showPrompt(const UpdatePrompt &prompt);
    UpdatePrompt::Phase phase() const { return m_prompt.phase; }
    // Also Escape: while checking, the check goes on without its prompt.
    void reject() override;

    // Shows every prompt of `updater` in one dialog over `window()` (asked
    // each time, as the main window may come later or change); the dialog's
    // buttons go back to the updater.
    static void attach(Updater &updater, std::function<QWidget *()> window);

signals:
    void downloadRequested(const FeedItem &item);
    void versionHistoryRequested();
    void checkDismissed(); // Cancel while checking

private:
    UpdatePrompt m_prompt;
    QLabel *m_title;
    QLabel *m_message;
    QLabel *m_notes;
    QProgressBar *m_progress;
    QPushButton *m_secondary; // Cancel, Later or Version History
    QPushButton *m_primary;   // Download or OK
};
