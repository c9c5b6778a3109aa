// The application's style, as it reaches the screen: the edges of check
// boxes, text fields and progress tracks stand 3:1 against what they sit on
// in both palettes (Fusion's stood about 1.3:1 in the dark one).
#include "DesignTesting.h"

#include "design/AppStyle.h"
#include "design/Colors.h"
#include "preferences/ViewOptions.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The strongest contrast between `ground` and any pixel of `part` of `image`.
double strongestContrast(const QImage &image, const QRect &part, const QColor &ground)
{
    double strongest = 1;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            strongest = std::max(strongest, DS::Colors::contrast(image.pixelColor(x, y), ground));
    return strongest;
}

} // namespace

class TestAppStyle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DesignTesting::pinTheme(); }

    void controlEdges_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("control");
        for (const bool dark : {false, true}) {
            for (const char *control : {"check box", "text field", "empty progress bar"})
                QTest::addRow("%s %s", dark ? "dark" : "light", control) << dark << QString::fromLatin1(control);
        }
    }

    // On a settings group's row (the window colour with the primary at 0.04
    // over it), the one place these controls were hard to find.
    void controlEdges()
    {
        QFETCH(bool, dark);
        QFETCH(QString, control);
        const QPalette palette = dark ? ViewOptions::darkPalette() : ViewOptions::lightPalette();
        const DS::Colors colors = DS::Colors::from(palette);
        const QColor row = DS::Colors::over(colors.primaryAt(0.04), colors.windowBackground);
        QWidget window;
        QPalette rowPalette = palette;
        rowPalette.setColor(QPalette::Window, row);
        window.setPalette(rowPalette);
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        QWidget *widget = nullptr;
        if (control == QLatin1String("check box")) {
            widget = new QCheckBox(QString());
        } else if (control == QLatin1String("text field")) {
            widget = new QLineEdit;
            widget->setFocusPolicy(Qt::NoFocus); // focused, its edge is the accent
        } else {
            auto *bar = new QProgressBar;
            bar->setRange(0, 100);
            bar->setValue(0);
            bar->setTextVisible(false);
            bar->setFixedSize(110, 6);
            widget = bar;
        }
        // The edge is worked out from the palette the control is given, not
        // the row's tinted one.
        widget->setPalette(palette);
        layout->addWidget(widget);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = window.grab().toImage();
        const double contrast = strongestContrast(image, widget->geometry(), row);
        QVERIFY2(contrast >= 3, qPrintable(QStringLiteral("%1:1").arg(contrast, 0, 'f', 2)));
    }
};

QTEST_MAIN(TestAppStyle)
#include "TestAppStyle.moc"
