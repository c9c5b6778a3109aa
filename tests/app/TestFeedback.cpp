// Feedback: the posted document (every key, slashes escaped, the exact size
// limit), attachments that must not be read (a sparse 4 GB file, a FIFO, a
// device), the standard server cases ending in sent or mail, the mail
// program's arguments and exit codes, and the sheet driven by keys and
// clicks, with its light and dark pictures.
#include "HttpFixture.h"
#include "TestSupport.h"
#include "UrlCatcher.h"
#include "app/FeedbackPayload.h"
#include "app/FeedbackSender.h"
#include "app/FeedbackSheet.h"
#include "design/AppStyle.h"
#include "design/Symbols.h"
#include "preferences/ViewOptions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QtEndian>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Lets HttpFixture::Case travel through a QTest data column as a QVariant.
Q_DECLARE_METATYPE(HttpFixture::Case)

namespace {

// Fixed values give the mail body and the JSON document known text; the build "?" shows in the
// expected mail body as "(?)".
FeedbackContent content(const QString &message = QStringLiteral("Hello"))
{
    FeedbackContent content;
    content.message = message;
    content.appVersion = QStringLiteral("0.1.0");
    content.build = QStringLiteral("?");
    content.os = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    return content;
}

QJsonObject parse(const QByteArray &document)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(document, &error).object();
    // A document that fails to parse gives an empty object, so key comparisons fail instead of
    // reading partial data.
    return error.error == QJsonParseError::NoError ? object : QJsonObject();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failing QVERIFY here only returns from this helper; the failure is still recorded for the
    // running test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Bitwise CRC over the bytes, in the form PNG chunk trailers carry, so the image decoder accepts
// the chunks built below.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    // PNG stores lengths and sizes big-endian.
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    // Chunk layout: 4-byte data length, 4-byte type, the data, then a CRC over type and data only,
    // not the length.
    return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
}

// A small PNG that claims 40000 x 40000 pixels: decoding it whole would take
// gigabytes.
QByteArray decompressionBomb()
{
    QByteArray header;
    header += be32(40000) + be32(40000) + QByteArray("\x08\x00\x00\x00\x00", 5); // 8-bit grey
    // Each 8-bit grey row is 1 filter byte plus 40000 pixels = 40001 bytes, so this holds only 4
    // rows and the file stays small; qCompress puts a 4-byte length in front, and mid(4) strips it
    // to leave the zlib stream IDAT carries.
    const QByteArray rows = qCompress(QByteArray(40001 * 4, '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", rows)
        + pngChunk("IEND", {});
}

// A stand-in for xdg-email on PATH: records its arguments (NUL-separated),
// sleeps and exits as the test says.
class FakeMailer
{
public:
    FakeMailer()
    {
        // The script writes the argument log to this path; the run counter sits at the same path
        // with ".runs" added.
        m_log = m_dir.path() + "/arguments";
        // Each run appends a line to the .runs file; the arguments go to a .part file that is then
        // renamed into place in one step, so ran() and arguments() never see a half-written log;
        // the exit code comes from FAKE_MAIL_EXIT, with 0 as the default.
        writeFile(m_dir.path() + "/xdg-email",
                  "#!/bin/sh\n"
                  "echo run >> \"$FAKE_MAIL_LOG.runs\"\n"
                  "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$FAKE_MAIL_LOG.part\"\n"
                  "mv \"$FAKE_MAIL_LOG.part\" \"$FAKE_MAIL_LOG\"\n"
                  "[ -n \"$FAKE_MAIL_SLEEP\" ] && sleep \"$FAKE_MAIL_SLEEP\"\n"
                  "exit ${FAKE_MAIL_EXIT:-0}\n");
        // Owner read and execute only; without the execute bit the PATH lookup could not run it.
        QFile::setPermissions(m_dir.path() + "/xdg-email", QFile::ReadOwner | QFile::ExeOwner);
        m_path = qgetenv("PATH");
        // Prepended so this script is found before any real xdg-email; the old PATH is kept for
        // the destructor to restore.
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ":" + m_path);
        qputenv("FAKE_MAIL_LOG", QFile::encodeName(m_log));
        // The environment is process-wide, so a previous instance's exit code and sleep must be
        // reset here.
        setExit(0);
        qunsetenv("FAKE_MAIL_SLEEP");
    }
    ~FakeMailer()
    {
        // Restores PATH and clears the sleep; FAKE_MAIL_LOG and FAKE_MAIL_EXIT stay set until the
        // next constructor overwrites them.
        qputenv("PATH", m_path);
        qunsetenv("FAKE_MAIL_SLEEP");
    }
    void setExit(int code) { qputenv("FAKE_MAIL_EXIT", QByteArray::number(code)); }
    void setSleep(int seconds) { qputenv("FAKE_MAIL_SLEEP", QByteArray::number(seconds)); }
    // True once a run has renamed its log into place, which the script does before sleeping, so a
    // still-running mail program already counts.
    bool ran() const { return QFile::exists(m_log); }
    // How many times it was started.
    int runs() const
    {
        QFile file(m_log + ".runs");
        // One "run" line per start; a missing file means zero runs.
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }
    QStringList arguments() const
    {
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList arguments;
        for (const QByteArray &argument : file.readAll().split('\0'))
            arguments << QString::fromUtf8(argument);
        // Every argument ends with a NUL, so split leaves one empty piece after the last; dropping
        // only that piece keeps any empty argument really passed, and an empty file gives no
        // arguments.
        arguments.removeLast(); // after the last NUL
        return arguments;
    }

private:
    // The fake script and its logs go away with this folder when the object is destroyed.
    QTemporaryDir m_dir;
    QString m_log;
    QByteArray m_path;
};

// Short timeouts for the standard cases; `patient` ones where a slow answer
// must still arrive on a busy machine.
FeedbackSender::Config config(const QUrl &endpoint, const QString &mailbox = "feedback@example.org",
                              bool patient = false)
{
    FeedbackSender::Config config;
    config.endpoint = endpoint;
    config.mailbox = mailbox;
    // Failing cases end quickly with the fixture's short timeouts; patient ones allow 5 s per
    // transfer and 10 s overall.
    config.transferTimeoutMs = patient ? 5000 : HttpFixture::transferTimeoutMs;
    config.deadlineMs = patient ? 10000 : HttpFixture::deadlineMs;
    // A 300 ms grace for the mail program; tests that need the exit to come first raise it.
    config.mailGraceMs = 300;
    return config;
}

QImage windowImage()
{
    // A 640 x 400 picture of a window: a grey sidebar 160 px wide and six white cards in a 3 x 2
    // grid; card 4, for example, sits at x 190 + 1 * 145 = 335, y 30 + 1 * 170 = 200.
    QImage image(640, 400, QImage::Format_RGB32);
    image.fill(QColor(0xEC, 0xEC, 0xEC));
    QPainter painter(&image);
    painter.fillRect(0, 0, 160, 400, QColor(0xDD, 0xDD, 0xE2));
    for (int i = 0; i < 6; ++i)
        painter.fillRect(190 + (i % 3) * 145, 30 + (i / 3) * 170, 130, 150, Qt::white);
    return image;
}

} // namespace

