/*
 * Edits a smart collection in a dialog that works only on its own copy. The name field and the
 * match picker write straight into that copy. Each rule is a RuleRow kept in m_rows at the same
 * position as its rule in the copy's list. Add Rule appends rows one at a time, and a removal
 * rebuilds them all. After each change in the number of rows, fitRules resizes the scroll area and
 * the dialog. Save passes the copy to the callback and accepts; Cancel only rejects.
 */
#include "sidebar/SmartCollectionEditor.h"

#include "design/Symbols.h"
#include "design/TextStyles.h"
#include "sidebar/RuleRow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int Margin = 20;
constexpr int RowSpacing = 8;
// Above this the rules scroll; the whole sheet stays well inside a small screen.
constexpr int MaxRulesHeight = 360;

// A flat horizontal rule drawn in the palette's Mid colour.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QLabel *bodyLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(DS::Text::body());
    return label;
}

} // namespace

// The rule starts as family name contains empty text, and its script and flag are given values as
// well.
SmartCollection::Rule SmartCollectionEditor::newRule()
{
    SmartCollection::Rule rule;
    rule.field = SmartCollection::Rule::Field::familyName;
    rule.comparison = SmartCollection::Rule::Comparison::contains;
    rule.text.clear();
    rule.script = Script::cyrillic;
    rule.flag = true;
    return rule;
}

SmartCollectionEditor::SmartCollectionEditor(const SmartCollection &collection,
                                             std::function<void(const SmartCollection &)> save, QWidget *parent)
    : QDialog(parent), m_collection(collection), m_onSave(std::move(save))
{
    setObjectName(QStringLiteral("smartCollectionEditor"));
    setWindowTitle(QStringLiteral("Smart Collection"));
    setFixedWidth(Width);

    auto *title = new QLabel(QStringLiteral("Smart Collection"), this);
    title->setFont(DS::Text::semibold(DS::Text::title3()));

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setFont(DS::Text::body());
    m_name->setPlaceholderText(QStringLiteral("Cyrillic Grotesks"));
    m_name->setText(m_collection.name);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(10);
    nameRow->addWidget(bodyLabel(QStringLiteral("Name"), this));
    nameRow->addWidget(m_name, 1);

    m_match = new QComboBox(this);
    m_match->setObjectName(QStringLiteral("matchPicker"));
    m_match->setAccessibleName(QStringLiteral("Match"));
    m_match->setFixedWidth(90);
    // The item data is what the handler below reads back into matchesAll: index 0 is all (true)
    // and index 1 is any (false).
    m_match->addItem(QStringLiteral("all"), true);
    m_match->addItem(QStringLiteral("any"), false);
    m_match->setCurrentIndex(m_collection.matchesAll ? 0 : 1);
    auto *matchRow = new QHBoxLayout;
    matchRow->setSpacing(6);
    matchRow->addWidget(bodyLabel(QStringLiteral("Match"), this));
    matchRow->addWidget(m_match);
    matchRow->addWidget(bodyLabel(QStringLiteral("of the following rules"), this));
    matchRow->addStretch(1);

    // Made without a parent, because setWidget hands it to the scroll area, which then owns it.
    m_rulesBox = new QWidget;
    m_rulesLayout = new QVBoxLayout(m_rulesBox);
    m_rulesLayout->setContentsMargins(0, 0, 0, 0);
    m_rulesLayout->setSpacing(RowSpacing);
    // The trailing stretch keeps the rows packed at the top. addRow inserts each row just before
    // it.
    m_rulesLayout->addStretch(1);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("rulesArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_rulesBox);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rulesBox->setAutoFillBackground(false);

    m_addRule = new QPushButton(DS::Symbols::icon(QStringLiteral("plus")), QStringLiteral("Add Rule"), this);
    m_addRule->setObjectName(QStringLiteral("addRuleButton"));
    m_addRule->setFont(DS::Text::body());
    m_addRule->setAutoDefault(false);
    auto *addRow = new QHBoxLayout;
    addRow->addWidget(m_addRule);
    addRow->addStretch(1);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setAutoDefault(false);
    m_save->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Margin, Margin, Margin, Margin);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addLayout(nameRow);
    layout->addLayout(matchRow);
    layout->addWidget(divider(this));
    layout->addWidget(m_scroll, 1);
    layout->addLayout(addRow);
    layout->addWidget(divider(this));
    layout->addLayout(buttons);

    rebuildRows();
    updateSave();

    // Connected only after the widgets were filled from the copy, so those first setText and
    // setCurrentIndex calls reach no handler.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &name) {
        m_collection.name = name;
        updateSave();
    });
    connect(m_match, &QComboBox::currentIndexChanged, this,
            [this] { m_collection.matchesAll = m_match->currentData().toBool(); });
    connect(m_addRule, &QPushButton::clicked, this, &SmartCollectionEditor::addRule);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &SmartCollectionEditor::saveAndClose);
}

