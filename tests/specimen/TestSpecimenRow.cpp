// The specimen row of a family card: the folder shown for a file (the home
// folder by whole components), the label line and when it shows, the editing
// report (the row before its owner), hover and its highlight, presses the
// specimen does not use going on to the card, names from files shown as one
// plain line, and the size following the preview. Writes light and dark
// images of rows with folders, one hovered.
#include "SpecimenViewTesting.h"

#include "platform/UserDefaults.h"
#include "preferences/PreviewSettings.h"
#include "specimen/EditableSpecimen.h"
#include "specimen/SpecimenRow.h"
#include "specimen/SpecimenTextView.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace SpecimenViewTesting;

namespace {

FontRecord face(const QString &path, const QString &family, const QString &style)
{
    FontRecord r = TestSupport::faceRecord(path);
    r.familyName = family;
    r.styleName = style;
    return r;
}

FontRecord box()
{
    return face(TestSupport::fixture("SpecimenBox.ttf"), "Specimen Box", "Regular");
}

// A card standing in for the family card: counts the presses that reach it.
struct Card : QWidget
{
    int presses = 0;
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

struct Host
{
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    PreviewSettings preview {*defaults};
    QList<bool> told; // what the owner was told, with the row's state then
    QList<bool> rowStateWhenTold;
    Card card;
    QVBoxLayout *layout = nullptr;
    QList<SpecimenRow *> rows;
    QLineEdit *outside = nullptr;

    Host()
    {
        preview.setSize(36);
        card.resize(460, 300);
        layout = new QVBoxLayout(&card);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(0);
    }

    SpecimenRow *add(const FontRecord &f)
    {
        auto *row = new SpecimenRow(preview);
        row->setFace(f);
        row->setFamilyName(f.familyName);
        row->setShowLabel(true);
        row->onEditingChanged = [this, row](bool editing) {
            told.append(editing);
            rowStateWhenTold.append(row->isEditing());
        };
        layout->addWidget(row);
        rows.append(row);
        return row;
    }

    void show()
    {
        outside = new QLineEdit(&card);
        layout->addWidget(outside);
        layout->addStretch();
        card.show();
        QVERIFY(QTest::qWaitForWindowActive(&card));
    }
};

} // namespace

class TestSpecimenRow : public QObject
{
    Q_OBJECT

private slots:
    void folderText_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("expected");
        QTest::newRow("inside the home folder") << "/home/ann/Fonts/A.ttf" << "/home/ann" << "~/Fonts";
        QTest::newRow("deeper") << "/home/ann/Fonts/Sans/A.ttf" << "/home/ann" << "~/Fonts/Sans";
        QTest::newRow("the home folder itself") << "/home/ann/A.ttf" << "/home/ann" << "~";
        QTest::newRow("home given with a slash") << "/home/ann/Fonts/A.ttf" << "/home/ann/" << "~/Fonts";
        // Whole components only: /home/anna is not inside /home/ann.
        QTest::newRow("a longer sibling") << "/home/anna/Fonts/A.ttf" << "/home/ann" << "/home/anna/Fonts";
        QTest::newRow("the home path later in the path") << "/srv/home/ann/A.ttf" << "/home/ann" << "/srv/home/ann";
        QTest::newRow("outside") << "/usr/share/fonts/A.ttf" << "/home/ann" << "/usr/share/fonts";
        QTest::newRow("home is the root") << "/home/ann/A.ttf" << "/" << "/home/ann";
        QTest::newRow("no home") << "/home/ann/A.ttf" << "" << "/home/ann";
    }

    void folderText()
    {
        QFETCH(QString, file);
        QFETCH(QString, home);
        QFETCH(QString, expected);
        QCOMPARE(SpecimenRow::folderText(file, home), expected);
    }

