// SmartCollectionEditor: the sheet in which a smart collection is written:
// its name, whether a family must match all or any of its rules, and the
// rules themselves (RuleRow), added with "Add Rule" and removed with each
// row's minus button (never the last one).
//
// It edits a copy: "Save" (also Return) hands the copy, exactly as edited,
// to `save` and closes; "Cancel" (also Escape) drops it. Save is disabled,
// and Return with it, while the name is empty once spaces and tabs are
// trimmed from its ends. The editor touches neither the library nor a file.
//
// The rules area grows with its rules up to a cap, then scrolls inside the
// sheet, so the buttons stay on screen; an added rule is scrolled into
// view. The wheel over a rule's pickers scrolls the area, unless the picker
// has the keyboard focus. Main thread only.
#pragma once

#include "library/SmartCollection.h"

#include <QDialog>
#include <QList>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class RuleRow;

class SmartCollectionEditor : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Width = 620;

    SmartCollectionEditor(const SmartCollection &collection, std::function<void(const SmartCollection &)> save,
                          QWidget *parent = nullptr);

    // The edited copy.
    const SmartCollection &collection() const { return m_collection; }

    QLineEdit *nameField() const { return m_name; }
    QComboBox *matchPicker() const { return m_match; }
    QPushButton *addRuleButton() const { return m_addRule; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    const QList<RuleRow *> &ruleRows() const { return m_rows; }

    // A rule as "Add Rule" makes it.
    static SmartCollection::Rule newRule();

private:
    void addRow(int index);
    void rebuildRows();
    void addRule();
    void removeRule(const QUuid &id);
    void updateRemovable();
    void updateSave();
    void fitRules();
    void saveAndClose();

    SmartCollection m_collection;
    std::function<void(const SmartCollection &)> m_onSave;
    QLineEdit *m_name = nullptr;
    QComboBox *m_match = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rulesBox = nullptr;
    QVBoxLayout *m_rulesLayout = nullptr;
    QPushButton *m_addRule = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    QList<RuleRow *> m_rows;
};
