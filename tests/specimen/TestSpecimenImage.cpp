// The image specimen view: which changes start a render (the request's
// identity and the 40 ms pause), that nothing renders while hidden or
// inactive, that late and stale results are dropped (also after the view is
// gone), the failure state, a pooled view handed another face, the natural
// height, the tint and the three layouts in rendered pixels, and taps. Writes
// light and dark images of the layouts (test-output/specimen-views).
#include "SpecimenViewTesting.h"

#include "platform/text/FontTag.h"
#include "specimen/SpecimenFade.h"
#include "specimen/SpecimenImage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPromise>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace SpecimenViewTesting;

namespace {

const QString DejavuSerif = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");

// A renderer that records its calls and answers each with an image `width`
// points wide and one line box high at the call's scale, at once or when the
// test finishes it.
struct FakeRenderer
{
    QList<SpecimenImage::RenderCall> calls;
    QList<std::shared_ptr<QPromise<QImage>>> pending;
    bool deferred = false;
    bool failing = false;

    static QImage imageFor(double widthPoints, double heightPoints, double scale)
    {
        QImage image(int(std::ceil(widthPoints * scale)), int(std::ceil(heightPoints * scale)),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        image.setDevicePixelRatio(scale);
        return image;
    }

    SpecimenImage::Renderer renderer()
    {
        return [this](const SpecimenImage::RenderCall &call) {
            calls.append(call);
            auto promise = std::make_shared<QPromise<QImage>>();
            promise->start();
            if (deferred) {
                pending.append(promise);
            } else {
                promise->addResult(failing ? QImage() : imageFor(100, std::ceil(1.2 * call.size), call.scale));
                promise->finish();
            }
            return promise->future();
        };
    }

    void finish(int index, const QImage &image)
    {
        pending[index]->addResult(image);
        pending[index]->finish();
    }
};

FontRecord boxRecord()
{
    return TestSupport::faceRecord(TestSupport::fixture("SpecimenBox.ttf"));
}

// Long enough for the pause, however late a busy machine ends it, and for
// the results to arrive.
void settle()
{
    QTest::qWait(SpecimenImage::PauseMs + 30);
    const auto pausing = [] {
        const QWidgetList widgets = QApplication::allWidgets();
        return std::any_of(widgets.cbegin(), widgets.cend(), [](QWidget *widget) {
            const auto *view = qobject_cast<SpecimenImage *>(widget);
            return view && view->isWaiting();
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(!pausing(), TestSupport::waitMs);
    QCoreApplication::processEvents();
}

struct Shown
{
    QWidget window;
    SpecimenImage *view = nullptr;

    explicit Shown(QSize size = QSize(400, 80))
    {
        window.resize(size);
        view = new SpecimenImage(&window);
        view->setGeometry(QRect(QPoint(), size));
    }
    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // The box face's `text`, drawn by `fake`.
    void drawWith(FakeRenderer &fake, const QString &text)
    {
        view->setRenderer(fake.renderer());
        view->setRecord(boxRecord());
        view->setText(text);
    }
};

} // namespace

class TestSpecimenImage : public QObject
{
    Q_OBJECT

private slots:
    void whatStartsARender_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("renders");
        QTest::newRow("size 12.2 after 12.4 rounds alike") << "size 12.2" << false;
        QTest::newRow("size 13") << "size 13" << true;
        QTest::newRow("alignment") << "alignment" << false;
        QTest::newRow("layout") << "layout" << false;
        QTest::newRow("same text again") << "text Hx" << false;
        QTest::newRow("text") << "text HI" << true;
        QTest::newRow("variations") << "variations" << true;
        QTest::newRow("features") << "features" << true;
        QTest::newRow("alternates") << "alternates" << true;
        QTest::newRow("wrap width 100.4 after 100") << "wrap 100.4" << false;
        QTest::newRow("wrap width 120") << "wrap 120" << true;
    }

    void whatStartsARender()
    {
        QFETCH(QString, change);
        QFETCH(bool, renders);
        FakeRenderer fake;
        Shown shown;
        SpecimenImage *view = shown.view;
        shown.drawWith(fake, "Hx");
        view->setPointSize(12.4);
        view->setWrapWidth(100);
        shown.show();
        settle();
        QCOMPARE(view->renderCount(), 1);
        const SpecimenImage::Request before = view->request();

        if (change == "size 12.2")
            view->setPointSize(12.2);
        else if (change == "size 13")
            view->setPointSize(13);
        else if (change == "alignment")
            view->setAlignment(Qt::AlignCenter);
        else if (change == "layout")
            view->setLayout(SpecimenImage::Layout::fit);
        else if (change.startsWith("text "))
            view->setText(change.mid(5));
        else if (change == "variations")
            view->setVariations({{FontTag::make('w', 'g', 'h', 't'), 700}});
        else if (change == "features")
            view->setFeatures({{37, {1}}});
        else if (change == "alternates")
            view->setAlternates({{"a", 17, 1}});
        else if (change.startsWith("wrap "))
            view->setWrapWidth(change.mid(5).toDouble());
        settle();
        QCOMPARE(view->renderCount(), renders ? 2 : 1);
        QCOMPARE(view->request() == before, !renders);
        if (!renders)
            QCOMPARE(qHash(view->request()), qHash(before));
        // The renderer is asked with the unrounded values.
        if (change == "size 13")
            QCOMPARE(fake.calls.last().size, 13.0);
    }

    void burstRendersOnlyTheLastRequest()
    {
        FakeRenderer fake;
        Shown shown;
        shown.view->setRenderer(fake.renderer());
        shown.view->setRecord(boxRecord());
        shown.show();
        settle();
        fake.calls.clear();
        // Each text within the pause after the one before, unless a busy
        // machine held this thread longer: then the burst was none.
        QElapsedTimer sinceText;
        sinceText.start();
        shown.view->setText("H");
        QTest::qWait(10);
        bool burst = sinceText.elapsed() < SpecimenImage::PauseMs;
        sinceText.start();
        shown.view->setText("HI");
        QTest::qWait(10);
        burst = burst && sinceText.elapsed() < SpecimenImage::PauseMs;
        if (burst)
            QCOMPARE(fake.calls.size(), 0);
        settle();
        if (burst)
            QCOMPARE(fake.calls.size(), 1);
        QCOMPARE(fake.calls.last().text, QStringLiteral("HI"));
        QCOMPARE(fake.calls.last().scale, shown.view->devicePixelRatioF());
    }

    void rendersOnlyWhileShownAndActive()
    {
        FakeRenderer fake;
        Shown shown;
        SpecimenImage *view = shown.view;
        shown.drawWith(fake, "H");
        settle();
        QCOMPARE(view->renderCount(), 0); // not shown yet
        shown.show();
        settle();
        QCOMPARE(view->renderCount(), 1);

        // Inactive: the view keeps what it shows and renders nothing.
        const QImage shownImage = view->image();
        view->setActive(false);
        view->setText("HI");
        settle();
        QCOMPARE(view->renderCount(), 1);
        QCOMPARE(view->image(), shownImage);
        view->setActive(true);
        settle();
        QCOMPARE(view->renderCount(), 2);

        // A change while hidden waits for the view to show again.
        view->hide();
        view->setText("x");
        settle();
        QCOMPARE(view->renderCount(), 2);
        view->show();
        settle();
        QCOMPARE(view->renderCount(), 3);
        QCOMPARE(fake.calls.last().text, QStringLiteral("x"));
    }

    void lateResultsAreDropped()
    {
        FakeRenderer fake;
        fake.deferred = true;
        auto shown = std::make_unique<Shown>();
        SpecimenImage *view = shown->view;
        shown->drawWith(fake, "old");
        shown->show();
        settle();
        view->setText("new");
        settle();
        QCOMPARE(fake.pending.size(), 2);

        // The newer answers first; the older one, arriving later, is stale.
        const QImage newer = FakeRenderer::imageFor(80, 15, 1);
        fake.finish(1, newer);
        QTRY_COMPARE(view->image().width(), 80);
        fake.finish(0, FakeRenderer::imageFor(30, 15, 1));
        QTest::qWait(20);
        QCOMPARE(view->image().width(), 80);

        // A render still running when the view goes away is never delivered.
        view->setText("gone");
        settle();
        QCOMPARE(fake.pending.size(), 3);
        shown.reset();
        fake.finish(2, FakeRenderer::imageFor(10, 15, 1));
        QTest::qWait(20);
    }

    void failureShowsTheWarningUntilARenderSucceeds()
    {
        FakeRenderer fake;
        fake.failing = true;
        Shown shown;
        SpecimenImage *view = shown.view;
        int heights = 0;
        view->onNaturalHeight = [&](qreal) { ++heights; };
        shown.drawWith(fake, "H");
        shown.show();
        settle();
        QVERIFY(view->failed());
        QVERIFY(view->image().isNull());
        QCOMPARE(view->toolTip(), QStringLiteral("This file could not be read"));
        QCOMPARE(heights, 0);
        QVERIFY(inkRows(render(view), 10).first >= 0); // the symbol is drawn

        // The next change tries again.
        fake.failing = false;
        view->setText("HI");
        settle();
        QVERIFY(!view->failed());
        QVERIFY(!view->image().isNull());
        QVERIFY(view->toolTip().isEmpty());
        QCOMPARE(heights, 1);
    }

    void anotherFaceStartsAfresh()
    {
        FakeRenderer fake;
        Shown shown;
        SpecimenImage *view = shown.view;
        shown.drawWith(fake, "H");
        shown.show();
        settle();
        QVERIFY(!view->image().isNull());
        // A pooled cell handed another face never shows the previous face.
        view->setRecord(TestSupport::faceRecord(TestSupport::fixture("SpecimenNoCap.ttf")));
        QVERIFY(view->image().isNull());
        QVERIFY(!view->failed());
        settle();
        QVERIFY(!view->image().isNull());
    }

    void naturalHeightIsInPoints()
    {
        // An image 120 pixels high drawn at ratio 2, shown in a window of ratio
        // 1 (a cached image can carry another ratio): 60 points.
        FakeRenderer fake;
        Shown shown;
        qreal height = 0;
        shown.view->onNaturalHeight = [&](qreal h) { height = h; };
        shown.view->setRenderer([](const SpecimenImage::RenderCall &) {
            return QtFuture::makeReadyFuture(FakeRenderer::imageFor(100, 60, 2));
        });
        shown.view->setRecord(boxRecord());
        shown.show();
        settle();
        QCOMPARE(height, 60.0);
        QCOMPARE(shown.view->sizeHint().height(), 60);
    }

    void tintFollowsThePalette()
    {
        Shown shown(QSize(300, 80));
        SpecimenImage *view = shown.view;
        view->setRecord(boxRecord());
        view->setText("HHH");
        view->setPointSize(48);
        shown.show();
        QTRY_VERIFY(!view->image().isNull());
        for (const QColor colour : {QColor(0, 0, 255), QColor(200, 0, 0)}) {
            QPalette palette = view->palette();
            palette.setColor(QPalette::Text, colour);
            view->setPalette(palette);
            const QImage image = render(view);
            const auto rows = inkRows(image);
            const auto columns = inkColumns(image);
            QVERIFY(rows.first >= 0);
            // The middle of the first H's stem.
            const QColor ink = image.pixelColor(columns.first + 2, (rows.first + rows.second) / 2);
            QCOMPARE(ink.rgb(), colour.rgb());
        }
    }

    void layoutsPlaceTheImage()
    {
        // The box face at 50 points, drawn by the shared renderer.
        auto rendered = [](QSize size, const QString &text, SpecimenImage::Layout layout, Qt::Alignment alignment) {
            auto shown = std::make_unique<Shown>(size);
            shown->view->setRecord(boxRecord());
            shown->view->setText(text);
            shown->view->setPointSize(50);
            shown->view->setLayout(layout);
            shown->view->setAlignment(alignment);
            shown->show();
            QTest::qWaitFor([&] { return !shown->view->image().isNull(); });
            return shown;
        };

        // singleLine: natural size, cut at the edge, the last 32 points fading.
        const auto line = rendered(QSize(200, 70), "HHHHHHHHHH", SpecimenImage::Layout::singleLine,
                                   Qt::AlignLeading | Qt::AlignVCenter);
        QVERIFY(!line->view->image().isNull());
        QImage image = render(line->view);
        auto alphaAt = [&](int x) {
            int best = 0;
            for (int y = 0; y < image.height(); ++y)
                best = std::max(best, qAlpha(image.pixel(x, y)));
            return best;
        };
        QCOMPARE(alphaAt(5), 255); // the first H: x 2.5..27.5
        QVERIFY(alphaAt(199) < 16);
        // Inside the last 32 points the fade falls off, never above the plain ink.
        QVERIFY(alphaAt(199 - 8) < alphaAt(199 - 24) || alphaAt(199 - 24) == 0);

        // fit: scaled into a frame at most 1.4 x size high, centred by the alignment.
        const auto fit = rendered(QSize(400, 200), "H", SpecimenImage::Layout::fit, Qt::AlignCenter);
        QVERIFY(!fit->view->image().isNull());
        image = render(fit->view);
        const auto rows = inkRows(image);
        QVERIFY(rows.first >= 100 - 35 && rows.second <= 100 + 35);
        // Scaled up from its natural 60 points to the 70-point frame: the
        // cap band (70 % of the size) grows with it.
        QVERIFY(rows.second - rows.first > 0.7 * 50);

        // wrapped: top leading corner whatever the alignment says.
        const auto wrapped = rendered(QSize(400, 200), "H\nH", SpecimenImage::Layout::wrapped, Qt::AlignCenter);
        QVERIFY(!wrapped->view->image().isNull());
        image = render(wrapped->view);
        QVERIFY(inkColumns(image).first < 10);
        QVERIFY(inkRows(image).first < 20);
        QCOMPARE(wrapped->view->sizeHint(), QSize(30, 120));
    }

    void tapsOnTheImageOnly()
    {
        FakeRenderer fake;
        Shown shown(QSize(400, 60));
        struct Catcher : QObject
        {
            int presses = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::MouseButtonPress)
                    ++presses;
                return false;
            }
        } catcher;
        shown.window.installEventFilter(&catcher);
        int taps = 0;
        shown.view->setRenderer(fake.renderer());
        shown.view->setRecord(boxRecord());
        shown.view->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        shown.show();
        settle();
        // Without an action presses go on to the widget beneath.
        QTest::mouseClick(shown.view, Qt::LeftButton, {}, QPoint(50, 30));
        QCOMPARE(catcher.presses, 1);

        shown.view->onTapText = [&] { ++taps; };
        QTest::mouseClick(shown.view, Qt::LeftButton, {}, QPoint(50, 30)); // on the 100-point image
        QCOMPARE(taps, 1);
        QCOMPARE(catcher.presses, 1);
        QTest::mouseClick(shown.view, Qt::LeftButton, {}, QPoint(300, 30)); // beside it
        QCOMPARE(taps, 1);
        QCOMPARE(catcher.presses, 2);
    }

