/*
 * Shows one font family as a page: a row of chips picks one of five tabs, a combo box picks a
 * face, and only the current tab's widget exists at a time. The chosen face is an optional face
 * id, and face() resolves it against the family's faces, falling back to the representative face.
 * setFamily and setFaceID record the face before they change anything, then faceMayHaveChanged
 * passes a different face to whichever tab is shown. The styles tab is given the family and id
 * instead, and reports a pick back through onSelect.
 */
#include "mainwindow/FamilyDetailPage.h"

#include "design/DSChip.h"
#include "mainwindow/DetailTabs.h"
#include "mainwindow/FamilyCard.h"
#include "mainwindow/GlyphsTab.h"
#include "mainwindow/PlainText.h"

#include <QBoxLayout>
#include <QComboBox>

#include <algorithm>

const QList<FamilyDetailPage::Tab> &FamilyDetailPage::allTabs()
{
    // The order here is the chip order: chip() and showTab() map between a chip's position and its
    // tab by index into this list.
    static const QList<Tab> tabs{Tab::styles, Tab::waterfall, Tab::glyphs, Tab::alternates, Tab::about};
    return tabs;
}

QString FamilyDetailPage::rawValue(Tab tab)
{
    switch (tab) {
    case Tab::styles: return QStringLiteral("Styles");
    case Tab::waterfall: return QStringLiteral("Waterfall");
    case Tab::glyphs: return QStringLiteral("Glyphs");
    case Tab::alternates: return QStringLiteral("Alternates");
    case Tab::about: return QStringLiteral("About");
    }
    return QString();
}

std::optional<FamilyDetailPage::Tab> FamilyDetailPage::tabFromRawValue(const QString &text)
{
    // An exact, case-sensitive match of the chip labels: "Glyphs" gives Tab::glyphs, "glyphs"
    // gives nullopt.
    for (const Tab tab : allTabs()) {
        if (rawValue(tab) == text)
            return tab;
    }
    return std::nullopt;
}

FamilyDetailPage::FamilyDetailPage(const FontFamily &family, PreviewSettings &preview, QWidget *parent)
    : FamilyPageView(parent), m_family(family), m_preview(preview)
{
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 8, 16, 8);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const Tab tab : allTabs()) {
        auto *chip = new DSChip(rawValue(tab), this);
        connect(chip, &DSChip::clicked, this, [this, tab] { setTab(tab); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    header->addLayout(chips);
    header->addStretch(1);
    m_picker = new QComboBox(this);
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_picker->setAccessibleName(QStringLiteral("Style"));
    m_picker->setFocusPolicy(Qt::TabFocus);
    // activated fires only when the user picks an item, not when updatePicker sets the index, so
    // setting the box never calls back into setFaceID.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        setFaceID(m_picker->itemData(index).toString());
    });
    header->addWidget(m_picker);
    m_column->addLayout(header);

    // The picker must hold the faces before showTab's updatePicker looks up the current id among
    // them.
    rebuildPicker();
    showTab();
}

FamilyDetailPage::~FamilyDetailPage() = default;

QString FamilyDetailPage::title() const
{
    return m_family.name;
}

QString FamilyDetailPage::subtitle() const
{
    return FamilyCard::styleCount(int(m_family.faces.size()));
}

DSChip *FamilyDetailPage::chip(Tab tab) const
{
    // A tab not in the list gives index -1, for which QList::value returns nullptr.
    return m_chips.value(allTabs().indexOf(tab));
}

FontRecord FamilyDetailPage::face() const
{
    // An id that is no longer among the faces falls through to the representative face.
    if (m_faceID) {
        for (const FontRecord &f : m_family.faces) {
            if (f.id == *m_faceID)
                return f;
        }
    }
    return m_family.representative();
}

