// UpdateCheckDialog: each phase's texts and buttons, what the buttons ask
// for, plain-text feed texts, the prompts of a real updater reaching one
// dialog, and the light and dark pictures of the four phases.
#include "TestSupport.h"
#include "app/UpdateCheckDialog.h"
#include "design/AppStyle.h"
#include "platform/UserDefaults.h"
#include "platform/update/UpdateDelegate.h"
#include "preferences/ViewOptions.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Registers Phase with the meta-type system so addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(UpdatePrompt::Phase)

namespace {

FeedItem item()
{
    // Markup in the version text and notes lets tests check that labels show it literally. The
    // page URL is what downloadRequested must carry.
    return FeedItem{QVersionNumber(1, 4), QStringLiteral("1.4 <b>bold</b>"), {},
                    QUrl("https://example.org/get"), QStringLiteral("Faster scans & <i>a</i> new sidebar")};
}

QString text(QDialog &dialog, const char *name)
{
    auto *label = dialog.findChild<QLabel *>(name);
    // A hidden or absent label gives an empty string, so an expected "" means "not shown".
    return label && label->isVisibleTo(&dialog) ? label->text() : QString();
}

QStringList buttons(QDialog &dialog)
{
    // Visible buttons in findChildren order, with a "*" on the default, e.g. {"Later",
    // "Download*"}.
    QStringList names;
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->isVisibleTo(&dialog))
            names << button->text() + (button->isDefault() ? "*" : "");
    }
    return names;
}

// Every callback does nothing, so updater checks reach only the dialog.
class SilentDelegate : public UpdateDelegate
{
public:
    QSet<QString> allowedChannels() override { return {}; }
    bool supportsGentleReminders() override { return true; }
    bool updaterShowsScheduledUpdates() override { return false; }
    void updateFound(const FeedItem &) override {}
    void noUpdateFound() override {}
    void updateWillInstall(const FeedItem &) override {}
    void versionHistoryRequested() override {}
};

} // namespace

class TestUpdateCheckDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppStyle::apply();
        QApplication::setPalette(ViewOptions::lightPalette());
        // Version "1.2" is the one the messages quote back, as in "You have 1.2.".
        QCoreApplication::setApplicationVersion("1.2");
    }

    void phases_data()
    {
        QTest::addColumn<UpdatePrompt::Phase>("phase");
        QTest::addColumn<QString>("shot");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("buttons");
        using P = UpdatePrompt::Phase;
        QTest::newRow("checking") << P::Checking << "update-checking" << "Checking for updates\u2026" << ""
                                  << QStringList({"Cancel*"});
        QTest::newRow("found") << P::Found << "update-found" << "A new version of Fontlark is available"
                               << "Fontlark 1.4 <b>bold</b> is out. You have 1.2."
                               << QStringList({"Later", "Download*"});
        QTest::newRow("up to date") << P::UpToDate << "update-uptodate" << "You\u2019re up to date"
                                    << "Fontlark 1.2 is the newest version." << QStringList({"Version History", "OK*"});
        QTest::newRow("failed") << P::Failed << "update-failed" << "The update check failed"
                                << "The update server did not answer in time." << QStringList({"OK*"});
        // No shot name, so this phase is checked but no image is saved.
        QTest::newRow("unavailable") << P::Unavailable << "" << "Software Update"
                                     << "This build does not check for updates." << QStringList({"OK*"});
    }

    void phases()
    {
        QFETCH(UpdatePrompt::Phase, phase);
        QFETCH(QString, shot);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        UpdateCheckDialog dialog;
        QString reason;
        // Only Failed and Unavailable pass a reason; the other messages come from the item and the
        // application version.
        if (phase == UpdatePrompt::Phase::Failed)
            reason = "The update server did not answer in time.";
        if (phase == UpdatePrompt::Phase::Unavailable)
            reason = "This build does not check for updates.";
        dialog.showPrompt({phase, item(), reason});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(text(dialog, "updateTitle"), title);
        QCOMPARE(text(dialog, "updateMessage"), message);
        // Notes show only in Found, with their markup as raw text.
        QCOMPARE(text(dialog, "updateNotes"),
                 phase == UpdatePrompt::Phase::Found ? item().notes : QString());
        // The progress bar is visible only while checking.
        QCOMPARE(dialog.findChild<QProgressBar *>()->isVisibleTo(&dialog), phase == UpdatePrompt::Phase::Checking);
        QCOMPARE(::buttons(dialog), buttons);
        // Every label is plain text, so the markup in feed texts is never rendered.
        for (QLabel *label : dialog.findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        if (shot.isEmpty())
            return;
        // One image per palette. The light palette is restored afterwards so later rows start from
        // the light look.
        for (const bool dark : {false, true}) {
            QApplication::setPalette(dark ? ViewOptions::darkPalette() : ViewOptions::lightPalette());
            QApplication::processEvents();
            dialog.grab().save(TestSupport::outputDir("app") + "/" + shot + (dark ? "-dark.png" : "-light.png"));
        }
        QApplication::setPalette(ViewOptions::lightPalette());
    }

    void buttonsAskTheUpdater()
    {
        UpdateCheckDialog dialog;
        QSignalSpy download(&dialog, &UpdateCheckDialog::downloadRequested);
        QSignalSpy history(&dialog, &UpdateCheckDialog::versionHistoryRequested);
        QSignalSpy dismissed(&dialog, &UpdateCheckDialog::checkDismissed);

        dialog.showPrompt({UpdatePrompt::Phase::Found, item(), {}});
        dialog.show();
        // Download hands the item to the updater and closes the dialog.
        QTest::mouseClick(dialog.findChild<QPushButton *>("updateDownload"), Qt::LeftButton);
        QCOMPARE(download.count(), 1);
        QCOMPARE(download.first().first().value<FeedItem>().page, QUrl("https://example.org/get"));
        QVERIFY(!dialog.isVisible());

        dialog.showPrompt({UpdatePrompt::Phase::Found, item(), {}});
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton *>("updateLater"), Qt::LeftButton);
        // Later closes without a download, so the count stays at 1.
        QCOMPARE(download.count(), 1);

        dialog.showPrompt({UpdatePrompt::Phase::UpToDate, {}, {}});
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton *>("updateVersionHistory"), Qt::LeftButton);
        QCOMPARE(history.count(), 1);
        QVERIFY(!dialog.isVisible());

        dialog.showPrompt({UpdatePrompt::Phase::Checking, {}, {}});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Escape while checking counts as dismissing the check.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dismissed.count(), 1);
        QVERIFY(!dialog.isVisible());
    }

    void updaterPromptsShowInOneDialog()
    {
        // In-memory defaults, so the check writes nothing lasting.
        UserDefaults::installStandard(UserDefaults::inMemory());
        QWidget window;
        window.resize(600, 400);
        window.show();
        SilentDelegate delegate;
        auto defaults = UserDefaults::inMemory();
        // With a default Config the updater reports that this build can't check, which is the
        // message expected below.
        Updater updater(Updater::Config(), delegate, *defaults);
        // attach takes a function returning the parent window. Two checks in a row must reuse one
        // window-modal dialog under it rather than open a second.
        UpdateCheckDialog::attach(updater, [&] { return &window; });
        updater.checkForUpdates();
        updater.checkForUpdates();
        const QList<UpdateCheckDialog *> dialogs = window.findChildren<UpdateCheckDialog *>();
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(dialogs.first()->isVisible());
        QCOMPARE(dialogs.first()->windowModality(), Qt::WindowModal);
        QCOMPARE(text(*dialogs.first(), "updateMessage"), QStringLiteral("This build does not check for updates."));
    }
};

QTEST_MAIN(TestUpdateCheckDialog)
#include "TestUpdateCheckDialog.moc"
