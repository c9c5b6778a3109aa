/*
 * Each counter change seen while the host is visible raises the host's window, then either brings
 * the open sheet forward or makes one with the factory, marks it delete-on-close and opens it.
 */
#include "app/SheetFlow.h"

SheetFlow::SheetFlow(QWidget *host, int requests, Factory factory)
    : QObject(host), m_host(host), m_requests(requests), m_factory(std::move(factory))
{
}

void SheetFlow::setRequests(int requests)
{
    // An equal value does nothing; a change while hidden only records the count.
    if (requests == m_requests)
        return;
    m_requests = requests;
    if (m_host->isVisible())
        present();
}

void SheetFlow::present()
{
    QWidget *window = m_host->window();
    window->raise();
    window->activateWindow();
    if (m_sheet) {
        m_sheet->raise();
        return;
    }
    QDialog *sheet = m_factory(window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Checks identity so a finish from an earlier sheet cannot clear a newer one.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // The sheet deletes itself later; it stops counting as open now.
        if (m_sheet == sheet) {
            m_sheet = nullptr;
            emit isPresentedChanged(false);
        }
    });
    m_sheet = sheet;
    emit isPresentedChanged(true);
    sheet->open();
}
