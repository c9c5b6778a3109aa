/*
 * Builds the Filters tab as a column of collapsible sections, each a FilterSectionHeader above its
 * content: the Types chips first, then five FacetRows lists. Each library or view-option signal
 * triggers one refresh method, which rebuilds only its own section from the current lists and
 * lights the row or chip that matches the active filter. A row activation goes through activate(),
 * which toggles the matching library filter. The open titles live in m_expanded; setExpanded()
 * applies them to the headers and contents, and toggle() also writes them to the user defaults.
 */
#include "sidebar/FiltersTab.h"

#include "design/ChipFlow.h"
#include "design/Colors.h"
#include "design/DSChip.h"
#include "design/Symbols.h"
#include "design/TextStyles.h"
#include "library/Library.h"
#include "platform/UserDefaults.h"
#include "sidebar/FacetRows.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

const QString FiltersTab::typesTitle = QStringLiteral("Types");
const QString FiltersTab::stylesTitle = QStringLiteral("Styles");
const QString FiltersTab::substylesTitle = QStringLiteral("Substyles");
const QString FiltersTab::languagesTitle = QStringLiteral("Languages");
const QString FiltersTab::authorsTitle = QStringLiteral("Authors");
const QString FiltersTab::licensesTitle = QStringLiteral("Licenses");
const QString FiltersTab::expandedKey = QStringLiteral("panelExpandedSections");

namespace {

// Point size of the chevron symbol; chevronSide() turns it into a rounded pixel side that both
// sizeHint() and paintEvent() use, so the space measured and the space painted agree.
constexpr qreal ChevronFontSize = 9;
constexpr int HeaderSpacing = 4;

int chevronSide()
{
    return int(std::round(DS::Symbols::pixelSize(ChevronFontSize)));
}

// The key of a kind, used as its KeyedChips key and, after a "kind-" prefix, as its chip's object
// name. Format kinds carry their name, so each format gets its own chip: a format named X gives
// "format:X".
QString kindKey(const ViewOptions::Kind &kind)
{
    switch (kind.kase()) {
    case ViewOptions::Kind::Case::all: return QStringLiteral("all");
    case ViewOptions::Kind::Case::variable: return QStringLiteral("variable");
    case ViewOptions::Kind::Case::staticFaces: return QStringLiteral("static");
    case ViewOptions::Kind::Case::format: return QStringLiteral("format:") + kind.formatName();
    }
    return {};
}

// A row's key for the value a filter holds.
template <typename T>
std::optional<QString> rawKey(const std::optional<T> &filter)
{
    // Turns a typed filter into the row key to light, or none when no filter is set.
    return filter ? std::optional<QString>(filter->rawValue()) : std::nullopt;
}

// The filter after a click on `key`: cleared when it held the key, else the key.
template <typename T>
std::optional<T> toggled(const std::optional<T> &current, const T &value)
{
    // For example, with the style filter at X, a click on X clears it and a click on Y sets Y.
    if (current && *current == value)
        return std::nullopt;
    return value;
}

} // namespace

// ---- Section header

FilterSectionHeader::FilterSectionHeader(const QString &title, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(title);
    setFont(DS::Text::sectionTitle());
    // Focus comes by Tab only, so a mouse click does not move focus; paintEvent() marks keyboard
    // focus with an underline.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FilterSectionHeader::setOpen(bool open)
{
    // Skips the repaint when nothing changes, since setExpanded() calls this for every section
    // each time.
    if (m_open == open)
        return;
    m_open = open;
    update();
}

QSize FilterSectionHeader::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Width is the upper-cased title, the spacing and the chevron's square; height is the taller
    // of one text line and the chevron.
    return QSize(metrics.horizontalAdvance(text().toUpper()) + HeaderSpacing + chevronSide(),
                 std::max(metrics.height(), chevronSide()));
}

void FilterSectionHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const DS::Colors colors = DS::Colors::of(this);
    const int side = chevronSide();
    painter.setFont(font());
    painter.setPen(colors.secondary);
    // The title keeps the width left of the chevron and its spacing, and is elided at the right
    // when the header is narrower than its hint.
    const QRect textRect = rect().adjusted(0, 0, -(side + HeaderSpacing), 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));

    // The chevron points right while closed.
    const QPointF centre(width() - side / 2.0, height() / 2.0);
    // The symbol is drawn around the centre so that rotating by -90 degrees turns it from down to
    // right; save() and restore() keep that transform away from the focus line drawn after it.
    painter.save();
    painter.translate(centre);
    if (!m_open)
        painter.rotate(-90);
    const QRectF chevron(-side / 2.0, -side / 2.0, side, side);
    DS::Symbols::paint(painter, chevron, QStringLiteral("chevron.down"), colors.tertiary);
    painter.restore();
    if (hasFocus())
        painter.fillRect(QRectF(0, height() - 1, width(), 1), colors.accentAt(0.6));
}

// ---- Tab

FiltersTab::FiltersTab(ViewOptions &options, Library &library, const QSet<QString> &expanded, QWidget *parent)
    : QWidget(parent)
    , m_options(options)
    , m_library(library)
    , m_kindChips(nullptr)
{
    setObjectName(QStringLiteral("filtersTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);

    m_kindBox = new QWidget(this);
    m_kindBox->setObjectName(QStringLiteral("kindChips"));
    m_kindFlow = new ChipFlow(8, m_kindBox);
    // New chips are parented to m_kindBox, the same widget whose flow arranges them.
    m_kindChips = KeyedChips(m_kindBox);
    // Types passes no FacetRows, so its Section.rows stays null; showRows() is only called with
    // the five facet titles.
    addSection(typesTitle, m_kindBox, nullptr);
    for (const QString &title : {stylesTitle, substylesTitle, languagesTitle, authorsTitle, licensesTitle}) {
        auto *rows = new FacetRows(this);
        rows->setObjectName(title.toLower() + QStringLiteral("Rows"));
        // The captured title routes each list's activation to activate(), which tells the sections
        // apart by title.
        connect(rows, &FacetRows::activated, this, [this, title](const QString &key) { activate(title, key); });
        addSection(title, rows, rows);
    }

    // Kinds depend on the options (grouping and the current kind) and on the library's formats, so
    // three signals share refreshKinds().
    connect(&options, &ViewOptions::kindChanged, this, &FiltersTab::refreshKinds);
    connect(&options, &ViewOptions::groupsStaticFormatsChanged, this, &FiltersTab::refreshKinds);
    connect(&library, &Library::formatsChanged, this, &FiltersTab::refreshKinds);
    connect(&library, &Library::stylesChanged, this, &FiltersTab::refreshStyles);
    connect(&library, &Library::filterStyleChanged, this, &FiltersTab::refreshStyles);
    connect(&library, &Library::substylesChanged, this, &FiltersTab::refreshSubstyles);
    connect(&library, &Library::filterSubstyleChanged, this, &FiltersTab::refreshSubstyles);
    connect(&library, &Library::availableScriptsChanged, this, &FiltersTab::refreshLanguages);
    connect(&library, &Library::filterScriptChanged, this, &FiltersTab::refreshLanguages);
    connect(&options, &ViewOptions::hiddenScriptsChanged, this, &FiltersTab::refreshLanguages);
    connect(&library, &Library::designersChanged, this, &FiltersTab::refreshAuthors);
    connect(&library, &Library::filterDesignerChanged, this, &FiltersTab::refreshAuthors);
    connect(&library, &Library::licensesChanged, this, &FiltersTab::refreshLicenses);
    connect(&library, &Library::filterLicenseChanged, this, &FiltersTab::refreshLicenses);

    // Fills every section once; the connected signals only report changes made after this point.
    refreshKinds();
    refreshStyles();
    refreshSubstyles();
    refreshLanguages();
    refreshAuthors();
    refreshLicenses();
    setExpanded(expanded);
}

// Wraps the content in a box under its header and records the parts in m_sections by title.
// showRows() hides the whole box, while setExpanded() hides only the content, so a closed section
// still shows its header.
void FiltersTab::addSection(const QString &title, QWidget *content, FacetRows *rows)
{
    Section section;
    section.box = new QWidget(this);
    section.box->setObjectName(title.toLower() + QStringLiteral("Section"));
    auto *layout = new QVBoxLayout(section.box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    section.header = new FilterSectionHeader(title, section.box);
    section.header->setObjectName(title.toLower() + QStringLiteral("Header"));
    connect(section.header, &QAbstractButton::clicked, this, [this, title] { toggle(title); });
    layout->addWidget(section.header);
    content->setParent(section.box);
    layout->addWidget(content);
    section.content = content;
    section.rows = rows;
    m_sections.insert(title, section);
    // Boxes stack in call order, so Types comes first.
    this->layout()->addWidget(section.box);
}

QSet<QString> FiltersTab::storedExpanded()
{
    // A stored list, even an empty one, wins over the defaults; only an absent value falls back to
    // them.
    if (const auto stored = UserDefaults::standard().stringListValue(expandedKey))
        return QSet<QString>(stored->begin(), stored->end());
    return {typesTitle, stylesTitle, substylesTitle};
}

void FiltersTab::setExpanded(const QSet<QString> &expanded)
{
    // Titles that name no section are kept too, so toggle() writes them back unchanged.
    m_expanded = expanded;
    for (auto it = m_sections.cbegin(); it != m_sections.cend(); ++it) {
        const bool open = m_expanded.contains(it.key());
        it->header->setOpen(open);
        it->content->setVisible(open);
    }
}

void FiltersTab::toggle(const QString &title)
{
    QSet<QString> expanded = m_expanded;
    // QSet::remove() reports whether the title was there: present means close it, absent means
    // open it.
    if (!expanded.remove(title))
        expanded.insert(title);
    setExpanded(expanded);
    // Set order is unspecified, so the list is sorted before storing: {Styles, Authors} is stored
    // as [Authors, Styles].
    QStringList sorted(expanded.begin(), expanded.end());
    std::sort(sorted.begin(), sorted.end()); // code-point order
    UserDefaults::standard().setStringList(expandedKey, sorted);
}

// ---- Types

QList<ViewOptions::Kind> FiltersTab::kinds() const
{
    using Kind = ViewOptions::Kind;
    // When grouped, the static formats share one Static chip; otherwise every format in the
    // library's list gets its own chip after All and Variable, in the library's order.
    if (m_options.groupsStaticFormats())
        return {Kind::all(), Kind::variable(), Kind::staticFaces()};
    QList<Kind> kinds{Kind::all(), Kind::variable()};
    for (const Facets::FormatCount &format : m_library.formats())
        kinds.append(Kind::format(format.format));
    return kinds;
}

QString FiltersTab::kindLabel(const ViewOptions::Kind &kind)
{
    switch (kind.kase()) {
    case ViewOptions::Kind::Case::all: return tr("All");
    case ViewOptions::Kind::Case::variable: return tr("Variable");
    case ViewOptions::Kind::Case::staticFaces: return tr("Static");
    // Format names are shown as they are, untranslated.
    case ViewOptions::Kind::Case::format: return kind.formatName();
    }
    return {};
}

DSChip *FiltersTab::kindChip(const ViewOptions::Kind &kind) const
{
    return m_kindChips.chip(kindKey(kind));
}

void FiltersTab::refreshKinds()
{
    // Labels are elided to 150 pixels, so a long format name cannot widen the flow.
    const QList<ViewOptions::Kind> kinds = this->kinds();
    QList<KeyedChips::Entry> entries;
    for (const ViewOptions::Kind &kind : kinds)
        entries.append({kindKey(kind), elidedChipLabel(kindLabel(kind), 150)});
    // The creation callback gets only a key; byKey maps it back to the full kind.
    QHash<QString, ViewOptions::Kind> byKey;
    for (const ViewOptions::Kind &kind : kinds)
        byKey.insert(kindKey(kind), kind);
    // The callback runs only for chips that are new in this sync, so each chip gets exactly one
    // click connection. A kept chip keeps the kind it was made with, which still matches because
    // the key is derived from the kind.
    const QList<DSChip *> chips = m_kindChips.sync(entries, [this, byKey](DSChip *chip, const QString &key) {
        chip->setObjectName(QStringLiteral("kind-") + key);
        const ViewOptions::Kind kind = byKey.value(key);
        // A tap sets the kind, also the one set now: "All" is the way back.
        connect(chip, &DSChip::clicked, this, [this, kind] { m_options.setKind(kind); });
    });
    // Lights only the chip whose name matches the current kind's key; when the current kind has no
    // chip, none is lit.
    for (DSChip *chip : chips)
        chip->setOn(chip->objectName() == QStringLiteral("kind-") + kindKey(m_options.kind()));
    // Leaves the flow alone when the chip order has not changed.
    arrangeFlow(m_kindFlow, QList<QWidget *>(chips.begin(), chips.end()));
}

// ---- Facets

void FiltersTab::showRows(const QString &title, const QList<FacetRows::Row> &rows, const std::optional<QString> &lit)
{
    // value() on an unknown title gives a Section of null pointers, so the title must be a facet
    // section's.
    const Section &section = m_sections.value(title);
    section.rows->setRows(rows);
    section.rows->setLitKey(lit);
    // An empty list hides the whole box, header included, whatever its open state.
    section.box->setVisible(!rows.isEmpty());
}

void FiltersTab::refreshStyles()
{
    QList<FacetRows::Row> rows;
    for (const Facets::StyleCount &entry : m_library.styles())
        rows.append({entry.style.rawValue(), entry.style.rawValue(), entry.families, std::nullopt});
    showRows(stylesTitle, rows, rawKey(m_library.filterStyle()));
}

void FiltersTab::refreshSubstyles()
{
    QList<FacetRows::Row> rows;
    for (const Facets::SubstyleCount &entry : m_library.substyles())
        rows.append({entry.tag, entry.tag, entry.families, std::nullopt});
    // Substyle and designer filters are already strings, so they serve as the lit key directly.
    showRows(substylesTitle, rows, m_library.filterSubstyle());
}

QList<Facets::ScriptCount> FiltersTab::visibleScripts() const
{
    // Hidden scripts are matched by raw value; a hidden script that is the active filter then has
    // no row to light.
    const QSet<QString> hidden = m_options.hiddenScripts();
    QList<Facets::ScriptCount> scripts;
    for (const Facets::ScriptCount &entry : m_library.availableScripts()) {
        if (!hidden.contains(entry.script.rawValue()))
            scripts.append(entry);
    }
    return scripts;
}

void FiltersTab::refreshLanguages()
{
    QList<FacetRows::Row> rows;
    for (const Facets::ScriptCount &entry : visibleScripts())
        rows.append({entry.script.rawValue(), entry.script.label(), entry.families, entry.script});
    showRows(languagesTitle, rows, rawKey(m_library.filterScript()));
}

void FiltersTab::refreshAuthors()
{
    QList<FacetRows::Row> rows;
    rows.reserve(m_library.designers().size());
    for (const Facets::DesignerCount &entry : m_library.designers())
        rows.append({entry.name, entry.name, entry.families, std::nullopt});
    showRows(authorsTitle, rows, m_library.filterDesigner());
}

void FiltersTab::refreshLicenses()
{
    QList<FacetRows::Row> rows;
    for (const Facets::LicenseCount &entry : m_library.licenses())
        rows.append({entry.license.rawValue(), entry.license.label(), entry.families, std::nullopt});
    showRows(licensesTitle, rows, rawKey(m_library.filterLicense()));
}

void FiltersTab::activate(const QString &title, const QString &key)
{
    // Keys come from the rows the refresh methods built; facets with typed values parse the key
    // back with fromRawValue() and ignore a key that does not parse.
    if (title == stylesTitle) {
        if (const auto style = StyleClass::fromRawValue(key))
            m_library.setFilterStyle(toggled(m_library.filterStyle(), *style));
    } else if (title == substylesTitle) {
        // String facets toggle on exact text equality.
        m_library.setFilterSubstyle(toggled(m_library.filterSubstyle(), key));
    } else if (title == languagesTitle) {
        if (const auto script = Script::fromRawValue(key))
            m_library.setFilterScript(toggled(m_library.filterScript(), *script));
    } else if (title == authorsTitle) {
        m_library.setFilterDesigner(toggled(m_library.filterDesigner(), key));
    } else if (title == licensesTitle) {
        if (const auto license = License::fromRawValue(key))
            m_library.setFilterLicense(toggled(m_library.filterLicense(), *license));
    }
}
