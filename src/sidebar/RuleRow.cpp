/*
 * Builds one editable row for a SmartCollection::Rule. It holds pickers for field, comparison,
 * script flag, script and variable flag, plus a text field, a label and a remove button, all in
 * one layout, with only the current field's controls shown. The row keeps its own copy of the
 * rule. Each control's handler writes its part into m_rule and calls edited, which emits
 * ruleChanged with the whole copy. Initial values are chosen before any connection is made, so
 * building a row emits nothing. Every field change runs showControlsForField to swap the visible
 * controls.
 */
#include "sidebar/RuleRow.h"

#include "design/Symbols.h"
#include "design/TextStyles.h"
#include "design/WheelGuard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using Rule = SmartCollection::Rule;

namespace {

// A width of 0 leaves the width to the layout; the script picker uses this and stretches.
QComboBox *picker(const QString &accessibleName, int width, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setAccessibleName(accessibleName);
    // The rows scroll in the editor: a turn of the wheel over a picker
    // scrolls them, unless the picker was chosen to be changed.
    WheelGuard::install(box);
    if (width > 0)
        box->setFixedWidth(width);
    return box;
}

// Selects the item whose data is `value` without emitting a change.
void choose(QComboBox *box, const QVariant &value)
{
    // The blocker stops currentIndexChanged from firing. A value not in the box makes findData
    // return -1, which clears the selection.
    const QSignalBlocker block(box);
    box->setCurrentIndex(box->findData(value));
}

} // namespace

QString RuleRow::fieldTitle(Rule::Field field)
{
    // A value outside the listed cases gets an empty title.
    switch (field.value()) {
    case Rule::Field::familyName: return QStringLiteral("Family name");
    case Rule::Field::styleName: return QStringLiteral("Style name");
    case Rule::Field::postScriptName: return QStringLiteral("PostScript name");
    case Rule::Field::format: return QStringLiteral("Format");
    case Rule::Field::script: return QStringLiteral("Script");
    case Rule::Field::variable: return QStringLiteral("Variable");
    }
    return QString();
}

QString RuleRow::comparisonTitle(Rule::Comparison comparison)
{
    switch (comparison.value()) {
    case Rule::Comparison::contains: return QStringLiteral("contains");
    case Rule::Comparison::doesNotContain: return QStringLiteral("does not contain");
    case Rule::Comparison::beginsWith: return QStringLiteral("begins with");
    case Rule::Comparison::endsWith: return QStringLiteral("ends with");
    case Rule::Comparison::is: return QStringLiteral("is");
    }
    return QString();
}

