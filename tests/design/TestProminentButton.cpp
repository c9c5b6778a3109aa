// A prominent button shows the accent exactly (Fusion would lighten and
// desaturate it) in light and dark, follows a palette change when asked
// again, and is the style's plain grey button while disabled or made plain.
#include "design/AppStyle.h"
#include "design/Colors.h"
#include "design/ProminentButton.h"
#include "preferences/ViewOptions.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

class TestProminentButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppStyle::apply(); }

    void fillsWithTheAccent()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *button = new QPushButton(QStringLiteral("Send"));
        auto *plain = new QPushButton(QStringLiteral("Cancel"));
        layout->addWidget(button);
        layout->addWidget(plain);
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Away from the text, inside the border.
        const auto fill = [](QPushButton *b) { return b->grab().toImage().pixelColor(6, b->height() / 2); };

        for (const QPalette &palette : {ViewOptions::lightPalette(), ViewOptions::darkPalette()}) {
            window.setPalette(palette);
            DS::makeProminent(button, true);
            QCOMPARE(fill(button), DS::Colors::from(palette).accent);
            // Disabled: the style's own grey, no accent.
            button->setEnabled(false);
            QCOMPARE(fill(button).hsvSaturation(), 0);
            button->setEnabled(true);
        }
        DS::makeProminent(button, false);
        QCOMPARE(fill(button), fill(plain));
    }
};

QTEST_MAIN(TestProminentButton)
#include "TestProminentButton.moc"
