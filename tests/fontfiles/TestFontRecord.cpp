// A face record: identity, family key, and the strict JSON form the metadata
// cache stores it in.
#include "fontfiles/FontRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Builds one fixed record in which every field holds a non-default value, so the equality, hash
// and JSON tests notice any field that is dropped or altered. The id is derived from the path
// argument so it still matches url when data rows pass other paths.
FontRecord sampleRecord(const QString &path = QStringLiteral("/fonts/Veltrum.ttf"))
{
    FontRecord r;
    r.postScriptName = QStringLiteral("Veltrum-BoldItalic");
    r.url = path;
    r.id = FontRecord::makeId(path, r.postScriptName);
    r.familyName = QStringLiteral("Veltrum");
    r.styleName = QStringLiteral("Bold Italic");
    // Two axes exercise array order and the per-axis keys; the second axis has a negative
    // fractional minimum, which must come back as the same double.
    r.axes = {VariationAxis{0x77676874, QStringLiteral("Weight"), 100, 900, 400},
              VariationAxis{0x736C6E74, QStringLiteral("Slant"), -12.5, 0, 0}};
    // The JSON gives scripts in an order the tests do not rely on, so the key-forms test sorts
    // them before comparing.
    r.scripts = {Script::latin, Script::cyrillic, Script::cjk};
    r.weight = 0.1 + 0.2; // not exactly 0.3: the number must survive as written
    r.width = -0.25;
    r.isItalic = true;
    r.isFixedPitch = false;
    r.designer = QStringLiteral("Ada Schrift");
    // These three enum fields are checked against their exact JSON text forms, "Apache",
    // "Semi-serif" and "Mono", in jsonHasTheFifteenKeysInTheirForms.
    r.license = License::apache;
    r.styleFromFile = StyleClass::semiSerif;
    r.styleSmart = StyleClass::mono;
    return r;
}

// Tests that damage a single key start from this object, so every other key is known to be
// readable.
QJsonObject sampleJson()
{
    return sampleRecord().toJson();
}

} // namespace

class TestFontRecord : public QObject
{
    Q_OBJECT

private slots:
    void idJoinsPathAndPostScriptName()
    {
        // The id is the path, a '#', then the PostScript name, with the path's own spaces and '#'
        // left as they are. For example, "/a b/c#d.ttc" and "Name-Bold" give "/a
        // b/c#d.ttc#Name-Bold".
        QCOMPARE(FontRecord::makeId("/a b/c#d.ttc", "Name-Bold"), QStringLiteral("/a b/c#d.ttc#Name-Bold"));
    }

    void familyKeyMarksStaticAndVariableFaces()
    {
        FontRecord staticFace = sampleRecord();
        staticFace.axes.clear();
        const FontRecord variableFace = sampleRecord();
        // The key is the family name, the U+0001 character, then "s" when axes is empty and "v"
        // otherwise, so a static and a variable face of one family group apart.
        QCOMPARE(staticFace.familyKey(), QStringLiteral("Veltrum\u0001s"));
        QCOMPARE(variableFace.familyKey(), QStringLiteral("Veltrum\u0001v"));
        QVERIFY(staticFace.familyKey() != variableFace.familyKey());

        const auto parts = FontRecord::splitFamilyKey(variableFace.familyKey());
        QCOMPARE(parts.familyName, QStringLiteral("Veltrum"));
        QCOMPARE(parts.kind, QStringLiteral("v"));
        // A key without the U+0001 separator splits into the whole string as family name and an
        // empty kind, rather than failing.
        const auto plain = FontRecord::splitFamilyKey(QStringLiteral("No separator"));
        QCOMPARE(plain.familyName, QStringLiteral("No separator"));
        QCOMPARE(plain.kind, QString());
    }

    void recordsDifferingOnlyInDesignerAreUnequal()
    {
        const FontRecord a = sampleRecord();
        FontRecord b = a;
        b.designer = QStringLiteral("Someone Else");
        // Only the designer differs and the id stays the same, so equality must compare more than
        // the id.
        QCOMPARE(a.id, b.id);
        QVERIFY(a != b);
        QVERIFY(a == sampleRecord());
        // Equal records must hash equally; the set receives a, b and a fresh copy of a, and keeps
        // two.
        QCOMPARE(qHash(a), qHash(sampleRecord()));
        QSet<FontRecord> set{a, b, sampleRecord()};
        QCOMPARE(set.size(), 2);
    }

