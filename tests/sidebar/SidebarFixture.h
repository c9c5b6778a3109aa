// A source sidebar over the main window's test library (made-up faces in
// folders of a temporary root), shown at its usual width, with the actions
// it was lent counted, and helpers to find, click and picture its rows.
#pragma once

#include "../mainwindow/MainWindowFixture.h"

#include "app/UpdateStatus.h"
#include "design/Symbols.h"
#include "sidebar/SidebarDelegate.h"
#include "sidebar/SidebarModel.h"
#include "sidebar/SourceSidebar.h"

#include <QApplication>
#include <QListView>
#include <QMouseEvent>

class SidebarFixture : public MainWindowFixture
{
public:
    UpdateStatus updateStatus;
    std::unique_ptr<SourceSidebar> sidebar;
    int addFolderCalls = 0;
    int newCollectionCalls = 0;
    int updateChecks = 0;
    QList<SmartCollection> edited;

    SidebarFixture() { DS::Symbols::useTheme(QStringLiteral("Adwaita")); }

    ~SidebarFixture() { sidebar.reset(); }

    // Starts the library with families in the System and Installed folders
    // and makes the sidebar (`checker` for folder presence; null: the disk).
    void open(FolderPresence::Checker checker = nullptr, int height = 640)
    {
        serve(system, {madeUpFace(QStringLiteral("Alpha"), QStringLiteral("Regular"), system + QStringLiteral("/a.ttf")),
                       madeUpFace(QStringLiteral("Beta"), QStringLiteral("Regular"), system + QStringLiteral("/b.ttf"))});
        serve(installed, {madeUpFace(QStringLiteral("Gamma"), QStringLiteral("Regular"), installed + QStringLiteral("/g.ttf"))});
        start();
        QVERIFY(settled(3));
        SourceSidebar::Actions actions;
        actions.addFolder = [this] { ++addFolderCalls; };
        actions.newCollection = [this] { ++newCollectionCalls; };
        actions.editCollection = [this](const SmartCollection &c) { edited.append(c); };
        actions.checkForUpdates = [this] { ++updateChecks; };
        SourceSidebar::Options o;
        o.presenceChecker = std::move(checker);
        sidebar = std::make_unique<SourceSidebar>(*library, *options, &updateStatus, actions, o);
        sidebar->resize(230, height);
        sidebar->show();
        QVERIFY(QTest::qWaitForWindowExposed(sidebar.get()));
    }

    // A folder of the root with `families` made-up families, some in subfolders.
    QString addFolder(const QString &name, const QStringList &subfolders = {})
    {
        const QString path = folder(name);
        QList<FontRecord> faces{madeUpFace(name + QStringLiteral(" Sans"), QStringLiteral("Regular"), path + QStringLiteral("/s.ttf"))};
        for (const QString &sub : subfolders) {
            QDir().mkpath(path + QLatin1Char('/') + sub);
            faces.append(madeUpFace(name + QLatin1Char(' ') + sub, QStringLiteral("Regular"),
                                    path + QLatin1Char('/') + sub + QStringLiteral("/f.ttf")));
        }
        serve(path, faces);
        library->addSource(path);
        return path;
    }

    SidebarModel &model() const { return *sidebar->model(); }
    QListView &list() const { return *sidebar->list(); }

    // Applies posted rebuilds.
    void sync() const
    {
        QCoreApplication::processEvents();
        sidebar->refresh();
    }

    int rowOf(const QString &label) const
    {
        for (int i = 0; i < model().rowCount(); ++i)
            if (model().row(i).label == label)
                return i;
        return -1;
    }
    // The row labelled `label`; an empty row when there is none.
    SidebarRow row(const QString &label) const
    {
        const int r = rowOf(label);
        return r < 0 ? SidebarRow() : model().row(r);
    }
    QStringList labels() const
    {
        QStringList all;
        for (const SidebarRow &r : model().rows())
            all.append(r.label);
        return all;
    }

    QRect rectOf(int row) const { return list().visualRect(model().index(row)); }

    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mouseClick(list().viewport(), button, Qt::NoModifier, at);
    }
    void clickRow(const QString &label) const
    {
        const int r = rowOf(label);
        QVERIFY2(r >= 0, qPrintable(label));
        list().scrollTo(model().index(r));
        const QRect rect = rectOf(r);
        click(QPoint(rect.left() + 40, rect.center().y()));
    }
    void clickChevron(const QString &label) const
    {
        const int r = rowOf(label);
        const QRect rect = rectOf(r);
        const QPointF at = SidebarDelegate::geometry(model().row(r), rect).chevron.center();
        click(at.toPoint());
    }

    // Light and dark pictures of `widget` in build/test-output/sidebar, the
    // application's palette set as the appearance setting sets it (tinted
    // icons follow that one).
    static void shoot(QWidget *widget, const QString &name)
    {
        const QPalette before = QApplication::palette();
        for (const auto &[suffix, palette] : {std::pair{QStringLiteral("light"), ViewOptions::lightPalette()},
                                              std::pair{QStringLiteral("dark"), ViewOptions::darkPalette()}}) {
            QApplication::setPalette(palette);
            widget->setPalette(palette);
            QCoreApplication::processEvents();
            QVERIFY(widget->grab().save(TestSupport::picturePath(QStringLiteral("sidebar"), name + QLatin1Char('-') + suffix)));
        }
        QApplication::setPalette(before);
    }
};