    void writesImagesToLookAt()
    {
        const QString dir = TestSupport::outputDir("specimen-views");
        const FontRecord serif = QFile::exists(DejavuSerif) ? TestSupport::faceRecord(DejavuSerif) : boxRecord();
        struct Case
        {
            const char *name;
            SpecimenImage::Layout layout;
            QSize size;
            QString text;
            bool broken;
        };
        const QList<Case> cases {
            {"image-fit", SpecimenImage::Layout::fit, QSize(180, 90), "Ag", false},
            {"image-line-fade", SpecimenImage::Layout::singleLine, QSize(320, 60),
             "Sphinx of black quartz, judge my vow", false},
            {"image-wrapped", SpecimenImage::Layout::wrapped, QSize(320, 130), "Sphinx of\nblack quartz,\njudge my vow",
             false},
            {"image-failed", SpecimenImage::Layout::singleLine, QSize(320, 60), "Sphinx", true},
        };
        for (const Case &c : cases) {
            QWidget window;
            window.resize(c.size + QSize(24, 24));
            auto *view = new SpecimenImage(&window);
            view->setGeometry(QRect(QPoint(12, 12), c.size));
            FontRecord record = serif;
            if (c.broken) {
                record.postScriptName = QStringLiteral("Nobody-Regular");
                record.id = FontRecord::makeId(record.url, record.postScriptName);
            }
            view->setRecord(record);
            view->setText(c.text);
            view->setPointSize(c.layout == SpecimenImage::Layout::fit ? 60 : 30);
            view->setLayout(c.layout);
            view->setAlignment(c.layout == SpecimenImage::Layout::fit ? Qt::AlignCenter
                                                                      : Qt::AlignLeading | Qt::AlignVCenter);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY(!view->image().isNull() || view->failed());
            QCOMPARE(view->failed(), c.broken);
            QVERIFY(saveLightAndDark(&window, dir, c.name));
        }
        qInfo("images in %s", qPrintable(dir));
    }
};

QTEST_MAIN(TestSpecimenImage)
#include "TestSpecimenImage.moc"
