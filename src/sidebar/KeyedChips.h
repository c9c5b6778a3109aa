// KeyedChips: chips of a chip flow that stand for values of a changing list
// (text presets, file formats), kept by key across updates. Rebuilding the
// chips on every change would drop the pointer's hover and delete a chip a
// popup is anchored to; sync() instead keeps the chip of every key that is
// still listed, relabels it, makes chips for new keys and deletes the
// chips of keys that left.
//
//   KeyedChips presets(parentWidget);
//   const QList<DSChip *> chips = presets.sync(entries, [](DSChip *chip, const QString &key) {
//       connect(chip, &DSChip::clicked, ...);   // once, for a new chip
//   });
//   arrangeFlow(flow, fixedChips + chips + QList<QWidget *>{plus});
//
// Main thread only.
#pragma once

#include "design/DSChip.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class ChipFlow;
class QWidget;

class KeyedChips
{
public:
    struct Entry
    {
        QString key;
        QString label;
    };

    explicit KeyedChips(QWidget *parent) : m_parent(parent) {}

    // The chips of `entries`, in their order; `made` runs once for each new chip.
    QList<DSChip *> sync(const QList<Entry> &entries, const std::function<void(DSChip *, const QString &)> &made);
    DSChip *chip(const QString &key) const { return m_chips.value(key); }

private:
    QWidget *m_parent;
    QHash<QString, QPointer<DSChip>> m_chips;
};

// Puts `widgets` into `flow` in this order (nothing happens when they
// already stand so); widgets of the flow not listed leave it.
void arrangeFlow(ChipFlow *flow, const QList<QWidget *> &widgets);

// `label` elided at the end to `width` pixels of the chips' font.
QString elidedChipLabel(const QString &label, int width);
