// The editable specimen driven with real clicks and keys on the offscreen
// platform: keystrokes committed as the sample of every specimen, a blank
// edit going back to the family name, the editing marks of one and of two
// specimens with the close check, deletion and a new face while editing, the
// frame following a scroll, the grid's shared wrap height after a longer line
// and the bottom fade, a grid specimen measured at another width without a
// layout, a specimen made taller or shorter without being brought up to
// date, the compare overlay with its guides, the alternates
// sample of a face without alternates, a face whose file has gone (and one
// whose file comes back or is saved over: its wrapped height, icon sample and
// alternates follow the new file), and a huge paste. Writes light and dark images (test-output/specimen-views).
#include "SpecimenViewTesting.h"

#include "platform/UserDefaults.h"
#include "preferences/PreviewSettings.h"
#include "design/ToneLabel.h"
#include "fontfiles/FontActivator.h"
#include "platform/text/FontLoader.h"
#include "platform/text/FontRegistry.h"
#include "platform/text/FontTag.h"
#include "specimen/EditableSpecimen.h"
#include "specimen/SpecimenImage.h"
#include "specimen/SpecimenMetricGuides.h"
#include "specimen/SpecimenMetrics.h"
#include "specimen/SpecimenTextView.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include <unistd.h>

using namespace SpecimenViewTesting;

namespace {

const QString DejavuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const QString DejavuSerif = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");

FontRecord record(const QString &fixture, const QString &family)
{
    FontRecord r = TestSupport::faceRecord(TestSupport::fixture(fixture));
    r.familyName = family;
    return r;
}

FontRecord box()
{
    return record("SpecimenBox.ttf", "Specimen Box");
}

FontRecord noCap()
{
    return record("SpecimenNoCap.ttf", "Specimen NoCap");
}

// A window of specimens stacked in a layout, with a focusable field outside
// them, sharing one preview.
// Eight specimens of one face in a scroll area that shows about two, shown.
struct ScrolledSpecimens
{
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    PreviewSettings preview {*defaults};
    QList<EditableSpecimen *> specimens;
    // Last: the specimens it holds tell `preview` when they go.
    QScrollArea area;

    ScrolledSpecimens()
    {
        area.resize(400, 200);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        for (int i = 0; i < 8; ++i) {
            auto *specimen = new EditableSpecimen(preview);
            specimen->setRecord(box());
            specimen->setFamilyName("Specimen Box");
            specimen->setPointSize(36);
            layout->addWidget(specimen);
            specimens.append(specimen);
        }
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.show();
    }
};

struct Host
{
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    PreviewSettings preview {*defaults};
    QList<QList<bool>> editing; // what each specimen's onEditingChanged was told
    QList<EditableSpecimen *> specimens;
    // Last: the specimens it holds tell `editing` and `preview` when they go.
    QWidget window;
    QVBoxLayout *layout = nullptr;
    QLineEdit *outside = nullptr;

    explicit Host(const QList<FontRecord> &records, double size = 48, int width = 520)
    {
        window.resize(width, 400);
        layout = new QVBoxLayout(&window);
        layout->setSpacing(10);
        for (const FontRecord &r : records)
            add(r, size);
        outside = new QLineEdit(&window);
        layout->addWidget(outside);
        layout->addStretch();
    }

    EditableSpecimen *add(const FontRecord &r, double size)
    {
        auto *specimen = new EditableSpecimen(preview);
        specimen->setRecord(r);
        specimen->setFamilyName(r.familyName);
        specimen->setPointSize(size);
        const int index = int(specimens.size());
        editing.append(QList<bool>());
        specimen->onEditingChanged = [this, index](bool on) { editing[index].append(on); };
        specimens.append(specimen);
        layout->insertWidget(index, specimen);
        return specimen;
    }

    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCoreApplication::processEvents();
    }

    // For a screenshot: the specimens alone, the window as tall as they are.
    void fitToSpecimens()
    {
        outside->hide();
        window.resize(window.width(), layout->totalHeightForWidth(window.width()));
        QCoreApplication::processEvents();
    }

    void clickText(int index)
    {
        SpecimenTextView *view = specimens[index]->textView();
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, view->height() / 2));
    }

    void clickOutside() { QTest::mouseClick(outside, Qt::LeftButton, {}, QPoint(5, 5)); }

    QRectF frameOf(int index) const
    {
        const EditableSpecimen *s = specimens[index];
        return QRectF(QPointF(s->mapTo(&window, QPoint(0, 0))), QSizeF(s->size()));
    }
};

