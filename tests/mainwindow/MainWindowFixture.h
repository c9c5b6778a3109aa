// The shared state of a main window over a made-up source of faces: the
// five objects the application makes, a library whose locations are folders
// of a temporary root served by the library tests' fake scan backend, and
// helpers for families made from real font files (so specimens draw) or
// from names alone. Every test function makes its own.
#pragma once

#include "../library/FakeScanBackend.h"
#include "TestSupport.h"

#include "design/AppStyle.h"
#include "fontfiles/AppFiles.h"
#include "fontfiles/FontManager.h"
#include "library/FontSelection.h"
#include "library/Library.h"
#include "mainwindow/ContentView.h"
#include "platform/Tasks.h"
#include "platform/UserDefaults.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <QTimeZone>

#include <memory>
#include <utility>

// Light and dark pictures of a widget, or of a part of it.
// Light and dark pictures of a widget in build/test-output/<area>/; settleMs lets images
// asked for by the widget arrive before each grab.
inline void shootTo(const QString &area, QWidget *widget, const QString &name, int settleMs = 60,
                    QRect part = QRect(QPoint(0, 0), QSize(-1, -1)))
{
    for (const auto &[suffix, palette] : {std::pair{QStringLiteral("light"), ViewOptions::lightPalette()},
                                          std::pair{QStringLiteral("dark"), ViewOptions::darkPalette()}}) {
        // As the appearance does: the application's palette.
        QApplication::setPalette(palette);
        QTest::qWait(settleMs);
        QCoreApplication::processEvents();
        QVERIFY(widget->grab(part).save(TestSupport::picturePath(area, name + QLatin1Char('-') + suffix)));
    }
}

inline void shoot(QWidget *widget, const QString &name, QRect part = QRect(QPoint(0, 0), QSize(-1, -1)))
{
    shootTo(QStringLiteral("mainwindow"), widget, name, 60, part);
}

class MainWindowFixture
{
public:
    QTemporaryDir root;
    std::shared_ptr<FakeScanBackend> backend = std::make_shared<FakeScanBackend>();
    QString system = folder(QStringLiteral("system"));
    QString installed = folder(QStringLiteral("installed"));
    // A lower limit on watched folders than the system's; 0 for the system's.
    int watchLimit = 0;
    std::unique_ptr<ViewOptions> options;
    std::unique_ptr<Library> library;
    std::unique_ptr<PreviewSettings> preview;
    std::unique_ptr<FontSelection> selection;
    std::unique_ptr<FontManager> manager;

    MainWindowFixture()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        AppStyle::apply();
        UserDefaults::installStandard(UserDefaults::inMemory());
        TestSupport::clearAppFiles();
    }

    ~MainWindowFixture()
    {
        backend->gateOpen = true;
        manager.reset();
        selection.reset();
        preview.reset();
        library.reset();
        options.reset();
        // Background work of the library hands its results back through
        // posted events: let them arrive now, not while the application is
        // torn down (a folder watcher deleted then would post under Qt's lock).
        Tasks::pool()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString folder(const QString &name)
    {
        const QString path = root.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // A face of the real font file `path` (its first face) under another
    // family name, so many families can share a few files.
    static FontRecord realFace(const QString &path, const QString &familyName = QString(), const QString &style = QString())
    {
        const QList<FontRecord> read = FontRecord::read(path);
        FontRecord r = read.isEmpty() ? FontRecord() : read.first();
        if (!familyName.isEmpty())
            r.familyName = familyName;
        if (!style.isEmpty())
            r.styleName = style;
        return r;
    }

    // A face that names a file which need not exist.
    static FontRecord madeUpFace(const QString &family, const QString &style, const QString &path, bool variable = false)
    {
        FontRecord r;
        r.familyName = family;
        r.styleName = style;
        r.postScriptName = QString(family + QLatin1Char('-') + style).remove(QLatin1Char(' '));
        r.url = path;
        r.id = FontRecord::makeId(path, r.postScriptName);
        r.scripts = {Script::latin};
        if (variable)
            r.axes.append(VariationAxis{0x77676874, QStringLiteral("Weight"), 100, 900, 400});
        return r;
    }

    static ScanSession::File file(const QString &path, const QList<FontRecord> &records)
    {
        return ScanSession::File{path, QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()), records};
    }

    // Puts one file per face into the location's folder.
    void serve(const QString &location, const QList<FontRecord> &faces)
    {
        QList<ScanSession::File> files;
        for (const FontRecord &face : faces)
            files.append(file(face.url, {face}));
        backend->files[location] += files;
    }

    // Copies of DejaVu and Karla files (from the real-font packages) in
    // `into`, as families of made-up names ("Family 001", ...), `count` of them.
    QList<FontRecord> realFamilies(const QString &into, int count, const QString &prefix = QStringLiteral("Family"))
    {
        static const QStringList files{
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerifCondensed-Bold.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/karla/Karla-Medium.otf"),
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
        };
        QList<FontRecord> faces;
        for (int i = 0; i < count; ++i) {
            const QString source = files.at(i % files.size());
            const QString copy = into + QStringLiteral("/%1-%2").arg(i).arg(QFileInfo(source).fileName());
            QFile::copy(source, copy);
            FontRecord r = realFace(copy);
            if (r.postScriptName.isEmpty())
                continue;
            r.familyName = QStringLiteral("%1 %2").arg(prefix).arg(i + 1, 3, 10, QLatin1Char('0'));
            faces.append(r);
        }
        return faces;
    }

    Library::Options libraryOptions() const
    {
        Library::Options o;
        o.scanBackend = backend;
        const QString sys = system, inst = installed;
        o.builtInRoots = [sys, inst](BuiltInLibrary location) -> QStringList {
            switch (location.value()) {
            case BuiltInLibrary::system: return {sys};
            case BuiltInLibrary::installed: return {inst};
            case BuiltInLibrary::quillbin: return {};
            }
            return {};
        };
        o.watcherLatencySeconds = 0.05;
        o.quietPeriodMs = 100;
        o.watchLimit = watchLimit;
        return o;
    }

    // Makes the shared objects in the application's order.
    void start()
    {
        options = std::make_unique<ViewOptions>();
        library = std::make_unique<Library>(libraryOptions());
        preview = std::make_unique<PreviewSettings>();
        selection = std::make_unique<FontSelection>();
        manager = std::make_unique<FontManager>();
    }

    ContentView::Shared shared() { return {*options, *library, *preview, *selection, *manager}; }

    // No scan runs and the families of `families` faces or more are built.
    bool settled(int families = 0, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([this, families] {
            return library->scanning().isEmpty() && library->allFamilies().size() >= families;
        }, timeoutMs);
    }
};
