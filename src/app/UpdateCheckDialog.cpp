/*
 * A single dialog that rewrites its labels and buttons for each phase of an update check, and
 * resizes its height to fit them. attach() listens to the updater's prompt signal and creates the
 * dialog on first use, then updates it on later prompts. The dialog's button signals are wired
 * back to updater slots. A QPointer shared between calls notices when a closed dialog has been
 * deleted, and the next prompt then builds a new one.
 */
#include "app/UpdateCheckDialog.h"

#include "app/AppIcon.h"
#include "design/TextStyles.h"
#include "design/ToneLabel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString runningVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    // Falls back to the build's compiled-in version when no application version has been set.
    return version.isEmpty() ? QStringLiteral(FONTLARK_VERSION) : version;
}

// Each text label is a ToneLabel, so feed text shows as plain text; it wraps inside the fixed
// width and can be selected for copying.
QLabel *plainLabel(QWidget *parent, const QString &objectName, const QFont &font,
                   ToneLabel::Tone tone = ToneLabel::Tone::primary)
{
    auto *label = new ToneLabel(QString(), font, tone, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

UpdateCheckDialog::UpdateCheckDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("updateCheckDialog"));
    setWindowTitle(tr("Software Update"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(420);

    m_title = plainLabel(this, QStringLiteral("updateTitle"), DS::Text::semibold(DS::Text::title3()));
    m_message = plainLabel(this, QStringLiteral("updateMessage"), DS::Text::body());
    m_notes = plainLabel(this, QStringLiteral("updateNotes"), DS::Text::body(), ToneLabel::Tone::secondary);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("updateProgress"));
    // A range of 0 to 0 makes the bar an endless busy indicator, since a check reports no
    // progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(8);

    m_secondary = new QPushButton(this);
    // Stops the secondary button from becoming the default when it takes focus; showPrompt picks
    // the default button itself.
    m_secondary->setAutoDefault(false);
    m_primary = new QPushButton(this);
    m_primary->setDefault(true);

    auto *icon = new QLabel(this);
    icon->setTextFormat(Qt::PlainText);
    icon->setFixedSize(56, 56);
    icon->setPixmap(AppIcon::icon().pixmap(56, 56));

    auto *text = new QVBoxLayout;
    text->setSpacing(8);
    text->addWidget(m_title);
    text->addWidget(m_message);
    text->addWidget(m_notes);
    text->addWidget(m_progress);
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_secondary);
    buttons->addWidget(m_primary);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(20);
    layout->addLayout(top);
    layout->addLayout(buttons);

    // Runs the secondary button's action for the phase: only UpToDate asks for the version
    // history. Every phase then goes through reject(), which reports a Cancel during Checking.
    connect(m_secondary, &QPushButton::clicked, this, [this] {
        if (m_prompt.phase == UpdatePrompt::Phase::UpToDate)
            emit versionHistoryRequested();
        reject();
    });
    // Only Found asks for the download, with the prompt's item. Every phase then accepts, which
    // closes the dialog.
    connect(m_primary, &QPushButton::clicked, this, [this] {
        if (m_prompt.phase == UpdatePrompt::Phase::Found)
            emit downloadRequested(m_prompt.item);
        accept();
    });
    // Fills the labels from a default-constructed prompt, so the dialog has a height before the
    // first real prompt arrives.
    showPrompt(m_prompt);
}

void UpdateCheckDialog::showPrompt(const UpdatePrompt &prompt)
{
    using Phase = UpdatePrompt::Phase;
    m_prompt = prompt;
    // OK is the primary text in every phase except Checking, which clears it, and Found, which
    // replaces it.
    QString title, message, secondary, primary = tr("OK");
    switch (prompt.phase) {
    case Phase::Checking:
        title = tr("Checking for updates\u2026");
        secondary = tr("Cancel");
        primary.clear();
        break;
    case Phase::Found:
        title = tr("A new version of Fontlark is available");
        // For example, feed version "2.1" while running "2.0" gives "Fontlark 2.1 is out. You have
        // 2.0.".
        message = tr("Fontlark %1 is out. You have %2.").arg(prompt.item.displayVersion, runningVersion());
        secondary = tr("Later");
        primary = tr("Download");
        break;
    case Phase::UpToDate:
        title = tr("You\u2019re up to date");
        message = tr("Fontlark %1 is the newest version.").arg(runningVersion());
        secondary = tr("Version History");
        break;
    case Phase::Failed:
        title = tr("The update check failed");
        message = prompt.reason;
        break;
    case Phase::Unavailable:
        title = tr("Software Update");
        message = prompt.reason;
        break;
    }
    m_title->setText(title);
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    // Release notes only show in Found; every other phase clears and hides them.
    const QString notes = prompt.phase == Phase::Found ? prompt.item.notes : QString();
    m_notes->setText(notes);
    m_notes->setVisible(!notes.isEmpty());
    m_progress->setVisible(prompt.phase == Phase::Checking);
    m_secondary->setText(secondary);
    m_secondary->setVisible(!secondary.isEmpty());
    // Names the buttons after their current role so tests can find them, for example
    // "updateCancel" for Checking, Failed and Unavailable.
    m_secondary->setObjectName(prompt.phase == Phase::UpToDate ? QStringLiteral("updateVersionHistory")
                               : prompt.phase == Phase::Found  ? QStringLiteral("updateLater")
                                                               : QStringLiteral("updateCancel"));
    m_primary->setText(primary);
    m_primary->setVisible(!primary.isEmpty());
    m_primary->setObjectName(prompt.phase == Phase::Found ? QStringLiteral("updateDownload")
                                                          : QStringLiteral("updateOk"));
    (primary.isEmpty() ? m_secondary : m_primary)->setDefault(true);
    // 420 wide; as high as the texts of this phase need.
    layout()->activate();
    // Activates the layout first so the height it reports matches the texts just set, then fixes
    // the height to that value at the current fixed width.
    setFixedHeight(layout()->totalHeightForWidth(width()));
}

void UpdateCheckDialog::reject()
{
    // Only a dismissal during Checking is reported; in the other phases closing the dialog tells
    // the updater nothing.
    if (m_prompt.phase == UpdatePrompt::Phase::Checking)
        emit checkDismissed();
    QDialog::reject();
}

void UpdateCheckDialog::attach(Updater &updater, std::function<QWidget *()> window)
{
    // Shared by every copy of the lambda, so all prompts reach one dialog; when the closed dialog
    // is deleted, the QPointer becomes null.
    auto dialog = std::make_shared<QPointer<UpdateCheckDialog>>();
    // The updater is the connection's context, so the connection ends when the updater is
    // destroyed.
    QObject::connect(&updater, &Updater::promptChanged, &updater,
                     [&updater, window = std::move(window), dialog](const UpdatePrompt &prompt) {
                         if (!*dialog) {
                             *dialog = new UpdateCheckDialog(window ? window() : nullptr);
                             (*dialog)->setAttribute(Qt::WA_DeleteOnClose);
                             QObject::connect(*dialog, &UpdateCheckDialog::downloadRequested, &updater,
                                              &Updater::installUpdate);
                             QObject::connect(*dialog, &UpdateCheckDialog::versionHistoryRequested, &updater,
                                              &Updater::showVersionHistory);
                             QObject::connect(*dialog, &UpdateCheckDialog::checkDismissed, &updater,
                                              &Updater::dismissPrompt);
                         }
                         (*dialog)->showPrompt(prompt);
                         // open() shows the dialog without a nested event loop; a dialog already
                         // visible is updated in place rather than opened again.
                         if (!(*dialog)->isVisible())
                             (*dialog)->open();
                     });
}
