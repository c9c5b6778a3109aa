// Turns a request counter into a sheet over a window. Requesters add one to
// a counter (ViewOptions::changelogRequests, ...); the window's flow is
// handed every new value and opens its sheet when the value changes while
// the window is shown. The value found before the window is shown opens
// nothing, and a change while the sheet is open is absorbed (the sheet is
// only brought forward), so quick repeated requests open one sheet.
//
// The sheet opens window-modal with open(), never exec(): a nested event
// loop would let a second request stack a second sheet. The window is
// raised first, since the Preferences window may cover it.
//
// Main thread only; a child of the host window.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>

class SheetFlow : public QObject
{
    Q_OBJECT

public:
    // Makes the sheet, a child of the given window.
    using Factory = std::function<QDialog *(QWidget *window)>;

    SheetFlow(QWidget *host, int requests, Factory factory);

    int requests() const { return m_requests; }
    // Call with the counter's new value.
    void setRequests(int requests);

    bool isPresented() const { return !m_sheet.isNull(); }
    // The open sheet, or null.
    QDialog *sheet() const { return m_sheet; }

signals:
    void isPresentedChanged(bool presented);

private:
    void present();

    QWidget *m_host;
    int m_requests;
    Factory m_factory;
    QPointer<QDialog> m_sheet;
};
