// The trash confirmation (what it offers for which families, what each
// button does) and the report alert.
#include "mainwindow/FontOperationAlerts.h"

#include "MainWindowFixture.h"

#include "platform/DataPaths.h"
#include "platform/Trash.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// A real font file copied to `folder` under `name`, as a one-face family.
FontFamily familyIn(const QString &folder, const QString &name)
{
    // Copies a real fixture font so that trash, disable and activate act on a file that can be
    // read. The folder is created first so the copy has somewhere to land.
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".ttf");
    QFile::copy(TestSupport::fixture(QStringLiteral("Mono-FixedPitch.ttf")), path);
    FontRecord face = MainWindowFixture::realFace(path, name);
    FontFamily family;
    family.name = name;
    family.faces = {face};
    // The id comes from the face's family key rather than from the name.
    family.id = face.familyKey();
    return family;
}

// Left to right, as the dialog lays them out.
QStringList buttonTexts(QMessageBox *box)
{
    // buttons() follows no on-screen order, so the buttons are sorted by their x position inside
    // the box. This works only once the box is laid out, which is why offers() waits for exposure
    // first.
    QList<QAbstractButton *> buttons = box->buttons();
    std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton *a, QAbstractButton *b) {
        return a->mapTo(box, QPoint(0, 0)).x() < b->mapTo(box, QPoint(0, 0)).x();
    });
    QStringList texts;
    for (QAbstractButton *button : buttons)
        texts.append(button->text());
    return texts;
}

