/*
 * Turns problems reported to StoreProblems into window-modal warning alerts over one window, one
 * at a time. showPending runs, queued, on each reported signal and once after construction. It
 * takes set-aside files first, and save failures only when none are set aside. Each closed alert
 * queues another showPending, so whatever waited comes next. saveAgainAtQuit stands apart: it
 * retries the saves and, if any still fail, blocks on an alert that lists them.
 */
#include "app/StoreAlerts.h"

#include "design/AlertBox.h"
#include "library/SidebarStore.h"
#include "library/SourceStore.h"
#include "platform/StoreProblems.h"

#include <QFileInfo>
#include <QHash>
#include <QWidget>

#include <memory>

StoreAlerts::StoreAlerts(QWidget *window) : QObject(window), m_window(window)
{
    connect(&StoreProblems::instance(), &StoreProblems::reported, this, &StoreAlerts::showPending,
            Qt::QueuedConnection);
    // Once the event loop runs, so the alert comes over a window on screen.
    QMetaObject::invokeMethod(this, &StoreAlerts::showPending, Qt::QueuedConnection);
}

QString StoreAlerts::describe(const QString &path)
{
    // Keyed by file name alone, so the folder does not matter: defaults.json under any path gives
    // The settings (“defaults.json”), and an unknown name gives just the quoted name.
    static const QHash<QString, QString> names{
        {SourceStore::fileName, QStringLiteral("The folder list")},
        {SidebarStore::collectionsFile, QStringLiteral("The smart collections")},
        {SidebarStore::languagesFile, QStringLiteral("The language list")},
        {QStringLiteral("defaults.json"), QStringLiteral("The settings")},
        {QStringLiteral("user-substyles.json"), QStringLiteral("The substyle corrections")},
        {QStringLiteral("activated.json"), QStringLiteral("The list of activated fonts")},
    };
    const QString name = QFileInfo(path).fileName();
    const QString quoted = QStringLiteral("\u201C%1\u201D").arg(name);
    const auto it = names.constFind(name);
    return it == names.cend() ? quoted : QStringLiteral("%1 (%2)").arg(*it, quoted);
}

namespace {

QString failureParagraph(const StoreProblems::SaveFailure &failure)
{
    // Three lines: what failed, the full path, then the error text.
    return QStringLiteral("%1 could not be saved to\n%2\n%3")
        .arg(StoreAlerts::describe(failure.path), failure.path, failure.error);
}

QMessageBox *makeAlert(QWidget *parent, const QString &title, const QStringList &paragraphs)
{
    auto *box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("storeAlert"));
    box->setIcon(QMessageBox::Warning);
    AlertBox::setText(box, title, paragraphs.join(QStringLiteral("\n\n")));
    AlertBox::addOk(box);
    return box;
}

} // namespace

void StoreAlerts::showPending()
{
    // One alert at a time: the rest waits in StoreProblems until it closes.
    if (m_alert)
        return;
    StoreProblems &problems = StoreProblems::instance();
    QString title;
    QStringList paragraphs;
    // Save failures are not taken while set-aside files are shown; they stay for the showPending
    // queued when this alert closes.
    if (const QList<StoreProblems::SetAside> setAside = problems.takeSetAside(); !setAside.isEmpty()) {
        // One file gives the singular title, two or more the plural.
        title = setAside.size() == 1 ? QStringLiteral("Damaged File Set Aside")
                                     : QStringLiteral("Damaged Files Set Aside");
        for (const StoreProblems::SetAside &file : setAside)
            paragraphs.append(QStringLiteral("%1 could not be read: %2. It was moved aside to\n%3")
                                  .arg(describe(file.path), file.reason, file.asidePath));
        paragraphs.append(QStringLiteral("Fontlark goes on with what it could read; nothing in the set-aside "
                                         "files is overwritten."));
    } else if (const QList<StoreProblems::SaveFailure> failures = problems.takeSaveFailures(); !failures.isEmpty()) {
        title = QStringLiteral("Could Not Save");
        for (const StoreProblems::SaveFailure &failure : failures)
            paragraphs.append(failureParagraph(failure));
        paragraphs.append(QStringLiteral("Your changes are kept while Fontlark runs, and saved again with the "
                                         "next change."));
    } else {
        // Nothing pending: no alert is made and m_alert stays empty.
        return;
    }

    QMessageBox *box = makeAlert(m_window, title, paragraphs);
    // The box deletes itself once closed; m_alert is cleared in the finished handler.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    m_alert = box;
    // The next showPending is queued, so the following alert is built after this finished signal
    // has been handled, not from inside it.
    connect(box, &QMessageBox::finished, this, [this] {
        m_alert = nullptr;
        // Whatever came meanwhile, next.
        QMetaObject::invokeMethod(this, &StoreAlerts::showPending, Qt::QueuedConnection);
    });
    box->open();
}

void StoreAlerts::saveAgainAtQuit(QWidget *window)
{
    StoreProblems &problems = StoreProblems::instance();
    // Retries every pending save first; failing() then lists only what still fails, and an empty
    // list lets the quit go on quietly.
    problems.saveAgain();
    const QList<StoreProblems::SaveFailure> failures = problems.failing();
    if (failures.isEmpty())
        return;
    QStringList paragraphs;
    for (const StoreProblems::SaveFailure &failure : failures)
        paragraphs.append(failureParagraph(failure));
    paragraphs.append(QStringLiteral("Fontlark tried again as it quit. What could not be saved is lost when it "
                                     "ends."));
    // The quit waits for the user to read it. The main window is usually
    // closed by now: the alert then stands by itself.
    const std::unique_ptr<QMessageBox> box(
        makeAlert(window && window->isVisible() ? window : nullptr, QStringLiteral("Could Not Save"), paragraphs));
    // exec blocks in a nested event loop until the alert is dismissed; the unique_ptr then deletes
    // the box.
    box->exec();
}