    void labelLine()
    {
        Host host;
        const QString inHome = QDir::homePath() + "/Fonts/Box.ttf";
        FontRecord f = box();
        f.url = inHome;
        SpecimenRow *row = host.add(f);
        host.show();
        QCOMPARE(row->styleLabel(), QStringLiteral("Regular"));
        QCOMPARE(row->folderLabel(), QString());
        row->setShowsFilePath(true);
        QCOMPARE(row->folderLabel(), QStringLiteral("~/Fonts"));
        // A grid card, or the one row of a collapsed card: no label line at all.
        row->setShowLabel(false);
        QCOMPARE(row->styleLabel(), QString());
        QCOMPARE(row->folderLabel(), QString());

        // Names from files: one plain line.
        row->setShowLabel(true);
        FontRecord odd = box();
        odd.styleName = QStringLiteral("<b>Bold</b> & \u202Eevil\nline");
        row->setFace(odd);
        QCOMPARE(row->styleLabel(), QStringLiteral("<b>Bold</b> & \u202Eevil line"));
    }

    void editingHidesTheLabelAndIsReported()
    {
        Host host;
        SpecimenRow *row = host.add(box());
        host.show();
        const int height = row->height();
        QTest::mouseClick(row->specimen()->textView(), Qt::LeftButton, {}, QPoint(10, 20));
        QVERIFY(row->isEditing());
        QCOMPARE(row->styleLabel(), QString());
        QTRY_VERIFY(row->height() < height); // the label line gave way, the padding stays
        QTest::mouseClick(host.outside, Qt::LeftButton);
        QTRY_VERIFY(!row->isEditing());
        QCOMPARE(row->styleLabel(), QStringLiteral("Regular"));
        // The owner hears of both, each after the row has updated itself.
        QCOMPARE(host.told, (QList<bool>{true, false}));
        QCOMPARE(host.rowStateWhenTold, (QList<bool>{true, false}));
    }

    void hoverAndPresses()
    {
        Host host;
        SpecimenRow *row = host.add(box());
        host.show();
        QVERIFY(!row->isHovering());
        const QImage plain = row->grab().toImage();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(row, &enter);
        QVERIFY(row->isHovering());
        const QImage hovered = row->grab().toImage();
        // The tint reaches the padding corner of the row; never the accent.
        const QPoint corner(4, row->height() / 2);
        QVERIFY(hovered.pixel(corner) != plain.pixel(corner));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
        QVERIFY(!row->isHovering());

        // A press on the padding or the label goes on to the card; one on
        // the text is the specimen's.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(host.card.presses, 1);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(30, row->height() - 6));
        QCOMPARE(host.card.presses, 2);
        QTest::mouseClick(row->specimen()->textView(), Qt::LeftButton, {}, QPoint(10, 20));
        QCOMPARE(host.card.presses, 2);
    }

    void sizeFollowsThePreview()
    {
        Host host;
        SpecimenRow *row = host.add(box());
        host.show();
        QCOMPARE(row->specimen()->pointSize(), 36.0);
        host.preview.setSize(60);
        QCOMPARE(row->specimen()->pointSize(), 60.0);
        QTRY_COMPARE(row->specimen()->height(), 72);
    }

    void deletedWhileEditing()
    {
        Host host;
        SpecimenRow *row = host.add(box());
        host.show();
        QTest::mouseClick(row->specimen()->textView(), Qt::LeftButton, {}, QPoint(10, 20));
        QVERIFY(host.preview.editingID());
        delete row;
        QVERIFY(!host.preview.editingID());
        QCOMPARE(host.told, (QList<bool>{true, false}));
    }

    void writesImagesToLookAt()
    {
        const QString dir = TestSupport::outputDir("specimen-views");
        Host host;
        const QStringList files {QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
                                 QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")};
        const QStringList styles {"Book", "Book"};
        for (int i = 0; i < files.size(); ++i) {
            FontRecord f = QFile::exists(files[i]) ? face(files[i], "DejaVu", styles[i]) : box();
            // As the duplicates view shows them: one copy in the home folder.
            if (i == 1)
                f.url = QDir::homePath() + "/.local/share/fonts/DejaVuSans.ttf";
            SpecimenRow *row = host.add(f);
            row->setShowsFilePath(true);
            row->setShowsAdjustments(true);
        }
        host.preview.setEdited("Handgloves");
        host.show();
        host.outside->hide();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(host.rows[1], &enter);
        host.card.resize(460, host.layout->totalHeightForWidth(460));
        QVERIFY(saveLightAndDark(&host.card, dir, "rows-folder-hovered"));
    }
};

QTEST_MAIN(TestSpecimenRow)
#include "TestSpecimenRow.moc"