void FamilyDetailPage::setFamily(const FontFamily &family)
{
    // Taken before m_family is replaced, so the comparisons afterwards see the change.
    const FontRecord before = face();
    const QString oldTitle = title(), oldSubtitle = subtitle();
    // The id is kept only when the same family comes again (a refresh); another family starts at
    // its representative face.
    if (family.id != m_family.id)
        m_faceID.reset();
    m_family = family;
    rebuildPicker();
    if (auto *styles = qobject_cast<StylesTab *>(m_tabWidget))
        styles->setFamily(m_family, m_faceID);
    faceMayHaveChanged(before);
    if (title() != oldTitle || subtitle() != oldSubtitle)
        emit titleChanged();
}

void FamilyDetailPage::setTab(Tab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    showTab();
    emit tabChanged();
}

void FamilyDetailPage::setFaceID(const std::optional<QString> &id)
{
    // The same id changes nothing and emits no faceChanged.
    if (id == m_faceID)
        return;
    const FontRecord before = face();
    m_faceID = id;
    updatePicker();
    if (auto *styles = qobject_cast<StylesTab *>(m_tabWidget))
        styles->setFamily(m_family, m_faceID);
    faceMayHaveChanged(before);
}

void FamilyDetailPage::faceMayHaveChanged(const FontRecord &before)
{
    const FontRecord now = face();
    // When a new id resolves to an equal record (choosing the representative face, say), the tab
    // keeps what it loaded and nothing is emitted.
    if (now == before)
        return;
    // The styles tab is not among these: setFamily and setFaceID hand it the family and id
    // themselves.
    if (auto *waterfall = qobject_cast<WaterfallTab *>(m_tabWidget))
        waterfall->setFace(now);
    else if (auto *glyphs = qobject_cast<GlyphsTab *>(m_tabWidget))
        glyphs->setFace(now);
    else if (auto *alternates = qobject_cast<AlternatesTab *>(m_tabWidget))
        alternates->setFace(now);
    else if (auto *about = qobject_cast<AboutTab *>(m_tabWidget))
        about->setFace(now);
    emit faceChanged();
}

void FamilyDetailPage::rebuildPicker()
{
    m_picker->clear();
    for (const FontRecord &f : m_family.faces)
        m_picker->addItem(PlainText::oneLine(f.styleName), f.id);
    updatePicker();
}

void FamilyDetailPage::updatePicker()
{
    // Names can repeat: the item is found by its face id. While nothing is
    // chosen no item is marked, and the box names the face the tabs show.
    m_picker->setPlaceholderText(PlainText::oneLine(face().styleName));
    m_picker->setCurrentIndex(m_faceID ? m_picker->findData(*m_faceID) : -1);
    // Hidden for a single face, which leaves nothing to pick, and on the styles tab, whose
    // onSelect chooses the face.
    m_picker->setVisible(m_family.faces.size() > 1 && m_tab != Tab::styles);
}

void FamilyDetailPage::showTab()
{
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setOn(allTabs().at(i) == m_tab);
    updatePicker();

    // The tab left goes with whatever it was loading.
    delete m_tabWidget;
    m_tabWidget = nullptr;
    // Resolved once, and given to whichever tab is made.
    const FontRecord shown = face();
    switch (m_tab) {
    case Tab::styles: {
        auto *styles = new StylesTab(m_preview, this);
        // A pick in the tab goes through setFaceID, so the picker follows it.
        styles->onSelect = [this](const QString &id) { setFaceID(id); };
        styles->setFamily(m_family, m_faceID);
        m_tabWidget = styles;
        break;
    }
    case Tab::waterfall: {
        auto *waterfall = new WaterfallTab(m_preview, this);
        waterfall->setFace(shown);
        m_tabWidget = waterfall;
        break;
    }
    case Tab::glyphs: {
        auto *glyphs = new GlyphsTab(this);
        glyphs->setFace(shown);
        m_tabWidget = glyphs;
        break;
    }
    case Tab::alternates: {
        auto *alternates = new AlternatesTab(this);
        alternates->setFace(shown);
        m_tabWidget = alternates;
        break;
    }
    case Tab::about: {
        auto *about = new AboutTab(this);
        about->setFace(shown);
        m_tabWidget = about;
        break;
    }
    }
    // A stretch of 1 gives the tab all the height below the header.
    m_column->addWidget(m_tabWidget, 1);
}
