// FloatingSizeSlider over a real PreviewSettings and its own renderer: what
// typing and dragging write to the size (whole points, 10 to 200), that the
// renderer forgets other sizes once per finished edit and never for sizes
// set elsewhere, and that the control keeps to its host's corner.
#include "DesignTesting.h"
#include "TestSupport.h"

#include "design/FloatingSizeSlider.h"
#include "design/SliderValueField.h"
#include "design/TrackSlider.h"
#include "fontfiles/FontRecord.h"
#include "platform/UserDefaults.h"
#include "preferences/PreviewSettings.h"
#include "specimen/SpecimenRenderer.h"

#include <QTest>

using namespace DesignTesting;

namespace {

// Members are built in order: defaults before the preview that reads them, then renderer and host
// before the control that takes both. The control is the host's child, so the host deletes it.
struct Fixture
{
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    PreviewSettings preview{*defaults};
    SpecimenRenderer renderer;
    FontRecord record = TestSupport::faceRecord(TestSupport::fixture("SpecimenBox.ttf"));
    QWidget host;
    // 150 is the track width, checked at 857.
    FloatingSizeSlider *control = new FloatingSizeSlider(preview, 150, &host, renderer);

    Fixture()
    {
        host.resize(600, 400);
        // The browser holds the focus, not the size field.
        host.setFocusPolicy(Qt::StrongFocus);
        host.setFocus();
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        // Fills the renderer's cache with sizes 33, 48 and 120, so a test can see which of them a
        // commit purges.
        for (double size : {48.0, 120.0, 33.0})
            renderer.image(record, QStringLiteral("Hx"), size, 1).waitForFinished();
    }

    QList<int> cachedSizes() const
    {
        QList<int> sizes;
        for (const SpecimenRenderer::Key &key : renderer.cachedKeys())
            sizes.append(key.size);
        // Sorted, so comparisons do not depend on the cache's order.
        std::sort(sizes.begin(), sizes.end());
        return sizes;
    }

    // Where the track shows `size`: 7 px in, 136 px of travel over 10...200.
    QPointF trackAt(double size) const { return QPointF(7 + 136 * (size - 10) / 190, 6); }

    void typeAndReturn(const QString &text)
    {
        SliderValueField *field = control->field();
        field->setFocus(Qt::TabFocusReason);
        // Selecting all makes the typed text replace the old value; an empty text clears the field
        // with Backspace instead.
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

} // namespace

class TestFloatingSizeSlider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { pinTheme(); }

    void typing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("size");
        // Rounding is half up: 47.5 gives 48 and 47.49 gives 47. Values outside the range clamp,
        // so 5 gives 10 and 500 gives 200. A cleared field writes 48, the same size the
        // double-click at 870 gives.
        QTest::newRow("half rounds up") << "47.5" << 48.0;
        QTest::newRow("just under half") << "47.49" << 47.0;
        QTest::newRow("below the range") << "5" << 10.0;
        QTest::newRow("above the range") << "500" << 200.0;
        QTest::newRow("cleared") << "" << 48.0;
    }

    void typing()
    {
        QFETCH(QString, typed);
        QFETCH(double, size);
        Fixture f;
        // Every row's expected size differs from this 30, so each commit is a real change.
        f.preview.setSize(30);
        f.typeAndReturn(typed);
        QCOMPARE(f.preview.size(), size);
        QCOMPARE(f.control->field()->text(), QString::number(size));
        // The commit purged every other size.
        for (int kept : f.cachedSizes())
            QCOMPARE(kept, int(size));
    }

    void dragWritesWholeSizesAndPurgesOnRelease()
    {
        Fixture f;
        TrackSlider *track = f.control->slider();
        QCOMPARE(track->width(), 150);
        QList<double> sizes;
        connect(&f.preview, &PreviewSettings::sizeChanged, this, [&](double s) { sizes.append(s); });
        // trackAt(48) = 7 + 136 × 38 / 190 = 34.2 px.
        press(track, f.trackAt(48));
        QCOMPARE(f.preview.size(), 48.0); // snapped to the mark
        for (double to : {61.3, 90.0, 119.6})
            move(track, f.trackAt(to));
        // One whole-point size per move: 61.3 gives 61, and 119.6 gives 120.
        QCOMPARE(sizes, (QList<double>{61, 90, 120}));
        QCOMPARE(f.control->field()->text(), QStringLiteral("120"));
        QCOMPARE(f.cachedSizes(), (QList<int>{33, 48, 120})); // nothing purged while dragging
        release(track, f.trackAt(119.6));
        // Only the release purges, keeping the final 120.
        QCOMPARE(f.cachedSizes(), QList<int>{120});

        // A double-click at the 150 mark leaves the size at 48, not 150.
        doubleClick(track, f.trackAt(150));
        release(track, f.trackAt(150));
        QCOMPARE(f.preview.size(), 48.0);
    }

    void sizeSetElsewhereShowsWithoutPurge()
    {
        Fixture f;
        // A size set from outside updates the field and the track but leaves the cache untouched.
        f.preview.setSize(72);
        QCOMPARE(f.control->field()->text(), QStringLiteral("72"));
        QCOMPARE(f.control->slider()->value(), 72.0);
        QCOMPARE(f.cachedSizes(), (QList<int>{33, 48, 120}));
    }

    void keepsToTheHostsCorner()
    {
        Fixture f;
        QCOMPARE(f.control->height(), 38);
        // The bottom-right corner sits 10 px in from the host's corner; QRect's right() is left +
        // width − 1, so with 600 it is 589.
        QCOMPARE(f.control->geometry().bottomRight(), QPoint(600 - 10 - 1, 400 - 10 - 1));
        f.host.resize(500, 300);
        QCOMPARE(f.control->geometry().bottomRight(), QPoint(500 - 10 - 1, 300 - 10 - 1));
        // A sibling added later stays beneath it.
        auto *later = new QWidget(&f.host);
        later->setGeometry(f.host.rect());
        later->show();
        f.host.resize(520, 300);
        QWidget *hit = f.host.childAt(f.control->geometry().center());
        QVERIFY(hit == f.control || f.control->isAncestorOf(hit));
    }
};

QTEST_MAIN(TestFloatingSizeSlider)
#include "TestFloatingSizeSlider.moc"
