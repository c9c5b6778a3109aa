/*
 * Splits the Markdown text into lines at every line-break character and feeds each trimmed line to
 * a Parser. The Parser keeps the open release and section, and closes them when a new heading
 * arrives and at finish(). bundled() parses the resource once and keeps the result in a
 * function-local static.
 */
#include "app/Changelog.h"

#include "app/Utf8Text.h"

#include <QCoreApplication>

namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    // LF, VT, FF and CR, then NEL, and the Unicode line and paragraph separators.
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// Every break character ends a line on its own, so CR LF leaves an empty
// line between (skipped later), unlike readLine(), which would merge them.
QList<QStringView> splitLines(const QString &text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i))) {
            lines.append(QStringView(text).sliced(start, i - start));
            start = i + 1;
        }
    }
    // The tail after the last break; it is empty when the text ends in a break, and the parser
    // skips an empty line.
    lines.append(QStringView(text).sliced(start));
    return lines;
}

class Parser
{
public:
    QList<Changelog::Release> releases;

    void line(QStringView raw)
    {
        const QStringView line = raw.trimmed();
        if (line.startsWith(u"## ")) {
            closeRelease();
            // For "## 1.2.0 — 2024-05-01", the rest splits at em dashes into "1.2.0 " and "
            // 2024-05-01", which are trimmed to the version and the date; any pieces after a
            // second dash are ignored.
            const QList<QStringView> pieces = line.sliced(3).split(u'\u2014');
            m_version = pieces.at(0).trimmed().toString();
            m_date = pieces.size() > 1 ? pieces.at(1).trimmed().toString() : QString();
            m_sections.clear();
            m_title.clear();
            m_items.clear();
        } else if (line.startsWith(u"### ")) {
            closeSection();
            m_title = line.sliced(4).toString();
            m_items.clear();
        } else if (line.startsWith(u"- ")) {
            m_items.append(line.sliced(2).toString());
        } else if (line.isEmpty() || m_items.isEmpty() || line.startsWith(u'#')) {
            return;
        } else {
            // A continuation line joins the last item with one space: "- Fixed a" followed by
            // "crash" gives "Fixed a crash".
            QString &last = m_items.last();
            last.append(u' ');
            last.append(line);
        }
    }

    void finish() { closeRelease(); }

private:
    void closeSection()
    {
        // A section is only kept with items; those listed before any "### " keep an empty title.
        if (!m_items.isEmpty())
            m_sections.append({m_title, m_items});
        m_items.clear();
    }

    // Closes the open section first; whatever was gathered under an empty
    // version (text above the first heading, "## — date") is dropped.
    void closeRelease()
    {
        closeSection();
        if (!m_version.isEmpty())
            releases.append({m_version, m_date, m_sections});
    }

    QString m_version;
    QString m_date;
    QString m_title;
    QList<Changelog::Section> m_sections;
    QStringList m_items;
};

} // namespace

Changelog::Changelog(const QString &markdown)
{
    Parser parser;
    for (QStringView line : splitLines(markdown))
        parser.line(line);
    parser.finish();
    releases = std::move(parser.releases);
}

Changelog Changelog::fromUtf8(const QByteArray &bytes)
{
    const std::optional<QString> text = Utf8Text::decode(bytes);
    return text ? Changelog(*text) : Changelog();
}

Changelog Changelog::fromFile(const QString &path)
{
    const std::optional<QString> text = Utf8Text::readFile(path);
    return text ? Changelog(*text) : Changelog();
}

const Changelog &Changelog::bundled()
{
    static const Changelog changelog = fromFile(QStringLiteral(":/CHANGELOG.md"));
    return changelog;
}

QString Changelog::runningVersion()
{
    return QCoreApplication::applicationVersion();
}
