// The design system's painting: card chromes, count and script badges and
// symbols drawn from their caches, and one step of dragging the size slider
// (the write to the preferences, which stores to a defaults file, and the
// repaint of the control).
//
//   bench design [repetitions]
#include "Bench.h"

#include "design/CardChrome.h"
#include "design/Colors.h"
#include "design/CountBadge.h"
#include "design/FloatingSizeSlider.h"
#include "design/ScriptBadge.h"
#include "design/Symbols.h"
#include "design/TrackSlider.h"
#include "platform/UserDefaults.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"
#include "specimen/SpecimenRenderer.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Microseconds per call of `work(i)`, the best of five rounds of `count`
// calls (a shared machine's hiccups land in the other rounds), after a
// first round that fills the caches.
double microsEach(int count, const std::function<void(int)> &work)
{
    double best = 1e300;
    for (int round = 0; round < 6; ++round) {
        const double ms = Bench::timeMs([&] {
            for (int i = 0; i < count; ++i)
                work(i);
        });
        if (round > 0)
            best = std::min(best, ms * 1000 / count);
    }
    return best;
}

void line(const char *what, double micros, double goal)
{
    std::printf("  %-44s %9.2f us each   (goal < %.0f us)%s\n", what, micros, goal, micros < goal ? "" : "  OVER");
}

void paints(int count, qreal dpr)
{
    const DS::Colors light = DS::Colors::from(ViewOptions::lightPalette());
    QImage canvas(QSize(320, 260) * dpr, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(light.windowBackground);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);

    std::printf("at pixel ratio %g:\n", dpr);
    const QRectF card(12, 12, 280, 220);
    line("card chrome, 280 x 220 (shadows, fill, border)",
         microsEach(count, [&](int i) { CardChrome::paint(painter, card, light, i % 7 == 0); }), 50);
    line("count badge", microsEach(count, [&](int i) {
             CountBadge::paint(painter, QRectF(20, 20, 48, 16), light, 1000 + i % 100);
         }), 50);
    line("script badge", microsEach(count, [&](int i) {
             ScriptBadge::paint(painter, QRectF(20, 40, 18, 14), light, Script::allCases().at(i % 12));
         }), 50);
    const QStringList names = DS::Symbols::names();
    line("symbol, 16 px, from cache", microsEach(count, [&](int i) {
             DS::Symbols::paint(painter, QRectF(40, 40, 16, 16), names.at(i % names.size()), light.secondary);
         }), 10);
}

// One drag step: a pointer move on the size slider's track writes the size
// and the control repaints.
double dragStep(UserDefaults &defaults, int steps)
{
    PreviewSettings preview(defaults);
    SpecimenRenderer renderer;
    QWidget host;
    host.resize(600, 400);
    auto *slider = new FloatingSizeSlider(preview, 150, &host, renderer);
    host.show();
    QCoreApplication::processEvents();
    TrackSlider *track = slider->slider();
    const auto send = [&](QEvent::Type type, double x) {
        QMouseEvent event(type, QPointF(x, 6), track->mapToGlobal(QPointF(x, 6)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(track, &event);
    };
    send(QEvent::MouseButtonPress, 20);
    const double micros = microsEach(steps, [&](int i) {
        send(QEvent::MouseMove, 10 + (i % 130)); // a whole point or more per step
        slider->repaint();
    });
    send(QEvent::MouseButtonRelease, 20);
    return micros;
}

int benchDesign(const QStringList &args)
{
    const int count = args.isEmpty() ? 1000 : qMax(1, args.first().toInt());
    DS::Symbols::useTheme(QStringLiteral("Adwaita"));
    std::printf("design, best of five rounds of %d paints:\n", count);
    paints(count, 1);
    paints(count, 2);

    const int steps = qMin(count, 200);
    QTemporaryDir dir;
    auto stored = UserDefaults::openFile(dir.filePath(QStringLiteral("defaults.json")));
    auto inMemory = UserDefaults::inMemory();
    std::printf("size slider:\n");
    line("drag step: setSize, repaint", dragStep(*inMemory, steps), 2000);
    line("drag step with the defaults file written", dragStep(*stored, steps), 2000);
    return 0;
}

} // namespace

FL_BENCH("design", "design system: card chrome, badges, symbols, size drag step [repetitions]", benchDesign);
