/*
 * Matches keyed entries to existing chips so that chips survive updates by key, and orders widgets
 * in a chip flow while skipping work when the order is unchanged.
 */
#include "sidebar/KeyedChips.h"

#include "design/ChipFlow.h"
#include "design/DSChip.h"
#include "design/TextStyles.h"

#include <QFontMetrics>
#include <QSet>

QList<DSChip *> KeyedChips::sync(const QList<Entry> &entries,
                                 const std::function<void(DSChip *, const QString &)> &made)
{
    QList<DSChip *> chips;
    QSet<QString> listed;
    for (const Entry &entry : entries) {
        // A duplicate key keeps only its first entry.
        if (listed.contains(entry.key))
            continue;
        listed.insert(entry.key);
        DSChip *chip = m_chips.value(entry.key);
        if (!chip) {
            chip = new DSChip(entry.label, m_parent);
            chip->show(); // a layout would only show it on the next turn of the event loop
            m_chips.insert(entry.key, chip);
            if (made)
                made(chip, entry.key);
        } else if (chip->label() != entry.label) {
            chip->setLabel(entry.label);
        }
        chips.append(chip);
    }
    for (auto it = m_chips.begin(); it != m_chips.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        // The QPointer is null if the chip was already deleted elsewhere; a live one is hidden now
        // and deleted later.
        if (DSChip *gone = it.value()) {
            gone->hide();
            gone->deleteLater();
        }
        it = m_chips.erase(it);
    }
    return chips;
}

void arrangeFlow(ChipFlow *flow, const QList<QWidget *> &widgets)
{
    bool same = flow->count() == widgets.size();
    // Compares item by item, so the same widgets in another order fail the test and are re-added.
    for (int i = 0; same && i < widgets.size(); ++i)
        same = flow->itemAt(i)->widget() == widgets.at(i);
    if (same)
        return;
    // Deletes only the layout items; the widgets themselves stay alive and are added again below.
    while (QLayoutItem *item = flow->takeAt(0))
        delete item;
    for (QWidget *widget : widgets)
        flow->addWidget(widget);
}

QString elidedChipLabel(const QString &label, int width)
{
    return QFontMetrics(DS::Text::body()).elidedText(label, Qt::ElideRight, width);
}
