// The network services' CPU work, which must never hold up the window:
//
//   bench feedback-payload   3 MB of attachments and a window screenshot to
//                            the final document, on one core; and how long
//                            the main thread is held while a worker builds it
//   bench appcast            verifying and parsing a signed 1 MiB update feed
#include "Bench.h"

#include "FeedSigner.h"
#include "app/FeedbackPayload.h"
#include "platform/Tasks.h"
#include "platform/update/Updater.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <vector>

#include <sched.h>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs on the current core only, like a busy machine would give us.
void pinToOneCore()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(sched_getcpu(), &set);
    sched_setaffinity(0, sizeof set, &set);
}

FeedbackContent payloadContent(const QTemporaryDir &dir)
{
    FeedbackContent content;
    content.message = QStringLiteral("The grid jumps when I scroll past the Cyrillic families.");
    content.appVersion = QStringLiteral("0.1.0");
    content.build = QStringLiteral("?");
    content.os = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    // Three 1 MB files of incompressible bytes: photos and PDFs are.
    for (int i = 0; i < 3; ++i) {
        QByteArray bytes(1'000'000, Qt::Uninitialized);
        QRandomGenerator generator(quint32(i + 1));
        generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        const QString path = dir.path() + QStringLiteral("/attachment-%1.jpg").arg(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        content.attachments.append(path);
    }
    return content;
}

int feedbackPayload(const QStringList &)
{
    QTemporaryDir dir;
    const FeedbackContent content = payloadContent(dir);
    FeedbackContent withShot = content;
    withShot.screenshot = QImage(1280, 800, QImage::Format_RGB32);
    withShot.screenshot.fill(QColor(0xEC, 0xEC, 0xEC));
    QPainter(&withShot.screenshot).fillRect(0, 0, 230, 800, QColor(0xDD, 0xDD, 0xE2));

    // The main thread, while a worker builds the document: its own work (the
    // hand-off and the result's arrival), and the longest gap between two
    // turns of its event loop (a 1 ms timer), next to the same gap while
    // nothing runs (what the machine's other load costs).
    double handOff = 0, arrival = 0;
    qint64 size = 0;
    auto longestGap = [](const std::function<void(bool &done)> &during) {
        double longest = 0;
        bool done = false;
        QElapsedTimer sinceTurn;
        QTimer beat;
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTurn.nsecsElapsed() / 1e6);
            sinceTurn.restart();
        });
        sinceTurn.start();
        beat.start();
        during(done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return longest;
    };
    const double idleGap = longestGap([](bool &done) { QTimer::singleShot(300, [&done] { done = true; }); });
    QObject context;
    const double busyGap = longestGap([&](bool &done) {
        handOff = Bench::timeMs([&] {
            Tasks::run(TaskPriority::UserInitiated, &context, [withShot] { return FeedbackPayload::build(withShot); },
                       [&](const FeedbackPayload::Result &result) {
                           arrival = Bench::timeMs([&] { size = result.document.size(); });
                           done = true;
                       });
        });
    });

    pinToOneCore();
    std::vector<double> times, shotTimes;
    for (int run = 0; run < 15; ++run) {
        times.push_back(Bench::timeMs([&] { FeedbackPayload::build(content); }));
        shotTimes.push_back(Bench::timeMs([&] { FeedbackPayload::build(withShot); }));
    }
    std::printf("feedback-payload: 3 MB of attachments -> %lld-byte document, median %.1f ms on one core "
                "(goal < 60 ms)\n",
                static_cast<long long>(FeedbackPayload::build(content).document.size()), median(times));
    std::printf("feedback-payload: with a 1280x800 window screenshot (PNG made too): median %.1f ms, %lld bytes\n",
                median(shotTimes), static_cast<long long>(size));
    std::printf("feedback-payload: main thread's own work %.2f ms (hand-off %.2f, result %.2f; goal < 5 ms); "
                "longest event-loop gap while building %.1f ms, while idle %.1f ms\n",
                handOff + arrival, handOff, arrival, busyGap, idleGap);
    return 0;
}

int appcast(const QStringList &)
{
    // 500 items (the most a feed may hold) with long notes: 1 MiB.
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed>\n";
    const QByteArray notes(2000, 'n');
    for (int i = 0; feed.size() < (1 << 20) - 3000 && i < 500; ++i) {
        feed += "<item><version>1." + QByteArray::number(i) + ".0</version><displayVersion>1." + QByteArray::number(i)
            + "</displayVersion><channel>" + (i % 5 ? "" : "beta") + "</channel><page>https://example.org/get/"
            + QByteArray::number(i) + "</page><notes>" + notes + "</notes></item>\n";
    }
    feed += "</feed>\n";
    FeedSigner signer;
    const QByteArray sigFile = signer.sigFile(feed);
    const QVersionNumber running(1, 0);
    std::vector<double> times;
    Updater::Verdict verdict;
    for (int run = 0; run < 30; ++run)
        times.push_back(Bench::timeMs(
            [&] { verdict = Updater::judge(feed, sigFile, signer.publicKey(), running, {QStringLiteral("beta")}); }));
    std::printf("appcast: verify and parse %lld bytes (%s, offers %s): median %.2f ms, worst %.2f ms (goal < 20 ms)\n",
                static_cast<long long>(feed.size()), verdict.ok ? "valid" : "refused",
                verdict.offer ? qPrintable(verdict.offer->displayVersion) : "nothing", median(times),
                *std::max_element(times.begin(), times.end()));
    return 0;
}

} // namespace

FL_BENCH("feedback-payload", "feedback document from 3 MB of attachments; main-thread hold", feedbackPayload);
FL_BENCH("appcast", "verify and parse a signed 1 MiB update feed", appcast);
