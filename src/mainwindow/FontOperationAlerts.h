// FontOperationAlerts: the main window's two dialogs about font operations:
// the confirmation asked before families go to the Trash (shown while
// FontManager::pendingTrash() is set, with the gentler alternatives that fit
// the families) and the alert that shows FontManager::report().
//
// Made by ContentView, a child of it; both dialogs are window-modal message
// boxes opened without a nested event loop. Main thread only.
#pragma once

#include "fontfiles/FontFamily.h"
#include "fontfiles/FontManager.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

class Library;

class QWidget;

class FontOperationAlerts : public QObject
{
    Q_OBJECT

public:
    // What the confirmation offers for the pending families.
    struct TrashChoice
    {
        // Some family is wholly or partly activated by this app.
        bool offersDeactivation = false;
        // Some face lies in the user's own font folder.
        bool holdsInstalledFile = false;
        QString message;
        QString trashLabel;
    };

    static TrashChoice trashChoice(const QList<FontFamily> &pending, const FontManager &manager);
    // "Move 1 Family to Trash", else "Move <n> Families to Trash" (plain digits).
    static QString trashLabel(qsizetype count);

    FontOperationAlerts(QWidget *window, FontManager &manager, Library &library);

    // The open dialogs, for tests; null while closed.
    QMessageBox *trashDialog() const { return m_trashDialog; }
    QMessageBox *reportAlert() const { return m_reportAlert; }

private:
    void onPendingTrashChanged();
    void onReportChanged();

    QWidget *m_window;
    FontManager &m_manager;
    Library &m_library;
    QPointer<QMessageBox> m_trashDialog;
    QPointer<QMessageBox> m_reportAlert;
};
