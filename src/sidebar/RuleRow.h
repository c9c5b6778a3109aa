// RuleRow: one rule of the smart-collection editor: the field picker, then
// what that field uses (a comparison and a text for the four text fields;
// "supports"/"does not support" and a script for the script field;
// "is"/"is not" and "a variable font" for variability), and a minus button.
//
// The row keeps all six values of its rule whatever the field: switching the
// field only swaps the controls shown, so switching back finds them as they
// were. Every edit emits ruleChanged() with the whole rule. The minus button
// is always there, disabled while the row may not be removed.
// Main thread only.
#pragma once

#include "library/SmartCollection.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class RuleRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int FieldWidth = 160;
    static constexpr int ChoiceWidth = 150;

    explicit RuleRow(const SmartCollection::Rule &rule, bool canRemove, QWidget *parent = nullptr);

    const SmartCollection::Rule &rule() const { return m_rule; }
    void setCanRemove(bool canRemove);

    static QString fieldTitle(SmartCollection::Rule::Field field);
    static QString comparisonTitle(SmartCollection::Rule::Comparison comparison);

    QComboBox *fieldPicker() const { return m_field; }
    QComboBox *comparisonPicker() const { return m_comparison; }
    QLineEdit *textField() const { return m_text; }
    QComboBox *scriptFlagPicker() const { return m_scriptFlag; }
    QComboBox *scriptPicker() const { return m_script; }
    QComboBox *variableFlagPicker() const { return m_variableFlag; }
    QPushButton *removeButton() const { return m_remove; }

signals:
    void ruleChanged(const SmartCollection::Rule &rule);
    void removeRequested();

private:
    void showControlsForField();
    void edited();

    SmartCollection::Rule m_rule;
    QComboBox *m_field = nullptr;
    QComboBox *m_comparison = nullptr;
    QLineEdit *m_text = nullptr;
    QComboBox *m_scriptFlag = nullptr;
    QComboBox *m_script = nullptr;
    QComboBox *m_variableFlag = nullptr;
    QLabel *m_variableText = nullptr;
    QPushButton *m_remove = nullptr;
};
