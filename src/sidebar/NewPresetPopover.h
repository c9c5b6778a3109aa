// NewPresetPopover: the small popup in which a person names a specimen text
// and saves it as a text preset. It opens with empty fields, or with the
// custom text in the text field while the sample is Custom, and the focus in
// the name field. Save (Return in either field, when both are filled) adds
// the preset with the name trimmed of spaces and tabs and the text exactly
// as typed, which makes it the specimen text; Cancel, Escape or a click
// outside closes it unsaved. It closes after a save too, and reports every
// close with closed().
//
// It is not a dialog: a QFrame with Qt::Popup, so the window behind keeps
// running. The panel makes one per opening and lets it delete itself on
// close. Main thread only.
#pragma once

#include <QFrame>

class PreviewSettings;
class QLineEdit;
class QPushButton;

class NewPresetPopover : public QFrame
{
    Q_OBJECT

public:
    static constexpr int Width = 280;

    explicit NewPresetPopover(PreviewSettings &preview, QWidget *parent = nullptr);

    // Shows the popover below `anchor` (above it when the window has no
    // room below), inside the anchor's window (DS::Popover).
    void popup(QWidget *anchor);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *textField() const { return m_text; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    bool canSave() const;
    static bool canSave(const QString &name, const QString &text);
    void save();

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateSave();

    PreviewSettings &m_preview;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_text = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};
