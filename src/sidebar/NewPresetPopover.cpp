/*
 * Builds a popup frame with a name field, a text field and Cancel/Save buttons, prefilled from the
 * preview settings, and adds a user preset to those settings on save. Edits in either field run
 * updateSave, which enables Save only while canSave holds. save checks canSave again, so Return in
 * a field cannot add a preset that the disabled button would refuse. Save, Cancel and Escape all
 * end in close(), and hideEvent emits closed() on every hide. The popover keeps a reference to
 * PreviewSettings, so the settings must outlive it.
 */
#include "sidebar/NewPresetPopover.h"

#include "design/Popover.h"
#include "design/TextStyles.h"
#include "design/ToneLabel.h"
#include "library/SmartCollection.h"
#include "preferences/PreviewSettings.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

NewPresetPopover::NewPresetPopover(PreviewSettings &preview, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_preview(preview)
{
    setObjectName(QStringLiteral("newPresetPopover"));
    // Close deletes the frame, so every opening needs a new instance.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(Width);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    layout->addWidget(new ToneLabel(tr("Name"), DS::Text::body(), DS::Tone::secondary, this));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setPlaceholderText(tr("e.g. abc, lorem, symbols"));
    layout->addWidget(m_name);

    layout->addSpacing(8);
    layout->addWidget(new ToneLabel(tr("Preview Text"), DS::Text::body(), DS::Tone::secondary, this));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setPlaceholderText(tr("Sample preview text"));
    layout->addWidget(m_text);

    layout->addSpacing(12);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // With autoDefault off, Cancel does not become the default button when it takes focus.
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(tr("Save"), this);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    // A line edit cuts its text at 32,767 characters unless told
    // otherwise, and Save writes the field back over the custom text.
    for (QLineEdit *field : {m_name, m_text})
        field->setMaxLength(std::numeric_limits<int>::max());
    // A line edit keeps the line breaks of the text it is given (it only
    // shows them as spaces), so a prefilled text saves as the custom text.
    if (preview.sample() == PreviewSettings::Sample::custom && !preview.customText().isEmpty())
        m_text->setText(preview.customText());

    connect(m_name, &QLineEdit::textChanged, this, &NewPresetPopover::updateSave);
    connect(m_text, &QLineEdit::textChanged, this, &NewPresetPopover::updateSave);
    // Return in either field is the default button's, as in a dialog.
    connect(m_name, &QLineEdit::returnPressed, this, &NewPresetPopover::save);
    connect(m_text, &QLineEdit::returnPressed, this, &NewPresetPopover::save);
    connect(m_save, &QPushButton::clicked, this, &NewPresetPopover::save);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    // The prefilled text was set before these connections, so no textChanged reached updateSave;
    // this call sets Save's first enabled state.
    updateSave();
    // Focus given to the popover goes to the name field.
    setFocusProxy(m_name);
}

void NewPresetPopover::popup(QWidget *anchor)
{
    // The size is laid out first, because DS::Popover::position places the popover by its size.
    adjustSize();
    move(DS::Popover::position(size(), anchor));
    show();
    m_name->setFocus(Qt::PopupFocusReason);
}

// Each field needs something besides spaces and tabs: a name of "   " trims to empty and fails.
bool NewPresetPopover::canSave(const QString &name, const QString &text)
{
    return !SmartCollection::trimmedOfSpacesAndTabs(name).isEmpty()
        && !SmartCollection::trimmedOfSpacesAndTabs(text).isEmpty();
}

bool NewPresetPopover::canSave() const
{
    return canSave(m_name->text(), m_text->text());
}

void NewPresetPopover::save()
{
    if (!canSave())
        return;
    // Only the name is trimmed; the text is stored exactly as typed.
    m_preview.addUserPreset(SmartCollection::trimmedOfSpacesAndTabs(m_name->text()), m_text->text());
    close();
}

void NewPresetPopover::updateSave()
{
    m_save->setEnabled(canSave());
}

void NewPresetPopover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void NewPresetPopover::hideEvent(QHideEvent *event)
{
    // closed() follows every hide, whether after a save, Cancel, Escape or a click outside.
    QFrame::hideEvent(event);
    emit closed();
}