    void jsonRoundTrip_data()
    {
        QTest::addColumn<QString>("path");
        // Each row puts into the path characters that URL encoding treats specially: spaces, '#',
        // '%', non-ASCII, characters outside the BMP, URL delimiters, backslash and tab, and a
        // leading double slash.
        QTest::newRow("plain") << "/usr/share/fonts/Veltrum.ttf";
        QTest::newRow("spaces") << "/home/u/My Fonts/Veltrum Bold.otf";
        QTest::newRow("hash") << "/fonts/#1 picks/a#b.ttc";
        QTest::newRow("percent") << "/fonts/100%/50%25 off%.ttf";
        QTest::newRow("non-ASCII") << "/fonts/Ünïcödé/Шрифт 字体 ﬁ.ttf";
        QTest::newRow("outside the BMP") << "/fonts/𝔉raktur 😀.woff2";
        QTest::newRow("URL syntax") << "/fonts/q?x=1&y;z/[a]@b:c+d$e,f'g(h).ttf";
        QTest::newRow("backslash and tab") << "/fonts/a\\b\tc.ttf";
        QTest::newRow("double slash at start") << "//fonts/a.ttf";
    }

    void jsonRoundTrip()
    {
        QFETCH(QString, path);
        const FontRecord record = sampleRecord(path);
        const QJsonObject json = record.toJson();

        const QString url = json.value("url").toString();
        QVERIFY2(url.startsWith(QLatin1String("file:///")) || url.startsWith(QLatin1String("file://")), qPrintable(url));
        for (QChar c : url)
            QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7F && c != QLatin1Char('#'), qPrintable(url));
        QCOMPARE(json.value("id").toString(), record.id);

