#include "preferences/DataPorterDialogs.h"

#include "platform/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

namespace {

const QString jsonFilter = QStringLiteral("JSON files (*.json)");

} // namespace

DataPorterDialogs::DataPorterDialogs(QWidget *parent)
    : m_parent(parent)
{
}

QString DataPorterDialogs::chooseExportPath(const QString &suggestedName)
{
    QFileDialog dialog(m_parent, QStringLiteral("Export Settings"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(jsonFilter);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.setDirectory(QDir::homePath());
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString DataPorterDialogs::chooseImportPath()
{
    return QFileDialog::getOpenFileName(m_parent, QStringLiteral("Import Settings"), QDir::homePath(), jsonFilter);
}

void DataPorterDialogs::showAlert(const QString &title, const QString &message)
{
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::Ok, m_parent);
    box.setInformativeText(message);
    box.exec();
}

bool DataPorterDialogs::askRelaunch(const QString &message, const QString &informativeText, const QString &details)
{
    QMessageBox box(QMessageBox::Information, message, message, QMessageBox::NoButton, m_parent);
    box.setInformativeText(informativeText);
    if (!details.isEmpty())
        box.setDetailedText(details);
    QPushButton *relaunch = box.addButton(QStringLiteral("Relaunch"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    box.setDefaultButton(relaunch);
    box.exec();
    return box.clickedButton() == relaunch;
}

bool DataPorterDialogs::startNewInstance()
{
    // The new instance waits for this one to end instead of handing over to it.
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), {SingleInstance::relaunchArgument()});
}

void DataPorterDialogs::quit()
{
    QCoreApplication::quit();
}