void SmartCollectionEditor::addRow(int index)
{
    // The row's remove button is allowed only while there is more than one rule.
    auto *row = new RuleRow(m_collection.rules.at(index), m_collection.rules.size() > 1, m_rulesBox);
    m_rulesLayout->insertWidget(m_rulesLayout->count() - 1, row);
    // A widget added to a shown box shows itself only a turn later, and
    // until then counts for nothing in the box's size: show it now, so the
    // area is measured with it.
    row->show();
    m_rows.append(row);
    // Rows are found by position: a damaged collection may repeat an id.
    connect(row, &RuleRow::ruleChanged, this, [this, row](const SmartCollection::Rule &rule) {
        // The row's current position is looked up at each change. The bounds check skips a row
        // whose index no longer has a rule.
        const qsizetype at = m_rows.indexOf(row);
        if (at >= 0 && at < m_collection.rules.size())
            m_collection.rules[at] = rule;
    });
    // Removal goes by the rule id taken when the row was made, while edits go by position.
    const QUuid id = m_collection.rules.at(index).id;
    connect(row, &RuleRow::removeRequested, this, [this, id] { removeRule(id); });
}

void SmartCollectionEditor::rebuildRows()
{
    // Deleting a widget also takes it out of the layout, which leaves only the stretch.
    for (RuleRow *row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    for (int i = 0; i < m_collection.rules.size(); ++i)
        addRow(i);
    fitRules();
}

void SmartCollectionEditor::addRule()
{
    m_collection.rules.append(newRule());
    addRow(int(m_collection.rules.size()) - 1);
    // A row made while there was a single rule could not be removed. With two or more rules, every
    // row is set to allow it.
    updateRemovable();
    // The area is resized first, so ensureWidgetVisible scrolls within the new range.
    fitRules();
    m_scroll->ensureWidgetVisible(m_rows.last());
}

void SmartCollectionEditor::removeRule(const QUuid &id)
{
    if (m_collection.rules.size() <= 1)
        return;
    // For example, rules with ids a, b, a and a removal of a leave just b.
    m_collection.rules.removeIf([&id](const SmartCollection::Rule &rule) { return rule.id == id; });
    // Every copy of a repeated id went; rows follow the rules again.
    rebuildRows();
}

void SmartCollectionEditor::updateRemovable()
{
    for (RuleRow *row : std::as_const(m_rows))
        row->setCanRemove(m_collection.rules.size() > 1);
}

void SmartCollectionEditor::updateSave()
{
    // Only spaces and tabs are trimmed, so a name made only of those disables Save, while " A "
    // enables it.
    m_save->setEnabled(!SmartCollection::trimmedOfSpacesAndTabs(m_collection.name).isEmpty());
}

void SmartCollectionEditor::fitRules()
{
    // Applies the row changes now, so the box's size hint counts the rows just added or removed.
    m_rulesLayout->activate();
    const int content = m_rulesBox->sizeHint().height();
    // Content of 500 pixels gives a 360-pixel area that scrolls, and content of 200 gives an area
    // of exactly 200. adjustSize then fits the dialog around it.
    m_scroll->setFixedHeight(qMin(content, MaxRulesHeight));
    adjustSize();
    // The area sizes its box and its scroll range when the box's posted
    // layout request arrives; have that now, so a row can be scrolled to
    // where it will be drawn.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &request);
}

void SmartCollectionEditor::saveAndClose()
{
    // Nothing is saved while the name is blank.
    if (!m_save->isEnabled())
        return;
    // An empty callback still closes the dialog as accepted.
    if (m_onSave)
        m_onSave(m_collection);
    accept();
}
