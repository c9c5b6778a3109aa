// StoreAlerts: tells the user, over the main window, what the data stores
// could not do by themselves (StoreProblems): the damaged files that were
// set aside, and where they are now, and a save that failed, naming the file
// and the error (once per run of failures; the change stays in memory and is
// saved with the next one).
//
// What gathered before the window existed (the damaged files found at
// start, a save that failed then) is shown once the event loop runs, in one
// alert. Alerts are window-modal message boxes opened without a nested event
// loop, one at a time: what comes while one is open waits for it to close.
//
// At quit, saveAgainAtQuit() saves again what failed, and tells the user of
// what still could not be saved before the application ends.
//
// Made by FontlarkApp with the main window, a child of it. Main thread only.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

class QWidget;

class StoreAlerts : public QObject
{
    Q_OBJECT

public:
    explicit StoreAlerts(QWidget *window);

    // The open alert, for tests; null while none is open.
    QMessageBox *alert() const { return m_alert; }

    // The user's name of what a data file holds ("The folder list"), by
    // its file name; the file name itself for a file it does not know.
    static QString describe(const QString &path);

    // Saves again every file whose last save failed (StoreProblems); when
    // some still cannot be saved, tells the user which, where and why, and
    // returns once the alert is closed (a nested event loop). Over `window`
    // while it is shown; by itself otherwise.
    static void saveAgainAtQuit(QWidget *window);

private:
    void showPending();

    QWidget *m_window;
    QPointer<QMessageBox> m_alert;
};
