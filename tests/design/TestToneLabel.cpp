// ToneLabel: its text colour is its tone of the palette it is shown in, and
// follows that palette when it changes (light to dark); its text is never
// read as markup.
#include "design/TextStyles.h"
#include "design/ToneLabel.h"
#include "preferences/ViewOptions.h"

#include <QTest>
#include <QVBoxLayout>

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
};

QTEST_MAIN(TestToneLabel)
#include "TestToneLabel.moc"
