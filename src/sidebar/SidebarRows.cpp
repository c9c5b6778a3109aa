/*
 * Builds the flat list of sidebar rows from an Input snapshot in one pass. It makes a fonts group,
 * a folders group and, when there are collections, a collections group. Each group is a header
 * whose rows follow only while the group is open. Every row goes through append(), which keeps
 * keys unique so the model can match rows across builds. Open folders expand depth first through
 * walk(). oneLine() and folderName() clean up the label text.
 */
#include "sidebar/SidebarRows.h"

namespace SidebarRows {
namespace {

struct Location
{
    BuiltInLibrary location;
    QString label;
    QString symbol;
    QString tooltip;
};

// Fixed order in which built-in locations appear; an empty symbol means the input's systemSymbol
// is used.
const QList<Location> &locations()
{
    static const QList<Location> list = {
        {BuiltInLibrary::system, QStringLiteral("System"), QString(), QStringLiteral("Fonts that ship with the system")},
        {BuiltInLibrary::installed, QStringLiteral("Installed"), QStringLiteral("person.crop.circle"),
         QStringLiteral("Fonts installed on this computer")},
        {BuiltInLibrary::quillbin, QStringLiteral("Quillbin"), QStringLiteral("character.book.closed"),
         QStringLiteral("The curated Quillbin collection")},
    };
    return list;
}

class Builder
{
public:
    explicit Builder(const Input &input) : m_in(input) {}

    QList<SidebarRow> build()
    {
        fontsGroup();
        foldersGroup();
        if (!m_in.collections.isEmpty())
            collectionsGroup();
        return m_rows;
    }

private:
    // Tags missing from familyCounts count as 0.
    int count(const SidebarSelection &tag) const { return m_in.familyCounts.value(tag, 0); }

    // Keys stay unique even when damaged lists repeat an id or a path.
    void append(SidebarRow row)
    {
        // A repeated key gets a suffix numbered by how often it was seen before. For example, a
        // second "source:x" becomes "source:x#1" and a third becomes "source:x#2".
        const int seen = m_keys.value(row.key, 0);
        m_keys.insert(row.key, seen + 1);
        if (seen > 0)
            row.key += QStringLiteral("#%1").arg(seen);
        m_rows.append(std::move(row));
    }

    // The header; true when the group's rows follow.
    bool header(const QString &title)
    {
        // A group is open only when its title is listed in expandedGroups, so a group is closed by
        // default.
        const bool open = m_in.expandedGroups.contains(title);
        SidebarRow row;
        row.kind = SidebarRow::Kind::header;
        // The key is built from the title, so a group keeps its identity across builds, while the
        // header itself carries no tag and cannot be selected.
        row.key = QStringLiteral("group:") + title;
        row.label = title;
        row.chevron = open ? SidebarRow::Chevron::open : SidebarRow::Chevron::closed;
        append(row);
        return open;
    }

    void countedRow(SidebarRow::Kind kind, const QString &key, const SidebarSelection &tag, const QString &label,
                    const QString &symbol, const QString &tooltip = QString())
    {
        SidebarRow row;
        row.kind = kind;
        row.key = key;
        row.tag = tag;
        row.label = oneLine(label);
        row.symbol = symbol;
        row.tooltip = tooltip;
        row.trailing = SidebarRow::Trailing::count;
        row.count = count(tag);
        append(row);
    }

    void fontsGroup()
    {
        if (!header(SidebarRows::fontsGroup))
            return;
        // "All Fonts" is always the first row of an open fonts group, whatever the shown locations
        // are.
        countedRow(SidebarRow::Kind::location, QStringLiteral("all"), SidebarSelection::all(),
                   QStringLiteral("All Fonts"), QStringLiteral("circle.grid.2x2"));
        for (const Location &l : locations()) {
            if (!m_in.shownLocations.contains(l.location))
                continue;
            countedRow(SidebarRow::Kind::location, QStringLiteral("builtIn:") + l.location.rawValue(),
                       SidebarSelection::builtIn(l.location), l.label, l.symbol.isEmpty() ? m_in.systemSymbol : l.symbol,
                       l.tooltip);
            // A location being scanned shows a spinner, and its count is zeroed so a stale number
            // does not linger in the row.
            if (m_in.scanning.contains(LibraryScope::builtIn(l.location))) {
                m_rows.last().trailing = SidebarRow::Trailing::spinner;
                m_rows.last().count = 0;
            }
        }
        if (m_in.showsStarred)
            countedRow(SidebarRow::Kind::location, QStringLiteral("starred"), SidebarSelection::starred(),
                       QStringLiteral("Starred"), QStringLiteral("star"),
                       QStringLiteral("Fonts you starred. Click the star in a card's corner"));
        // Duplicates is listed only when enabled and at least one family counts as a duplicate, so
        // the row disappears once the count drops to 0.
        if (m_in.showsDuplicates && count(SidebarSelection::duplicates()) >= 1)
            countedRow(SidebarRow::Kind::location, QStringLiteral("duplicates"), SidebarSelection::duplicates(),
                       QStringLiteral("Duplicates"), QStringLiteral("doc.on.doc"),
                       QStringLiteral("Families with the same style twice, or statics alongside a variable"));
    }