// Returns the first button whose text matches exactly, or nullptr if none does.
QAbstractButton *button(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class TestFontOperationAlerts : public QObject
{
    Q_OBJECT

private:
    // Rebuilt for every test function and data row by init() and torn down by cleanup().
    std::unique_ptr<MainWindowFixture> m_f;
    std::unique_ptr<QWidget> m_window;
    FontOperationAlerts *m_alerts = nullptr;
    // One family per case: in a plain folder, activated, installed for the user, and in the
    // disabled folder.
    FontFamily m_plain, m_active, m_installed, m_disabled;

private slots:
    void init()
    {
        m_f = std::make_unique<MainWindowFixture>();
        m_f->start();
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        // The window is shown so that the window-modal box opened over it can be exposed.
        m_window->show();
        m_alerts = new FontOperationAlerts(m_window.get(), *m_f->manager, *m_f->library);
        const QString fonts = m_f->folder(QStringLiteral("Fonts"));
        m_plain = familyIn(fonts, QStringLiteral("Plain"));
        m_active = familyIn(fonts, QStringLiteral("Active"));
        m_installed = familyIn(DataPaths::userFonts(), QStringLiteral("Installed"));
        // Beside the user's font folder, not in it.
        m_disabled = familyIn(FontManager::disabledFolder(), QStringLiteral("Disabled"));
        // Linked once the file has been read, on the pool.
        m_f->manager->activate({m_active});
        QTRY_COMPARE(m_f->manager->state(m_active), FontManager::State::active);
        // Clears any report left by the setup, so every test starts with none.
        m_f->manager->setReport(std::nullopt);
    }

    void cleanup()
    {
        // The window goes first, while the manager and library that the alerts were handed still
        // exist.
        m_window.reset();
        m_f.reset();
    }

    void offers_data()
    {
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("message");
        const QString trashOnly = "The font files will be moved to the Trash. You can put them back from there.";
        const QString deactivate = "Deactivate switches the font off for other apps but keeps the file. Moving to the "
                                   "Trash removes the file itself; it can be put back from there.";
        // The disabled folder where it is: the tests' data folder lies outside their home.
        QVERIFY(!DataPaths::isUnder(DataPaths::userFonts(), QDir::homePath()));
        // The message names the user fonts folder by its full path.
        const QString disable = "Disable moves the file into " + DataPaths::userFonts()
                                + " (Disabled by Fontlark): off for every app, easy to bring back. The Trash removes "
                                  "it altogether.";
        QTest::newRow("a folder's family") << QStringList{"plain"} << QStringList{"Move 1 Family to Trash", "Cancel"} << trashOnly;
        QTest::newRow("activated") << QStringList{"active"}
                                   << QStringList{"Deactivate Only", "Move 1 Family to Trash", "Cancel"} << deactivate;
        QTest::newRow("installed") << QStringList{"installed"}
                                   << QStringList{"Disable Only (Keep File)", "Move 1 Family to Trash", "Cancel"} << disable;
        QTest::newRow("in the disabled folder") << QStringList{"disabled"} << QStringList{"Move 1 Family to Trash", "Cancel"}
                                                << trashOnly;
        // With an installed family present, the disable message is shown even though an activated
        // family is also included. Both "Only" buttons are offered, with Deactivate first.
        QTest::newRow("all three") << QStringList{"plain", "active", "installed"}
                                   << QStringList{"Deactivate Only", "Disable Only (Keep File)", "Move 3 Families to Trash", "Cancel"}
                                   << disable;
    }

    void offers()
    {
        QFETCH(QStringList, families);
        QFETCH(QStringList, buttons);
        QFETCH(QString, message);
        // Requesting a trash is enough for the alerts to open the dialog, which trashDialog() then
        // returns.
        m_f->manager->requestTrash(pick(families));
        QMessageBox *box = m_alerts->trashDialog();
        QVERIFY(box);
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->text(), QStringLiteral("Move to Trash?"));
        QCOMPARE(box->informativeText(), message);
        // The box must be exposed before buttonTexts() reads its button positions.
        QVERIFY(QTest::qWaitForWindowExposed(box));
        // In this order whatever the desktop's own button order is; Cancel
        // answers Return and Escape.
        QCOMPARE(buttonTexts(box), buttons);
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(box->escapeButton()->text(), QStringLiteral("Cancel"));
        // Only the three-family row saves a screenshot.
        if (QTest::currentDataTag() == QLatin1String("all three"))
            shoot(box, QStringLiteral("trash-dialog-all"));
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("cancel") << "Cancel";
        // An empty button text stands for pressing Escape rather than clicking.
        QTest::newRow("escape") << "";
        QTest::newRow("deactivate") << "Deactivate Only";
        QTest::newRow("disable") << "Disable Only (Keep File)";
        QTest::newRow("trash") << "Move 3 Families to Trash";
    }

    void buttons()
    {
        QFETCH(QString, button);
        // Every row requests the same three families, which is why the trash button reads "3
        // Families".
        m_f->manager->requestTrash({m_plain, m_active, m_installed});
        QMessageBox *box = m_alerts->trashDialog();
        QVERIFY(box);
        // The file paths are read before the click, while the families still describe them.
        const QString plainFile = m_plain.faces.first().url, installedFile = m_installed.faces.first().url;
        if (button.isEmpty())
            QTest::keyClick(box, Qt::Key_Escape);
        else
            ::button(box, button)->click();
        // Every button, Cancel and Escape included, closes the dialog and clears the pending
        // trash.
        QTRY_VERIFY(!m_alerts->trashDialog());
        QVERIFY(!m_f->manager->pendingTrash());
        // Example outcomes: "Move..." removes both files and deactivates. "Disable Only" keeps the
        // plain file, moves Installed.ttf into the disabled folder and leaves activation alone.
        // "Deactivate Only" keeps both files and turns Active off. Cancel and Escape change
        // nothing.
        const bool trashed = button.startsWith("Move");
        QCOMPARE(QFile::exists(plainFile), !trashed);
        QCOMPARE(QFile::exists(installedFile), !trashed && button != "Disable Only (Keep File)");
        if (button == "Disable Only (Keep File)")
            QVERIFY(QFile::exists(FontManager::disabledFolder() + "/Installed.ttf"));
        // A trashed file lands in the files folder of the home trash.
        if (trashed)
            QVERIFY(QFile::exists(Trash::homeTrash() + "/files/Plain.ttf"));
        const bool deactivated = button == "Deactivate Only" || trashed;
        QCOMPARE(m_f->manager->state(m_active) == FontManager::State::active, !deactivated);
    }

    void reportAlert()
    {
        // Both the text and the details carry markup, which must be shown literally.
        m_f->manager->setReport(FontManager::Report{QUuid::createUuid(), QStringLiteral("Could not <b>move</b>"),
                                                    QStringLiteral("<img src=x> a.ttf")});
        QMessageBox *box = m_alerts->reportAlert();
        QVERIFY(box);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), QStringLiteral("Could not <b>move</b>"));
        // Both labels show markup as text: no image, no bold.
        for (QLabel *label : box->findChildren<QLabel *>())
            if (label->text().contains(QLatin1Char('<')))
                QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(buttonTexts(box), QStringList{"OK"});
        shoot(box, QStringLiteral("report-alert"));
        // A second report replaces the first one's alert.
        m_f->manager->setReport(FontManager::Report{QUuid::createUuid(), QStringLiteral("Second"), QString()});
        QTRY_VERIFY(m_alerts->reportAlert() && m_alerts->reportAlert()->text() == QStringLiteral("Second"));
        QVERIFY(m_f->manager->report());
        ::button(m_alerts->reportAlert(), "OK")->click();
        QTRY_VERIFY(!m_f->manager->report());
    }

private:
    // Maps the row names to the fixture families. Any name other than plain, active or installed
    // picks m_disabled.
    QList<FontFamily> pick(const QStringList &names) const
    {
        QList<FontFamily> list;
        for (const QString &name : names)
            list.append(name == "plain" ? m_plain : name == "active" ? m_active : name == "installed" ? m_installed : m_disabled);
        return list;
    }
};

QTEST_MAIN(TestFontOperationAlerts)
#include "TestFontOperationAlerts.moc"
