// SampleChips: the "Preview text" chips of the filter panel: one per
// built-in sample, a "Custom" chip while the sample is Custom and no
// preset holds the custom text, one per text preset, and the plus chip that
// asks for a new preset. A sample chip picks its sample; a preset chip makes
// its text the custom text and picks Custom (nothing else changes); a
// preset chip's context menu deletes the preset. Chips follow the settings
// in place, so the pointer's hover and the plus chip stay put.
// Main thread only.
#pragma once

#include "preferences/PreviewSettings.h"
#include "sidebar/KeyedChips.h"

#include <QHash>
#include <QWidget>

class ChipFlow;
class DSChip;
class QMenu;

class SampleChips : public QWidget
{
    Q_OBJECT

public:
    // Longer preset names are elided to this many pixels.
    static constexpr int MaxLabelWidth = 150;

    explicit SampleChips(PreviewSettings &preview, QWidget *parent = nullptr);

    DSChip *sampleChip(PreviewSettings::Sample sample) const { return m_samples.value(sample); }
    DSChip *presetChip(const QUuid &id) const { return m_presets.chip(id.toString()); }
    DSChip *plusChip() const { return m_plus; }
    // The chips in the order shown, hidden ones left out.
    QList<DSChip *> shownChips() const;

    // The context menu of a preset chip (the caller shows and deletes it).
    QMenu *presetMenu(const QUuid &id, QWidget *parent);

signals:
    void addPresetRequested();

private:
    void sync();

    PreviewSettings &m_preview;
    ChipFlow *m_flow = nullptr;
    QHash<PreviewSettings::Sample, DSChip *> m_samples; // the pickable ones and Custom
    KeyedChips m_presets;
    DSChip *m_plus = nullptr;
};
