// The Preferences window's editor of the user's text presets: one row per
// preset (name field, text field, delete button) in the list's order, or a
// note while there are none.
//
// Every keystroke writes the edited preset back into
// PreviewSettings::userPresets (which stores the list). The rows follow the
// list in place, matched by id: rebuilding them on each change would take
// the focus away at every keystroke, and a field's text is set only when it
// differs (setText moves the cursor to the end). Main thread only.
#pragma once

#include <QHash>
#include <QUuid>
#include <QWidget>

class PreviewSettings;
class QLineEdit;
class QVBoxLayout;
class ToneLabel;

class PresetList : public QWidget
{
    Q_OBJECT

public:
    explicit PresetList(PreviewSettings &preview, QWidget *parent = nullptr);

    static QString emptyNote();

private:
    struct Row
    {
        QWidget *widget;
        QLineEdit *name;
        QLineEdit *text;
    };

    void follow();
    Row makeRow(const QUuid &id);
    // Writes `name` or `text` (whichever is set) into the preset `id`.
    void edit(const QUuid &id, const QString *name, const QString *text);

    PreviewSettings &m_preview;
    QVBoxLayout *m_rows;
    ToneLabel *m_empty;
    QHash<QUuid, Row> m_byId;
};