    // A path absent from folderChildren has no children and so no chevron.
    bool hasChildren(const QString &path) const { return !m_in.folderChildren.value(path).isEmpty(); }

    SidebarRow::Chevron chevron(const QString &path) const
    {
        if (!hasChildren(path))
            return SidebarRow::Chevron::none;
        return m_in.expandedFolders.contains(path) ? SidebarRow::Chevron::open : SidebarRow::Chevron::closed;
    }

    void foldersGroup()
    {
        if (!header(SidebarRows::foldersGroup))
            return;
        for (const FontSource &source : m_in.sources) {
            // A missing folder is matched by its URL, so the warning follows the path rather than
            // the source id.
            const bool missing = m_in.missingFolders.contains(source.url);
            SidebarRow row;
            row.kind = SidebarRow::Kind::folder;
            row.key = QStringLiteral("source:") + source.id.toString(QUuid::WithoutBraces);
            row.tag = SidebarSelection::source(source.id);
            row.id = source.id;
            row.path = source.url;
            row.label = oneLine(folderName(source.url));
            row.symbol = missing ? QStringLiteral("questionmark.folder") : QStringLiteral("folder");
            row.tooltip = source.url;
            row.dimmed = missing;
            row.chevron = chevron(source.url);
            if (row.chevron != SidebarRow::Chevron::none)
                row.chevronTooltip = row.chevron == SidebarRow::Chevron::open ? QStringLiteral("Hide the folders inside")
                                                                              : QStringLiteral("Show the folders inside");
            // A scan takes precedence over the missing warning, and both replace the count.
            if (m_in.scanning.contains(LibraryScope::source(source.id))) {
                row.trailing = SidebarRow::Trailing::spinner;
            } else if (missing) {
                row.trailing = SidebarRow::Trailing::warning;
                row.warningTooltip = missingFolderTooltip;
            } else {
                row.trailing = SidebarRow::Trailing::count;
                row.count = count(SidebarSelection::source(source.id));
            }
            append(row);
            if (row.chevron == SidebarRow::Chevron::open)
                walk(source.url, 1, {source.url});
        }
    }

    // Subfolders depth first, each followed by its own open subfolders.
    // `above` guards against a damaged tree that leads back to itself.
    void walk(const QString &path, int depth, QSet<QString> above)
    {
        // Children follow folderChildren's order; a path listed under several parents yields
        // repeated keys, which append() suffixes.
        for (const FolderTree::Child &child : m_in.folderChildren.value(path)) {
            SidebarRow row;
            row.kind = SidebarRow::Kind::subfolder;
            row.key = QStringLiteral("subfolder:") + child.path;
            row.tag = SidebarSelection::subfolder(child.path);
            row.path = child.path;
            row.label = oneLine(child.name.isEmpty() ? folderName(child.path) : child.name);
            row.symbol = QStringLiteral("folder");
            row.tooltip = child.path;
            row.depth = depth;
            // A child already on the path from the root is drawn without a chevron, which also
            // stops the recursion below and ends any cycle.
            row.chevron = above.contains(child.path) ? SidebarRow::Chevron::none : chevron(child.path);
            row.trailing = SidebarRow::Trailing::count;
            // Subfolder counts come from the tree's own family numbers, not from familyCounts.
            row.count = child.families;
            append(row);
            if (row.chevron == SidebarRow::Chevron::open) {
                QSet<QString> deeper = above;
                deeper.insert(child.path);
                walk(child.path, depth + 1, deeper);
            }
        }
    }

    void collectionsGroup()
    {
        if (!header(SidebarRows::collectionsGroup))
            return;
        for (const SmartCollection &collection : m_in.collections) {
            countedRow(SidebarRow::Kind::collection, QStringLiteral("smart:") + collection.id.toString(QUuid::WithoutBraces),
                       SidebarSelection::smart(collection.id), collection.name, QStringLiteral("gearshape"));
            // The id is set after countedRow because countedRow does not take one.
            m_rows.last().id = collection.id;
        }
    }

    const Input &m_in;
    QList<SidebarRow> m_rows;
    QHash<QString, int> m_keys;
};

} // namespace

QList<SidebarRow> build(const Input &input)
{
    return Builder(input).build();
}

QString oneLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line) {
        const QChar::Category category = c.category();
        // Each control, line separator or paragraph separator becomes one space, so the length is
        // unchanged; a tab or newline, for example, turns into a single space.
        if (category == QChar::Other_Control || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return line;
}

QString folderName(const QString &path)
{
    QString trimmed = path;
    // Trailing slashes are dropped but a lone "/" is kept. For example, "/a/b//" becomes "/a/b"
    // and then "b", while "///" gives "/".
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    // A path without any slash is returned whole, and an empty path gives an empty name.
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

} // namespace SidebarRows