        // Through the file's bytes, as the cache reads it back.
        const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Compact);
        // Serialising compactly and parsing back covers what QJsonDocument does to strings and
        // numbers, not just the in-memory object.
        const std::optional<FontRecord> back = FontRecord::fromJson(QJsonDocument::fromJson(bytes).object());
        QVERIFY(back.has_value());
        QCOMPARE(back->url, path);
        // Weight is compared on its own because 0.1 + 0.2 only comes back equal if the number was
        // written with full precision.
        QCOMPARE(back->weight, record.weight);
        QVERIFY(*back == record);
    }

    void jsonHasTheFifteenKeysInTheirForms()
    {
        const QJsonObject json = sampleJson();
        // Exactly fifteen top-level keys; the missing-key test loops over whatever keys are
        // written here, so each one is required.
        QCOMPARE(json.size(), 15);
        QCOMPARE(json.value("url").toString(), QStringLiteral("file:///fonts/Veltrum.ttf"));
        QCOMPARE(json.value("license").toString(), QStringLiteral("Apache"));
        QCOMPARE(json.value("styleFromFile").toString(), QStringLiteral("Semi-serif"));
        QCOMPARE(json.value("styleSmart").toString(), QStringLiteral("Mono"));
        const QJsonObject axis = json.value("axes").toArray().at(0).toObject();
        // The axis identifier is stored as a JSON integer and read back with toInteger.
        QCOMPARE(axis.value("identifier").toInteger(), qint64(0x77676874));
        QCOMPARE(axis.size(), 5);
        QStringList scripts;
        for (const QJsonValue &v : json.value("scripts").toArray())
            scripts.append(v.toString());
        scripts.sort();
        QCOMPARE(scripts, (QStringList{"cjk", "cyrillic", "latin"}));
    }

    void keysNotListedAreIgnored()
    {
        QJsonObject json = sampleJson();
        json.insert("somethingNew", 42);
        // An unknown key leaves the record readable, and it reads back equal to the sample.
        QVERIFY(FontRecord::fromJson(json) == sampleRecord());
    }

    void repeatedScriptsAreAccepted()
    {
        QJsonObject json = sampleJson();
        json.insert("scripts", QJsonArray{"latin", "latin"});
        const auto record = FontRecord::fromJson(json);
        QVERIFY(record.has_value());
        // Duplicate scripts collapse into the set instead of making the record unreadable.
        QCOMPARE(record->scripts, QSet<Script>{Script::latin});
    }

    void missingKeyMakesTheRecordUnreadable()
    {
        const QJsonObject json = sampleJson();
        // Removing any one top-level key, or any one of the five keys of the first axis, must make
        // fromJson return an empty optional.
        for (const QString &key : json.keys()) {
            QJsonObject damaged = json;
            damaged.remove(key);
            QVERIFY2(!FontRecord::fromJson(damaged).has_value(), qPrintable(key));
        }
        const QJsonObject axis = json.value("axes").toArray().at(0).toObject();
        for (const QString &key : axis.keys()) {
            QJsonObject damagedAxis = axis;
            damagedAxis.remove(key);
            QJsonObject damaged = json;
            damaged.insert("axes", QJsonArray{damagedAxis});
            QVERIFY2(!FontRecord::fromJson(damaged).has_value(), qPrintable("axis " + key));
        }
    }

    void unreadableValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // Each row swaps one valid value for a bad one. Enum text must match exactly: no other
        // case, no enum case name, no longer label. Types are not coerced, so "0.4", 1 and "true"
        // fail. An axis identifier must be a non-negative whole number. The url must be a
        // non-empty, fully encoded file URL.
        QTest::newRow("licence not listed") << "license" << QJsonValue("OFL");
        QTest::newRow("licence label instead of text") << "license" << QJsonValue("SIL Open Font License");
        QTest::newRow("style in lower case") << "styleFromFile" << QJsonValue("sans");
        QTest::newRow("style case name") << "styleSmart" << QJsonValue("semiSerif");
        QTest::newRow("unknown script") << "scripts" << QJsonValue(QJsonArray{"latin", "runic"});
        QTest::newRow("script label") << "scripts" << QJsonValue(QJsonArray{"Chinese"});
        QTest::newRow("script not a string") << "scripts" << QJsonValue(QJsonArray{1});
        QTest::newRow("scripts not an array") << "scripts" << QJsonValue("latin");
        QTest::newRow("id a number") << "id" << QJsonValue(7);
        QTest::newRow("weight a string") << "weight" << QJsonValue("0.4");
        QTest::newRow("weight null") << "weight" << QJsonValue(QJsonValue::Null);
        QTest::newRow("italic a number") << "isItalic" << QJsonValue(1);
        QTest::newRow("fixed pitch a string") << "isFixedPitch" << QJsonValue("true");
        QTest::newRow("axes an object") << "axes" << QJsonValue(QJsonObject{});
        QTest::newRow("axis not an object") << "axes" << QJsonValue(QJsonArray{1});
        QTest::newRow("axis tag with fraction") << "axes"
            << QJsonValue(QJsonArray{QJsonObject{{"identifier", 1.5}, {"name", "A"}, {"minimum", 0},
                                                 {"maximum", 1}, {"defaultValue", 0}}});
        QTest::newRow("axis tag negative") << "axes"
            << QJsonValue(QJsonArray{QJsonObject{{"identifier", -1}, {"name", "A"}, {"minimum", 0},
                                                 {"maximum", 1}, {"defaultValue", 0}}});
        QTest::newRow("axis name a number") << "axes"
            << QJsonValue(QJsonArray{QJsonObject{{"identifier", 1}, {"name", 3}, {"minimum", 0},
                                                 {"maximum", 1}, {"defaultValue", 0}}});
        QTest::newRow("url a plain path") << "url" << QJsonValue("/fonts/Veltrum.ttf");
        QTest::newRow("url not encoded") << "url" << QJsonValue("file:///fonts/My Font.ttf");
        QTest::newRow("url of the web") << "url" << QJsonValue("https://example.org/Veltrum.ttf");
        QTest::newRow("url empty") << "url" << QJsonValue("");
    }

    void unreadableValues()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject json = sampleJson();
        // insert replaces the key in place, so the other fourteen stay valid and a failure can
        // only come from the row's value.
        json.insert(key, value);
        QVERIFY(!FontRecord::fromJson(json).has_value());
    }

    void nonObjectsAreUnreadable()
    {
        // fromJson takes any QJsonValue; an array or a string yields an empty optional.
        QVERIFY(!FontRecord::fromJson(QJsonValue(QJsonArray{})).has_value());
        QVERIFY(!FontRecord::fromJson(QJsonValue("record")).has_value());
    }

    // The cache writes thousands of URLs by hand; each must be the one QUrl
    // writes, or the file would not read back the same paths.
    void fileUrlIsQUrlsEncoding_data()
    {
        QTest::addColumn<QString>("path");
        QString everyAscii = QStringLiteral("/fonts/");
        // Every printable ASCII character except '/', which separates segments rather than being
        // encoded, so each character is encoded the way QUrl does.
        for (char16_t c = 0x20; c < 0x7F; ++c)
            if (c != u'/')
                everyAscii += QChar(c);
        QTest::newRow("plain") << QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        QTest::newRow("spaces") << QStringLiteral("/fonts/My Fonts/a b .ttf");
        QTest::newRow("every printable ASCII character") << everyAscii;
        QTest::newRow("control characters") << QStringLiteral("/fonts/a\tb\nc\x01.ttf");
        QTest::newRow("non-ASCII") << QString::fromUtf8("/fonts/Crème \xE5\xAD\x97 \xF0\x9F\x98\x80.ttf");
        QTest::newRow("dot segments") << QStringLiteral("/fonts/./a/../b.ttf");
        QTest::newRow("trailing slash") << QStringLiteral("/fonts/");
        QTest::newRow("doubled slashes") << QStringLiteral("//server/share/a.ttf");
        QTest::newRow("relative") << QStringLiteral("fonts/a.ttf");
    }

    void fileUrlIsQUrlsEncoding()
    {
        QFETCH(QString, path);
        const QByteArray url = FontRecord::fileUrl(path);
        // The bytes must equal QUrl's fully encoded form exactly.
        QCOMPARE(url, QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded));
        // Compared with QUrl's toLocalFile rather than the input, because for dot segments or a
        // relative path QUrl may not give the input back unchanged.
        QCOMPARE(FontRecord::pathOfFileUrl(QString::fromLatin1(url)), QUrl::fromLocalFile(path).toLocalFile());

        // Telling the path's URL from others, without making it.
        QVERIFY(FontRecord::isFileUrlOf(url, path));
        // Near misses: one extra byte, the last byte dropped, an encoded space decoded, one slash
        // fewer, the bare scheme, an empty array, and the URL of a longer path. The check is other
        // == url, so a replacement that changes nothing still expects a match.
        const QList<QByteArray> others{url + "x", url.chopped(1), QByteArray(url).replace("%20", " "),
                                       QByteArray(url).replace("file://", "file:/"), QByteArray("file://"), QByteArray(),
                                       FontRecord::fileUrl(path + QStringLiteral("x"))};
        for (const QByteArray &other : others)
            QCOMPARE(FontRecord::isFileUrlOf(other, path), other == url);
    }

    void representablePaths_data()
    {
        QTest::addColumn<QByteArray>("nativePath");
        QTest::addColumn<bool>("representable");
        // A native path is representable only if it is non-empty valid UTF-8. A Latin-1 byte, a
        // lone continuation byte, an overlong encoding, an encoded surrogate and an empty path all
        // fail.
        QTest::newRow("ASCII") << QByteArray("/fonts/a.ttf") << true;
        QTest::newRow("awkward ASCII") << QByteArray("/fonts/#1 100%/a?b;c.ttf") << true;
        QTest::newRow("UTF-8") << QByteArray("/fonts/\xC3\x9C\xD0\xA8 \xE5\xAD\x97.ttf") << true;
        QTest::newRow("four-byte UTF-8") << QByteArray("/fonts/\xF0\x9F\x98\x80.ttf") << true;
        QTest::newRow("Latin-1 byte") << QByteArray("/fonts/caf\xE9.ttf") << false;
        QTest::newRow("stray continuation byte") << QByteArray("/fonts/\x80.ttf") << false;
        QTest::newRow("overlong slash") << QByteArray("/fonts/\xC0\xAF.ttf") << false;
        QTest::newRow("encoded surrogate") << QByteArray("/fonts/\xED\xA0\x80.ttf") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void representablePaths()
    {
        QFETCH(QByteArray, nativePath);
        QFETCH(bool, representable);
        QCOMPARE(FontRecord::isRepresentablePath(nativePath), representable);
        // For representable bytes, the QString overload must agree once the bytes are decoded with
        // QFile::decodeName.
        if (representable)
            QVERIFY(FontRecord::isRepresentablePath(QFile::decodeName(nativePath)));
    }

    void listedNamesThatAreNotUtf8AreNotRepresentable()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray folder = QFile::encodeName(dir.path());
        const QList<QByteArray> names{QByteArray("caf\xE9.ttf"), QByteArray("Good \xEF\xBF\xBD name.ttf")};
        for (const QByteArray &name : names) {
            // Raw POSIX calls create the files, since a name holding an invalid UTF-8 byte cannot
            // be given through a QString; each is created empty with mode 0644.
            const int fd = ::open((folder + '/' + name).constData(), O_CREAT | O_WRONLY, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        // Qt cannot name the undecodable file, so it could not remove it either.
        auto removeFiles = qScopeGuard([&] {
            for (const QByteArray &name : names)
                ::unlink((folder + '/' + name).constData());
        });
        QStringList representable;
        for (const QFileInfo &info : QDir(dir.path()).entryInfoList(QDir::Files)) {
            // For each listed entry, the QString form counts as representable only when its
            // re-encoded bytes are representable and the name still finds the file on disk.
            QCOMPARE(FontRecord::isRepresentablePath(info.absoluteFilePath()),
                     FontRecord::isRepresentablePath(QFile::encodeName(info.absoluteFilePath())) && info.exists());
            if (FontRecord::isRepresentablePath(info.absoluteFilePath()))
                representable.append(info.fileName());
        }
        // The real U+FFFD in a name is kept; the undecodable byte is not.
        QCOMPARE(representable, QStringList{QString::fromUtf8("Good \xEF\xBF\xBD name.ttf")});
    }
};

// Runs every private slot as a test without a GUI application; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFontRecord)
#include "TestFontRecord.moc"