RuleRow::RuleRow(const Rule &rule, bool canRemove, QWidget *parent) : QWidget(parent), m_rule(rule)
{
    setObjectName(QStringLiteral("ruleRow"));
    m_field = picker(QStringLiteral("Field"), FieldWidth, this);
    for (const Rule::Field field : Rule::Field::allCases())
        m_field->addItem(fieldTitle(field), int(field.value()));
    m_comparison = picker(QStringLiteral("Comparison"), ChoiceWidth, this);
    for (const Rule::Comparison comparison : Rule::Comparison::allCases())
        m_comparison->addItem(comparisonTitle(comparison), int(comparison.value()));
    m_text = new QLineEdit(this);
    m_text->setPlaceholderText(QStringLiteral("value"));
    m_text->setFont(DS::Text::body());
    m_text->setText(rule.text);
    m_scriptFlag = picker(QStringLiteral("Is"), ChoiceWidth, this);
    m_scriptFlag->addItem(QStringLiteral("supports"), true);
    m_scriptFlag->addItem(QStringLiteral("does not support"), false);
    m_script = picker(QStringLiteral("Script"), 0, this);
    for (const Script script : Script::allCases())
        m_script->addItem(script.label(), script.rawValue());
    m_variableFlag = picker(QStringLiteral("Is"), ChoiceWidth, this);
    m_variableFlag->addItem(QStringLiteral("is"), true);
    m_variableFlag->addItem(QStringLiteral("is not"), false);
    m_variableText = new QLabel(QStringLiteral("a variable font"), this);
    m_variableText->setFont(DS::Text::body());
    m_remove = new QPushButton(this);
    m_remove->setObjectName(QStringLiteral("removeRuleButton"));
    m_remove->setIcon(DS::Symbols::icon(QStringLiteral("minus.circle")));
    m_remove->setFlat(true);
    m_remove->setAccessibleName(QStringLiteral("Remove Rule"));
    m_remove->setToolTip(QStringLiteral("Remove Rule"));
    // Return saves the collection, even with this button focused.
    m_remove->setAutoDefault(false);
    // The button stays in the layout either way; only its enabled state follows canRemove.
    m_remove->setEnabled(canRemove);

    // Pickers are set to the rule's values. Both flag pickers get the same flag, because the rule
    // has one flag for the script and variable cases.
    choose(m_field, int(rule.field.value()));
    choose(m_comparison, int(rule.comparison.value()));
    choose(m_scriptFlag, rule.flag);
    choose(m_script, rule.script.rawValue());
    choose(m_variableFlag, rule.flag);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_field);
    row->addWidget(m_comparison);
    // The text field, script picker and variable label each stretch by 1; only one of them is
    // visible at a time, so that one takes the spare width.
    row->addWidget(m_text, 1);
    row->addWidget(m_scriptFlag);
    row->addWidget(m_script, 1);
    row->addWidget(m_variableFlag);
    row->addWidget(m_variableText, 1);
    row->addWidget(m_remove);
    // Hides the controls of the other fields before the row is first shown.
    showControlsForField();

    connect(m_field, &QComboBox::currentIndexChanged, this, [this] {
        // The field is stored before showControlsForField runs, because that method reads
        // m_rule.field, not the picker.
        m_rule.field = Rule::Field::Value(m_field->currentData().toInt());
        showControlsForField();
        edited();
    });
    connect(m_comparison, &QComboBox::currentIndexChanged, this, [this] {
        m_rule.comparison = Rule::Comparison::Value(m_comparison->currentData().toInt());
        edited();
    });
    connect(m_text, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_rule.text = text;
        edited();
    });
    // The two "Is" pickers show the one flag.
    connect(m_scriptFlag, &QComboBox::currentIndexChanged, this, [this] {
        m_rule.flag = m_scriptFlag->currentData().toBool();
        // choose blocks signals, so syncing the twin picker does not run its handler and emit a
        // second ruleChanged.
        choose(m_variableFlag, m_rule.flag);
        edited();
    });
    connect(m_variableFlag, &QComboBox::currentIndexChanged, this, [this] {
        m_rule.flag = m_variableFlag->currentData().toBool();
        choose(m_scriptFlag, m_rule.flag);
        edited();
    });
    connect(m_script, &QComboBox::currentIndexChanged, this, [this] {
        // A raw value that maps to no script keeps the previous script, but ruleChanged is still
        // emitted.
        if (const std::optional<Script> script = Script::fromRawValue(m_script->currentData().toString()))
            m_rule.script = *script;
        edited();
    });
    connect(m_remove, &QPushButton::clicked, this, &RuleRow::removeRequested);
}

void RuleRow::setCanRemove(bool canRemove)
{
    // Lets the editor change removability later, for instance when the rule count changes, without
    // rebuilding the row.
    m_remove->setEnabled(canRemove);
}

void RuleRow::showControlsForField()
{
    // The comparison and text show for text fields, the flag and script pair for the script field,
    // and the flag and label for the variable field; every other control is hidden.
    const bool text = m_rule.field.isText();
    const bool script = m_rule.field == Rule::Field::script;
    const bool variable = m_rule.field == Rule::Field::variable;
    m_comparison->setVisible(text);
    m_text->setVisible(text);
    m_scriptFlag->setVisible(script);
    m_script->setVisible(script);
    m_variableFlag->setVisible(variable);
    m_variableText->setVisible(variable);
}

void RuleRow::edited()
{
    // Emits a reference to the row's own rule, so receivers see every value, including those of
    // fields that are not shown.
    emit ruleChanged(m_rule);
}
