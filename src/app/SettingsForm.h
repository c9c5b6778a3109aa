// A page of the Preferences window: titled sections stacked in a vertical
// scroll area, each a header, a rounded group of rows (dividers between
// them) and an optional footer in the status font and the secondary tone.
// The page holds no state; the controls put into its rows are bound by the
// caller. Main thread only.
#pragma once

#include <QScrollArea>

class QCheckBox;
class QVBoxLayout;
class ToneLabel;

class SettingsForm : public QScrollArea
{
    Q_OBJECT

public:
    class Section;

    explicit SettingsForm(QWidget *parent = nullptr);

    // Appends a section; an empty footer shows none until setFooter().
    Section *addSection(const QString &header, const QString &footer = {});

private:
    QVBoxLayout *m_sections;
};

class SettingsForm::Section : public QWidget
{
    Q_OBJECT

public:
    Section(const QString &header, const QString &footer, QWidget *parent = nullptr);

    // Appends a row holding `widget` across its width.
    void addRow(QWidget *widget);
    // Appends a row of `label` at the leading side and `control` at the
    // trailing side.
    void addRow(const QString &label, QWidget *control);
    // A check box labelled `label`, named `name`, in a row of its own.
    QCheckBox *addToggle(const QString &label, const QString &name);

    void setFooter(const QString &footer);
    ToneLabel *footer() const { return m_footer; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_group;
    QVBoxLayout *m_rows;
    ToneLabel *m_footer;
};
