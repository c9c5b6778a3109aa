/*
 * Watches FontManager's pending Trash request and its report, and keeps at most one window-modal
 * message box for each in step with them. trashChoice decides, from family states and file
 * locations, which gentler buttons to offer and which message to show. The box's finished handler
 * then calls back into FontManager (deactivate, disable, confirm or cancel), so every way out
 * settles the request. The report alert clears the report it showed when it closes.
 */
#include "mainwindow/FontOperationAlerts.h"

#include "design/AlertBox.h"
#include "fontfiles/BuiltInLibrary.h"
#include "library/Library.h"
#include "platform/DataPaths.h"

#include <QMessageBox>
#include <QPushButton>

FontOperationAlerts::TrashChoice FontOperationAlerts::trashChoice(const QList<FontFamily> &pending,
                                                                  const FontManager &manager)
{
    TrashChoice choice;
    const QString userFonts = FontManager::userFontFolder();
    for (const FontFamily &family : pending) {
        const FontManager::State state = manager.state(family);
        // Only active or partial states add "Deactivate Only". One active family among several
        // inactive ones is enough to offer it.
        if (state == FontManager::State::active || state == FontManager::State::partial)
            choice.offersDeactivation = true;
        // Whole components: the disabled folder beside it is not inside it.
        for (const FontRecord &face : family.faces)
            if (DataPaths::isUnder(face.url, userFonts))
                choice.holdsInstalledFile = true;
    }
    // When both conditions hold, the message about disabling is the one shown, though both
    // alternative buttons appear.
    if (choice.holdsInstalledFile)
        choice.message = QStringLiteral("Disable moves the file into %1 (Disabled by Fontlark): off for every app, "
                                        "easy to bring back. The Trash removes it altogether.")
                             .arg(BuiltInLibrary(BuiltInLibrary::installed).shownRoot());
    else if (choice.offersDeactivation)
        choice.message = QStringLiteral("Deactivate switches the font off for other apps but keeps the file. Moving to "
                                        "the Trash removes the file itself; it can be put back from there.");
    else
        choice.message = QStringLiteral("The font files will be moved to the Trash. You can put them back from there.");
    choice.trashLabel = trashLabel(pending.size());
    return choice;
}

QString FontOperationAlerts::trashLabel(qsizetype count)
{
    if (count == 1)
        return QStringLiteral("Move 1 Family to Trash");
    return QStringLiteral("Move %1 Families to Trash").arg(count);
}

FontOperationAlerts::FontOperationAlerts(QWidget *window, FontManager &manager, Library &library)
    : QObject(window), m_window(window), m_manager(manager), m_library(library)
{
    connect(&m_manager, &FontManager::pendingTrashChanged, this, &FontOperationAlerts::onPendingTrashChanged);
    connect(&m_manager, &FontManager::reportChanged, this, &FontOperationAlerts::onReportChanged);
}

void FontOperationAlerts::onPendingTrashChanged()
{
    const std::optional<QList<FontFamily>> &pending = m_manager.pendingTrash();
    if (!pending) {
        if (m_trashDialog)
            m_trashDialog->close();
        return;
    }
    // A new request while the dialog is open shows the new families.
    if (m_trashDialog) {
        // Disconnected first, so closing the old box cannot reach its finished handler and cancel
        // the new request.
        m_trashDialog->disconnect(this);
        m_trashDialog->close();
    }
    // Copied so the buttons act on the families the box asked about, even if the request changes
    // later.
    const QList<FontFamily> families = *pending;
    const TrashChoice choice = trashChoice(families, m_manager);

    auto *box = new QMessageBox(m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("trashConfirmation"));
    // Window-modal and opened with open(), so the finished handler runs later from the event loop,
    // not inline here.
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    AlertBox::setText(box, QStringLiteral("Move to Trash?"), choice.message);

    // One role for all four: a button box orders roles as the desktop does
    // (one puts the destructive button first, another Cancel before it),
    // but keeps the buttons of one role in the order they were added. The
    // default and Escape buttons are named below, not found by role.
    enum class Pick { deactivate, disable, trash, cancel };
    QHash<QAbstractButton *, Pick> picks;
    if (choice.offersDeactivation)
        picks.insert(box->addButton(QStringLiteral("Deactivate Only"), QMessageBox::ActionRole), Pick::deactivate);
    if (choice.holdsInstalledFile)
        picks.insert(box->addButton(QStringLiteral("Disable Only (Keep File)"), QMessageBox::ActionRole), Pick::disable);
    QString label = choice.trashLabel;
    // Doubles any ampersand so the button shows it rather than treating it as a shortcut marker.
    QPushButton *trash = box->addButton(label.replace(QLatin1Char('&'), QStringLiteral("&&")), QMessageBox::ActionRole);
    trash->setObjectName(QStringLiteral("trashButton"));
    picks.insert(trash, Pick::trash);
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::ActionRole);
    picks.insert(cancel, Pick::cancel);
    // Cancel is the default button, so pressing Enter does not move files to the Trash.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);

    // Escape, closing the window and "Cancel" alike leave nothing pending;
    // the trash button leaves that to confirmTrash().
    connect(box, &QMessageBox::finished, this, [this, box, picks, families] {
        // Closing the window leaves no clicked button, and the fallback value treats that as
        // cancel.
        const Pick pick = picks.value(box->clickedButton(), Pick::cancel);
        switch (pick) {
        case Pick::deactivate:
            m_manager.deactivate(families);
            // After an alternative is carried out, the Trash request is dropped rather than left
            // pending.
            m_manager.cancelTrash();
            break;
        case Pick::disable:
            m_manager.disableInstalled(families, m_library.removalRefresher());
            m_manager.cancelTrash();
            break;
        case Pick::trash:
            m_manager.confirmTrash(m_library.removalRefresher());
            break;
        case Pick::cancel:
            // The request may already have been cleared elsewhere before this box closed, so
            // cancel is called only while it is still set.
            if (m_manager.pendingTrash())
                m_manager.cancelTrash();
            break;
        }
    });
    // Held in a QPointer, which becomes null once the box deletes itself on close.
    m_trashDialog = box;
    box->open();
}

void FontOperationAlerts::onReportChanged()
{
    const std::optional<FontManager::Report> &report = m_manager.report();
    // Disconnected before closing, so the old alert's finished handler does not run when the alert
    // is replaced or the report is cleared.
    if (m_reportAlert) {
        m_reportAlert->disconnect(this);
        m_reportAlert->close();
    }
    if (!report)
        return;
    auto *box = new QMessageBox(m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("reportAlert"));
    box->setWindowModality(Qt::WindowModal);
    AlertBox::setText(box, report->title, report->message);
    AlertBox::addOk(box);
    const QUuid id = report->id;
    // Any way the alert goes clears the report it showed, not a newer one.
    connect(box, &QMessageBox::finished, this, [this, id] {
        if (m_manager.report() && m_manager.report()->id == id)
            m_manager.setReport(std::nullopt);
    });
    m_reportAlert = box;
    box->open();
}