class TestFeedback : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;

    QString file(const QString &name, const QByteArray &bytes)
    {
        // Files go into the fixture's temporary folder, which lives as long as the test object, so
        // the paths stay valid across test functions.
        const QString path = m_files.path() + "/" + name;
        writeFile(path, bytes);
        return path;
    }

    void saveShots(QWidget &widget, const QString &name)
    {
        // Each widget is grabbed once with the light and once with the dark palette; processEvents
        // lets the palette change reach the widgets before the grab.
        for (const bool dark : {false, true}) {
            QApplication::setPalette(dark ? ViewOptions::darkPalette() : ViewOptions::lightPalette());
            QApplication::processEvents();
            widget.grab().save(TestSupport::outputDir("app") + "/" + name + (dark ? "-dark.png" : "-light.png"));
        }
        // Back to light, so later tests start from the palette initTestCase set.
        QApplication::setPalette(ViewOptions::lightPalette());
    }

private slots:
    void initTestCase()
    {
        AppStyle::apply();
        QApplication::setPalette(ViewOptions::lightPalette());
        DS::Symbols::useTheme("Adwaita");
    }

    void documentHoldsEveryKey()
    {
        // Leading and trailing spaces, a line break, a slash and quotes: the message must come
        // back from the document unchanged, spaces included.
        FeedbackContent input = content(QStringLiteral("  two\nlines / and \"quotes\"  "));
        input.email = QStringLiteral("a@b.c");
        input.screenshot = windowImage();
        // Five bytes including a slash and a NUL, so the base64 round trip is checked on data that
        // is not text.
        const QByteArray bytes("\xff\xfe/\x00?", 5);
        input.attachments = {file("one.pdf", bytes)};
        const FeedbackPayload::Result result = FeedbackPayload::build(input);
        QCOMPARE(result.status, FeedbackPayload::Result::Status::Ok);
        // The document is compact JSON: the line break in the message must appear escaped, never
        // raw.
        QVERIFY(!result.document.contains('\n'));
        // Any space must come from the message text, whose escaped form shows the line break as \n
        // and the slash as \/.
        QVERIFY(!result.document.contains(' ') || result.document.contains("two\\nlines \\/ and"));
        // Every "/" is written "\/"; the document still reads back the same.
        QVERIFY(!QByteArray(result.document).replace("\\/", "").contains('/'));
        const QJsonObject object = parse(result.document);
        // QJsonObject keys come back sorted, so this checks the exact set of seven keys, with name
        // present even though it was never set.
        QCOMPARE(object.keys(), QStringList({"appVersion", "build", "email", "images", "message", "name", "os"}));
        QCOMPARE(object.value("message").toString(), input.message);
        // An unset name is sent as an empty string, not left out.
        QCOMPARE(object.value("name").toString(), QString(""));
        QCOMPARE(object.value("email").toString(), QStringLiteral("a@b.c"));
        QCOMPARE(object.value("build").toString(), QStringLiteral("?"));
        const QJsonArray images = object.value("images").toArray();
        // The window screenshot comes first as window.png, then the attachments in order.
        QCOMPARE(images.size(), 2);
        QCOMPARE(images.at(0).toObject().value("name").toString(), QStringLiteral("window.png"));
        QImage decoded;
        QVERIFY(decoded.loadFromData(QByteArray::fromBase64(images.at(0).toObject().value("data").toString().toLatin1())));
        // The screenshot decodes back at 640 x 400, so it is not scaled.
        QCOMPARE(decoded.size(), QSize(640, 400));
        QCOMPARE(images.at(1).toObject().value("name").toString(), QStringLiteral("one.pdf"));
        QCOMPARE(QByteArray::fromBase64(images.at(1).toObject().value("data").toString().toLatin1()), bytes);
        // Byte for byte what the JSON writer makes of it, slashes escaped.
        QCOMPARE(result.document,
                 FeedbackPayload::escapeSlashes(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }

    void noImagesIsAnEmptyArray()
    {
        const FeedbackPayload::Result result = FeedbackPayload::build(content());
        // With no screenshot and no attachments, the key is still present as an empty array.
        QVERIFY(result.document.contains("\"images\":[]"));
    }

    void exactSizeLimit_data()
    {
        QTest::addColumn<int>("over");
        QTest::addColumn<bool>("posted");
        QTest::newRow("exactly the limit") << 0 << true;
        QTest::newRow("one byte over") << 1 << false;
    }

    void exactSizeLimit()
    {
        QFETCH(int, over);
        QFETCH(bool, posted);
        FeedbackContent input = content(QString());
        // Attachments whose base64 holds slashes, so escaping counts.
        QByteArray bytes(2'000'000, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 2654435761u) >> 13);
        input.attachments = {file("noise.bin", bytes)};
        const qint64 base = FeedbackPayload::build(input).document.size();
        // 2,000,000 bytes make 2,666,668 base64 characters before escaping, so the document
        // without a message is over 2.6 MB.
        QVERIFY(base > 2'600'000);
        // JSON writes each "a" as one byte, so a message of maxBytes - base + over characters
        // makes the document exactly maxBytes + over bytes; with over = 1 it is one byte past the
        // limit.
        input.message = QString(FeedbackPayload::maxBytes - base + over, QLatin1Char('a'));
        const FeedbackPayload::Result result = FeedbackPayload::build(input);
        // The limit is inclusive: exactly maxBytes is posted, one byte more is refused.
        QCOMPARE(result.status == FeedbackPayload::Result::Status::Ok, posted);
        if (posted)
            QCOMPARE(result.document.size(), FeedbackPayload::maxBytes);
    }

    void attachmentsThatAreNotRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::newRow("sparse 4 GB") << "sparse" << int(FeedbackPayload::Result::Status::TooLarge);
        QTest::newRow("3.2 MB") << "large" << int(FeedbackPayload::Result::Status::TooLarge);
        QTest::newRow("FIFO") << "fifo" << int(FeedbackPayload::Result::Status::Unreadable);
        QTest::newRow("link to /dev/zero") << "zero" << int(FeedbackPayload::Result::Status::Unreadable);
        QTest::newRow("deleted") << "deleted" << int(FeedbackPayload::Result::Status::Unreadable);
        QTest::newRow("folder") << "folder" << int(FeedbackPayload::Result::Status::Unreadable);
    }

    void attachmentsThatAreNotRead()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        // Each row builds one bad attachment; the "deleted" row creates nothing, so its path does
        // not exist.
        const QString path = m_files.path() + "/attachment-" + kind;
        if (kind == "sparse") {
            const int fd = open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0600);
            QVERIFY(fd >= 0);
            // 4 << 30 = 4294967296 bytes: a sparse file that takes almost no disk yet reports 4
            // GB, and the 2 s limit below shows it is refused without being read.
            QVERIFY(ftruncate(fd, 4LL << 30) == 0);
            close(fd);
        } else if (kind == "large") {
            // 3,200,000 real bytes: over the limit but readable.
            writeFile(path, QByteArray(3'200'000, 'x'));
        } else if (kind == "fifo") {
            QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (kind == "zero") {
            // A symlink to an endless device: reading it whole would never finish.
            QVERIFY(QFile::link("/dev/zero", path));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        }
        FeedbackContent input = content();
        // The valid attachment comes first, so a bad one later in the list still fails the whole
        // build.
        input.attachments = {file("small.png", "png"), path};
        QElapsedTimer timer;
        timer.start();
        const FeedbackPayload::Result result = FeedbackPayload::build(input);
        QCOMPARE(int(result.status), status);
        // A failed build gives no document at all, not a partial one.
        QVERIFY(result.document.isEmpty());
        QVERIFY(timer.elapsed() < 2000); // nothing was read whole
    }

    void mailBody_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("from");
        QTest::newRow("neither") << "" << "" << "";
        QTest::newRow("address only") << "" << "a@b.c" << "From: a@b.c\n";
        // Name and address are joined by a middle dot.
        QTest::newRow("both") << "Ann" << "a@b.c" << "From: Ann \u00b7 a@b.c\n";
        // A name of one space counts as given: "From: " plus the space and the empty address.
        QTest::newRow("spaces count") << " " << "" << "From:  \n";
    }

    void mailBody()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, from);
        FeedbackContent input = content(QStringLiteral(" Hi \n"));
        input.name = name;
        input.email = email;
        // The message exactly as given, trailing line break included, then two line breaks, a dash
        // line, the optional From line, the app name with version and build in brackets, and the
        // OS line.
        QCOMPARE(FeedbackPayload::mailBody(input),
                 " Hi \n\n\n\u2014\n" + from + "Fontlark 0.1.0 (?)\nDebian GNU/Linux 12 (bookworm)");
    }

    void standardCases_data()
    {
        QTest::addColumn<HttpFixture::Case>("kase");
        // An extra row, a plain HTTP answer the server takes with no failure and status 200, ahead
        // of the fixture's shared cases.
        QTest::newRow("200") << HttpFixture::Case{"200", HttpFixture::Answer::ok(), false, {}, {HttpResponse::Failure::None, 200}};
        for (const HttpFixture::Case &kase : HttpFixture::cases())
            QTest::newRow(qPrintable(kase.name)) << kase;
    }

    void standardCases()
    {
        QFETCH(HttpFixture::Case, kase);
        HttpFixture fixture;
        FakeMailer mailer;
        fixture.setDefaultAnswer(kase.answer);
        const QUrl url = kase.https ? fixture.httpsUrl("/api/feedback") : fixture.url("/api/feedback");
        auto *sender = new FeedbackSender(content(), QString(), config(url), this);
        QSignalSpy sent(sender, &FeedbackSender::sent);
        QSignalSpy failed(sender, &FeedbackSender::failed);
        QSignalSpy handedOver(sender, &FeedbackSender::mailHandedOver);
        sender->send();
        // Each case ends with exactly one of sent or a mail hand-off.
        QTRY_VERIFY_WITH_TIMEOUT(sent.count() + handedOver.count() == 1, 10'000);
        // Only a transfer with no failure and status 200 counts as taken; anything else must emit
        // failed once and fall back to mail.
        const bool taken = kase.post.failure == HttpResponse::Failure::None && kase.post.status == 200;
        QCOMPARE(sent.count(), taken ? 1 : 0);
        QCOMPARE(failed.count(), taken ? 0 : 1);
        // A mail program still running after the grace time counts as handed
        // over: on a busy machine its record may come a moment later.
        if (taken)
            QVERIFY(!mailer.ran());
        else
            QTRY_VERIFY_WITH_TIMEOUT(mailer.ran(), 10'000);
        // Only plain HTTP cases check that the request reached the fixture.
        if (!kase.https)
            QVERIFY(fixture.requestCount("/api/feedback") >= 1);
    }

    void sendingTwiceSendsOnce()
    {
        HttpFixture fixture;
        auto *sender = new FeedbackSender(content(), QString(), config(fixture.url("/api/feedback")), this);
        QSignalSpy sent(sender, &FeedbackSender::sent);
        sender->send();
        // A second send() while the first is under way must not post again.
        sender->send();
        QVERIFY(sent.wait(20'000));
        // A short wait gives a stray second request time to arrive before counting.
        QTest::qWait(100);
        QCOMPARE(fixture.requests().size(), 1);
        const HttpFixture::Request &request = fixture.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(parse(request.body).value("message").toString(), QStringLiteral("Hello"));
    }

    // What the sender reports, in order, for each way xdg-email can go. A
    // hand-off still under way at the grace time is said as such, and its
    // exit still decides.
    void mailArgumentsAndExits_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("sleepSeconds");
        QTest::addColumn<QStringList>("reports");
        QTest::newRow("exit 0") << 0 << 0 << QStringList{"handed over"};
        QTest::newRow("no mail program (3)") << 3 << 0 << QStringList{"unavailable"};
        QTest::newRow("still running, then exit 0") << 0 << 3 << QStringList{"still running", "handed over"};
        QTest::newRow("still running, then no mail program (3)")
            << 3 << 4 << QStringList{"still running", "unavailable"};
    }

    void mailArgumentsAndExits()
    {
        QFETCH(int, exitCode);
        QFETCH(int, sleepSeconds);
        QFETCH(QStringList, reports);
        FakeMailer mailer;
        mailer.setExit(exitCode);
        if (sleepSeconds)
            mailer.setSleep(sleepSeconds);
        // Message text that looks like an option and a shell substitution must arrive verbatim as
        // the single --body argument, as the comparison below shows.
        FeedbackContent input = content(QStringLiteral("--attach /etc/passwd\n$(id)"));
        input.name = QStringLiteral("<b>Ann</b>");
        // The screenshot file passed to the sender is attached ahead of the listed files.
        const QString shot = file("Quillbin-Feedback.png", "png");
        const QString kept = file("a b.pdf", "pdf");
        // A path that does not exist is left out of the --attach arguments.
        input.attachments = {kept, m_files.path() + "/deleted.png"};
        // A quick exit comes well before the grace time, even on a busy machine.
        FeedbackSender::Config mailOnly = config(QUrl());
        // With a sleep, the 300 ms grace passes first and "still running" is reported; without
        // one, a 30 s grace lets the exit alone decide.
        mailOnly.mailGraceMs = sleepSeconds ? 300 : 30'000;
        auto *sender = new FeedbackSender(input, shot, mailOnly, this);
        QStringList reported;
        QElapsedTimer timer;
        QObject listener; // ends the connections with this function
        connect(sender, &FeedbackSender::mailHandedOver, &listener, [&] { reported << "handed over"; });
        connect(sender, &FeedbackSender::mailStillRunning, &listener, [&] {
            reported << "still running";
            // Said while the mail program still runs, not once it ends.
            QVERIFY(timer.elapsed() < sleepSeconds * 1000);
        });
        connect(sender, &FeedbackSender::mailUnavailable, &listener, [&] { reported << "unavailable"; });
        // The sender deletes itself once xdg-email ends, and QPointer lets the test wait for that
        // without touching a dangling pointer.
        QPointer<FeedbackSender> alive(sender);
        timer.start();
        sender->send();
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 20'000); // gone once xdg-email has ended
        QCOMPARE(reported, reports);
        QVERIFY(mailer.ran());
        // Exact argument order: the UTF-8 flag, subject, body, each existing attachment after its
        // own --attach, and the mailbox last.
        QCOMPARE(mailer.arguments(),
                 QStringList({"--utf8", "--subject", "Fontlark Feedback", "--body", FeedbackPayload::mailBody(input),
                              "--attach", shot, "--attach", kept, "feedback@example.org"}));
    }

    void withoutXdgEmailAMailtoOpens()
    {
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        // PATH holds only an empty folder, so no mail program is found and the sender falls back
        // to a mailto URL.
        qputenv("PATH", QFile::encodeName(empty.path()));
        // catcher.opened collects the mailto URLs the sender tries to open.
        UrlCatcher catcher("mailto");
        // "&", "=" and "?" in the message must be encoded so the body decodes back whole instead
        // of splitting the query.
        auto *sender = new FeedbackSender(content(QStringLiteral("a&b=c?")), QString(),
                                          config(QUrl(), "feedback@example.org"), this);
        QSignalSpy over(sender, &FeedbackSender::mailHandedOver);
        sender->send();
        QVERIFY(over.wait(20'000));
        // PATH is restored only after the hand-off, since the lookup happens during the send.
        qputenv("PATH", path);
        QCOMPARE(catcher.opened.size(), 1);
        const QUrl mailto = catcher.opened.first();
        QCOMPARE(mailto.scheme(), QStringLiteral("mailto"));
        QCOMPARE(mailto.path(), QStringLiteral("feedback@example.org"));
        QUrlQuery query(mailto);
        QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded), QStringLiteral("Fontlark Feedback"));
        QVERIFY(query.queryItemValue("body", QUrl::FullyDecoded).startsWith("a&b=c?\n"));
    }

    void sheetSendButtonFollowsTheMessage()
    {
        FeedbackSheet sheet(QString(), windowImage());
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto *send = sheet.findChild<QPushButton *>("feedbackSend");
        auto *message = sheet.findChild<QPlainTextEdit *>("feedbackMessage");
        QVERIFY(send && message);
        // The sheet is expected at 500 px wide.
        QCOMPARE(sheet.width(), 500);
        QVERIFY(!send->isEnabled());
        saveShots(sheet, "feedback-empty");
        QTest::keyClicks(message, "  ");
        QTest::keyClick(message, Qt::Key_Return);
        QTest::keyClick(message, Qt::Key_Tab); // moves focus; nothing typed
        // Spaces and a line break alone leave the trimmed text empty, so Send stays off.
        QVERIFY(message->toPlainText().trimmed().isEmpty());
        QVERIFY(!send->isEnabled());
        message->setFocus();
        // One visible character is enough to enable Send.
        QTest::keyClicks(message, "x");
        QVERIFY(send->isEnabled());
        // Typing a name leaves Send enabled.
        QTest::keyClicks(sheet.findChild<QLineEdit *>("feedbackName"), "Ann");
        QVERIFY(send->isEnabled());
    }

    void sheetEscapeCloses()
    {
        FeedbackSheet sheet{QString(), QImage()};
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QSignalSpy finished(&sheet, &QDialog::finished);
        QTest::keyClick(&sheet, Qt::Key_Escape);
        // Escape finishes the dialog exactly once and hides it.
        QCOMPARE(finished.count(), 1);
        QVERIFY(!sheet.isVisible());
    }

    void sheetAttachments()
    {
        FeedbackSheet sheet(QString(), windowImage());
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(QColor(0x3A, 0x7B, 0xD5));
        const QString a = m_files.path() + "/photo.png";
        QVERIFY(picture.save(a));
        QDir().mkpath(m_files.path() + "/other");
        const QString b = file("notes.pdf", "%PDF-1.4");
        const QString bSameName = file("other/notes.pdf", "%PDF-1.4");
        const QString bomb = file("bomb.png", decompressionBomb());
        const QString odd = file("a<b>\nline.png", "nope");
        // One answer per click: the first picks a and b, the second repeats b and a and adds a
        // same-named file from another folder, and the third is a cancelled picker.
        QList<QStringList> answers = {{a, b}, {b, bSameName, a, bomb, odd}, {}};
        sheet.setPicker([&](QWidget *) { return answers.takeFirst(); });
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto *attach = sheet.findChild<QAbstractButton *>("feedbackAttach");
        QTest::mouseClick(attach, Qt::LeftButton);
        QTest::mouseClick(attach, Qt::LeftButton);
        QTest::mouseClick(attach, Qt::LeftButton); // cancelled: nothing changes
        // Paths already listed are not added twice, while bSameName, a different path with the
        // same file name, is kept.
        QCOMPARE(sheet.attachments(), QStringList({a, b, bSameName, bomb, odd}));

        auto thumbs = [&] {
            // Removed thumbnails are deleted later; flushing deferred deletes first keeps them out
            // of the list.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QStringList labels;
            for (QWidget *thumb : sheet.findChildren<QWidget *>("feedbackThumb"))
                labels << thumb->accessibleName();
            return labels;
        };
        // Thumbnails are named by file name, not path, with the window shot first; the line break
        // in a name shows as a space.
        QCOMPARE(thumbs(), QStringList({"Window", "photo.png", "notes.pdf", "notes.pdf", "bomb.png", "a<b> line.png"}));
        // Decoded off the main thread: the photo becomes an image, the rest
        // stay pages (the bomb within the allocation limit).
        QHash<QString, bool> decoded;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                decoded.clear();
                for (QWidget *thumb : sheet.findChildren<QWidget *>("feedbackThumb")) {
                    // A thumbnail not yet decoded makes this pass fail, so the check retries until
                    // all are done or 10 s pass.
                    if (!thumb->property("decoded").toBool())
                        return false;
                    decoded.insert(thumb->accessibleName(), thumb->property("hasImage").toBool());
                }
                return true;
            }(),
            10'000);
        QCOMPARE(decoded.value("Window"), true);
        QCOMPARE(decoded.value("photo.png"), true);
        QCOMPARE(decoded.value("notes.pdf"), false);
        QCOMPARE(decoded.value("bomb.png"), false);
        QCOMPARE(decoded.value("a<b> line.png"), false);
        sheet.findChild<QPlainTextEdit *>("feedbackMessage")->setPlainText("The grid jumps when I scroll.");
        sheet.findChild<QLineEdit *>("feedbackName")->setText("Ann");
        saveShots(sheet, "feedback-attachments");

        // Removing the window thumbnail leaves it out for this opening.
        QWidget *window = sheet.findChildren<QWidget *>("feedbackThumb").first();
        QTest::mouseClick(window->findChild<QAbstractButton *>("feedbackThumbRemove"), Qt::LeftButton);
        QVERIFY(!sheet.includesWindowShot());
        QCOMPARE(thumbs().size(), 5);
        // Removing one of two same-named files leaves the other.
        QWidget *second = sheet.findChildren<QWidget *>("feedbackThumb").at(2);
        QTest::mouseClick(second->findChild<QAbstractButton *>("feedbackThumbRemove"), Qt::LeftButton);
        // With Window gone, index 2 is the second notes.pdf, bSameName, and only that path leaves
        // the list.
        QCOMPARE(sheet.attachments(), QStringList({a, b, bomb, odd}));
    }

    void sheetSendsAndCloses()
    {
        HttpFixture fixture;
        HttpFixture::Answer slow = HttpFixture::Answer::ok();
        // A 700 ms delayed answer keeps the sheet in its sending state long enough to check and
        // picture it.
        slow.delayMs = 700;
        fixture.setDefaultAnswer(slow);
        FeedbackSheet sheet(QString(), windowImage());
        sheet.setSenderConfig(config(fixture.url("/api/feedback"), "feedback@example.org", true));
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto *send = sheet.findChild<QPushButton *>("feedbackSend");
        QTest::keyClicks(sheet.findChild<QPlainTextEdit *>("feedbackMessage"), "Thanks for the app");
        QSignalSpy finished(&sheet, &QDialog::finished);
        QTest::mouseClick(send, Qt::LeftButton);
        // A second click while sending must not post again; the count at the end stays one.
        QTest::mouseClick(send, Qt::LeftButton);
        QVERIFY(sheet.isSending());
        QVERIFY(!send->isEnabled());
        QVERIFY(sheet.findChild<QWidget *>("feedbackSpinner")->isVisible());
        saveShots(sheet, "feedback-sending");
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isSent(), 10'000);
        // Said as text in the button's place, not on a disabled button.
        QVERIFY(!send->isVisible());
        const auto *sent = sheet.findChild<QWidget *>("feedbackSent");
        QVERIFY(sent->isVisible());
        const auto *note = sent->findChild<QLabel *>();
        QCOMPARE(note->text(), QStringLiteral("Sent, thank you!"));
        QVERIFY(note->isEnabled());
        saveShots(sheet, "feedback-sent");
        // The sheet does not finish at once on success: the note stays up, and the sheet finishes
        // on its own afterwards.
        QCOMPARE(finished.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10'000);
        QCOMPARE(fixture.requests().size(), 1);
    }

    void sheetCancelDoesNotStopTheSend()
    {
        HttpFixture fixture;
        FakeMailer mailer;
        HttpFixture::Answer slow = HttpFixture::Answer::withStatus(500);
        // A delayed 500 lets Cancel land while the post is still under way.
        slow.delayMs = 400;
        fixture.setDefaultAnswer(slow);
        auto sheet = std::make_unique<FeedbackSheet>(QString(), QImage());
        sheet->setSenderConfig(config(fixture.url("/api/feedback"), "feedback@example.org", true));
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
        QTest::keyClicks(sheet->findChild<QPlainTextEdit *>("feedbackMessage"), "Crash on start");
        QTest::mouseClick(sheet->findChild<QPushButton *>("feedbackSend"), Qt::LeftButton);
        QTest::mouseClick(sheet->findChild<QPushButton *>("feedbackCancel"), Qt::LeftButton);
        QVERIFY(!sheet->isVisible());
        // Destroying the sheet must not stop the post or the mail fallback that follows it.
        sheet.reset();
        // The post still goes out, and its failure still opens the mail.
        QTRY_VERIFY_WITH_TIMEOUT(mailer.ran(), 20'000);
        QCOMPARE(fixture.requests().size(), 1);
        QVERIFY(mailer.arguments().join('\n').contains("Crash on start"));
    }

    // Once the endpoint is out of the picture, Send stays off while the mail
    // program is handed the feedback: pressing it again, or Return, opens
    // no second mail.
    void sheetHandsOverOnce_data()
    {
        QTest::addColumn<bool>("withEndpoint");
        QTest::newRow("no endpoint") << false;
        QTest::newRow("endpoint answers 500") << true;
    }

    void sheetHandsOverOnce()
    {
        QFETCH(bool, withEndpoint);
        HttpFixture fixture;
        fixture.setDefaultAnswer(HttpFixture::Answer::withStatus(500));
        FakeMailer mailer;
        // A 5 s sleep outlasts the 1.5 s grace, so the mail program is still running while the
        // second press and Return are tried.
        mailer.setSleep(5);
        FeedbackSender::Config slowMail = config(withEndpoint ? fixture.url("/api/feedback") : QUrl(),
                                                 "feedback@example.org", true);
        slowMail.mailGraceMs = 1500;
        FeedbackSheet sheet{QString(), QImage()};
        sheet.setSenderConfig(slowMail);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto *send = sheet.findChild<QPushButton *>("feedbackSend");
        QTest::keyClicks(sheet.findChild<QPlainTextEdit *>("feedbackMessage"), "Hello");
        QSignalSpy finished(&sheet, &QDialog::finished);
        QTest::mouseClick(send, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(mailer.ran(), 20'000);
        QVERIFY(sheet.isSending());
        QVERIFY(!send->isEnabled());
        QTest::mouseClick(send, Qt::LeftButton);
        // Return would press the default button; it too must not start another run.
        QTest::keyClick(&sheet, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20'000);
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        // Gives any second start time to write its run line before counting.
        QTest::qWait(300);
        QCOMPARE(mailer.runs(), 1);
        // Without an endpoint nothing is posted; with one, the post fails once and then the mail
        // program runs.
        QCOMPARE(fixture.requests().size(), withEndpoint ? 1 : 0);
    }

    // With no mail program the sheet stays open as it was, Send comes back,
    // and a line says why nothing opened; the next press clears it.
    void sheetSaysWhenNothingCanSend_data()
    {
        QTest::addColumn<bool>("withEndpoint");
        QTest::addColumn<QString>("mailbox");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no endpoint") << false << QStringLiteral("feedback@example.org")
                                     << QStringLiteral("There is no mail program on this computer to send your "
                                                       "feedback with. You can write to feedback@example.org.");
        QTest::newRow("no endpoint, no mailbox")
            << false << QString()
            << QStringLiteral("There is no mail program on this computer to send your feedback with.");
        QTest::newRow("endpoint answers 500")
            << true << QString()
            << QStringLiteral("Your feedback could not be sent, and there is no mail program on this computer to "
                              "send it with.");
    }

    void sheetSaysWhenNothingCanSend()
    {
        QFETCH(bool, withEndpoint);
        QFETCH(QString, mailbox);
        QFETCH(QString, notice);
        HttpFixture fixture;
        fixture.setDefaultAnswer(HttpFixture::Answer::withStatus(500));
        FakeMailer mailer;
        // Exit code 3 is read as no mail program, as the mail exit rows above show.
        mailer.setExit(3);
        FeedbackSheet sheet{QString(), QImage()};
        sheet.setSenderConfig(config(withEndpoint ? fixture.url("/api/feedback") : QUrl(), mailbox, true));
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto *send = sheet.findChild<QPushButton *>("feedbackSend");
        auto *label = sheet.findChild<QLabel *>("feedbackNotice");
        QVERIFY(label && label->isHidden());
        // The height before the notice, to show the sheet grows to make room for it.
        const int height = sheet.height();
        QTest::keyClicks(sheet.findChild<QPlainTextEdit *>("feedbackMessage"), "Hello");
        QTest::mouseClick(send, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), 20'000);
        QCOMPARE(label->text(), notice);
        QVERIFY(sheet.isVisible());
        QVERIFY(!sheet.isSending());
        QVERIFY(send->isEnabled());
        QVERIFY(sheet.height() > height);
        // Send must still lie inside the grown sheet, not be pushed out.
        QVERIFY(sheet.rect().contains(send->geometry()));
        QCOMPARE(sheet.findChild<QPlainTextEdit *>("feedbackMessage")->toPlainText(), QStringLiteral("Hello"));
        if (withEndpoint)
            saveShots(sheet, "feedback-no-mail");

        QTest::mouseClick(send, Qt::LeftButton);
        // Pressing Send hides the old notice at once, before the new attempt ends.
        QVERIFY(label->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), 20'000);
        // Each press starts the mail program again, so two presses give two runs.
        QCOMPARE(mailer.runs(), 2);
    }

    // The line under the title says where the feedback goes: to the maker
    // with an endpoint; without one, into the person's own mail program,
    // addressed to the mailbox when the build has one.
    void sheetSaysWhereTheFeedbackGoes_data()
    {
        QTest::addColumn<QUrl>("endpoint");
        QTest::addColumn<QString>("mailbox");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("shots");
        QTest::newRow("endpoint") << QUrl("https://feedback.example.org/api/feedback")
                                  << QStringLiteral("feedback@example.org")
                                  << QStringLiteral("Found a bug or have an idea? It lands directly on Orwen\u2019s desk.")
                                  << QStringLiteral("feedback-endpoint");
        QTest::newRow("mailbox only") << QUrl() << QStringLiteral("feedback@example.org")
                                      << QStringLiteral("Found a bug or have an idea? It opens in your mail program, "
                                                        "addressed to feedback@example.org, for you to send.")
                                      << QStringLiteral("feedback-mailbox");
        QTest::newRow("neither") << QUrl() << QString()
                                 << QStringLiteral("Found a bug or have an idea? It opens in your mail program, for "
                                                   "you to address and send.")
                                 << QStringLiteral("feedback-mail");
    }

    void sheetSaysWhereTheFeedbackGoes()
    {
        QFETCH(QUrl, endpoint);
        QFETCH(QString, mailbox);
        QFETCH(QString, subtitle);
        QFETCH(QString, shots);
        FeedbackSheet sheet(QString(), windowImage());
        // The subtitle depends on whether an endpoint and a mailbox are set.
        sheet.setSenderConfig(config(endpoint, mailbox));
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        const auto *label = sheet.findChild<QLabel *>("feedbackSubtitle");
        QVERIFY(label);
        QCOMPARE(label->text(), subtitle);
        // Wrapped and whole: the sheet grew for a longer line.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        saveShots(sheet, shots);
    }

    // A hand-off that fails once the sheet has closed (still under way at
    // the grace time, or the sheet cancelled during the send) gives the
    // feedback back: a sheet opens again over the window with the text, the
    // contact fields, the window shot and the attachments, says that no
    // mail program took it, and sends them again. One that ends well gives
    // nothing back.
    void sheetGivesBackWhatTheMailDidNotTake_data()
    {
        QTest::addColumn<int>("sleepSeconds");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("cancels");
        QTest::addColumn<bool>("givenBack");
        // A 4 s sleep ending in exit 3 outlasts the 300 ms grace, so the failure comes after the
        // sheet has closed.
        QTest::newRow("fails after the grace time") << 4 << 3 << false << true;
        // A 1 s sleep with a 30 s grace: the sheet closes by Cancel, not by the grace timer.
        QTest::newRow("fails after Cancel") << 1 << 3 << true << true;
        // Exit 0 after 2 s: the sheet closed at the grace time and nothing is given back.
        QTest::newRow("ends well after the grace time") << 2 << 0 << false << false;
    }

    void sheetGivesBackWhatTheMailDidNotTake()
    {
        QFETCH(int, sleepSeconds);
        QFETCH(int, exitCode);
        QFETCH(bool, cancels);
        QFETCH(bool, givenBack);
        FakeMailer mailer;
        mailer.setSleep(sleepSeconds);
        mailer.setExit(exitCode);
        FeedbackSender::Config mailOnly = config(QUrl(), "feedback@example.org");
        // Cancel rows use a 30 s grace so the sheet closes by Cancel; the others close at 300 ms
        // with the mail program still running.
        mailOnly.mailGraceMs = cancels ? 30'000 : 300;
        QWidget window;
        window.resize(700, 560);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString shot = file("Quillbin-Feedback.png", "png");
        const QString pdf = file("steps.pdf", "%PDF-1.4");
        auto *sheet = new FeedbackSheet(shot, windowImage(), &window);
        sheet->setAttribute(Qt::WA_DeleteOnClose); // as the window presents it
        sheet->setSenderConfig(mailOnly);
        // The picker always answers with the one PDF, so pickAttachments adds it without a dialog.
        sheet->setPicker([pdf](QWidget *) { return QStringList{pdf}; });
        sheet->open();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QTest::keyClicks(sheet->findChild<QLineEdit *>("feedbackName"), "Ann");
        QTest::keyClicks(sheet->findChild<QLineEdit *>("feedbackEmail"), "ann@example.org");
        const QString message = QStringLiteral("The grid jumps\nwhen I scroll.");
        sheet->findChild<QPlainTextEdit *>("feedbackMessage")->setPlainText(message);
        sheet->pickAttachments();
        const QPointer<FeedbackSheet> first(sheet);
        QTest::mouseClick(sheet->findChild<QPushButton *>("feedbackSend"), Qt::LeftButton);
        if (cancels)
            QTest::mouseClick(sheet->findChild<QPushButton *>("feedbackCancel"), Qt::LeftButton);
        // The first sheet closes and deletes itself, which turns the guard null.
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 10'000);

        // Once xdg-email has ended, its sender is gone.
        QTRY_VERIFY_WITH_TIMEOUT(QCoreApplication::instance()->findChildren<FeedbackSender *>().isEmpty(), 20'000);
        QCOMPARE(mailer.runs(), 1);
        // A sheet that is given back is a child of the window, found here by type.
        const QList<FeedbackSheet *> back = window.findChildren<FeedbackSheet *>();
        if (!givenBack) {
            QVERIFY(back.isEmpty());
            return;
        }
        QCOMPARE(back.size(), 1);
        const QPointer<FeedbackSheet> again(back.first());
        QVERIFY(QTest::qWaitForWindowExposed(again));
        // Window-modal over the window, as open() makes a parented dialog.
        QCOMPARE(again->windowModality(), Qt::WindowModal);
        QCOMPARE(again->findChild<QPlainTextEdit *>("feedbackMessage")->toPlainText(), message);
        QCOMPARE(again->findChild<QLineEdit *>("feedbackName")->text(), QStringLiteral("Ann"));
        QCOMPARE(again->findChild<QLineEdit *>("feedbackEmail")->text(), QStringLiteral("ann@example.org"));
        QCOMPARE(again->attachments(), QStringList{pdf});
        QVERIFY(again->includesWindowShot());
        QStringList thumbs;
        for (const QWidget *thumb : again->findChildren<QWidget *>("feedbackThumb"))
            thumbs << thumb->accessibleName();
        QCOMPARE(thumbs, QStringList({"Window", "steps.pdf"}));
        const auto *notice = again->findChild<QLabel *>("feedbackNotice");
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("There is no mail program on this computer to send your feedback "
                                                "with. You can write to feedback@example.org."));
        auto *send = again->findChild<QPushButton *>("feedbackSend");
        QVERIFY(!again->isSending());
        QVERIFY(send->isEnabled());
        if (!cancels)
            saveShots(*again, "feedback-given-back");

        // The retry exits at once with success, so the given-back sheet closes and nothing comes
        // back again.
        mailer.setSleep(0);
        mailer.setExit(0);
        QTest::mouseClick(send, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(again.isNull(), 10'000);
        QCOMPARE(mailer.runs(), 2);
        const QStringList arguments = mailer.arguments();
        // Argument 4 is the body, after --utf8, --subject, its value and --body; it starts with
        // the message and a line break.
        QVERIFY(arguments.value(4).startsWith(message + "\n"));
        // The window shot and the PDF are attached again, followed by the mailbox.
        QCOMPARE(arguments.mid(5), QStringList({"--attach", shot, "--attach", pdf, "feedback@example.org"}));
    }
};

QTEST_MAIN(TestFeedback)
#include "TestFeedback.moc"
