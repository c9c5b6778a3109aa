// What the filter panel's tests share: the shared objects over a made-up
// library (MainWindowFixture), a panel shown in a window of its own column
// width, families with chosen facets, and light and dark pictures of the
// panel for a person to look at.
#pragma once

#include "../design/DesignTesting.h"
#include "../mainwindow/MainWindowFixture.h"

#include "design/ChipFlow.h"
#include "design/DSChip.h"
#include "sidebar/FilterInspector.h"

#include <QApplication>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

class PanelFixture : public MainWindowFixture
{
public:
    std::unique_ptr<QWidget> window;
    FilterInspector *panel = nullptr;

    PanelFixture()
    {
        QApplication::setPalette(ViewOptions::lightPalette());
        DesignTesting::pinTheme();
    }

    ~PanelFixture() { closePanel(); }

    // A face of a made-up family with the facets the Filters tab lists.
    static FontRecord face(const QString &family, const QString &path, StyleClass style,
                           const QString &designer = QString(), License license = License(), bool variable = false)
    {
        FontRecord r = madeUpFace(family, QStringLiteral("Regular"), path, variable);
        r.styleSmart = style;
        r.styleFromFile = style;
        r.designer = designer;
        r.license = license;
        return r;
    }

    // Starts the shared objects over `faces` in the system location and
    // waits for their families.
    void startWith(const QList<FontRecord> &faces)
    {
        serve(system, faces);
        start();
        QVERIFY(settled(int(faces.size())));
    }

    // The panel in a window 240 px wide, as the main window's column.
    void openPanel(int height = 800)
    {
        closePanel();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new FilterInspector(*options, *library, *preview, window.get());
        layout->addWidget(panel);
        window->resize(240, height);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // In the main window the search field holds the focus, not the first title.
        window->setFocus();
    }

    void closePanel()
    {
        panel = nullptr;
        window.reset();
    }

    QScrollBar *scrollBar() const { return panel->scrollArea()->verticalScrollBar(); }

    // The labels of the chips a flow shows, in order.
    static QStringList labels(const QList<DSChip *> &chips)
    {
        QStringList labels;
        for (const DSChip *chip : chips)
            labels.append(chip->symbol().isEmpty() ? chip->label() : QStringLiteral("+"));
        return labels;
    }

    // The visible chips of a widget whose layout is a chip flow.
    static QList<DSChip *> flowChips(QWidget *box)
    {
        QList<DSChip *> chips;
        QLayout *flow = box->layout();
        for (int i = 0; i < flow->count(); ++i) {
            auto *chip = qobject_cast<DSChip *>(flow->itemAt(i)->widget());
            if (chip && !chip->isHidden())
                chips.append(chip);
        }
        return chips;
    }

    static QStringList litLabels(const QList<DSChip *> &chips)
    {
        QStringList lit;
        for (const DSChip *chip : chips) {
            if (chip->isOn())
                lit.append(chip->label());
        }
        return lit;
    }

    // Writes `<name>-light.png` and `<name>-dark.png` of `shot` (the panel's
    // window by default) into build/test-output/filterpanel.
    void saveLightAndDark(const QString &name, QWidget *shot = nullptr)
    {
        for (const bool dark : {false, true}) {
            QApplication::setPalette(dark ? ViewOptions::darkPalette() : ViewOptions::lightPalette());
            QWidget *target = shot ? shot : window.get();
            target->update();
            QTest::qWait(20);
            const QString path = TestSupport::picturePath(u"filterpanel"_qs, name + (dark ? u"-dark"_qs : u"-light"_qs));
            QVERIFY2(target->grab().save(path), qPrintable(path));
        }
        QApplication::setPalette(ViewOptions::lightPalette());
    }
};
