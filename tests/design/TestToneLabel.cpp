// ToneLabel: its text colour is its tone of the palette it is shown in, and
// follows that palette when it changes (light to dark); the tone holds on a
// Base background as on a Window one; its text is never read as markup.
#include "design/TextStyles.h"
#include "design/ToneLabel.h"
#include "preferences/ViewOptions.h"

#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

class TestToneLabel : public QObject
{
    Q_OBJECT

private slots:
    void followsThePalette()
    {
        QWidget window;
        window.setPalette(ViewOptions::lightPalette());
        auto *layout = new QVBoxLayout(&window);
        auto *label = new ToneLabel(QStringLiteral("<b>not bold</b>"), DS::Text::status(), ToneLabel::Tone::secondary);
        layout->addWidget(label);
        window.show();
        const auto shown = [&] { return label->palette().color(QPalette::WindowText); };
        QCOMPARE(shown(), DS::Colors::from(ViewOptions::lightPalette()).secondary);
        QCOMPARE(label->textFormat(), Qt::PlainText);

        window.setPalette(ViewOptions::darkPalette());
        QCOMPARE(shown(), DS::Colors::from(ViewOptions::darkPalette()).secondary);
        label->setTone(ToneLabel::Tone::accent);
        QCOMPARE(shown(), ViewOptions::darkPalette().color(QPalette::Highlight));
    }

    void holdsOnAnyBackground_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QPalette::ColorRole>("background");
        QTest::addColumn<ToneLabel::Tone>("tone");
        for (const bool dark : {false, true}) {
            const char *scheme = dark ? "dark" : "light";
            for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Window}) {
                const char *ground = role == QPalette::Base ? "base" : "window";
                QTest::addRow("%s %s secondary", scheme, ground) << dark << role << ToneLabel::Tone::secondary;
                QTest::addRow("%s %s tertiary", scheme, ground) << dark << role << ToneLabel::Tone::tertiary;
            }
        }
    }

    // What reaches the screen: a full block's inside is the tone laid over
    // the background, wherever the label sits (the panel and the card list
    // fill with Base, and a label there paints with Text unless told).
    void holdsOnAnyBackground()
    {
        QFETCH(bool, dark);
        QFETCH(QPalette::ColorRole, background);
        QFETCH(ToneLabel::Tone, tone);
        const QPalette palette = dark ? ViewOptions::darkPalette() : ViewOptions::lightPalette();
        QWidget window;
        window.setPalette(palette);
        window.setBackgroundRole(background);
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        auto *label = new ToneLabel(QStringLiteral("\u2588"), DS::Text::system(40), tone);
        layout->addWidget(label);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QImage image = window.grab(label->geometry()).toImage();
        const QColor ground = palette.color(background);
        const QColor ink = ToneLabel::colour(palette, tone);
        const auto over = [&](int channel, int groundChannel) {
            return int(std::lround(ink.alphaF() * channel + (1 - ink.alphaF()) * groundChannel));
        };
        const QColor expected(over(ink.red(), ground.red()), over(ink.green(), ground.green()),
                              over(ink.blue(), ground.blue()));
        // The pixel farthest from the background is inside the block.
        QColor farthest = ground;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.lightness() - ground.lightness()) > std::abs(farthest.lightness() - ground.lightness()))
                    farthest = c;
            }
        QVERIFY2(std::abs(farthest.red() - expected.red()) <= 2 && std::abs(farthest.green() - expected.green()) <= 2
                     && std::abs(farthest.blue() - expected.blue()) <= 2,
                 qPrintable(QStringLiteral("painted %1, the tone over the background is %2")
                                .arg(farthest.name(), expected.name())));
    }
};

QTEST_MAIN(TestToneLabel)
#include "TestToneLabel.moc"