// One key at a time with the event loop between, as a person types.
void typeSlowly(QWidget *target, const QString &text)
{
    for (QChar c : text) {
        QTest::keyClicks(target, QString(c));
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestEditableSpecimen : public QObject
{
    Q_OBJECT

private slots:
    void keysAreCommittedAsEverySpecimensSample()
    {
        Host host({box(), noCap()});
        host.show();
        EditableSpecimen *a = host.specimens[0];
        EditableSpecimen *b = host.specimens[1];
        QCOMPARE(a->text(), QStringLiteral("Specimen Box"));
        QCOMPARE(b->textView()->text(), QStringLiteral("Specimen NoCap"));

        host.clickText(0);
        QVERIFY(a->isFocused());
        QCOMPARE(host.editing[0], QList<bool>{true});
        press(a->textView(), "Ctrl+A");
        press(a->textView(), "type:H");
        QCOMPARE(host.preview.customText(), QStringLiteral("H"));
        QCOMPARE(host.preview.sample(), PreviewSettings::Sample::custom);
        QCOMPARE(b->textView()->text(), QStringLiteral("H"));
        press(a->textView(), "type:I");
        QCOMPARE(b->textView()->text(), QStringLiteral("HI"));
        QCOMPARE(a->textView()->text(), QStringLiteral("HI"));

        // Erased: every specimen goes back to its family name at once; the
        // edited one keeps what it shows until it loses focus.
        press(a->textView(), "Backspace");
        press(a->textView(), "Backspace");
        QCOMPARE(host.preview.sample(), PreviewSettings::Sample::familyName);
        QCOMPARE(b->textView()->text(), QStringLiteral("Specimen NoCap"));
        QCOMPARE(a->textView()->text(), QString());
        press(a->textView(), "type:  ");
        QCOMPARE(host.preview.sample(), PreviewSettings::Sample::familyName);
        host.clickOutside();
        QVERIFY(!a->isFocused());
        QCOMPARE(a->textView()->text(), QStringLiteral("Specimen Box"));
    }

    void closesAfterTheTextLosesFocus()
    {
        Host host({box()});
        host.show();
        EditableSpecimen *a = host.specimens[0];
        host.clickText(0);
        QVERIFY(a->isPanelOpen());
        QCOMPARE(host.preview.editingID(), a->record().id);
        QCOMPARE(host.preview.editingCardFrame(), host.frameOf(0));

        host.clickOutside();
        QVERIFY(!a->isFocused());
        QVERIFY(a->isPanelOpen()); // 0.2 s of grace
        QVERIFY(a->isClosePending());
        QCOMPARE(host.editing[0], QList<bool>{true});
        QTRY_VERIFY(!a->isPanelOpen());
        QVERIFY(!host.preview.editingID());
        QVERIFY(!host.preview.editingCardFrame());
        QCOMPARE(host.editing[0], (QList<bool>{true, false}));
    }

    void secondSpecimenKeepsItsMarks()
    {
        // A click from A into B: A's close must leave B's id and frame alone,
        // so that a click outside B still ends B's editing.
        Host host({box(), noCap()});
        host.show();
        EditableSpecimen *a = host.specimens[0];
        EditableSpecimen *b = host.specimens[1];
        host.clickText(0);
        host.clickText(1);
        QVERIFY(b->isFocused());
        QCOMPARE(host.preview.editingID(), b->record().id);
        QCOMPARE(host.preview.editingCardFrame(), host.frameOf(1));
        QTRY_VERIFY(!a->isPanelOpen());
        QCOMPARE(host.editing[0], (QList<bool>{true, false}));
        QCOMPARE(host.preview.editingID(), b->record().id);
        QCOMPARE(host.preview.editingCardFrame(), host.frameOf(1));
        QVERIFY(b->isPanelOpen());

        host.clickOutside();
        QTRY_VERIFY(!b->isPanelOpen());
        QVERIFY(!host.preview.editingID());
        QVERIFY(!host.preview.editingCardFrame());
    }

    void deletedOrHandedAnotherFaceWhileEditing()
    {
        Host host({box(), noCap()});
        host.show();
        host.clickText(0);
        QCOMPARE(host.preview.editingID(), host.specimens[0]->record().id);
        delete host.specimens[0];
        QVERIFY(!host.preview.editingID());
        QVERIFY(!host.preview.editingCardFrame());
        QCOMPARE(host.editing[0], (QList<bool>{true, false}));
        QTest::qWait(EditableSpecimen::CloseDelayMs + 50); // no timer left behind

        // A pooled specimen handed another face ends the editing at once.
        EditableSpecimen *b = host.specimens[1];
        host.clickText(1);
        press(b->textView(), "Ctrl+A");
        press(b->textView(), "type:HH");
        b->toggleSelector(37, 1);
        b->setRecord(record("Var-wght-wdth.ttf", "Fixture Var"));
        QVERIFY(!b->isFocused());
        QVERIFY(!b->isPanelOpen());
        QVERIFY(!b->textView()->hasFocus());
        QVERIFY(!host.preview.editingID());
        QCOMPARE(host.editing[1], (QList<bool>{true, false}));
        QVERIFY(b->features().isEmpty());
        QCOMPARE(b->textView()->text(), QStringLiteral("HH")); // the committed sample
        QTest::qWait(EditableSpecimen::CloseDelayMs + 50);
        QCOMPARE(host.editing[1], (QList<bool>{true, false}));
    }

    void editingEndsWhileTheWindowIsInactive_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("another face") << "another face";
        QTest::newRow("mark cleared") << "mark cleared";
        QTest::newRow("mark taken by another face") << "mark taken";
        QTest::newRow("hidden") << "hidden";
    }

    void editingEndsWhileTheWindowIsInactive()
    {
        // A dialog over the window keeps the text in editing (its focus comes
        // back when the dialog goes); whatever ends the editing meanwhile
        // must end it anyway, or the text would keep what it showed.
        QFETCH(QString, ending);
        Host host({box(), noCap()});
        host.show();
        EditableSpecimen *a = host.specimens[0];
        host.clickText(0);
        QVERIFY(a->textView()->isEditing());
        QWidget dialog;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QVERIFY(a->textView()->isEditing());

        if (ending == "another face") {
            a->setRecord(noCap());
            a->setFamilyName(QStringLiteral("Specimen NoCap"));
        } else if (ending == "mark cleared") {
            host.preview.setEditingID(std::nullopt);
        } else if (ending == "mark taken") {
            host.preview.setEditingID(host.specimens[1]->record().id);
        } else {
            a->hide();
        }
        QVERIFY(!a->textView()->isEditing());
        QVERIFY(!a->isFocused());
        QVERIFY(!a->isPanelOpen());
        QCOMPARE(host.editing[0], (QList<bool>{true, false}));
        if (ending != "mark taken")
            QVERIFY(!host.preview.editingID());

        host.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        // The focus is not handed back to the text, and the text is its own.
        QVERIFY(!a->textView()->hasFocus());
        QCOMPARE(a->textView()->text(), a->record().familyName);
        QCOMPARE(host.editing[0], (QList<bool>{true, false}));
    }

    void frameFollowsScrolling()
    {
        ScrolledSpecimens scrolled;
        const QList<EditableSpecimen *> &specimens = scrolled.specimens;
        QScrollArea &area = scrolled.area;
        PreviewSettings &preview = scrolled.preview;
        QVERIFY(QTest::qWaitForWindowActive(&area));
        QTest::mouseClick(specimens[1]->textView(), Qt::LeftButton, {}, QPoint(10, 20));
        QVERIFY(specimens[1]->isFocused());
        const QRectF before = *preview.editingCardFrame();
        area.verticalScrollBar()->setValue(30);
        QCoreApplication::processEvents();
        QCOMPARE(preview.editingCardFrame()->top(), before.top() - 30);
        QCOMPARE(preview.editingCardFrame()->size(), before.size());
    }

    // While a file on a share waits for room, specimens out of sight (a
    // card set aside, one scrolled past) let go of their fonts, those in
    // sight keep theirs, and each takes its font again once seen again.
    void specimensOutOfSightLetTheirFontsGo()
    {
        ScrolledSpecimens scrolled;
        const QList<EditableSpecimen *> &specimens = scrolled.specimens;
        QScrollArea &area = scrolled.area;
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        EditableSpecimen *seen = specimens.first();
        EditableSpecimen *below = specimens.last();
        EditableSpecimen *setAside = specimens[1];
        setAside->hide();
        const int height = below->height();
        emit FontActivator::shared().roomWanted();
        QVERIFY(seen->fieldFont().isValid() && seen->textView()->hasFont());
        for (EditableSpecimen *gone : {below, setAside}) {
            QVERIFY(!gone->fieldFont().isValid());
            QVERIFY(!gone->textView()->hasFont());
        }
        QCOMPARE(below->height(), height);

        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        QTRY_VERIFY(below->fieldFont().isValid() && below->textView()->hasFont());
        setAside->show();
        QTRY_VERIFY(setAside->fieldFont().isValid() && setAside->textView()->hasFont());
    }

    void gridFollowsALongerLine()
    {
        // Every grid card reserves the tallest wrapped text; after a longer
        // line is typed they all grow, and none is cut or faded.
        Host host({box(), box()}, 24, 240);
        host.preview.setDemoLayout(PreviewSettings::DemoLayout::columns);
        host.preview.setWrapsSample(true);
        host.preview.setEdited("HI");
        for (EditableSpecimen *s : host.specimens)
            s->setFixedWrapHeight(true);
        host.show();
        EditableSpecimen *a = host.specimens[0];
        EditableSpecimen *b = host.specimens[1];
        QCOMPARE(a->height(), 29); // one line box, 28.8
        QCOMPARE(b->height(), 29);

        host.clickText(0);
        press(a->textView(), "End");
        typeSlowly(a->textView(), " HI HI HI HI HI HI HI HI HI");
        const double extra = a->effectiveWrapExtra();
        QVERIFY(extra > 0);
        QCOMPARE(host.preview.gridWrapExtra(), extra);
        QTRY_COMPARE(a->height(), int(std::ceil(28.8 + extra)));
        QCOMPARE(b->height(), a->height());
        QVERIFY(!a->textView()->fadesBottomEdge());
        QVERIFY(!b->textView()->fadesBottomEdge());

        // Longer again: the height grows with the text.
        typeSlowly(a->textView(), " HI HI HI HI HI HI HI");
        QVERIFY(a->effectiveWrapExtra() > extra);
        QCOMPARE(host.preview.gridWrapExtra(), a->effectiveWrapExtra());
        QTRY_COMPARE(b->height(), int(std::ceil(28.8 + a->effectiveWrapExtra())));
    }

    void gridSpecimenMeasuresOnlyItsOwnWidth()
    {
        // A grid card is measured at its column's width before it is placed
        // there. A grid specimen reserves the grid's shared height, so that
        // measure must not lay its (long) text out at a width it is never
        // shown at; a specimen of the rows view, sized by its own text, does.
        QString text;
        while (text.size() < 3000)
            text += QStringLiteral("HIx pH ");
        Host host({box(), box()}, 24, 260);
        host.preview.setDemoLayout(PreviewSettings::DemoLayout::columns);
        host.preview.setWrapsSample(true);
        host.preview.setEdited(text);
        EditableSpecimen *grid = host.specimens[0];
        EditableSpecimen *rows = host.specimens[1];
        grid->setFixedWrapHeight(true);
        host.show();
        QTRY_VERIFY(host.preview.gridWrapExtra() > 0);
        const int layouts = SpecimenMetrics::layoutCount();
        QCOMPARE(grid->heightForWidth(grid->width() - 37), grid->heightForWidth(grid->width()));
        QCOMPARE(SpecimenMetrics::layoutCount(), layouts);
        QVERIFY(rows->heightForWidth(rows->width() - 37) > rows->heightForWidth(rows->width()));
        QCOMPARE(SpecimenMetrics::layoutCount(), layouts + 1);
    }

    void onlyAnotherWidthLaysTheSpecimenOut()
    {
        // A list laying its rows out makes a specimen taller or shorter
        // (squeezed, grown back) without changing what it draws: that brings
        // nothing up to date. Another width lays the parts out anew.
        Host host({box()}, 24);
        host.show();
        EditableSpecimen *a = host.specimens[0];
        const int refreshes = a->refreshCount();
        const QRect placed = a->geometry();
        a->setGeometry(placed.adjusted(0, 0, 0, -9));
        a->setGeometry(placed.adjusted(0, 0, 0, 30));
        QCOMPARE(a->refreshCount(), refreshes);
        a->setGeometry(placed.adjusted(0, 0, -40, 0));
        QVERIFY(a->refreshCount() > refreshes);
        QCOMPARE(a->textView()->width(), placed.width() - 40);
    }

    void tallerTextFadesInTheGrid()
    {
        Host host({box()}, 24, 240);
        host.preview.setDemoLayout(PreviewSettings::DemoLayout::columns);
        host.preview.setWrapsSample(true);
        host.preview.setEdited("HI HI HI HI HI HI HI HI HI HI HI HI HI HI");
        EditableSpecimen *a = host.specimens[0];
        a->setFixedWrapHeight(true);
        host.show();
        QVERIFY(a->effectiveWrapExtra() > 1);
        QCOMPARE(a->height(), int(std::ceil(28.8 + a->effectiveWrapExtra())));
        QVERIFY(!a->textView()->fadesBottomEdge());
        // The shared height now comes from other settings and is lower: cut
        // there, fading out over the last 18 %.
        host.preview.noteGridWrapExtra(10, "other settings");
        QTRY_COMPARE(a->height(), int(std::ceil(28.8 + 10)));
        QVERIFY(a->textView()->fadesBottomEdge());
        const QImage image = render(a->textView());
        int lastRowAlpha = 0, middleAlpha = 0;
        for (int x = 0; x < image.width(); ++x) {
            lastRowAlpha = std::max(lastRowAlpha, qAlpha(image.pixel(x, image.height() - 1)));
            middleAlpha = std::max(middleAlpha, qAlpha(image.pixel(x, 15)));
        }
        QCOMPARE(middleAlpha, 255);
        QVERIFY(lastRowAlpha < 40);
    }

    // The compared face's file read anew as it was (back after it went
    // away, or after a read failed for a passing cause): the overlay draws
    // from the font opened from it now, though that has the same key as
    // the one opened before, which reads nothing any more.
    void overlayTakesTheFaceOpenedAnew()
    {
        Host host({TestSupport::faceRecord(TestSupport::fixture("SpecimenBox.ttf"))}, 48);
        host.preview.setEdited("HI");
        EditableSpecimen *a = host.specimens[0];
        const Font before = boxFont(48);
        a->setOverlayFont(before);
        host.show();
        QVERIFY(a->overlayView() && a->overlayView()->font().isSameOpenedFont(before));
        const Font again = boxFont(48);
        QCOMPARE(again.cacheKey(), before.cacheKey());
        a->setOverlayFont(again);
        QVERIFY(a->overlayView()->font().isSameOpenedFont(again));
    }

    void overlaySitsOnTheBaselineWithGuides()
    {
        if (!QFile::exists(DejavuSans))
            QSKIP("fonts-dejavu-core is not installed");
        FontRecord dejavu = TestSupport::faceRecord(DejavuSans);
        dejavu.familyName = QStringLiteral("DejaVu Sans");
        Host host({dejavu}, 48);
        host.preview.setEdited("Hz");
        EditableSpecimen *a = host.specimens[0];
        // The box face lacks "z": its dimmed cluster takes 30 % of the
        // overlay's opacity, not 30 % of an ink that is already translucent.
        a->setOverlayFont(boxFont(48));
        host.show();
        SpecimenTextView *overlay = a->overlayView();
        QVERIFY(overlay);
        QVERIFY(!overlay->isSelectable());
        QVERIFY(overlay->fadesTrailingEdge());
        QCOMPARE(overlay->anchorBaseline(), a->textView()->firstBaselineY());
        QCOMPARE(overlay->opacity(), 0.5);
        // One baseline: the bottom of both H's.
        const QImage main = render(a->textView()).copy(0, 0, 20, a->textView()->height());
        const QImage over = render(overlay).copy(0, 0, 20, overlay->height());
        QCOMPARE(inkRows(over, 20).second, inkRows(main, 40).second);
        // The box H is 29 points wide at 48; the dimmed z follows it.
        const QImage whole = render(overlay);
        int hAlpha = 0, zAlpha = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < 60; ++x) {
                const int alpha = qAlpha(whole.pixel(x, y));
                int &peak = x < 28 ? hAlpha : zAlpha;
                peak = std::max(peak, alpha);
            }
        QVERIFY2(qAbs(hAlpha - 128) <= 3, qPrintable(QString::number(hAlpha)));
        QVERIFY2(qAbs(zAlpha - 38) <= 3, qPrintable(QString::number(zAlpha)));
        const QColor red = QColor::fromRgba(whole.pixel(10, inkRows(over, 20).second - 2));
        QVERIFY(qAbs(red.hue() - 3) <= 3 && red.saturation() > 150); // the light appearance's red

        // Seven guides: the box edges, the baseline, both fonts' cap and x heights.
        SpecimenMetricGuides *guides = a->guides();
        QVERIFY(guides);
        const QImage drawn = render(guides);
        QSet<int> rows;
        for (int y = 0; y < drawn.height(); ++y)
            if (qAlpha(drawn.pixel(drawn.width() / 2, y)) > 0 || qAlpha(drawn.pixel(drawn.width() / 2 + 3, y)) > 0)
                rows.insert(y);
        const SpecimenMetricGuides::Metrics &m = guides->metrics();
        QCOMPARE(m.baseline, a->textView()->firstBaselineY());
        QCOMPARE(m.lineBox, 48 * 1.2);
        QCOMPARE(m.overlayCapHeight, 0.7 * 48);
        const QList<SpecimenMetricGuides::Line> lines = SpecimenMetricGuides::lines(m, guides->palette());
        QCOMPARE(lines.size(), 7);
        for (const SpecimenMetricGuides::Line &line : lines)
            QVERIFY2(rows.contains(int(std::floor(line.y))) || rows.contains(int(std::floor(line.y)) - 1),
                     qPrintable(QString::number(line.y)));
        QVERIFY(rows.size() <= 7);
    }

    void alternatesSample()
    {
        FontRecord features = record("Features-smcp-salt-liga-ss01-kern.ttf", "Fixture Features");
        Host host({box(), features});
        host.preview.setSample(PreviewSettings::Sample::alternates);
        EditableSpecimen *none = host.specimens[0];
        EditableSpecimen *some = host.specimens[1];
        // "No alternates" only once the search has finished.
        QVERIFY(!none->alternatesResolved());
        QVERIFY(!none->noAlternatesLabel());
        QVERIFY(none->textView()->isHidden());
        host.show();
        QTRY_VERIFY(none->alternatesResolved());
        QVERIFY(none->noAlternatesLabel());
        QCOMPARE(none->noAlternatesLabel()->text(), QStringLiteral("No alternates"));
        QTRY_VERIFY(some->alternatesImage() && !some->alternatesImage()->image().isNull());
        QVERIFY(!some->alternatePairs().isEmpty());

        host.preview.setSample(PreviewSettings::Sample::familyName);
        QVERIFY(!none->noAlternatesLabel());
        QVERIFY(!some->alternatesImage());
        QVERIFY(some->textView()->isVisible());
    }

    void faceWhoseFileWentBadAfterTheScan_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("deleted") << "deleted";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("replaced by noise") << "noise";
    }

    void faceWhoseFileWentBadAfterTheScan()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString path = dir.filePath(damage + ".ttf");
        QVERIFY(QFile::copy(TestSupport::fixture("Var-wght-wdth.ttf"), path));
        FontRecord face = TestSupport::faceRecord(path);
        face.familyName = QStringLiteral("Fixture Var");
        QFile file(path);
        if (damage == "deleted") {
            QVERIFY(file.remove());
        } else {
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (damage == "truncated")
                QVERIFY(file.resize(file.size() / 3));
            else
                file.write(QByteArray(int(file.size()), 'x'));
            file.close();
        }
        Host host({face});
        EditableSpecimen *a = host.specimens[0];
        host.show();
        // Drawn in a stand-in font; the panel has nothing to offer.
        QVERIFY(a->fieldFont().isValid());
        QVERIFY(!FontActivator::shared().font(face, 48));
        host.clickText(0);
        QVERIFY(a->isFocused());
        press(a->textView(), "Ctrl+A");
        press(a->textView(), "type:HI");
        a->setVariation(FontTag::make('w', 'g', 'h', 't'), 700);
        QCOMPARE(a->textView()->text(), QStringLiteral("HI"));
        QTest::qWait(50);
        QVERIFY(a->availableFeatures().isEmpty());
        QVERIFY(a->axisStops().isEmpty());
    }

    // A face whose file could not be read is drawn as itself again once its
    // file is whole: when a scan has read the file again, or when the
    // specimen asks for its font again a while later.
    void faceWhoseFileComesBackIsDrawnAgain_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("scanned");
        for (const bool scanned : {true, false}) {
            const char *how = scanned ? "scanned" : "asked again";
            QTest::addRow("cut short, %s", how) << "truncated" << scanned;
            QTest::addRow("deleted, %s", how) << "deleted" << scanned;
        }
    }
    void faceWhoseFileComesBackIsDrawnAgain()
    {
        QFETCH(QString, damage);
        QFETCH(bool, scanned);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Box.ttf"));
        QVERIFY(QFile::copy(TestSupport::fixture("SpecimenBox.ttf"), path));
        FontRecord face = TestSupport::faceRecord(path);
        face.familyName = QStringLiteral("Specimen Box");
        if (damage == "deleted")
            QVERIFY(QFile::remove(path));
        else
            QCOMPARE(::truncate(QFile::encodeName(path).constData(), QFileInfo(path).size() / 3), 0);
        Host host({face});
        EditableSpecimen *a = host.specimens[0];
        host.show();
        const auto drawsItsOwnFace = [&] {
            return a->fieldFont().isValid() && a->fieldFont().descriptor().path == path
                   && a->fieldFont().postScriptName() == face.postScriptName;
        };
        QVERIFY(a->fieldFont().isValid());
        QVERIFY(!drawsItsOwnFace());

        // Copied back whole, renamed into place as a file manager does.
        QVERIFY(QFile::copy(TestSupport::fixture("SpecimenBox.ttf"), path + ".part"));
        QCOMPARE(::rename(QFile::encodeName(path + ".part").constData(), QFile::encodeName(path).constData()), 0);
        if (scanned) {
            FontLoader::instance().fileChanged(path);
        } else {
            QTest::qWait(int(FontLoader::LookAgainAfter.count()) + 100);
            a->setPointSize(49);
        }
        QTRY_VERIFY_WITH_TIMEOUT(drawsItsOwnFace(), 10000);
    }

    // A file drawn from and then saved over, once a scan has read it again:
    // the text is laid out anew in the font of the file as it is now, though
    // that font goes by the same name and size.
    void faceWhoseFileChangedIsDrawnFromTheNewFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Box.ttf"));
        QVERIFY(QFile::copy(TestSupport::fixture("SpecimenBox.ttf"), path));
        FontRecord face = TestSupport::faceRecord(path);
        face.familyName = QStringLiteral("Specimen Box");
        Host host({face});
        EditableSpecimen *a = host.specimens[0];
        host.show();
        const Font before = a->fieldFont();
        QVERIFY(before.isValid() && before.descriptor().path == path);

        QVERIFY(QFile::copy(TestSupport::fixture("SpecimenBox.ttf"), path + ".part"));
        QCOMPARE(::rename(QFile::encodeName(path + ".part").constData(), QFile::encodeName(path).constData()), 0);
        FontLoader::instance().fileChanged(path);
        QTRY_VERIFY(!a->fieldFont().isSameOpenedFont(before));
        // The same face of another version of its file: nothing cached of
        // the one before (outlines, masks) is taken for it.
        QCOMPARE(a->fieldFont().descriptor().id(), before.descriptor().id());
        QVERIFY(a->fieldFont().faceKey() != before.faceKey());
        QVERIFY(a->textView()->font().isSameOpenedFont(a->fieldFont()));
    }

    // A file saved over (written beside it and renamed in its place) with
    // the same names: once a scan has read it again, a specimen sized by its
    // wrapped text holds the lines the new letters take, an icon sample
    // shows what the new file covers, and the alternates sample shows the
    // new file's alternates.
    void specimenOfAFileSavedOverFollowsTheNewFile_data()
    {
        QTest::addColumn<QString>("shows");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("wrapped text") << "wrapped" << "Names-Collide-Two-Resaved.ttf" << "Names-Collide-Two.ttf";
        QTest::newRow("icon sample") << "icons" << "SpecimenIcons.ttf" << "SpecimenIcons-Resaved.ttf";
        QTest::newRow("alternates") << "alternates" << "SpecimenSmcp.ttf" << "SpecimenSmcp-Resaved.ttf";
    }
    void specimenOfAFileSavedOverFollowsTheNewFile()
    {
        QFETCH(QString, shows);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Face.ttf"));
        QVERIFY(QFile::copy(TestSupport::fixture(before), path));
        FontRecord face = TestSupport::faceRecord(path);
        face.familyName = QStringLiteral("Saved Over");
        Host host({face}, 24, 240);
        if (shows == "icons") {
            host.preview.setSample(PreviewSettings::Sample::icons);
        } else if (shows == "alternates") {
            host.preview.setSample(PreviewSettings::Sample::alternates);
        } else {
            host.preview.setWrapsSample(true);
            host.preview.setEdited(QStringLiteral("HH HH HH HH HH HH HH HH HH HH"));
        }
        EditableSpecimen *a = host.specimens[0];
        host.show();
        const Font old = a->fieldFont();
        QVERIFY(old.isValid() && old.descriptor().path == path);
        // What the specimen reserves below its first line, and what the lines
        // its view draws take.
        SpecimenTextView *view = a->textView();
        const auto holdsItsLines = [&] {
            const qreal extra = view->currentLayout().extraHeight();
            return extra > 0 && a->effectiveWrapExtra() == extra && a->height() == int(std::ceil(24 * 1.2 + extra));
        };
        qsizetype lines = 0;
        if (shows == "wrapped") {
            QTRY_VERIFY(holdsItsLines());
            lines = view->currentLayout().lines().size();
        } else if (shows == "icons") {
            QCOMPARE(a->text().left(1), QString(QChar(0xE000)));
        } else {
            QTRY_VERIFY(a->alternatesImage() && !a->alternatesImage()->image().isNull());
            QVERIFY(!a->alternatePairs().isEmpty());
        }

        QVERIFY(QFile::copy(TestSupport::fixture(after), path + ".part"));
        QCOMPARE(::rename(QFile::encodeName(path + ".part").constData(), QFile::encodeName(path).constData()), 0);
        FontLoader::instance().fileChanged(path);
        QTRY_VERIFY(!a->fieldFont().isSameOpenedFont(old));
        if (shows == "wrapped") {
            QTRY_VERIFY(view->currentLayout().lines().size() > lines);
            QTRY_VERIFY(holdsItsLines());
        } else if (shows == "icons") {
            QTRY_COMPARE(a->text().left(1), QString(QChar(0xE00A)));
            QVERIFY(!a->text().contains(QChar(0xE000)));
        } else {
            // The new file has no feature at all.
            QTRY_VERIFY(a->alternatesResolved() && a->noAlternatesLabel());
            QVERIFY(a->alternatePairs().isEmpty());
        }
    }

    // A pooled specimen handed one face after another whose files are gone:
    // each is drawn in its own stand-in, the installed copy of its PostScript
    // name when there is one, else the system font, never in the stand-in of
    // the face before.
    void brokenFacesOneAfterAnother()
    {
        if (!QFile::exists(DejavuSerif))
            QSKIP("fonts-dejavu-core is not installed");
        QTemporaryDir dir;
        const auto gone = [&](const QString &file, const QString &postScriptName) {
            FontRecord r;
            r.url = dir.filePath(file);
            r.postScriptName = postScriptName;
            r.id = FontRecord::makeId(r.url, postScriptName);
            r.familyName = QStringLiteral("Gone");
            return r;
        };
        const QString system = FontRegistry::instance().systemFont()->postScriptName;
        QVERIFY(system != QLatin1String("DejaVuSerif"));
        const QList<std::pair<FontRecord, QString>> steps{
            {gone("a.ttf", "NoSuch-Regular"), system},
            {gone("b.ttf", "DejaVuSerif"), QStringLiteral("DejaVuSerif")},
            {gone("c.ttf", "NoSuch-Bold"), system},
            {box(), box().postScriptName},
            {gone("d.ttf", "DejaVuSerif"), QStringLiteral("DejaVuSerif")},
        };
        Host host({steps.first().first});
        host.show();
        EditableSpecimen *specimen = host.specimens[0];
        for (const auto &[face, drawnIn] : steps) {
            specimen->setRecord(face);
            QCOMPARE(specimen->fieldFont().descriptor().postScriptName, drawnIn);
            QCOMPARE(specimen->textView()->font().cacheKey(), specimen->fieldFont().cacheKey());
        }
        // Another size opens the stand-in again at that size.
        specimen->setPointSize(30);
        QCOMPARE(specimen->fieldFont().size(), 30.0);
        QCOMPARE(specimen->fieldFont().descriptor().postScriptName, QStringLiteral("DejaVuSerif"));
    }

    void hugePaste()
    {
        Host host({box(), noCap()});
        host.show();
        EditableSpecimen *a = host.specimens[0];
        QString text;
        while (text.size() < 100000)
            text += QStringLiteral("HIx pH ");
        QGuiApplication::clipboard()->setText(text);
        host.clickText(0);
        press(a->textView(), "Ctrl+A");
        press(a->textView(), "Ctrl+V");
        QCoreApplication::processEvents();
        // The paste is cut, and neither typing on nor another paste takes the
        // edited field past the sample every specimen shows: when editing
        // ends, none of what the person sees is dropped.
        const QString pasted = a->textView()->text();
        QCOMPARE(pasted.size(), SpecimenTextView::PasteLimit);
        press(a->textView(), "End");
        press(a->textView(), "type:xy");
        press(a->textView(), "Ctrl+V");
        QCoreApplication::processEvents();
        QCOMPARE(a->textView()->text(), pasted);
        QCOMPARE(host.preview.customText(), pasted);
        QCOMPARE(host.specimens[1]->textView()->text(), pasted);
        host.clickOutside();
        QCOMPARE(a->textView()->text(), pasted);
        QCOMPARE(host.preview.customText(), pasted);
    }

    void writesImagesToLookAt()
    {
        const QString dir = TestSupport::outputDir("specimen-views");
        FontRecord serif = QFile::exists(DejavuSerif) ? TestSupport::faceRecord(DejavuSerif) : box();
        serif.familyName = QStringLiteral("DejaVu Serif");
        const Font overlay = QFile::exists(DejavuSans)
            ? Font::open(FontFile::read(DejavuSans).descriptors().first(), 40) : boxFont(40);
        {
            Host host({serif, serif}, 40, 460);
            host.preview.setEdited("Sphinx of black quartz, judge my vow");
            host.specimens[1]->setOverlayFont(overlay);
            host.show();
            host.fitToSpecimens();
            QVERIFY(saveLightAndDark(&host.window, dir, "editable-unfocused-and-overlay"));
        }
        {   // A grid of two cards: the second reserves less than its text needs.
            Host host({serif}, 24, 260);
            host.preview.setDemoLayout(PreviewSettings::DemoLayout::columns);
            host.preview.setWrapsSample(true);
            host.preview.setEdited("Sphinx of black quartz, judge my vow. The five boxing wizards jump quickly.");
            host.specimens[0]->setFixedWrapHeight(true);
            host.show();
            host.preview.noteGridWrapExtra(40, "another grid");
            QCoreApplication::processEvents();
            QVERIFY(host.specimens[0]->textView()->fadesBottomEdge());
            host.fitToSpecimens();
            QVERIFY(saveLightAndDark(&host.window, dir, "editable-grid-fade"));
        }
        qInfo("images in %s", qPrintable(dir));
    }
};

QTEST_MAIN(TestEditableSpecimen)
#include "TestEditableSpecimen.moc"
