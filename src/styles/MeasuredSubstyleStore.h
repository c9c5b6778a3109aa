// The measured substyle verdicts of every family, kept across launches in
// "measured-substyles-v22.json" in the data folder: one JSON object whose
// members are family ids (family keys) and whose values are Entry objects.
//
// Stateless helpers. load() and save() may be called from any thread;
// saveLater() hands the write to one background writer per file, so the
// main thread never waits for the disk (a newer snapshot replaces one that
// has not been written yet; the file always ends with the newest).
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace MeasuredSubstyleStore {

struct Entry
{
    // The id of the face that was measured (the family's representative then).
    QString representativeID;
    // The family's name then; informational.
    QString familyName;
    // Sorted ascending in code-point order.
    QStringList tags;

    bool operator==(const Entry &) const = default;

    QJsonObject toJson() const;
    // std::nullopt unless all three keys are there with the right types.
    static std::optional<Entry> fromJson(const QJsonValue &value);
};

using Entries = QHash<QString, Entry>;

// "measured-substyles-v22.json" in `folder` (the data folder when empty).
QString file(const QString &folder = {});

// The stored verdicts. A missing or unreadable file, or any entry that does
// not decode, gives an empty dictionary: the families are measured again.
// What cannot be read at all (a folder, a device, a file over a generous
// limit) is set aside (".bad"), and leftovers of interrupted writes beside
// the file are removed.
Entries load(const QString &folder = {});

// Writes the verdicts atomically, creating the folder first. Errors are
// ignored: the verdicts are measured again at the next start.
void save(const Entries &entries, const QString &folder = {});

// save() on a background thread. Returns at once.
void saveLater(const Entries &entries, const QString &folder = {});

// Waits until every write handed to saveLater() has finished. For tests,
// benchmarks and orderly exits.
void waitForPendingWrites();

} // namespace MeasuredSubstyleStore
