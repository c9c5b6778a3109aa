/*
 * Edits the user's text presets held by PreviewSettings. follow() runs once on construction and
 * again at every userPresetsChanged: it matches rows to presets by id through m_byId, makes rows
 * for new ids, deletes rows whose id has gone and moves only the rows that are out of place. Each
 * edit in a field goes through edit(), which writes the whole list back with the change. Any
 * userPresetsChanged that follows finds the field already holding that text and leaves it alone.
 * The trash button removes its preset through removeUserPreset.
 */
#include "app/PresetList.h"

#include "design/Colors.h"
#include "design/Symbols.h"
#include "design/TextStyles.h"
#include "design/ToneLabel.h"
#include "preferences/PreviewSettings.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <limits>

namespace {

// A borderless button showing one symbol in the secondary tone, read from
// the palette when painted so it follows light and dark.
class SymbolButton : public QAbstractButton
{
public:
    explicit SymbolButton(const QString &symbol) : m_symbol(symbol)
    {
        setCursor(Qt::PointingHandCursor);
        // Focus by Tab only: a click on the button does not take the focus from a text field.
        setFocusPolicy(Qt::TabFocus);
    }

    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const DS::Colors colours = DS::Colors::of(this);
        // The symbol's side follows the body font's pixel size, and the box is centred; for
        // example, a 24×24 button with a 16 px side puts the box at (4, 4).
        const qreal side = DS::Symbols::pixelSize(DS::Text::body().pixelSize());
        const QRectF box(QPointF(width() - side, height() - side) / 2, QSizeF(side, side));
        DS::Symbols::paint(painter, box, m_symbol, isDown() ? colours.primary : colours.secondary);
    }

private:
    QString m_symbol;
};

// follow() also runs after each keystroke's own write-back, when the field already holds that
// text; skipping setText then keeps the caret and any selection in place.
void setTextIfDifferent(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

} // namespace

QString PresetList::emptyNote()
{
    return QStringLiteral("Nothing saved yet. The \u201c+\u201d chip in the panel's Text presets saves one.");
}

PresetList::PresetList(PreviewSettings &preview, QWidget *parent)
    : QWidget(parent), m_preview(preview)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(6);
    m_empty = new ToneLabel(emptyNote(), DS::Text::body(), ToneLabel::Tone::secondary);
    m_empty->setObjectName(QStringLiteral("presetsEmpty"));
    m_empty->setWordWrap(true);
    layout->addWidget(m_empty);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(6);
    layout->addLayout(m_rows);

    // Connected first, then called once to build rows for the presets already stored.
    connect(&preview, &PreviewSettings::userPresetsChanged, this, &PresetList::follow);
    follow();
}

PresetList::Row PresetList::makeRow(const QUuid &id)
{
    auto *widget = new QWidget;
    // The row's object name carries its preset's id without braces, e.g. "preset:" followed by the
    // bare id.
    widget->setObjectName(QStringLiteral("preset:") + id.toString(QUuid::WithoutBraces));
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *name = new QLineEdit;
    name->setObjectName(QStringLiteral("presetName"));
    name->setPlaceholderText(QStringLiteral("Name"));
    name->setFixedWidth(140);
    auto *text = new QLineEdit;
    text->setObjectName(QStringLiteral("presetText"));
    text->setPlaceholderText(QStringLiteral("Text"));
    // A line edit cuts its text at 32,767 characters unless told otherwise,
    // and every edit writes the field back over the preset.
    for (QLineEdit *field : {name, text})
        field->setMaxLength(std::numeric_limits<int>::max());
    auto *remove = new SymbolButton(QStringLiteral("trash"));
    remove->setObjectName(QStringLiteral("presetDelete"));
    remove->setToolTip(QStringLiteral("Delete this preset"));
    remove->setAccessibleName(QStringLiteral("Delete this preset"));
    layout->addWidget(name);
    layout->addWidget(text, 1);
    layout->addWidget(remove);

    // The lambdas capture the id, not a position, so they still reach the right preset after the
    // rows are reordered. textEdited fires only for the user's typing, not for setText, so
    // follow() refilling a field does not call edit().
    connect(name, &QLineEdit::textEdited, this, [this, id](const QString &value) { edit(id, &value, nullptr); });
    connect(text, &QLineEdit::textEdited, this, [this, id](const QString &value) { edit(id, nullptr, &value); });
    // The row itself is deleted by follow() once the id is gone from the list.
    connect(remove, &QAbstractButton::clicked, this, [this, id] { m_preview.removeUserPreset(id); });
    return {widget, name, text};
}

// Changes every preset with this id, duplicates included, in a copy of the list and writes the
// whole copy back; if no preset has the id, the list goes back unchanged.
void PresetList::edit(const QUuid &id, const QString *name, const QString *text)
{
    QList<PreviewSettings::UserPreset> presets = m_preview.userPresets();
    for (PreviewSettings::UserPreset &preset : presets) {
        if (preset.id != id)
            continue;
        if (name)
            preset.name = *name;
        if (text)
            preset.text = *text;
    }
    m_preview.setUserPresets(presets);
}

void PresetList::follow()
{
    const QList<PreviewSettings::UserPreset> presets = m_preview.userPresets();
    QHash<QUuid, Row> kept;
    // Two presets may share an id (an imported file, say); each id gets one
    // row, showing its first preset, and edits reach every preset with it.
    for (const PreviewSettings::UserPreset &preset : presets) {
        if (kept.contains(preset.id))
            continue;
        // take() removes the row from m_byId, so after the loop m_byId holds only rows whose id no
        // longer appears in the list.
        Row row = m_byId.contains(preset.id) ? m_byId.take(preset.id) : makeRow(preset.id);
        setTextIfDifferent(row.name, preset.name);
        setTextIfDifferent(row.text, preset.text);
        // Keeps the list's order; a row already in place is not moved, so
        // its field keeps the focus.
        const int position = int(kept.size());
        // Example: presets A, B, C become A, C. B's row still sits at index 1, so C (position 1,
        // index 2) is moved up, B drops to index 2 and is deleted below.
        if (m_rows->indexOf(row.widget) != position) {
            m_rows->removeWidget(row.widget);
            m_rows->insertWidget(position, row.widget);
        }
        kept.insert(preset.id, row);
    }
    // Deleting the row's widget also deletes its fields and button and takes it out of the layout.
    for (const Row &gone : std::as_const(m_byId))
        delete gone.widget;
    m_byId = kept;
    // The note shows only while the list is empty; with no presets, m_rows holds no widgets.
    m_empty->setVisible(presets.isEmpty());
}
