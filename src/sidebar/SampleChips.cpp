/*
 * Keeps a flow of chips in step with PreviewSettings. Built-in sample chips and a Custom chip are
 * made once; preset chips are created or reused through KeyedChips by preset id; a plus chip emits
 * addPresetRequested. sync runs at construction and on every sample, custom text or preset change,
 * and resets on-states, visibility and order before passing the full order to arrangeFlow. Clicks
 * only write to the settings, whose signals then run sync, so the chips always follow the settings
 * rather than the click.
 */
#include "sidebar/SampleChips.h"

#include "design/ChipFlow.h"
#include "design/DSChip.h"
#include "preferences/BuiltInSamples.h"

#include <QMenu>
#include <QSet>

using Sample = PreviewSettings::Sample;

SampleChips::SampleChips(PreviewSettings &preview, QWidget *parent)
    : QWidget(parent)
    , m_preview(preview)
    , m_presets(this)
{
    m_flow = new ChipFlow(8, this);
    QList<Sample> samples = BuiltInSamples::pickable();
    // Custom gets a chip made here too, but sync keeps it out of the pickable loop and shows it
    // only in some cases.
    samples.append(Sample::custom);
    for (const Sample sample : samples) {
        auto *chip = new DSChip(BuiltInSamples::label(sample), this);
        chip->setObjectName(QStringLiteral("sample-") + RawValues::rawValue(sample));
        // The sample is captured by value, so each chip picks its own sample.
        connect(chip, &DSChip::clicked, this, [this, sample] { m_preview.choose(sample); });
        m_samples.insert(sample, chip);
    }
    m_plus = new DSChip(QString(), this);
    m_plus->setObjectName(QStringLiteral("plusChip"));
    m_plus->setSymbol(QStringLiteral("plus"));
    m_plus->setToolTip(tr("Save your own preset"));
    connect(m_plus, &DSChip::clicked, this, &SampleChips::addPresetRequested);

    connect(&preview, &PreviewSettings::sampleChanged, this, &SampleChips::sync);
    connect(&preview, &PreviewSettings::customTextChanged, this, &SampleChips::sync);
    connect(&preview, &PreviewSettings::userPresetsChanged, this, &SampleChips::sync);
    sync();
}

void SampleChips::sync()
{
    // One chip per id: a hand-edited store may list an id twice.
    QList<PreviewSettings::UserPreset> presets;
    QSet<QUuid> ids;
    for (const auto &preset : m_preview.userPresets()) {
        // The first preset with a given id wins; later duplicates get no chip.
        if (!ids.contains(preset.id)) {
            ids.insert(preset.id);
            presets.append(preset);
        }
    }
    const bool custom = m_preview.sample() == Sample::custom;
    // If a preset's text equals the custom text, that preset's chip stands for it and the Custom
    // chip hides. For example, custom text "abc" with a preset whose text is "abc" hides Custom.
    const bool presetHoldsText = std::any_of(presets.begin(), presets.end(), [this](const auto &preset) {
        return preset.text == m_preview.customText();
    });

    QList<QWidget *> order;
    for (auto it = m_samples.cbegin(); it != m_samples.cend(); ++it)
        it.value()->setOn(it.key() == m_preview.sample());
    for (const Sample sample : BuiltInSamples::pickable())
        order.append(m_samples.value(sample));
    DSChip *customChip = m_samples.value(Sample::custom);
    customChip->setVisible(custom && !presetHoldsText);
    order.append(customChip);

    QList<KeyedChips::Entry> entries;
    for (const auto &preset : presets)
        entries.append({preset.id.toString(), elidedChipLabel(preset.name, MaxLabelWidth)});
    const QList<DSChip *> chips = m_presets.sync(entries, [this](DSChip *chip, const QString &key) {
        const QUuid id(key);
        chip->setObjectName(QStringLiteral("preset-") + key);
        chip->setContextMenuPolicy(Qt::CustomContextMenu);
        // The handler captures the id, not the preset, so a click looks up the preset's current
        // text; if that preset is gone, nothing happens.
        connect(chip, &DSChip::clicked, this, [this, id] {
            for (const auto &preset : m_preview.userPresets()) {
                if (preset.id == id) {
                    // The text is set first, so by the time the sample becomes Custom, the custom
                    // text is already the preset's.
                    m_preview.setCustomText(preset.text);
                    m_preview.setSample(Sample::custom);
                    return;
                }
            }
        });
        connect(chip, &QWidget::customContextMenuRequested, this, [this, chip, id](const QPoint &pos) {
            QMenu *menu = presetMenu(id, chip);
            // popup does not block, and the menu deletes itself once closed.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(chip->mapToGlobal(pos));
        });
    });
    // chips.at(i) is paired with presets.at(i), which relies on sync returning the chips in the
    // order of the entries.
    for (int i = 0; i < chips.size(); ++i) {
        const auto &preset = presets.at(i);
        chips.at(i)->setOn(m_preview.isUserPresetActive(preset));
        chips.at(i)->setToolTip(preset.name);
        order.append(chips.at(i));
    }
    order.append(m_plus);
    arrangeFlow(m_flow, order);
}

QMenu *SampleChips::presetMenu(const QUuid &id, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QAction *remove = menu->addAction(tr("Delete Preset"));
    remove->setObjectName(QStringLiteral("deletePreset"));
    connect(remove, &QAction::triggered, this, [this, id] { m_preview.removeUserPreset(id); });
    return menu;
}

QList<DSChip *> SampleChips::shownChips() const
{
    QList<DSChip *> chips;
    for (int i = 0; i < m_flow->count(); ++i) {
        // A layout item without a widget gives null, which qobject_cast passes through and the
        // check skips.
        auto *chip = qobject_cast<DSChip *>(m_flow->itemAt(i)->widget());
        if (chip && !chip->isHidden())
            chips.append(chip);
    }
    return chips;
}
